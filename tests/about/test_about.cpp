/*
 * Tests the about dialog in two ways: built directly, to check its texts, icon and layout, and
 * opened from the main window, to check how it closes. For the second, an action queued in
 * PromptScript runs while the dialog is open, closes it and stores what it saw in local variables.
 * The test compares these once trigger() has returned, along with the document's folder and index,
 * which the dialog must leave alone.
 */
#include "about/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "browsing/COrvaneDoc.h"
#include "res/BuildInfo.h"
#include "res/ResourceIds.h"
#include "support/AppFixture.h"
#include "support/PromptScript.h"
#include "support/WidgetProbes.h"
#include "uikit/ModalPrompts.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Declared in a .cpp file, so the moc output has to be included at the end of this same file.
class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void showsItsTexts();
    // QTest pairs this with opensAndCloses by the "_data" suffix and runs the test once for each
    // row.
    void opensAndCloses_data();
    void opensAndCloses();

private:
    fixtures::AppFixture m_fixture;
};

void TestAbout::showsItsTexts()
{
    CAboutDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("关于 Orvane"));

    QStringList texts;
    QString iconName;
    bool hasIcon = false;
    QLabel* lastParagraph = nullptr;
    // The fixed indexes into texts below rely on the order in which findChildren returns the
    // labels. A label with a pixmap counts as the icon, every other one as text.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            hasIcon = true;
            iconName = fixtures::accessibleName(label).value();
        } else {
            texts << label->text();
            lastParagraph = label;
        }
    }
    // The longest paragraph is cut nowhere.
    QVERIFY(lastParagraph);
    // heightForWidth gives the height the wrapped text needs at the label's present width.
    QVERIFY2(lastParagraph->heightForWidth(lastParagraph->width()) <= lastParagraph->height(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(lastParagraph->heightForWidth(lastParagraph->width()))
                            .arg(lastParagraph->height())));
    QVERIFY(hasIcon);
    // A screen reader names the icon, which has no text of its own.
    QCOMPARE(iconName, QStringLiteral("Orvane 图标"));
    // A failed QCOMPARE leaves the function, so this also keeps the indexes up to texts[6] in
    // range.
    QCOMPARE(texts.size(), 7);
    // ORVANE_VERSION is a string literal joined to its neighbours, so the expected text follows
    // the version.
    QCOMPARE(texts[0], QStringLiteral("Orvane " ORVANE_VERSION " 版"));
    QVERIFY(!texts[1].isEmpty());
    QCOMPARE(texts[2], QStringLiteral("使用方法："));
    QCOMPARE(
        texts[3],
        QStringLiteral(
            "1.点击带剪刀形状的\"从Pdf文件提取图片\"按钮，然后按提示依次选择要提取图片的pdf文件；"
            "选择提取到的pdf图片要放置的文件夹；选择pdf图片要保存的图片类型。"
            "选择完成后程序即自动开始提取pdf内的图片，并保存到选定的文件夹内。"));
    QCOMPARE(texts[4], QStringLiteral("2.提取完成后程序将会显示文件夹内所保存的pdf图片，"
                                      "点击三角形的\"上一图片\",\"下一图片\"依次显示各个图片。"));
    // The pages searched unless chosen otherwise, and where to choose.
    QVERIFY(texts[5].contains(QStringLiteral("第 1 至 3 页")));
    // The second argument of QVERIFY2 makes a failure name the missing phrase.
    for (const char* named : {"提取选项…", "全部页", "JPEG 图片保持原样", "JPEG 质量",
                              "文件名包含页码", "跳过重复的图片", "打开图片文件夹"})
        QVERIFY2(texts[5].contains(QString::fromUtf8(named)), named);
    // The viewing commands, each with its keys.
    for (const char* named :
         {"\"查看\"", "适合窗口(F)", "实际大小(Ctrl+0)", "放大(Ctrl+=)", "缩小(Ctrl+-)", "全屏(F11",
          "Esc", "缩略图栏", "复制图片(Ctrl+C)", "Ctrl+滚轮", "Shift+滚轮"})
        QVERIFY2(texts[6].startsWith(QStringLiteral("4.")) &&
                     texts[6].contains(QString::fromUtf8(named)),
                 named);

    // Every numbered paragraph fits the room it is given.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // A numbered paragraph is known by a dot as its second character, as in "4."; the size is
        // tested first so that [1] stays in range.
        if (label->wordWrap() && label->text().size() > 1 && label->text()[1] == QLatin1Char('.'))
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                     qPrintable(label->text()));
    }

    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    // opensAndCloses looks the button up by type alone, which is clear only while there is just
    // one.
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons[0]->text(), QStringLiteral("确定"));
    QVERIFY(buttons[0]->isDefault());
}

void TestAbout::opensAndCloses_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("closeWith");
    for (const char* source : {"toolbar", "menu"}) {
        // Two sources times four ways of closing make eight rows. "close box" has no branch of its
        // own in the test and ends in the final else, dialog.close().
        for (const char* closeWith : {"确定", "Enter", "Esc", "close box"})
            QTest::addRow("%s, %s", source, closeWith) << source << closeWith;
    }
}

void TestAbout::opensAndCloses()
{
    QFETCH(QString, source);
    QFETCH(QString, closeWith);
    m_fixture.resetSettings();
    fixtures::PromptScript script;
    bool closed = false;
    bool ownedByMainWindow = false;
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();
    int result = -1;
    // Queued before the trigger below, since it has to be waiting when the dialog opens. A failed
    // check in here leaves only the lambda; closed and result then keep false and -1, and the
    // checks after the trigger fail too.
    script.dialogActions.push_back([&](QDialog& dialog) {
        ownedByMainWindow = dialog.parentWidget() == frame;
        // Keys go to the widget with the focus, the one button.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.focusWidget(), dialog.findChild<QPushButton*>());
        if (closeWith == "确定")
            dialog.findChild<QPushButton*>()->click();
        else if (closeWith == "Enter")
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        else if (closeWith == "Esc")
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
        else
            dialog.close();
        // Read straight after the closing action, so the dialog must hide at once and not on a
        // later turn of the event loop.
        closed = !dialog.isVisible();
        result = dialog.result();
    });
    // Gives the document a state to compare with at the end.
    frame->document()->browse("/some/folder", 3);

    QAction* action = source == "toolbar"
                          ? fixtures::AppFixture::toolbarAction(frame, ids::ID_APP_ABOUT)
                          : fixtures::AppFixture::menuAction(frame, ids::ID_APP_ABOUT);
    QVERIFY(action);
    action->trigger();

    QCOMPARE(script.dialogsRun, 1);
    QVERIFY(closed);
    // The button and Enter accept, Esc and the close box reject. The initial -1 is neither
    // Accepted (1) nor Rejected (0), so a result that was not set cannot pass.
    const bool byButton = closeWith == "确定" || closeWith == "Enter";
    QCOMPARE(result, byButton ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(ownedByMainWindow);
    QCOMPARE(frame->document()->imageFolder(), QStringLiteral("/some/folder"));
    QCOMPARE(frame->document()->imageIndex(), 3);
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
