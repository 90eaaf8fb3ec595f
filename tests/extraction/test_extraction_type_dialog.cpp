/*
 * Checks a modal dialog by the number it leaves in m_nType: 1 to 8 for a chosen type, -1 when it
 * is cancelled or closed. Where a test opens the dialog, it first queues a lambda in the script's
 * dialogActions and then calls DoModal(), which has to come second because the lambda works on the
 * dialog while that call is running. A failed check inside the lambda leaves only the lambda, so
 * the test body goes on after DoModal() and compares the result there. The data functions supply
 * the rows of the test they are named after.
 */
#include "engine/OutputType.h"
#include "extraction/CDlgtype.h"
#include "res/ResourceIds.h"
#include "support/PromptScript.h"
#include "uikit/ModalPrompts.h"

#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QtTest>

// The type dialog driven as a user would: the PromptScript shows it and hands it
// to an action that clicks, types or closes.
class TestCDlgtype : public QObject
{
    Q_OBJECT
private slots:
    void zeroUntilItOpens();
    void buttonsShowTheTypesNames();
    void answers_data();
    void answers();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void opensAtTheInitialType_data();
    void opensAtTheInitialType();
};

namespace {
// Clicks on the round indicator instead of the widget's centre, because a radio button stretched
// wider than its label ignores clicks on the empty part. A failed check returns from this helper
// only; the calling action carries on.
void clickRadio(CDlgtype& dialog, int id)
{
    auto* button = qobject_cast<QRadioButton*>(dialog.control(id));
    QVERIFY(button);
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect indicator =
        button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
    QVERIFY(button->isChecked());
}
} // namespace

// 0 is neither a type nor the cancel code, so it marks a dialog that was never shown. answers()
// sees the value turn to -1 once the dialog is open.
void TestCDlgtype::zeroUntilItOpens()
{
    CDlgtype dialog;
    QCOMPARE(dialog.m_nType, 0);
}

// The end message names a type as the engine does; the buttons show the
// same names.
void TestCDlgtype::buttonsShowTheTypesNames()
{
    CDlgtype dialog;
    // The loop needs the eight button ids to be consecutive and in the order of the types: 1000 -
    // 999 gives 1 for jpg, 1007 - 999 gives 8 for pbm.
    for (int id = ids::IDC_RADIO_JPG; id <= ids::IDC_RADIO_PBM; ++id) {
        const auto* button = qobject_cast<QRadioButton*>(dialog.control(id));
        QVERIFY(button);
        QCOMPARE(button->text(), OutputTypes::name(OutputType(id - 999)));
    }
}

void TestCDlgtype::answers_data()
{
    QTest::addColumn<int>("radioId"); // 0: leave the button checked on opening
    QTest::addColumn<QString>("finish");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK at once") << 0 << "ok" << 1;
    QTest::newRow("Enter at once") << 0 << "enter" << 1;
    // Each button's code is its control id minus 999.
    const std::pair<int, int> buttons[] = {
        {ids::IDC_RADIO_JPG, 1},  {ids::IDC_RADIO_TIFF, 2}, {ids::IDC_RADIO_BMP, 3},
        {ids::IDC_RADIO_WBMP, 4}, {ids::IDC_RADIO_PGM, 5},  {ids::IDC_RADIO_PPM, 6},
        {ids::IDC_RADIO_PNG, 7},  {ids::IDC_RADIO_PBM, 8},
    };
    for (const auto& [id, code] : buttons)
        QTest::addRow("button %d, OK", id) << id << "ok" << code;
    QTest::newRow("pbm, Enter") << int(ids::IDC_RADIO_PBM) << "enter" << 8;
    // A button is clicked before the dialog is dismissed, so these rows would fail if the clicked
    // type, 7 for png, reached m_nType without OK.
    QTest::newRow("png, Cancel") << int(ids::IDC_RADIO_PNG) << "cancel" << -1;
    QTest::newRow("tiff, Esc") << int(ids::IDC_RADIO_TIFF) << "escape" << -1;
    QTest::newRow("bmp, close box") << int(ids::IDC_RADIO_BMP) << "close" << -1;
    QTest::newRow("Cancel at once") << 0 << "cancel" << -1;
}

void TestCDlgtype::answers()
{
    QFETCH(int, radioId);
    QFETCH(QString, finish);
    QFETCH(int, expected);

    CDlgtype dialog;
    fixtures::PromptScript script;
    bool opened = false;
    script.dialogActions.push_back([&](QDialog& shown) {
        QCOMPARE(&shown, &dialog);
        QCOMPARE(shown.windowTitle(), QString::fromUtf8("图片输出类型:"));
        QVERIFY(qobject_cast<QRadioButton*>(dialog.control(ids::IDC_RADIO_JPG))->isChecked());
        // The value is already -1 while the dialog is up, before any button has been pressed.
        QCOMPARE(dialog.m_nType, -1);
        opened = true;
        if (radioId != 0)
            clickRadio(dialog, radioId);
        // The two keys go to the dialog itself here, past the widget with the focus;
        // enterPressesFocusedButton() covers the other route.
        if (finish == "ok")
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(ids::IDOK)),
                              Qt::LeftButton);
        else if (finish == "cancel")
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(ids::IDCANCEL)),
                              Qt::LeftButton);
        else if (finish == "enter")
            QTest::keyClick(&dialog, Qt::Key_Return);
        else if (finish == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (finish == "close")
            QVERIFY(dialog.close());
        // A finish word that matches no branch would leave the dialog open and fail here.
        QVERIFY(!dialog.isVisible());
    });

    dialog.DoModal();
    QVERIFY(opened);
    QCOMPARE(script.dialogsRun, 1);
    QCOMPARE(dialog.m_nType, expected);
}

