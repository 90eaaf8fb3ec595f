/*
 * Checks the conversion of dialog units to pixels and drives two modal prompts the way a user
 * would. A prompt blocks its caller until it is answered, so each test first arms whenModal() and
 * then opens the prompt; the timer fires inside the prompt's own event loop and sends the keys or
 * clicks. The value the prompt returns is then compared with the expected answer.
 */
#include "uikit/DialogBuilder.h"
#include "uikit/ModalPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

class TestUikit : public QObject
{
    Q_OBJECT
private slots:
    void dialogUnitsConvertLikeWindows();
    void choiceAnswered_data();
    void choiceAnswered();
    void folderTyped_data();
    void folderTyped();

private:
    // Acts on the next modal widget once it is up, as a user would.
    static void whenModal(std::function<void(QWidget*)> act);
};

void TestUikit::whenModal(std::function<void(QWidget*)> act)
{
    // The timer repeats until a modal widget is visible, as the prompt is not up yet when this is
    // called.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->deleteLater();
        // Stopped before act runs, so that events handled during act cannot start it a second
        // time.
        timer->stop();
        act(modal);
    });
    timer->start(20);
}

void TestUikit::dialogUnitsConvertLikeWindows()
{
    // MS Shell Dlg at 8 points and 96 dpi has the base units 6 x 13;
    // 252 * 6 / 4 = 378, 7 * 13 / 8 = 11.375, 14 * 13 / 8 = 22.75.
    const QRect pixels = DialogBuilder::toPixels(QRect(252, 7, 50, 14), QSize(6, 13));
    // The width is 50 * 6 / 4 = 75. Results round to the nearest pixel: 11.375 gives 11 and 22.75
    // gives 23.
    QCOMPARE(pixels, QRect(378, 11, 75, 23));
}

void TestUikit::choiceAnswered_data()
{
    QTest::addColumn<int>("key");     // pressed, or 0 to click
    QTest::addColumn<int>("clicked"); // the button clicked
    QTest::addColumn<int>("expected");
    QTest::newRow("enter takes the default") << int(Qt::Key_Return) << -1 << 0;
    QTest::newRow("escape takes the escape button") << int(Qt::Key_Escape) << -1 << 2;
    QTest::newRow("a click takes its button") << 0 << 1 << 1;
}

void TestUikit::choiceAnswered()
{
    QFETCH(int, key);
    QFETCH(int, clicked);
    QFETCH(int, expected);
    // The 0 and 2 are positions in the button list: Enter must return 0 and Escape 2.
    const ModalPrompts::Choice choice{
        QStringLiteral("信息"),     QStringLiteral("问题"), QStringList{"甲", "乙", "取消"}, 0, 2,
        ModalPrompts::Icon::Warning};
    QStringList shown;
    // Capturing by reference works because the lambda runs while choose() is still waiting.
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        for (QAbstractButton* button : box->buttons())
            shown << button->text();
        if (key != 0) {
            QTest::keyClick(box, Qt::Key(key));
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == choice.buttons[clicked])
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    QCOMPARE(ModalPrompts::choose(nullptr, choice), expected);
    // Sorted on both sides, since the box may list its buttons in another order.
    shown.sort();
    QStringList buttons = choice.buttons;
    buttons.sort();
    QCOMPARE(shown, buttons);
}

void TestUikit::folderTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("a folder") << "there";
    // Given back as typed, for the caller to offer to make it.
    QTest::newRow("no such folder") << "not/yet";
}

void TestUikit::folderTyped()
{
    QFETCH(QString, typed);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir("there"));
    const QString path = QDir(root.path()).filePath(typed);
    whenModal([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // This is the object name of the name field in Qt's own dialog; a native one has no such
        // child.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    const std::optional<QString> chosen =
        ModalPrompts::folder(QStringLiteral("文件夹"), root.path());
    QVERIFY(chosen);
    QCOMPARE(QDir::cleanPath(*chosen), path);
}

QTEST_MAIN(TestUikit)
#include "test_uikit.moc"
