#include "extraction/ExtractionCommand.h"

#include "extraction/CDlgtype.h"
#include "extraction/ExtractionProgressDialog.h"
#include "res/UiText.h"
#include "system/Paths.h"
#include "uikit/WaitCursor.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <iostream>

namespace {
// The pages the tool searches.
constexpr int kFirstPage = 1;
constexpr int kLastPage = 3;

QString noImagesText()
{
    return QString::fromUtf8(uitext::kNoImagesOnPages).arg(kFirstPage).arg(kLastPage);
}
} // namespace

ExtractionCommand::ExtractionCommand(QWidget* owner)
    : m_owner(owner), m_toolDirectory(Paths::programDirectory()), m_out(&std::cout)
{
}

QString ExtractionCommand::imageRoot(const QString& outputFolder)
{
    return QDir(outputFolder).filePath(QStringLiteral("pdf"));
}

QStringList ExtractionCommand::toolArguments(const QString& pdfPath, const QString& outputFolder,
                                             const std::optional<QString>& password)
{
    QStringList arguments;
    if (password)
        arguments << QStringLiteral("-upw") << *password;
    // Absolute paths never begin with '-', so the tool cannot take either
    // of them for an option.
    arguments << QStringLiteral("-f") << QString::number(kFirstPage) << QStringLiteral("-l")
              << QString::number(kLastPage) << QFileInfo(pdfPath).absoluteFilePath()
              << imageRoot(QFileInfo(outputFolder).absoluteFilePath());
    return arguments;
}

ExtractionCommand::Notice ExtractionCommand::endNotice(const ExtractionJob::Result& result,
                                                       OutputType type)
{
    if (result.cancelled)
        return {QString::fromUtf8(uitext::kExtractionCancelled)
                    .arg(result.converted)
                    .arg(result.keptToolFiles),
                ModalPrompts::Icon::None};
    const ChildProcess::Outcome& outcome = result.toolOutcome;
    if (outcome.kind == ChildProcess::Outcome::Crashed)
        return {QString::fromUtf8(uitext::kToolCrashed), ModalPrompts::Icon::Warning};
    if (outcome.kind == ChildProcess::Outcome::Exited && outcome.exitCode != 0)
        return {QString::fromUtf8(uitext::kToolExitedWithCode).arg(outcome.exitCode),
                ModalPrompts::Icon::Warning};
    QStringList failures;
    if (!result.notWritten.isEmpty())
        failures << QString::fromUtf8(uitext::kToolFilesNotWritten).arg(result.notWritten.size());
    if (!result.conversionFailures.isEmpty())
        failures << QString::fromUtf8(uitext::kConversionFailed)
                        .arg(result.conversionFailures.size())
                        .arg(OutputTypes::label(type));
    if (!failures.isEmpty())
        return {failures.join(QLatin1Char('\n')), ModalPrompts::Icon::Warning};
    QString text = QString::fromUtf8(uitext::kExtractionDone);
    if (result.written.isEmpty())
        text += QLatin1Char('\n') + noImagesText();
    return {text, ModalPrompts::Icon::None};
}

void ExtractionCommand::tell(const QString& text, ModalPrompts::Icon icon)
{
    ModalPrompts::message(m_owner, text, QString::fromUtf8(uitext::kInfoCaption), icon);
}

bool ExtractionCommand::startTool(ChildProcess& tool, const QString& toolPath,
                                  const QStringList& arguments)
{
    if (tool.start(toolPath, arguments))
        return true;
    char line[64];
    std::snprintf(line, sizeof line, uitext::kStartFailedLine, tool.startError());
    *m_out << line << std::flush;
    // Started from a desktop menu, the program's standard output shows
    // nowhere, and the command would seem to do nothing at all.
    tell(QString::fromUtf8(uitext::kToolNotStarted), ModalPrompts::Icon::Warning);
    return false;
}

std::optional<QString> ExtractionCommand::run()
{
    m_noImagesNote.clear();
    const std::optional<QString> pdfPath = ModalPrompts::openFile(
        m_owner,
        {QString::fromUtf8(uitext::kOpenPdfTitle), QString::fromUtf8(uitext::kPdfFilter),
         QString::fromUtf8(uitext::kPdfInitialName), QString::fromUtf8(uitext::kPdfDefaultSuffix)});
    if (!pdfPath)
        return std::nullopt;

    const QString toolPath = Paths::findTool(m_toolDirectory, QStringLiteral("pdfimages"));

    const std::optional<QString> outputFolder =
        ModalPrompts::folder(QString::fromUtf8(uitext::kFolderPromptTitle));
    if (!outputFolder || outputFolder->isEmpty())
        return std::nullopt;

    CDlgtype typeDialog(m_owner);
    typeDialog.DoModal();
    const std::optional<OutputType> type = OutputTypes::fromCode(typeDialog.m_nType);
    if (!type)
        return std::nullopt;

    // A PDF locked with a user password is run again with the password the
    // user gives, as often as the tool refuses it.
    std::optional<QString> password;
    for (;;) {
        // What the folder held before, to tell the files this run's tool writes.
        const ExtractionJob::FolderState before = ExtractionJob::toolFilesIn(*outputFolder);
        ChildProcess tool;
        if (!startTool(tool, toolPath, toolArguments(*pdfPath, *outputFolder, password)))
            return std::nullopt;
        const ExtractionJob::Result result = runBehindProgress(tool, *type, *outputFolder, before);
        if (result.folderGone) {
            tell(QString::fromUtf8(uitext::kOutputFolderGone), ModalPrompts::Icon::Warning);
            return std::nullopt;
        }
        if (!result.folderEntered)
            return std::nullopt;
        if (result.passwordRefused && !result.cancelled && result.written.isEmpty()) {
            password = ModalPrompts::password(
                m_owner, QString::fromUtf8(uitext::kPasswordTitle),
                QString::fromUtf8(password ? uitext::kPasswordWrongLabel : uitext::kPasswordLabel));
            if (password)
                continue;
            tell(QString::fromUtf8(uitext::kPdfLocked), ModalPrompts::Icon::Warning);
            return std::nullopt;
        }
        const Notice notice = endNotice(result, *type);
        tell(notice.text, notice.icon);
        if (!result.cancelled && result.written.isEmpty() &&
            result.toolOutcome.kind == ChildProcess::Outcome::Exited &&
            result.toolOutcome.exitCode == 0)
            m_noImagesNote = noImagesText();
        return outputFolder;
    }
}

ExtractionJob::Result ExtractionCommand::runBehindProgress(ChildProcess& tool, OutputType type,
                                                           const QString& outputFolder,
                                                           const ExtractionJob::FolderState& before)
{
    // Until the last save, over the owner's window only: the progress
    // dialog's Cancel button keeps the usual cursor.
    WaitCursor waitCursor(m_owner);
    ExtractionJob job(tool, type, outputFolder, before);
    ExtractionProgressDialog progress(m_owner);
    QObject::connect(&job, &ExtractionJob::progressed, &progress, [&job, &progress] {
        if (job.isConverting())
            progress.showConversionProgress(job.converted(), job.toConvert());
        else
            progress.showToolProgress(job.filesWritten());
    });
    QObject::connect(&job, &ExtractionJob::finished, &progress, &ExtractionProgressDialog::finish);
    QObject::connect(&progress, &ExtractionProgressDialog::cancelling, &job,
                     &ExtractionJob::cancel);
    job.start();
    if (!job.isFinished())
        ModalPrompts::execProgress(progress);
    return job.result();
}
