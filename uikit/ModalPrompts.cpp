#include "uikit/ModalPrompts.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {
// The Script that answers the prompts, while a test has one.
ModalPrompts::Script* s_script = nullptr;
// Whether the Script's progress action is running: what it makes the dialog
// show is recorded, but not acted on again from inside it.
bool s_inProgressAction = false;
} // namespace

ModalPrompts::Script::Script()
{
    Q_ASSERT(!s_script);
    s_script = this;
}

ModalPrompts::Script::~Script()
{
    s_script = nullptr;
}

namespace {
std::optional<QString> takeAnswer(std::deque<std::optional<QString>>& answers)
{
    if (answers.empty())
        return std::nullopt;
    const bool given = answers.front().has_value();
    const QString answer = given ? *answers.front() : QString();
    answers.pop_front();
    if (!given)
        return std::nullopt;
    return answer;
}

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
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    return runFileDialog(dialog);
}

QMessageBox::Icon toMessageBoxIcon(ModalPrompts::Icon icon)
{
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

std::optional<QString> ModalPrompts::openFile(QWidget* owner, const FileRequest& request)
{
    if (s_script) {
        s_script->openFileRequests.append(request);
        return takeAnswer(s_script->openFileAnswers);
    }
    return askForFile(owner, request, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

std::optional<QString> ModalPrompts::saveFile(QWidget* owner, const FileRequest& request)
{
    if (s_script) {
        s_script->saveFileRequests.append(request);
        return takeAnswer(s_script->saveFileAnswers);
    }
    return askForFile(owner, request, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

std::optional<QString> ModalPrompts::folder(const QString& title)
{
    if (s_script) {
        s_script->folderTitles.append(title);
        return takeAnswer(s_script->folderAnswers);
    }
    QFileDialog dialog(nullptr, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return runFileDialog(dialog);
}

std::optional<QString> ModalPrompts::password(QWidget* owner, const QString& title,
                                              const QString& label)
{
    if (s_script) {
        s_script->passwordLabels.append(label);
        return takeAnswer(s_script->passwordAnswers);
    }
    QInputDialog dialog(owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void ModalPrompts::message(QWidget* owner, const QString& text, const QString& caption, Icon icon)
{
    if (s_script) {
        s_script->messages.append({text, caption, icon});
        return;
    }
    QMessageBox box(toMessageBoxIcon(icon), caption, text, QMessageBox::Ok, owner);
    box.exec();
}

int ModalPrompts::exec(QDialog& dialog)
{
    if (s_script) {
        ++s_script->dialogsRun;
        if (s_script->dialogActions.empty())
            return QDialog::Rejected;
        const std::function<void(QDialog&)> action = s_script->dialogActions.front();
        s_script->dialogActions.pop_front();
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        action(dialog);
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    }
    return dialog.exec();
}

int ModalPrompts::execProgress(QDialog& dialog)
{
    if (s_script) {
        ++s_script->progressDialogsRun;
        QEventLoop loop;
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        if (dialog.isVisible())
            loop.exec();
        return dialog.result();
    }
    return dialog.exec();
}

void ModalPrompts::progressShown(QDialog& dialog, const QString& text)
{
    if (!s_script)
        return;
    s_script->progressTexts.append(text);
    if (!s_script->progressAction || s_inProgressAction)
        return;
    s_inProgressAction = true;
    s_script->progressAction(dialog);
    s_inProgressAction = false;
}
