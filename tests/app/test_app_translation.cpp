/*
 * Real modal dialogs are opened here, with no scripted answers, and their texts are read from the
 * screen widgets. A dialog blocks the code that opens it, so seeAndCancel() sets up a timer first,
 * which inspects the dialog from inside its own event loop and then cancels it. The notes come
 * back as a SeenDialog, and the test checks that the accepting button has a Chinese text and that
 * none of Qt's listed English texts is left. An installed translation stays for the rest of the
 * process, so the test without one has to come first.
 */
#include "app/CMainFrame.h"
#include "extraction/CDlgtype.h"
#include "res/ResourceIds.h"
#include "res/UiText.h"
#include "support/AppFixture.h"
#include "uikit/ModalPrompts.h"
#include "uikit/QtTranslation.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {
// Qt's English texts in the standard dialogs, none of which is to show.
const QStringList kEnglish = {"Look in:",
                              "File &name:",
                              "File name:",
                              "Files of type:",
                              "Directory:",
                              "&Open",
                              "Open",
                              "&Save",
                              "&Choose",
                              "Choose",
                              "Cancel",
                              "&Cancel",
                              "OK",
                              "&OK",
                              "Back",
                              "Forward",
                              "Parent Directory",
                              "Create New Folder"};

// Where Qt's installed base translation for the program's language should lie. It serves to decide
// on skipping and to name the file in the message.
QString qtbaseCatalog()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_") +
           QString::fromLatin1(uitext::kQtLanguage) + QStringLiteral(".qm");
}

// One Chinese character is enough, so texts mixed with Latin letters or a shortcut mark pass. An
// empty text gives false, which makes a dialog without an accepting button fail too. Characters
// are looked at as single UTF-16 units, so those stored as surrogate pairs do not count.
bool hasHan(const QString& text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

// What a modal dialog showed: its title, the texts of its visible labels and
// buttons, and the text of the button that accepts it.
struct SeenDialog
{
    // Stays false if show() returns without a dialog having been seen; the other fields are then
    // empty.
    bool shown = false;
    QString title;
    QStringList texts;
    QString acceptText;
    QString fileName; // a file dialog's name field
};

// Runs show(), which opens a real modal dialog and waits for it; once the
// dialog is up, notes what it shows and cancels it.
SeenDialog seeAndCancel(const std::function<void()>& show)
{
    SeenDialog seen;
    // Created before show() is called, since nothing after that call runs until the dialog has
    // closed. The dialog's own event loop keeps the timer going.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The dialog may not exist or not be visible yet at a given tick. The timer then simply
        // runs on and looks again 10 ms later.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // One look is enough. Stopping first keeps later ticks from noting the same dialog twice.
        poll.stop();
        seen.shown = true;
        seen.title = dialog->windowTitle();
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // Hidden labels are left out because the user can't read them, so an untranslated text
            // in one would be a false alarm.
            if (label->isVisible() && !label->text().isEmpty())
                seen.texts << label->text();
        }
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && !button->text().isEmpty())
                seen.texts << button->text();
        }
        // A message box is asked for its Ok button directly. In the other dialogs the button box
        // is searched by role, because the accepting button may be Open, Save or Choose and its
        // text is the very thing under test.
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.acceptText = box->button(QMessageBox::Ok)->text();
        } else if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* button : buttons->buttons()) {
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    seen.acceptText = button->text();
            }
        }
        // This is the object name that Qt gives the name field in its own file dialog. A message
        // box has no such field, so the name stays empty there.
        if (const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen.fileName = name->text();
        // Ends the dialog's event loop, and with it show(), so nothing is opened or saved.
        dialog->reject();
    });
    poll.start();
    show();
    return seen;
}
} // namespace

// Qt's own texts around the program's come out in Chinese once the program
// has started, whatever the locale; the program's own English texts stay.
class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    // Runs first, before any start-up has installed the translation.
    void missingTranslationKeepsEnglish();
    void standardDialogsReadChinese_data();
    void standardDialogsReadChinese();
    void typeDialogKeepsItsEnglishButtons();

