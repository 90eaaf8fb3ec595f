#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QWidget;

// Every modal prompt of the program goes through here, so that a test can
// install a responder that answers them without blocking.
namespace ModalPrompts {
struct FileRequest
{
    QString title;
    QString filter;        // Qt form: "pdf文件 (*.pdf)"
    QString initialName;   // proposed file name, may be empty
    QString defaultSuffix; // appended when the typed name has none
    QString directory;     // where the prompt starts; empty for Qt's choice
};

enum class Icon
{
    None,
    Information,
    Warning,
    Critical
};

// A question answered by one of several buttons of its own.
struct Choice
{
    QString caption;
    QString text;
    QStringList buttons;   // left to right
    int defaultButton = 0; // Enter
    int escapeButton = 0;  // Esc and the close box
    Icon icon = Icon::None;
};

struct ShownMessage
{
    QString text;
    QString caption;
    Icon icon = Icon::None;
    // Lines the user may want to copy (a list of failures), shown on
    // request below the text; empty for none.
    QString details;
};

// The full path of an existing file, or nothing when cancelled.
std::optional<QString> openFile(QWidget* owner, const FileRequest& request);
// The full paths of one or more existing files, or nothing when cancelled.
std::optional<QStringList> openFiles(QWidget* owner, const FileRequest& request);
// The full path chosen for writing, after the usual confirmation before an
// existing file is replaced; nothing when cancelled.
std::optional<QString> saveFile(QWidget* owner, const FileRequest& request);
// A folder of the file system, or nothing when cancelled; the prompt
// starts at `start` when it is given. A path typed that names nothing is
// given back as it is, for the caller to offer to make it.
std::optional<QString> folder(const QString& title, const QString& start = QString());
// The index of the button the user chose.
int choose(QWidget* owner, const Choice& choice);
// A password typed without echo, with OK and Cancel; nothing when cancelled.
// It stays in memory only: nothing writes it anywhere.
std::optional<QString> password(QWidget* owner, const QString& title, const QString& label);
void message(QWidget* owner, const QString& text, const QString& caption, Icon icon,
             const QString& details = QString());
// Runs a dialog modally and gives QDialog::Accepted or QDialog::Rejected.
int exec(QDialog& dialog);
// Runs modally a dialog that shows the progress of work going on meanwhile
// and closes itself when the work has ended; gives its result.
int execProgress(QDialog& dialog);
// Such a dialog calls this each time it shows something new.
void progressShown(QDialog& dialog, const QString& text);

// Answers the prompts in place of the real dialogs, so that a test can run
// the program's commands without blocking on a modal dialog.
class Responder
{
public:
    virtual ~Responder() = default;
    virtual std::optional<QString> openFile(const FileRequest& request) = 0;
    // The prompt that takes several files; a responder that gives one file
    // at most answers as openFile() does.
    virtual std::optional<QStringList> openFiles(const FileRequest& request)
    {
        const std::optional<QString> one = openFile(request);
        if (!one)
            return std::nullopt;
        return QStringList{*one};
    }
    virtual std::optional<QString> saveFile(const FileRequest& request) = 0;
    virtual std::optional<QString> folder(const QString& title) = 0;
    // The folder prompt with the folder it starts at; a responder that does
    // not care where answers as folder() does.
    virtual std::optional<QString> folderFrom(const QString& title, const QString& start)
    {
        (void)start;
        return folder(title);
    }
    virtual std::optional<QString> password(const QString& label) = 0;
    virtual int choose(const Choice& choice) = 0;
    virtual void message(const ShownMessage& message) = 0;
    virtual int exec(QDialog& dialog) = 0;
    virtual int execProgress(QDialog& dialog) = 0;
    virtual void progressShown(QDialog& dialog, const QString& text) = 0;
};

// From now on the prompts go to the responder; nullptr brings back the real
// dialogs. The responder is not owned.
void setResponder(Responder* responder);
} // namespace ModalPrompts
