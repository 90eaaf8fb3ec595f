/*
 * Takes the user from picking PDFs to the closing message. One PDF goes through runOne, which asks
 * for folder and type, settles the folder, and runs a job behind a modal progress dialog, once
 * more for each new password. Several go through runBatch, which shares askDestination and
 * madeFolder. Backing out of a question before the work gives nullopt, whereas a job cancelled at
 * work still ends with a notice. The settings may be null; then nothing is remembered and the
 * dialogs start without earlier choices.
 */
#include "extraction/ExtractionCommand.h"

#include "engine/ExtractionJob.h"
#include "engine/OutputNames.h"
#include "extraction/CDlgtype.h"
#include "extraction/EndNotice.h"
#include "extraction/ExtractionProgressDialog.h"
#include "res/UiText.h"
#include "settings/Settings.h"
#include "system/FileFinder.h"
#include "system/Paths.h"
#include "uikit/ModalPrompts.h"
#include "uikit/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

ExtractionCommand::ExtractionCommand(QWidget* owner)
    : m_owner(owner), m_toolDirectory(Paths::programDirectory()), m_out(&std::cout)
{
}

// The signature must stand at the very start of the file. A file that cannot be opened or is
// shorter than five bytes fails the comparison, and the isFile() test keeps folders out.
bool ExtractionCommand::isPdfFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

void ExtractionCommand::tell(const QString& text, ModalPrompts::Icon icon, const QString& details)
{
    ModalPrompts::message(m_owner, text, QString::fromUtf8(uitext::kInfoCaption), icon, details);
}

QString ExtractionCommand::lastPdfFolder() const
{
    return m_settings ? m_settings->lastPdfFolder() : QString();
}

// Gives back the folder the pictures went to, or nullopt when the user backed out or the run was
// stopped. A path given by the caller skips the file dialog.
std::optional<QString> ExtractionCommand::run(const std::optional<QString>& givenPdf)
{
    m_noImagesNote.clear();
    if (givenPdf)
        return runOne(*givenPdf);
    const std::optional<QStringList> pdfs = ModalPrompts::openFiles(
        m_owner, {QString::fromUtf8(uitext::kOpenPdfTitle), QString::fromUtf8(uitext::kPdfFilter),
                  QString::fromUtf8(uitext::kPdfInitialName),
                  QString::fromUtf8(uitext::kPdfDefaultSuffix), lastPdfFolder()});
    if (!pdfs || pdfs->isEmpty())
        return std::nullopt;
    if (pdfs->size() == 1)
        return runOne(pdfs->constFirst());
    // The dialog gives files, not folders, so there are no subfolders to search.
    return runBatch(*pdfs, false);
}

// Each answer is stored as soon as it is given. Backing out at the type dialog therefore still
// keeps the PDF's folder and the output folder for the next time.
std::optional<ExtractionCommand::Destination>
ExtractionCommand::askDestination(const QString& pdfPath)
{
    if (m_settings)
        m_settings->setLastPdfFolder(QFileInfo(pdfPath).absolutePath());

    const std::optional<QString> outputFolder =
        ModalPrompts::folder(QString::fromUtf8(uitext::kFolderPromptTitle),
                             m_settings ? m_settings->lastOutputFolder() : QString());
    if (!outputFolder || outputFolder->isEmpty())
        return std::nullopt;
    if (m_settings)
        m_settings->setLastOutputFolder(*outputFolder);

    CDlgtype typeDialog(m_owner);
    if (m_settings)
        typeDialog.setInitialType(static_cast<int>(m_settings->lastType()));
    typeDialog.DoModal();
    // A cancelled dialog leaves -1 in m_nType, so this relies on fromCode giving nothing for that
    // code.
    const std::optional<OutputType> type = OutputTypes::fromCode(typeDialog.m_nType);
    if (!type)
        return std::nullopt;
    if (m_settings)
        m_settings->setLastType(*type);
    return Destination{*outputFolder, *type};
}

