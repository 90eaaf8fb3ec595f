/*
 * Puts modal questions to the user and waits for the answer. Each prompt first checks the shared
 * responder pointer and lets the responder answer if there is one; otherwise a Qt dialog runs and
 * its outcome becomes the return value, an empty optional when a file, folder or password prompt
 * is cancelled. Prompts for one file are set up by askForFile(), and they and the folder prompt
 * end in runFileDialog().
 */
#include "uikit/ModalPrompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
// What answers the prompts instead of the real dialogs, while a test has set
// one.
ModalPrompts::Responder* s_responder = nullptr;

// The folder prompt, which gives back a path typed that names nothing
// rather than refusing it: the caller offers to make the folder.
class FolderDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && !QFileInfo::exists(chosen.first())) {
            // Goes past QFileDialog's own accept(), which in directory mode would complain about
            // the missing folder and stay open.
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

// An accepted dialog with nothing selected counts as cancelled, so constFirst() has an element to
// give.
std::optional<QString> runFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// "*.*" matches every file on Windows, but only names with a dot here;
// the catch-all filter becomes Qt's "*".
QString qtFilter(QString filter)
{
    // Only this exact bracketed form changes: "All (*.*)" becomes "All (*)", while "(*.pdf)" stays
    // as it is.
    return filter.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
}

std::optional<QString> askForFile(QWidget* owner, const ModalPrompts::FileRequest& request,
                                  QFileDialog::AcceptMode acceptMode,
                                  QFileDialog::FileMode fileMode)
{
    QFileDialog dialog(owner, request.title, QString(), qtFilter(request.filter));
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    return runFileDialog(dialog);
}

QMessageBox::Icon toMessageBoxIcon(ModalPrompts::Icon icon)
{
    // Without a default label, a compiler can warn when a new Icon has no case here.
    switch (icon) {
    case ModalPrompts::Icon::Information:
        return QMessageBox::Information;
    case ModalPrompts::Icon::Warning:
        return QMessageBox::Warning;
    case ModalPrompts::Icon::Critical:
        return QMessageBox::Critical;
    case ModalPrompts::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void ModalPrompts::setResponder(Responder* responder)
{
    // Only the pointer is kept, so it must be reset before the responder is destroyed.
    s_responder = responder;
}

std::optional<QString> ModalPrompts::openFile(QWidget* owner, const FileRequest& request)
{
    if (s_responder)
        return s_responder->openFile(request);
    // ExistingFile makes the dialog refuse a name that does not exist.
    return askForFile(owner, request, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

std::optional<QStringList> ModalPrompts::openFiles(QWidget* owner, const FileRequest& request)
{
    if (s_responder)
        return s_responder->openFiles(request);
    // Set up here rather than by askForFile(), which gives back a single path.
    QFileDialog dialog(owner, request.title, QString(), qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> ModalPrompts::saveFile(QWidget* owner, const FileRequest& request)
{
    if (s_responder)
        return s_responder->saveFile(request);
    // AnyFile lets the user type the name of a file that does not exist yet.
    return askForFile(owner, request, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

std::optional<QString> ModalPrompts::folder(const QString& title, const QString& start)
{
    if (s_responder)
        return s_responder->folderFrom(title, start);
    FolderDialog dialog(nullptr, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return runFileDialog(dialog);
}

std::optional<QString> ModalPrompts::password(QWidget* owner, const QString& title,
                                              const QString& label)
{
    // The responder sees the label but not the title.
    if (s_responder)
        return s_responder->password(label);
    QInputDialog dialog(owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setInputMode(QInputDialog::TextInput);
    // OK on an empty field gives an empty string, which callers can tell from a cancelled prompt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// Gives back a position in choice.buttons: with three buttons, the middle one is 1.
int ModalPrompts::choose(QWidget* owner, const Choice& choice)
{
    if (s_responder)
        return s_responder->choose(choice);
    QMessageBox box(toMessageBoxIcon(choice.icon), choice.caption, choice.text,
                    QMessageBox::NoButton, owner);
    QList<QPushButton*> buttons;
    // One role for all keeps the platform's layout from sorting the buttons by role.
    for (const QString& text : choice.buttons)
        buttons << box.addButton(text, QMessageBox::ActionRole);
    // An index outside the list, such as -1, leaves the default to QMessageBox; the escape button
    // below works the same way.
    if (choice.defaultButton >= 0 && choice.defaultButton < buttons.size())
        box.setDefaultButton(buttons[choice.defaultButton]);
    if (choice.escapeButton >= 0 && choice.escapeButton < buttons.size())
        box.setEscapeButton(buttons[choice.escapeButton]);
    box.exec();
    // When no button of the list was clicked, indexOf() gives -1 and the escape index is returned,
    // just as it was passed in.
    const int chosen = int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return chosen >= 0 ? chosen : choice.escapeButton;
}

void ModalPrompts::message(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                           const QString& details)
{
    if (s_responder) {
        s_responder->message({text, caption, icon, details});
        return;
    }
    // With empty details the box gets no button for showing them.
    QMessageBox box(toMessageBoxIcon(icon), caption, text, QMessageBox::Ok, owner);
    // Shown in a read-only text box the user can select and copy from.
    box.setDetailedText(details);
    box.exec();
}

int ModalPrompts::exec(QDialog& dialog)
{
    if (s_responder)
        return s_responder->exec(dialog);
    return dialog.exec();
}

// Runs a real dialog just as exec() does; the separate entry lets a responder tell a progress
// dialog from one that waits for the user.
int ModalPrompts::execProgress(QDialog& dialog)
{
    if (s_responder)
        return s_responder->execProgress(dialog);
    return dialog.exec();
}

void ModalPrompts::progressShown(QDialog& dialog, const QString& text)
{
    // Without a responder there is nothing to do, since the dialog itself shows the text.
    if (s_responder)
        s_responder->progressShown(dialog, text);
}
