#include "support/ExtractionRun.h"

#include "support/ExtractionFixture.h"
#include "support/ImageFixtures.h"

#include <QDir>
#include <QFileInfo>

const QString ExtractionRun::kEarlierFolder = QStringLiteral("/earlier/folder");
const int ExtractionRun::kEarlierIndex = 4;

ExtractionRun::ExtractionRun(QWidget* owner, const QString& toolDirectory) : m_command(owner)
{
    m_command.setToolDirectory(toolDirectory);
    m_command.setStandardOutput(m_out);
}

bool ExtractionRun::prepare(const QByteArray& pdf, const QString& pdfName,
                            const QString& folderName)
{
    if (!m_dir.isValid())
        return false;
    m_pdfPath = m_dir.filePath(pdfName);
    m_folder = folderName.isEmpty() ? m_dir.path() : m_dir.filePath(folderName);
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

void ExtractionRun::startFromEarlierState()
{
    m_document.m_strImageFolder = kEarlierFolder;
    m_document.m_nImageIndex = kEarlierIndex;
}