std::optional<QString> ExtractionCommand::runOne(const QString& pdfPath)
{
    const std::optional<Destination> destination = askDestination(pdfPath);
    if (!destination)
        return std::nullopt;
    const OutputType type = destination->type;
    const std::optional<QString> folder = settleFolder(destination->folder, pdfPath);
    if (!folder)
        return std::nullopt;

    ExtractionRequest request;
    request.pdfPath = pdfPath;
    request.outputFolder = *folder;
    request.type = type;
    request.options = m_options;
    request.toolDirectory = m_toolDirectory;
    // A PDF locked with a user password is run again with the password the
    // user gives, as often as the tool refuses it.
    for (;;) {
        // Each round needs a job of its own; only the password in the request changes between
        // rounds, while folder, type and options stay as first chosen.
        ExtractionJob job(request);
        const ExtractionOutcome outcome = runBehindProgress(job);
        // A stop has its own message, so it is handled before the password and the closing notice,
        // and the caller gets no folder.
        if (toldStop(outcome, *folder))
            return std::nullopt;
        // The password is asked for only when the run produced nothing. After a cancel, or once
        // files have been written, the closing notice tells how things stand.
        if (outcome.tool.passwordRefused && !outcome.cancelled && outcome.tool.written.isEmpty()) {
            // The label is chosen before the new value is assigned: in the first round
            // request.password is empty and the plain label shows, in later rounds it holds the
            // refused one and the label says it was wrong. Backing out leaves it empty and ends
            // the loop.
            request.password = ModalPrompts::password(
                m_owner, QString::fromUtf8(uitext::kPasswordTitle),
                QString::fromUtf8(request.password ? uitext::kPasswordWrongLabel
                                                   : uitext::kPasswordLabel));
            if (request.password)
                continue;
            tell(QString::fromUtf8(uitext::kPdfLocked), ModalPrompts::Icon::Warning);
            return std::nullopt;
        }
        const EndNotice::Notice notice = EndNotice::of(outcome, type, m_options);
        tell(notice.text, notice.icon);
        const ChildProcess::Outcome& process = outcome.tool.process;
        // The note is kept only if the tool ended by itself with status 0. A tool that failed also
        // leaves no files, but that says nothing about the pages.
        if (!outcome.cancelled && outcome.tool.written.isEmpty() &&
            process.kind == ChildProcess::Outcome::Exited && process.exitCode == 0)
            m_noImagesNote = EndNotice::noImagesText(m_options);
        // Reached after a cancel or a failure as well, so a folder returned does not mean that
        // pictures lie in it.
        return folder;
    }
}

// Decides where a single PDF's files go: the chosen folder, a new subfolder of it, or nowhere. The
// questions depend on what is there, so an existing folder without matching files or other runs is
// taken without asking.
std::optional<QString> ExtractionCommand::settleFolder(const QString& chosen,
                                                       const QString& pdfPath)
{
    const QString caption = QString::fromUtf8(uitext::kInfoCaption);
    const QString shown = QDir::toNativeSeparators(chosen);
    if (!QFileInfo(chosen).isDir())
        return madeFolder(chosen);
    // A run overwrites the pictures and tool files of the names it gives;
    // an earlier run's are never overwritten unasked.
    QList<FoundFile> earlier = FileFinder::find(chosen, QStringLiteral("pdf-*.*"));
    // A folder whose name matches the pattern is no earlier picture; left in, it would bring up
    // the question and raise the number shown.
    earlier.removeIf([](const FoundFile& file) { return file.isFolder; });
    if (!earlier.isEmpty()) {
        enum
        {
            kNewSubfolder,
            kOverwrite,
            kCancel
        };
        const int answer = ModalPrompts::choose(
            m_owner, {caption, QString::fromUtf8(uitext::kEarlierPictures).arg(earlier.size()),
                      QStringList{QString::fromUtf8(uitext::kIntoNewSubfolderButton),
                                  QString::fromUtf8(uitext::kOverwriteButton),
                                  QString::fromUtf8(uitext::kCancelButton)},
                      kNewSubfolder, kCancel, ModalPrompts::Icon::Warning});
        if (answer == kCancel)
            return std::nullopt;
        if (answer == kNewSubfolder) {
            const QString subfolder = QDir(chosen).filePath(
                OutputNames::freeName(chosen, OutputNames::folderNameFor(pdfPath)));
            // mkdir fails when the name already exists, so a folder that appeared since the name
            // was picked is reported instead of being shared.
            if (!QDir().mkdir(subfolder)) {
                // Copied at once, because the calls that build the message may change errno.
                const int error = errno;
                tell(QString::fromUtf8(uitext::kSubfolderNotMade)
                         .arg(shown, QString::fromLocal8Bit(std::strerror(error))),
                     ModalPrompts::Icon::Warning);
                return std::nullopt;
            }
            // Returns before the test for other runs, which concerns the chosen folder and not
            // this fresh one.
            return subfolder;
        }
    }
    // Choosing to overwrite leads on to here, so a folder with earlier pictures and another run at
    // work brings two questions, one after the other.
    if (ExtractionJob::otherRunsIn(chosen) > 0) {
        const int answer = ModalPrompts::choose(
            m_owner, {caption, QString::fromUtf8(uitext::kOtherRunWriting),
                      QStringList{QString::fromUtf8(uitext::kStartAnywayButton),
                                  QString::fromUtf8(uitext::kCancelButton)},
                      1, 1, ModalPrompts::Icon::Warning});
        if (answer != 0)
            return std::nullopt;
    }
    return chosen;
}

