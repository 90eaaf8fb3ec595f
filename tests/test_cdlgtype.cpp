/*
 * Drives the type dialog with real clicks and keys and checks the number it leaves in m_nType.
 * That number is 0 before the dialog has opened, -1 while it is open and after it is given up, and
 * 1 to 8 once a choice is confirmed. DoModal returns only when the dialog has closed, so the
 * user's part is queued in the Script beforehand and runs while it is shown.
 */
#include "extraction/CDlgtype.h"
#include "platform/ModalPrompts.h"

#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QtTest>

// The type dialog driven as a user would: the Script shows it and hands it
// to an action that clicks, types or closes.
class TestCDlgtype : public QObject
{
    Q_OBJECT
private slots:
    void zeroUntilItOpens();
    void answers_data();
    void answers();
};

namespace {
void clickRadio(CDlgtype& dialog, int id)
{
    auto* button = qobject_cast<QRadioButton*>(dialog.control(id));
    QVERIFY(button);
    QStyleOptionButton option;
    option.initFrom(button);
    // A radio button reacts to clicks on its indicator and label, not on blank space beside them.
    // The middle of a wide button may be blank, so the click goes to the indicator, wherever the
    // style puts it.
    const QRect indicator =
        button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
    QVERIFY(button->isChecked());
}
} // namespace

void TestCDlgtype::zeroUntilItOpens()
{
    CDlgtype dialog;
    QCOMPARE(dialog.m_nType, 0);
}

void TestCDlgtype::answers_data()
{
    QTest::addColumn<int>("radioId"); // 0: leave the button checked on opening
    QTest::addColumn<QString>("finish");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK at once") << 0 << "ok" << 1;
    QTest::newRow("Enter at once") << 0 << "enter" << 1;
    // Control ids 1000 to 1007 stand for types 1 to 8: 1000 gives 1, 1006 gives 7.
    for (int id = 1000; id <= 1007; ++id)
        QTest::addRow("button %d, OK", id) << id << "ok" << id - 999;
    QTest::newRow("pbm, Enter") << 1007 << "enter" << 8;
    // Leaving without confirming gives -1 even after another button was picked; the pick is
    // dropped.
    QTest::newRow("png, Cancel") << 1006 << "cancel" << -1;
    QTest::newRow("tiff, Esc") << 1001 << "escape" << -1;
    QTest::newRow("bmp, close box") << 1002 << "close" << -1;
    QTest::newRow("Cancel at once") << 0 << "cancel" << -1;
}

void TestCDlgtype::answers()
{
    QFETCH(int, radioId);
    QFETCH(QString, finish);
    QFETCH(int, expected);

    CDlgtype dialog;
    ModalPrompts::Script script;
    bool opened = false;
    script.dialogActions.push_back([&](QDialog& shown) {
        QCOMPARE(&shown, &dialog);
        QCOMPARE(shown.windowTitle(), QString::fromUtf8("图片输出类型:"));
        // The first button is checked on opening, which is why confirming at once gives type 1.
        QVERIFY(qobject_cast<QRadioButton*>(dialog.control(1000))->isChecked());
        QCOMPARE(dialog.m_nType, -1);
        opened = true;
        if (radioId != 0)
            clickRadio(dialog, radioId);
        // Control 1 confirms and control 2 cancels.
        if (finish == "ok")
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(1)), Qt::LeftButton);
        else if (finish == "cancel")
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(2)), Qt::LeftButton);
        else if (finish == "enter")
            QTest::keyClick(&dialog, Qt::Key_Return);
        else if (finish == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (finish == "close")
            QVERIFY(dialog.close());
        // Each way out must close the dialog before the action returns.
        QVERIFY(!dialog.isVisible());
    });

    dialog.DoModal();
    // Had the action never run, its checks would have been passed over in silence.
    QVERIFY(opened);
    QCOMPARE(script.dialogsRun, 1);
    QCOMPARE(dialog.m_nType, expected);
}

QTEST_MAIN(TestCDlgtype)
#include "test_cdlgtype.moc"
