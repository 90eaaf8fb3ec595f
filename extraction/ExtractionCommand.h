#pragma once

#include "engine/ExtractionOptions.h"
#include "engine/ExtractionOutcome.h"
#include "engine/OutputType.h"
#include "uikit/ModalPrompts.h"

#include <QString>
#include <QStringList>
#include <iosfwd>
#include <optional>

class BatchExtraction;
class ExtractionJob;
class Settings;
class QWidget;

// One run of "extract images", the conversation with the user around the
// engine: asks for a PDF, a folder and a type, runs the extraction behind a
// modal progress dialog (the owner's window takes no input but repaints),
// asks for the password of a locked PDF as often as it is refused, and
// tells the user how the run ended. The caller then points the browsing
// state at the folder.
class ExtractionCommand
{
public:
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
    // Several PDFs chosen in the prompt run as runMany() runs them.
    std::optional<QString> run(const std::optional<QString>& givenPdf = std::nullopt);
    // Several PDFs, or folders of them, at once: one folder prompt and one
    // type dialog for all, each PDF into a new subfolder of the folder
    // chosen named after it, one progress dialog (Cancel stops after the
    // PDF in hand), the password of each locked PDF asked for, and one
    // summary with the failures to copy. Gives the first subfolder that
    // holds pictures. A single PDF file runs exactly as run() does.
    std::optional<QString> runMany(const QStringList& inputs);
    // After a run that reached its end: the note that its pages held no
    // image, empty when the tool wrote some.
    QString noImagesNote() const { return m_noImagesNote; }

    // A regular file that begins as every PDF does, with "%PDF-".
    static bool isPdfFile(const QString& path);

private:
    struct Destination
    {
        QString folder;
        OutputType type;
    };

    QString lastPdfFolder() const;
    // The folder prompt and the type dialog; nothing when cancelled.
    std::optional<Destination> askDestination(const QString& pdfPath);
    std::optional<QString> runOne(const QString& pdfPath);
    // `recursive` says the folders among the inputs are searched through.
    std::optional<QString> runBatch(const QStringList& inputs, bool recursive);
    // Runs the batch behind the progress dialog until it ends.
    void runBehindProgress(BatchExtraction& batch);
    // Offers to make the folder chosen that does not exist.
    std::optional<QString> madeFolder(const QString& chosen);
    // Runs the job with the user-interface thread free, behind a modal
    // progress dialog, and gives what it did.
    ExtractionOutcome runBehindProgress(ExtractionJob& job);
    // The folder the pictures go into, after the questions about the one
    // chosen: made when it does not exist, a new subfolder named after the
    // PDF when it holds an earlier run's pictures and the user wants their
    // own; nothing when the user cancels or it cannot be made.
    std::optional<QString> settleFolder(const QString& chosen, const QString& pdfPath);
    // Tells the user why the run stopped short; false when it did not.
    bool toldStop(const ExtractionOutcome& outcome, const QString& outputFolder);
    void tell(const QString& text, ModalPrompts::Icon icon, const QString& details = QString());

    QWidget* m_owner;
    QString m_toolDirectory;
    std::ostream* m_out;
    QString m_noImagesNote;
    ExtractionOptions m_options;
    Settings* m_settings = nullptr;
};
