#pragma once

#include "extraction/ExtractionCommand.h"
#include "support/PromptScript.h"
#include "uikit/ModalPrompts.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <sstream>
#include <string>

class QWidget;

namespace fixtures {

// One run of the extraction command in a temporary folder: the PDF, the
// output folder, the PromptScript that answers the prompts and the command, its
// standard output and its result kept for the test.
class ExtractionRun
{
public:
    // The answers to the question asked when the folder holds an earlier
    // run's pictures, by button.
    enum EarlierPicturesAnswer
    {
        kIntoNewSubfolder,
        kOverwrite,
        kCancel
    };

    ExtractionRun(QWidget* owner, const QString& toolDirectory);
    ExtractionRun(const ExtractionRun&) = delete;
    ExtractionRun& operator=(const ExtractionRun&) = delete;

    // Writes the PDF (with the folders its name needs) and makes the output
    // folder; an empty folder name makes the temporary folder itself the
    // output folder.
    bool prepare(const QByteArray& pdf, const QString& pdfName = QStringLiteral("sample.pdf"),
                 const QString& folderName = QStringLiteral("out"));
    // Queues the PDF and the folder as the answers of the first two prompts.
    void answerPdfAndFolder();
    void answerType(int radioId);

    // True when the run reached its end, so that its folder is to be shown.
    bool run();
    // The folder the run finished with; empty when it ended early.
    QString finishedFolder() const { return m_finished.value_or(QString()); }

    QString path() const { return m_dir.path(); }
    QString pdfPath() const { return m_pdfPath; }
    QString folder() const { return m_folder; }
    fixtures::PromptScript& script() { return m_script; }
    ExtractionCommand& command() { return m_command; }
    std::string output() const { return m_out.str(); }

private:
    QTemporaryDir m_dir;
    QString m_pdfPath;
    QString m_folder;
    fixtures::PromptScript m_script;
    std::ostringstream m_out;
    ExtractionCommand m_command;
    std::optional<QString> m_finished;
};

} // namespace fixtures
