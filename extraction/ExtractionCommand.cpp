#include "extraction/ExtractionCommand.h"

#include "engine/ToolMessages.h"
#include "extraction/CDlgtype.h"
#include "extraction/ExtractionProgressDialog.h"
#include "res/UiText.h"
#include "settings/Settings.h"
#include "system/Paths.h"
#include "uikit/WaitCursor.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <iostream>

namespace {
// pdfinfo reads a PDF's page tree in a few milliseconds; a file that keeps
// it longer is searched by one copy of the tool.
constexpr int kPageCountMilliseconds = 5000;
} // namespace

QString ExtractionCommand::noImagesText(const ExtractionOptions& options)
{
    return QString::fromUtf8(uitext::kNoImagesOnPages).arg(pagesText(options));
}

QString ExtractionCommand::pagesText(const ExtractionOptions& options)
{
    if (options.pages == ExtractionOptions::Pages::All)
        return QString::fromUtf8(uitext::kAllPages);
    return QString::fromUtf8(uitext::kPageRange)
        .arg(options.searchedFirstPage())
        .arg(options.searchedLastPage());
}

ExtractionCommand::ExtractionCommand(QWidget* owner)
    : m_owner(owner), m_toolDirectory(Paths::programDirectory()), m_out(&std::cout)
{
}

bool ExtractionCommand::isPdfFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

QString ExtractionCommand::imageRoot(const QString& outputFolder)
{
    return QDir(outputFolder).filePath(QStringLiteral("pdf"));
}

QStringList ExtractionCommand::toolArguments(const QString& pdfPath, const QString& outputFolder,
                                             const std::optional<QString>& password,
                                             const ExtractionOptions& options, OutputType type)
{
    QStringList arguments;
    if (password)
        arguments << QStringLiteral("-upw") << *password;
    // Absolute paths never begin with '-', so the tool cannot take either
    // of them for an option.
    arguments << options.normalized().toolOptions(type == OutputType::Jpg)
              << QFileInfo(pdfPath).absoluteFilePath()
              << imageRoot(QFileInfo(outputFolder).absoluteFilePath());
    return arguments;
}

ExtractionCommand::Notice ExtractionCommand::endNotice(const ExtractionJob::Result& result,
                                                       OutputType type,
                                                       const ExtractionOptions& options)
{
    if (result.cancelled)
        return {QString::fromUtf8(uitext::kExtractionCancelled)
                    .arg(result.converted)
                    .arg(result.keptToolFiles),
                ModalPrompts::Icon::None};
    const ChildProcess::Outcome& outcome = result.toolOutcome;
    if (outcome.kind == ChildProcess::Outcome::Crashed)
        return {QString::fromUtf8(uitext::kToolCrashed), ModalPrompts::Icon::Warning};
    if (outcome.kind == ChildProcess::Outcome::Exited && outcome.exitCode != 0 &&
        result.pagesInPdf > 0)
        return {QString::fromUtf8(uitext::kPagesNotInPdf)
                    .arg(result.pagesInPdf)
                    .arg(pagesText(options)),
                ModalPrompts::Icon::Warning};
    if (outcome.kind == ChildProcess::Outcome::Exited && outcome.exitCode != 0)
        return {QString::fromUtf8(uitext::kToolExitedWithCode).arg(outcome.exitCode),
                ModalPrompts::Icon::Warning};
    QStringList failures;
    if (!result.notWritten.isEmpty())
        failures << QString::fromUtf8(uitext::kToolFilesNotWritten).arg(result.notWritten.size());
    if (!result.conversionFailures.isEmpty())
        failures << QString::fromUtf8(uitext::kConversionFailed)
                        .arg(result.conversionFailures.size())
                        .arg(OutputTypes::name(type));
    if (!failures.isEmpty())
        return {failures.join(QLatin1Char('\n')), ModalPrompts::Icon::Warning};
    QStringList lines{QString::fromUtf8(uitext::kExtractionDone)};
    if (result.written.isEmpty())
        lines << noImagesText(options);
    else
        lines << QString::fromUtf8(uitext::kPagesSearched).arg(pagesText(options));
    if (result.jpegKept > 0)
        lines << QString::fromUtf8(uitext::kJpegKept).arg(result.jpegKept);
    if (result.bilevelAsPng > 0)
        lines << QString::fromUtf8(uitext::kBilevelAsPng).arg(result.bilevelAsPng);
    if (result.skippedDuplicates > 0)
        lines << QString::fromUtf8(uitext::kDuplicatesSkipped).arg(result.skippedDuplicates);
    if (result.skippedSmall > 0)
        lines << QString::fromUtf8(uitext::kSmallSkipped)
                     .arg(result.skippedSmall)
                     .arg(options.normalized().smallSize);
    return {lines.join(QLatin1Char('\n')), ModalPrompts::Icon::None};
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

std::optional<QString> ExtractionCommand::run(const std::optional<QString>& givenPdf)
{
    m_noImagesNote.clear();
    std::optional<QString> pdfPath = givenPdf;
    if (!pdfPath) {
        pdfPath =
            ModalPrompts::openFile(m_owner, {QString::fromUtf8(uitext::kOpenPdfTitle),
                                             QString::fromUtf8(uitext::kPdfFilter),
                                             QString::fromUtf8(uitext::kPdfInitialName),
                                             QString::fromUtf8(uitext::kPdfDefaultSuffix),
                                             m_settings ? m_settings->lastPdfFolder() : QString()});
        if (!pdfPath)
            return std::nullopt;
    }
    if (m_settings)
        m_settings->setLastPdfFolder(QFileInfo(*pdfPath).absolutePath());

    const QString toolPath = Paths::findTool(m_toolDirectory, QStringLiteral("pdfimages"));

    const std::optional<QString> outputFolder =
        ModalPrompts::folder(QString::fromUtf8(uitext::kFolderPromptTitle),
                             m_settings ? m_settings->lastOutputFolder() : QString());
    if (!outputFolder || outputFolder->isEmpty())
        return std::nullopt;
    if (m_settings)
        m_settings->setLastOutputFolder(*outputFolder);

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
        const ExtractionJob::FolderState before = ExtractionJob::toolFilesIn(
            *outputFolder, ExtractionJob::keepsToolJpeg(m_options, *type));
        ChildProcess tool;
        std::optional<SingleToolRun> single;
        std::unique_ptr<ChunkedToolRun> chunked =
            startChunked(toolPath, *pdfPath, *outputFolder, password, *type);
        if (!chunked) {
            if (!startTool(tool, toolPath,
                           toolArguments(*pdfPath, *outputFolder, password, m_options, *type)))
                return std::nullopt;
            single.emplace(tool);
        }
        // The same run once more, without keeping JPEG images, for those
        // that cannot be kept as they are.
        ExtractionOptions plain = m_options;
        plain.keepJpeg = false;
        const QStringList plainArguments =
            toolArguments(*pdfPath, *outputFolder, password, plain, *type);
        const auto plainTool = [toolPath, plainArguments](ChildProcess& again,
                                                          const QString& imageRoot) {
            QStringList arguments = plainArguments;
            arguments.last() = imageRoot;
            return again.start(toolPath, arguments);
        };
        const ExtractionJob::Result result =
            runBehindProgress(chunked ? static_cast<ToolRun&>(*chunked) : *single, *type,
                              *outputFolder, before, plainTool);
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
        const Notice notice = endNotice(result, *type, m_options);
        tell(notice.text, notice.icon);
        if (!result.cancelled && result.written.isEmpty() &&
            result.toolOutcome.kind == ChildProcess::Outcome::Exited &&
            result.toolOutcome.exitCode == 0)
            m_noImagesNote = noImagesText(m_options);
        return outputFolder;
    }
}