// Asks before making the folder, and gives nullopt if the user declines or it cannot be made. Used
// for a single PDF and for a batch alike.
std::optional<QString> ExtractionCommand::madeFolder(const QString& chosen)
{
    const QString shown = QDir::toNativeSeparators(chosen);
    const int answer =
        ModalPrompts::choose(m_owner, {QString::fromUtf8(uitext::kInfoCaption),
                                       QString::fromUtf8(uitext::kMakeFolderQuestion).arg(shown),
                                       QStringList{QString::fromUtf8(uitext::kMakeFolderButton),
                                                   QString::fromUtf8(uitext::kCancelButton)},
                                       0, 1, ModalPrompts::Icon::Information});
    if (answer != 0)
        return std::nullopt;
    // mkpath makes missing parent folders too. The second test makes sure that a folder really
    // stands at the path before it is handed on.
    if (!QDir().mkpath(chosen) || !QFileInfo(chosen).isDir()) {
        const int error = errno;
        tell(QString::fromUtf8(uitext::kFolderNotMade)
                 .arg(shown, QString::fromLocal8Bit(std::strerror(error))),
             ModalPrompts::Icon::Warning);
        return std::nullopt;
    }
    return chosen;
}

// Returns true once the user has been told why the run stopped, and the caller then gives up;
// false means that the outcome is still to be told.
bool ExtractionCommand::toldStop(const ExtractionOutcome& outcome, const QString& outputFolder)
{
    switch (outcome.stop) {
    case ExtractionOutcome::Stop::None:
        return false;
    case ExtractionOutcome::Stop::ToolNotStarted: {
        char line[64];
        // The text serves as the format and takes the error number, or 0 when no failure was
        // recorded. snprintf cuts a line longer than 63 characters, so the buffer cannot overflow.
        std::snprintf(line, sizeof line, uitext::kStartFailedLine,
                      outcome.failure ? outcome.failure->error : 0);
        *m_out << line << std::flush;
        // Started from a desktop menu, the program's standard output shows
        // nowhere, and the command would seem to do nothing at all.
        tell(QString::fromUtf8(uitext::kToolNotStarted), ModalPrompts::Icon::Warning);
        return true;
    }
    case ExtractionOutcome::Stop::FolderGone: {
        QString text = QString::fromUtf8(uitext::kOutputFolderGone);
        // The line about pictures that went with the folder is added only when some had been moved
        // there.
        if (outcome.movedInBeforeLoss > 0)
            text +=
                QLatin1Char('\n') +
                QString::fromUtf8(uitext::kMovedInWentWithFolder).arg(outcome.movedInBeforeLoss);
        tell(text, ModalPrompts::Icon::Warning);
        return true;
    }
    case ExtractionOutcome::Stop::FolderNotEntered:
        tell(QString::fromUtf8(uitext::kOutputFolderNotEntered)
                 .arg(QDir::toNativeSeparators(outputFolder)),
             ModalPrompts::Icon::Warning);
        return true;
    case ExtractionOutcome::Stop::PdfUnreadable:
        tell(QString::fromUtf8(uitext::kLockedPdfUnreadable)
                 .arg(outcome.failure ? outcome.failure->text() : QString()),
             ModalPrompts::Icon::Warning);
        return true;
    }
    return false;
}

// Returns only when the job is over, since the dialog's own event loop keeps the signals coming
// meanwhile. Connecting before start() lets the dialog hear a job that ends at once.
ExtractionOutcome ExtractionCommand::runBehindProgress(ExtractionJob& job)
{
    // Until the last save, over the owner's window only: the progress
    // dialog's Cancel button keeps the usual cursor.
    WaitCursor waitCursor(m_owner);
    ExtractionProgressDialog progress(m_owner);
    // One signal serves both phases. While the tool works only the number of files so far is
    // shown; during conversion the total is known and shown as well.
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
    // A job that finished within start() has already sent its signal, so opening the dialog now
    // would leave it waiting for one that does not come.
    if (!job.isFinished())
        ModalPrompts::execProgress(progress);
    return job.outcome();
}
