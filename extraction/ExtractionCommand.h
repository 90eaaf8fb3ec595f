#pragma once

#include "extraction/ExtractionJob.h"
#include "extraction/OutputType.h"
#include "system/ChildProcess.h"
#include "uikit/ModalPrompts.h"

#include <QString>
#include <QStringList>
#include <iosfwd>
#include <optional>

class QWidget;

// One run of "extract images": asks for a PDF, a folder and a type, runs
// pdfimages on pages 1 to 3, converts what it wrote and tells the user; the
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

    // The output folder when the run reached its end, so that its images
    // are to be shown; nothing when it ended early (a prompt cancelled, the
    // tool not started, the folder gone or not entered, a locked PDF).
    std::optional<QString> run();
    // After a run that reached its end: the note that its pages held no
    // image, empty when the tool wrote some.
    QString noImagesNote() const { return m_noImagesNote; }

    static QString imageRoot(const QString& outputFolder);
    // A password, when given, goes to the tool as an argument of its own,
    // never through a shell.
    static QStringList toolArguments(const QString& pdfPath, const QString& outputFolder,
                                     const std::optional<QString>& password = std::nullopt);
    // What the user is told at the end of a run that reached it.
    static Notice endNotice(const ExtractionJob::Result& result, OutputType type);

private:
    // Runs the started tool and the conversion with the user-interface
    // thread free, behind a modal progress dialog, and gives what they did.
    ExtractionJob::Result runBehindProgress(ChildProcess& tool, OutputType type,
                                            const QString& outputFolder,
                                            const ExtractionJob::FolderState& before);
    // Starts the tool; false, after telling the user, when it cannot start.
    bool startTool(ChildProcess& tool, const QString& toolPath, const QStringList& arguments);
    void tell(const QString& text, ModalPrompts::Icon icon);

    QWidget* m_owner;
    QString m_toolDirectory;
    std::ostream* m_out;
    QString m_noImagesNote;
};
