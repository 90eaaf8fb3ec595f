#pragma once

#include "engine/ChunkedToolRun.h"
#include "engine/ExtractionJob.h"
#include "engine/ExtractionOptions.h"
#include "engine/OutputType.h"
#include "system/ChildProcess.h"
#include "uikit/ModalPrompts.h"

#include <QString>
#include <QStringList>
#include <iosfwd>
#include <memory>
#include <optional>

class Settings;
class QWidget;

// One run of "extract images": asks for a PDF, a folder and a type, runs
// pdfimages on the pages the options choose (1 to 3 unless changed),
// converts what it wrote and tells the user; the
// caller then points the browsing state at the folder. While the tool and
// the conversion run, a modal progress dialog shows what is done and
// offers Cancel; the owner's window takes no input but repaints.
class ExtractionCommand
{
public:
    struct Notice
    {
        QString text;
        ModalPrompts::Icon icon;
    };

    explicit ExtractionCommand(QWidget* owner);

    // Where pdfimages is looked for before PATH; the program's own folder
    // unless set.
    void setToolDirectory(const QString& directory) { m_toolDirectory = directory; }
    // Where the line about a tool that cannot be started goes.
    void setStandardOutput(std::ostream& out) { m_out = &out; }
    // The choices of the run; the defaults unless set.
    void setOptions(const ExtractionOptions& options) { m_options = options.normalized(); }
    const ExtractionOptions& options() const { return m_options; }
    // Where the prompts' folders are remembered from one run to the next:
    // the PDF prompt starts in the last PDF's folder, the folder prompt at
    // the last output folder. Not owned; nothing is remembered unless set.
    void setSettings(Settings* settings) { m_settings = settings; }

    // The output folder when the run reached its end, so that its images
    // are to be shown; nothing when it ended early (a prompt cancelled, the
    // tool not started, the folder gone or not entered, a locked PDF).
    // With a PDF given (from the command line, dropped on the window), the
    // PDF prompt is not shown and the run starts at the folder prompt.
    std::optional<QString> run(const std::optional<QString>& givenPdf = std::nullopt);
    // After a run that reached its end: the note that its pages held no
    // image, empty when the tool wrote some.
    QString noImagesNote() const { return m_noImagesNote; }

    static QString imageRoot(const QString& outputFolder);
    // A regular file that begins as every PDF does, with "%PDF-".
    static bool isPdfFile(const QString& path);
    // A password, when given, goes to the tool as an argument of its own,
    // never through a shell.
    static QStringList toolArguments(const QString& pdfPath, const QString& outputFolder,
                                     const std::optional<QString>& password = std::nullopt,
                                     const ExtractionOptions& options = {},
                                     OutputType type = OutputType::Png);
    // What the user is told at the end of a run that reached it.
    static Notice endNotice(const ExtractionJob::Result& result, OutputType type,
                            const ExtractionOptions& options = {});
    // The line that says the pages held no image.
    static QString noImagesText(const ExtractionOptions& options);
    // The pages the options search, in words: "第 1 至 3 页", "全部页".
    static QString pagesText(const ExtractionOptions& options);

private:
    // Runs the started tool and the conversion with the user-interface
    // thread free, behind a modal progress dialog, and gives what they did.
    ExtractionJob::Result runBehindProgress(ToolRun& tool, OutputType type,
                                            const QString& outputFolder,
                                            const ExtractionJob::FolderState& before,
                                            ExtractionJob::PlainToolStarter plainTool);
    // Several copies of the tool over chunks of the pages chosen, started,
    // when they span enough pages and the machine has the cores; nothing
    // when one copy is to search them.
    std::unique_ptr<ChunkedToolRun> startChunked(const QString& toolPath, const QString& pdfPath,
                                                 const QString& outputFolder,
                                                 const std::optional<QString>& password,
                                                 OutputType type) const;
    // The PDF's page count, as pdfinfo gives it; 0 when it does not, or
    // takes longer than a user waits for it.
    int pageCount(const QString& pdfPath, const std::optional<QString>& password) const;
    // Starts the tool; false, after telling the user, when it cannot start.
    bool startTool(ChildProcess& tool, const QString& toolPath, const QStringList& arguments);
    void tell(const QString& text, ModalPrompts::Icon icon);

    QWidget* m_owner;
    QString m_toolDirectory;
    std::ostream* m_out;
    QString m_noImagesNote;
    ExtractionOptions m_options;
    Settings* m_settings = nullptr;
};
