/*
 * Stands in for the user while the program asks its questions. The constructor registers the
 * object as the responder and the destructor removes it; in between, each prompt records its
 * request and then takes the front of the matching answer queue. Ordinary dialogs are driven by
 * queued actions, and progress dialogs run in a local event loop until they finish.
 */
#include "support/PromptScript.h"

#include <QDialog>
#include <QEventLoop>

namespace fixtures {

namespace {
// One script at a time: a second would silently take the prompts from the
// first.
PromptScript* s_installed = nullptr;

// A queued nullopt is used up and cancels just that one prompt, leaving later answers in place; an
// empty queue cancels too.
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
} // namespace

PromptScript::PromptScript()
{
    Q_ASSERT(!s_installed);
    s_installed = this;
    ModalPrompts::setResponder(this);
}

PromptScript::~PromptScript()
{
    ModalPrompts::setResponder(nullptr);
    s_installed = nullptr;
}

std::optional<QString> PromptScript::openFile(const ModalPrompts::FileRequest& request)
{
    openFileRequests.append(request);
    return takeAnswer(openFileAnswers);
}

std::optional<QStringList> PromptScript::openFiles(const ModalPrompts::FileRequest& request)
{
    // The request is not recorded on this path, since the single-file prompt it falls back to
    // records it in the same list.
    if (openFilesAnswers.empty())
        return Responder::openFiles(request);
    openFileRequests.append(request);
    const std::optional<QStringList> answer = openFilesAnswers.front();
    openFilesAnswers.pop_front();
    return answer;
}

std::optional<QString> PromptScript::saveFile(const ModalPrompts::FileRequest& request)
{
    saveFileRequests.append(request);
    return takeAnswer(saveFileAnswers);
}

std::optional<QString> PromptScript::folderFrom(const QString& title, const QString& start)
{
    // Only the start is noted here, because folder() records the title and takes the answer.
    folderStarts.append(start);
    return folder(title);
}

std::optional<QString> PromptScript::folder(const QString& title)
{
    folderTitles.append(title);
    return takeAnswer(folderAnswers);
}

std::optional<QString> PromptScript::password(const QString& label)
{
    passwordLabels.append(label);
    return takeAnswer(passwordAnswers);
}

int PromptScript::choose(const ModalPrompts::Choice& choice)
{
    choices.append(choice);
    if (choiceAnswers.empty())
        return choice.escapeButton;
    const int answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return answer;
}

void PromptScript::message(const ModalPrompts::ShownMessage& message)
{
    messages.append(message);
}

int PromptScript::exec(QDialog& dialog)
{
    ++dialogsRun;
    if (dialogActions.empty())
        return QDialog::Rejected;
    // Taken off the queue before it runs, so a dialog opened from inside the action gets the next
    // one.
    const std::function<void(QDialog&)> action = dialogActions.front();
    dialogActions.pop_front();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    action(dialog);
    // An action that leaves the dialog open counts as a rejection, so exec() cannot hang.
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

int PromptScript::execProgress(QDialog& dialog)
{
    ++progressDialogsRun;
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    // If the work ended while the dialog was being shown, finished has already fired and the loop
    // would wait for ever.
    if (dialog.isVisible())
        loop.exec();
    return dialog.result();
}

void PromptScript::progressShown(QDialog& dialog, const QString& text)
{
    progressTexts.append(text);
    // The action may itself make the dialog show new text, which would call it again without end.
    if (!progressAction || m_inProgressAction)
        return;
    m_inProgressAction = true;
    progressAction(dialog);
    m_inProgressAction = false;
}

} // namespace fixtures