private:
    fixtures::AppFixture m_fixture;
};

void TestTranslation::missingTranslationKeepsEnglish()
{
    // Looked up before the failed install as well, which proves that no translation was there to
    // begin with. translate() gives back the source text when no translator knows it.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Open"));
    QVERIFY(!QtTranslation::install(QStringLiteral("xx_XX")));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Open"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
}

void TestTranslation::standardDialogsReadChinese_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("title"); // the program's own, unchanged
    // The name suggested in the dialog. Only saving has one, "Untitled" for a document without a
    // path; the rows that expect "" also cover the dialogs without a name field.
    QTest::addColumn<QString>("fileName");
    QTest::newRow("open (Ctrl+O)") << "open"
                                   << "Open"
                                   << "";
    QTest::newRow("save (Ctrl+S)") << "save"
                                   << "Save As"
                                   << "Untitled";
    QTest::newRow("folder") << "folder" << QString::fromUtf8(uitext::kFolderPromptTitle) << "";
    QTest::newRow("message") << "message" << QString::fromUtf8(uitext::kInfoCaption) << "";
}

void TestTranslation::standardDialogsReadChinese()
{
    QFETCH(QString, prompt);
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    // Without the catalogue Qt can only show English, so the row is skipped rather than failed,
    // before an application is started. This depends on the machine and not on the program.
    if (!QFile::exists(qtbaseCatalog()))
        QSKIP(qPrintable(qtbaseCatalog() + " is not installed (scripts/deps.sh installs it)"));

    // The class has no init(), so the tests that start an application reset the settings
    // themselves.
    m_fixture.resetSettings();
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    CMainFrame* frame = app->mainFrame();

    // Opening and saving go through the frame's command routing, as from the menu, while the
    // folder prompt and the message are called directly. All four calls block until the timer has
    // cancelled the dialog.
    const SeenDialog seen = seeAndCancel([&] {
        if (prompt == "open")
            frame->routeCommand(ids::ID_FILE_OPEN);
        else if (prompt == "save")
            frame->routeCommand(ids::ID_FILE_SAVE);
        else if (prompt == "folder")
            ModalPrompts::folder(QString::fromUtf8(uitext::kFolderPromptTitle));
        else
            ModalPrompts::message(frame, QString::fromUtf8(uitext::kExtractionDone),
                                  QString::fromUtf8(uitext::kInfoCaption),
                                  ModalPrompts::Icon::None);
    });

    // Comes first because an unseen dialog leaves the other fields empty, and the failures that
    // follow would point to the wrong cause.
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.fileName, fileName);
    QVERIFY2(hasHan(seen.acceptText), qPrintable(seen.acceptText));
    // Keeps the loop below from passing merely because no texts were collected.
    QVERIFY(!seen.texts.isEmpty());
    // Whole texts are compared, not parts of them, so the list needs "&Open" as well as "Open".
    // English that is not on the list passes.
    for (const QString& text : seen.texts)
        QVERIFY2(!kEnglish.contains(text), qPrintable(text));
}

// The type dialog's buttons are the program's own and read "OK" and
// "Cancel" in any language.
void TestTranslation::typeDialogKeepsItsEnglishButtons()
{
    m_fixture.resetSettings();
    auto app = fixtures::AppFixture::start();
    QVERIFY(app);
    // The dialog is built but not run; its controls have their texts from construction on, so no
    // event loop and no timer are needed.
    CDlgtype dialog(app->mainFrame());
    QCOMPARE(qobject_cast<QAbstractButton*>(dialog.control(ids::IDOK))->text(),
             QStringLiteral("OK"));
    QCOMPARE(qobject_cast<QAbstractButton*>(dialog.control(ids::IDCANCEL))->text(),
             QStringLiteral("Cancel"));
    QCOMPARE(qobject_cast<QAbstractButton*>(dialog.control(ids::IDC_RADIO_JPG))->text(),
             QStringLiteral("jpg"));
}

QTEST_MAIN(TestTranslation)
#include "test_app_translation.moc"