// Enter presses the push button that has the focus, and the default (OK)
// while the focus is on anything else. Keys go where the user's would: to
// the widget with the focus.
void TestCDlgtype::enterPressesFocusedButton_data()
{
    QTest::addColumn<QList<int>>("keys"); // pressed before Enter
    QTest::addColumn<int>("focusedId");
    QTest::addColumn<int>("enterKey");
    QTest::addColumn<int>("expected");

    const int ret = Qt::Key_Return;
    const int enter = Qt::Key_Enter; // on the keypad
    const int tab = Qt::Key_Tab;
    const int backtab = Qt::Key_Backtab;
    // The rows rest on the tab order OK, Cancel, radio buttons, OK. The radio buttons count as one
    // stop, so three tabs come back to OK.
    QTest::newRow("OK, as opened") << QList<int>{} << int(ids::IDOK) << ret << 1;
    QTest::newRow("OK, keypad Enter") << QList<int>{} << int(ids::IDOK) << enter << 1;
    QTest::newRow("Cancel") << QList<int>{tab} << int(ids::IDCANCEL) << ret << -1;
    QTest::newRow("Cancel, keypad Enter") << QList<int>{tab} << int(ids::IDCANCEL) << enter << -1;
    QTest::newRow("radio button") << QList<int>{tab, tab} << int(ids::IDC_RADIO_JPG) << ret << 1;
    QTest::newRow("radio button, keypad Enter")
        << QList<int>{tab, tab} << int(ids::IDC_RADIO_JPG) << enter << 1;
    // The arrow key both moves the focus and checks the button it lands on, hence 2 without a
    // click.
    QTest::newRow("tiff by arrow")
        << QList<int>{tab, tab, Qt::Key_Right} << int(ids::IDC_RADIO_TIFF) << ret << 2;
    // Tiff stays checked, but Enter now presses Cancel, so the result is -1 and not 2.
    QTest::newRow("tiff by arrow, then back to Cancel")
        << QList<int>{tab, tab, Qt::Key_Right, backtab} << int(ids::IDCANCEL) << ret << -1;
    QTest::newRow("round the tab order to OK")
        << QList<int>{tab, tab, tab} << int(ids::IDOK) << ret << 1;
    QTest::newRow("Cancel, then back to OK")
        << QList<int>{tab, backtab} << int(ids::IDOK) << ret << 1;
}

void TestCDlgtype::enterPressesFocusedButton()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, focusedId);
    QFETCH(int, enterKey);
    QFETCH(int, expected);

    CDlgtype dialog;
    fixtures::PromptScript script;
    bool pressed = false;
    script.dialogActions.push_back([&](QDialog& shown) {
        // Widgets get focus events only in an active window, and push buttons rely on them to
        // become the default.
        QVERIFY(QTest::qWaitForWindowActive(&shown));
        for (int key : keys) {
            // The focus is looked up afresh for every key, since the key before may have moved it.
            QVERIFY(shown.focusWidget());
            QTest::keyClick(shown.focusWidget(), Qt::Key(key));
        }
        // Checked before Enter, so that a changed tab order shows up as the wrong widget and not
        // just as a wrong code.
        QCOMPARE(shown.focusWidget(), dialog.control(focusedId));
        QTest::keyClick(shown.focusWidget(), Qt::Key(enterKey));
        QVERIFY(!shown.isVisible());
        // Reached only if all the checks above held.
        pressed = true;
    });

    dialog.DoModal();
    QVERIFY(pressed);
    QCOMPARE(dialog.m_nType, expected);
}

void TestCDlgtype::opensAtTheInitialType_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("checkedId");
    QTest::newRow("png") << 7 << int(ids::IDC_RADIO_PNG);
    QTest::newRow("the tool's own") << 8 << int(ids::IDC_RADIO_PBM);
    QTest::newRow("jpg") << 1 << int(ids::IDC_RADIO_JPG);
    // Codes that name no button open at jpg, as the dialog always has.
    QTest::newRow("cancelled") << -1 << int(ids::IDC_RADIO_JPG);
    // 9 would be id 1008, one past pbm at 1007.
    QTest::newRow("beyond the last") << 9 << int(ids::IDC_RADIO_JPG);
}

// Enter at once takes the type the dialog opened at.
void TestCDlgtype::opensAtTheInitialType()
{
    QFETCH(int, initial);
    QFETCH(int, checkedId);
    CDlgtype dialog;
    // Set before DoModal(), because the action checks the buttons as soon as the dialog is shown.
    dialog.setInitialType(initial);
    fixtures::PromptScript script;
    script.dialogActions.push_back([&](QDialog& shown) {
        for (int id = ids::IDC_RADIO_JPG; id <= ids::IDC_RADIO_PBM; ++id)
            QCOMPARE(qobject_cast<QRadioButton*>(dialog.control(id))->isChecked(), id == checkedId);
        QTest::keyClick(&shown, Qt::Key_Return);
    });
    dialog.DoModal();
    // The expected code comes from the checked button, not from initial: for 9 the dialog opens at
    // jpg, so Enter gives 1000 - 999 = 1.
    QCOMPARE(dialog.m_nType, checkedId - 999);
}

// The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestCDlgtype)
#include "test_extraction_type_dialog.moc"
