#pragma once

#include "uikit/ModalPrompts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace fixtures {

// While a PromptScript lives, the program's prompts take their answers from
// its queues instead of showing; an empty queue answers as Cancel would.
// It records what the program asked, in order.
class PromptScript : public ModalPrompts::Responder
{
public:
    PromptScript();
    ~PromptScript() override;
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    std::deque<std::optional<QString>> openFileAnswers;
    // The answers of the prompt that takes several files; while it is
    // empty, that prompt takes one file from openFileAnswers.
    std::deque<std::optional<QStringList>> openFilesAnswers;
    std::deque<std::optional<QString>> saveFileAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    std::deque<std::optional<QString>> passwordAnswers;
    // The index of the button each question is answered with; an empty
    // queue answers with its escape button, as Esc would.
    std::deque<int> choiceAnswers;
    // Each action gets the dialog, already shown, and drives it as a user
    // would (for instance by clicking its buttons); an empty queue rejects.
    std::deque<std::function<void(QDialog&)>> dialogActions;
    // Progress dialogs are shown without modality and run until their work
    // ends. This gets the dialog each time it shows something new, and may
    // act on it as a user would (click its Cancel button) at that moment.
    std::function<void(QDialog&)> progressAction;

    // What the program asked, in order.
    QList<ModalPrompts::FileRequest> openFileRequests;
    QList<ModalPrompts::FileRequest> saveFileRequests;
    QStringList folderTitles;
    // Where each folder prompt started; empty where it was not told.
    QStringList folderStarts;
    QStringList passwordLabels;
    QList<ModalPrompts::Choice> choices;
    QList<ModalPrompts::ShownMessage> messages;
    int dialogsRun = 0;
    int progressDialogsRun = 0;
    QStringList progressTexts;

    std::optional<QString> openFile(const ModalPrompts::FileRequest& request) override;
    std::optional<QStringList> openFiles(const ModalPrompts::FileRequest& request) override;
    std::optional<QString> saveFile(const ModalPrompts::FileRequest& request) override;
    std::optional<QString> folder(const QString& title) override;
    std::optional<QString> folderFrom(const QString& title, const QString& start) override;
    std::optional<QString> password(const QString& label) override;
    int choose(const ModalPrompts::Choice& choice) override;
    void message(const ModalPrompts::ShownMessage& message) override;
    int exec(QDialog& dialog) override;
    int execProgress(QDialog& dialog) override;
    void progressShown(QDialog& dialog, const QString& text) override;

private:
    // Whether the progress action is running: what it makes the dialog show
    // is recorded, but not acted on again from inside it.
    bool m_inProgressAction = false;
};

} // namespace fixtures