int ExtractionCommand::pageCount(const QString& pdfPath,
                                 const std::optional<QString>& password) const
{
    ChildProcess info;
    info.keepStandardOutput();
    QStringList arguments;
    if (password)
        arguments << QStringLiteral("-upw") << *password;
    arguments << QFileInfo(pdfPath).absoluteFilePath();
    if (!info.start(Paths::findTool(m_toolDirectory, QStringLiteral("pdfinfo")), arguments))
        return 0;
    // The window repaints meanwhile but takes no input.
    WaitCursor waitCursor(m_owner);
    QEventLoop loop;
    QObject::connect(&info, &ChildProcess::ended, &loop, &QEventLoop::quit);
    QTimer::singleShot(kPageCountMilliseconds, &info, [&info] { info.kill(); });
    if (!info.hasEnded())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const ChildProcess::Outcome outcome = info.outcome();
    if (outcome.kind != ChildProcess::Outcome::Exited || outcome.exitCode != 0)
        return 0;
    return ToolMessages::pageCount(info.standardOutput());
}

std::unique_ptr<ChunkedToolRun>
ExtractionCommand::startChunked(const QString& toolPath, const QString& pdfPath,
                                const QString& outputFolder, const std::optional<QString>& password,
                                OutputType type) const
{
    const int first = m_options.searchedFirstPage();
    const int last = m_options.searchedLastPage();
    const int copies = QThread::idealThreadCount();
    // The page count is asked only when the pages chosen may be enough.
    if (copies < 2 || (last > 0 && last - first + 1 < ToolChunks::kMinPagesToSplit))
        return nullptr;
    const QList<ToolChunks::PageRange> chunks =
        ToolChunks::plan(first, last, pageCount(pdfPath, password), copies);
    if (chunks.isEmpty())
        return nullptr;
    // The password travels as a plain string: GCC takes a captured
    // std::optional for one that may be used uninitialized.
    const bool locked = password.has_value();
    const QString passwordText = password.value_or(QString());
    const auto arguments = [pdfPath, outputFolder, locked, passwordText, options = m_options,
                            type](const ToolChunks::PageRange& pages, const QString& imageRoot) {
        ExtractionOptions chunk = options;
        chunk.pages = ExtractionOptions::Pages::Range;
        chunk.firstPage = pages.first;
        chunk.lastPage = pages.last;
        QStringList list = toolArguments(
            pdfPath, outputFolder, locked ? std::optional<QString>(passwordText) : std::nullopt,
            chunk, type);
        list.last() = imageRoot;
        return list;
    };
    auto run = std::make_unique<ChunkedToolRun>(toolPath, arguments,
                                                QFileInfo(outputFolder).absoluteFilePath(), chunks,
                                                m_options.pageNames, copies);
    // Where the chunks cannot run, one copy of the tool still may, and says
    // what goes wrong as it always has.
    if (!run->start())
        return nullptr;
    return run;
}

ExtractionJob::Result
ExtractionCommand::runBehindProgress(ToolRun& tool, OutputType type, const QString& outputFolder,
                                     const ExtractionJob::FolderState& before,
                                     ExtractionJob::PlainToolStarter plainTool)
{
    // Until the last save, over the owner's window only: the progress
    // dialog's Cancel button keeps the usual cursor.
    WaitCursor waitCursor(m_owner);
    ExtractionJob job(tool, type, outputFolder, before);
    job.setOptions(m_options);
    job.setPlainToolStarter(std::move(plainTool));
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
