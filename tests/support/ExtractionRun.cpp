/*
 * Prepares a folder and a PDF, queues the answers to the prompts and runs the command on them.
 * prepare() comes before answerPdfAndFolder(), which queues the paths it set, and the answers are
 * queued before run().
 */
#include "support/ExtractionRun.h"

#include "support/ExtractionFixture.h"
#include "support/ImageFixtures.h"

#include <QDir>
#include <QFileInfo>

namespace fixtures {

ExtractionRun::ExtractionRun(QWidget* owner, const QString& toolDirectory) : m_command(owner)
{
    m_command.setToolDirectory(toolDirectory);
    // m_out is declared before m_command, so it is destroyed after it.
    m_command.setStandardOutput(m_out);
}

bool ExtractionRun::prepare(const QByteArray& pdf, const QString& pdfName,
                            const QString& folderName)
{
    if (!m_dir.isValid())
        return false;
    m_pdfPath = m_dir.filePath(pdfName);
    m_folder = folderName.isEmpty() ? m_dir.path() : m_dir.filePath(folderName);
    // mkpath() also succeeds for a folder that exists, as with an empty folder name.
    return QDir().mkpath(QFileInfo(m_pdfPath).path()) && fixtures::writeFile(m_pdfPath, pdf) &&
           QDir().mkpath(m_folder);
}

void ExtractionRun::answerPdfAndFolder()
{
    m_script.openFileAnswers.push_back(m_pdfPath);
    m_script.folderAnswers.push_back(m_folder);
}

void ExtractionRun::answerType(int radioId)
{
    m_script.dialogActions.push_back(ExtractionFixture::chooseType(radioId));
}

bool ExtractionRun::run()
{
    m_finished = m_command.run();
    return m_finished.has_value();
}

} // namespace fixtures
