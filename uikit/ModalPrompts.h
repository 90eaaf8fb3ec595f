#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

// Every modal prompt of the program goes through here, so that a test can
// install a Script that answers them without blocking.
namespace ModalPrompts {
struct FileRequest
{
    QString title;
    QString filter;        // Qt form: "pdf文件 (*.pdf)"
    QString initialName;   // proposed file name, may be empty
    QString defaultSuffix; // appended when the typed name has none
};

enum class Icon
{
    None,
    Information,
    Warning,
    Critical
};

struct ShownMessage
{
    QString text;
    QString caption;
    Icon icon = Icon::None;
};

// The full path of an existing file, or nothing when cancelled.
std::optional<QString> openFile(QWidget* owner, const FileRequest& request);
// The full path chosen for writing, after the usual confirmation before an
// existing file is replaced; nothing when cancelled.
std::optional<QString> saveFile(QWidget* owner, const FileRequest& request);
// A folder of the file system, or nothing when cancelled.
std::optional<QString> folder(const QString& title);
// A password typed without echo, with OK and Cancel; nothing when cancelled.
// It stays in memory only: nothing writes it anywhere.
std::optional<QString> password(QWidget* owner, const QString& title, const QString& label);
void message(QWidget* owner, const QString& text, const QString& caption, Icon icon);
// Runs a dialog modally and gives QDialog::Accepted or QDialog::Rejected.
int exec(QDialog& dialog);
// Runs modally a dialog that shows the progress of work going on meanwhile
// and closes itself when the work has ended; gives its result.
int execProgress(QDialog& dialog);
// Such a dialog calls this each time it shows something new.
void progressShown(QDialog& dialog, const QString& text);

// Test-only. While a Script lives, prompts take their answers from its
// queues instead of showing; an empty queue answers as Cancel would.
class Script
{
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    std::deque<std::optional<QString>> openFileAnswers;
    std::deque<std::optional<QString>> saveFileAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    std::deque<std::optional<QString>> passwordAnswers;
    // Each action gets the dialog, already shown, and drives it as a user
    // would (for instance by clicking its buttons); an empty queue rejects.
    std::deque<std::function<void(QDialog&)>> dialogActions;
    // Progress dialogs are shown without modality and run until their work
    // ends. This gets the dialog each time it shows something new, and may
    // act on it as a user would (click its Cancel button) at that moment.
    std::function<void(QDialog&)> progressAction;

    // What the program asked, in order.
    QList<FileRequest> openFileRequests;
    QList<FileRequest> saveFileRequests;
    QStringList folderTitles;
    QStringList passwordLabels;
    QList<ShownMessage> messages;
    int dialogsRun = 0;
    int progressDialogsRun = 0;
    QStringList progressTexts;
};
} // namespace ModalPrompts
