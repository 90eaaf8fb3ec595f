// The extraction command over several PDFs at once.
#include "engine/BatchExtraction.h"
#include "engine/BatchPlan.h"
#include "extraction/ExtractionCommand.h"
#include "extraction/ExtractionProgressDialog.h"
#include "res/UiText.h"
#include "settings/Settings.h"
#include "uikit/ModalPrompts.h"
#include "uikit/WaitCursor.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace {
bool hasSubfolder(const QString& folder)
{
    // One entry is enough, so the listing is not read to its end. Hidden folders do not count,
    // since QDir::Hidden is not among the filters.
    return QDirIterator(folder, QDir::Dirs | QDir::NoDotAndDotDot).hasNext();
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

// A lone file takes the way of a single PDF; a lone folder goes to the batch, even if it holds
// just one PDF. The result is a folder that received pictures, or nullopt.
std::optional<QString> ExtractionCommand::runMany(const QStringList& inputs)
{
    // Cleared first, so that a note from an earlier run cannot outlast it; a batch leaves it
    // empty.
    m_noImagesNote.clear();
    if (inputs.size() == 1 && !QFileInfo(inputs.constFirst()).isDir())
        return runOne(inputs.constFirst());
    // The question about subfolders is put only when some given folder has one; otherwise
    // recursive stays false, as it would make no difference.
    const bool folderWithSubfolders =
        std::any_of(inputs.cbegin(), inputs.cend(), [](const QString& input) {
            return QFileInfo(input).isDir() && hasSubfolder(input);
        });
    bool recursive = false;
    if (folderWithSubfolders) {
        enum
        {
            kWithSubfolders,
            kWithout,
            kCancel
        };
        // The answer is an index into the button list, so the enum must keep the order of the
        // buttons.
        const int answer = ModalPrompts::choose(
            m_owner, {QString::fromUtf8(uitext::kInfoCaption),
                      QString::fromUtf8(uitext::kBatchSubfoldersQuestion),
                      QStringList{QString::fromUtf8(uitext::kWithSubfoldersButton),
                                  QString::fromUtf8(uitext::kWithoutSubfoldersButton),
                                  QString::fromUtf8(uitext::kCancelButton)},
                      kWithSubfolders, kCancel, ModalPrompts::Icon::Information});
        if (answer == kCancel)
            return std::nullopt;
        recursive = answer == kWithSubfolders;
    }
    return runBatch(inputs, recursive);
}

std::optional<QString> ExtractionCommand::runBatch(const QStringList& inputs, bool recursive)
{
    const BatchPlan::Pdfs found = BatchPlan::collect(inputs, recursive);
    QStringList problems = found.problems;
    QStringList pdfs;
    // A path that does not begin like a PDF is set aside as a problem and does not stop the
    // others. The problems are shown in the details, here if no PDF is left or else in the final
    // summary.
    for (const QString& path : found.paths) {
        if (isPdfFile(path))
            pdfs.append(path);
        else
            problems.append(QString::fromUtf8(uitext::kBatchNotPdf).arg(shownPath(path)));
    }
    if (pdfs.isEmpty()) {
        tell(QString::fromUtf8(uitext::kBatchNoPdf), ModalPrompts::Icon::Warning,
             problems.join(QLatin1Char('\n')));
        return std::nullopt;
    }

    // One destination and type serve the whole batch; the first PDF only decides which folder the
    // file dialog opens in next time.
    const std::optional<Destination> destination = askDestination(pdfs.constFirst());
    if (!destination)
        return std::nullopt;
    std::optional<QString> folder = destination->folder;
    // Only a missing folder brings a question here. The questions about earlier pictures and other
    // runs belong to settleFolder, which a batch does not go through.
    if (!QFileInfo(*folder).isDir())
        folder = madeFolder(*folder);
    if (!folder)
        return std::nullopt;

    ExtractionRequest base;
    base.type = destination->type;
    base.options = m_options;
    base.toolDirectory = m_toolDirectory;
    // One PDF at a time, on every core: the dialog tells which one, and
    // Cancel ends the batch after it.
    BatchExtraction batch(BatchPlan::plan(pdfs, *folder), *folder, base, 1, false);
    // Called while the batch runs, so the label names the PDF: several may ask in turn, and the
    // user has to know whose password is wanted.
    batch.setPasswordPrompt([this](const QString& pdfPath, bool wrong) {
        const QString name = QFileInfo(pdfPath).fileName();
        return ModalPrompts::password(m_owner, QString::fromUtf8(uitext::kPasswordTitle),
                                      QString::fromUtf8(wrong ? uitext::kBatchPasswordWrongLabel
                                                              : uitext::kBatchPasswordLabel)
                                          .arg(name));
    });
    runBehindProgress(batch);

    int done = 0;
    int pictures = 0;
    QStringList failures;
    std::optional<QString> shown;
    // Pictures are counted for failed PDFs too, as a PDF can fail after some of its pictures came
    // out. For the same reason the folder returned is that of the first result with pictures,
    // whatever its status.
    for (const BatchExtraction::Result& result : batch.results()) {
        pictures += result.pictures;
        if (result.status == BatchExtraction::Result::Status::Done)
            ++done;
        else
            failures.append(QString::fromUtf8(uitext::kBatchFailureLine)
                                .arg(shownPath(result.pdfPath), result.reason));
        if (!shown && result.pictures > 0)
            shown = result.folder;
    }
    QString text = QString::fromUtf8(uitext::kBatchSummary).arg(done).arg(pictures);
    const QStringList details = failures + problems;
    if (!details.isEmpty())
        text += QLatin1Char('\n') + QString::fromUtf8(uitext::kBatchFailures).arg(details.size());
    // PDFs without a result were never reached: with 5 planned and 2 results, 3 are told as not
    // started. They are not listed among the failures, but they do turn the icon into a warning.
    const int notStarted = batch.total() - int(batch.results().size());
    if (notStarted > 0)
        text += QLatin1Char('\n') + QString::fromUtf8(uitext::kBatchNotStarted).arg(notStarted);
    tell(text,
         details.isEmpty() && notStarted == 0 ? ModalPrompts::Icon::Information
                                              : ModalPrompts::Icon::Warning,
         details.join(QLatin1Char('\n')));
    return shown;
}

// The signals are connected before start(), so that nothing sent during it is missed. The dialog
// and the flag are captured by reference, which holds because the function does not return before
// the dialog's loop has ended.
void ExtractionCommand::runBehindProgress(BatchExtraction& batch)
{
    WaitCursor waitCursor(m_owner);
    ExtractionProgressDialog progress(m_owner);
    const auto show = [&batch, &progress] {
        progress.showBatchProgress(QFileInfo(batch.currentPdf()).fileName(), batch.started(),
                                   batch.total(), batch.picturesSoFar(), batch.millisecondsLeft());
    };
    // Set by the finished signal, which can come while start() is still running. The dialog is
    // then not opened at all, since no later signal would close it.
    bool finished = false;
    QObject::connect(&batch, &BatchExtraction::pdfStarted, &progress, show);
    QObject::connect(&batch, &BatchExtraction::progressed, &progress, show);
    QObject::connect(&batch, &BatchExtraction::finished, &progress, [&finished, &progress] {
        finished = true;
        progress.finish();
    });
    QObject::connect(&progress, &ExtractionProgressDialog::cancelling, &batch,
                     &BatchExtraction::stopAfterCurrent);
    // Fills in the dialog before the first signal, so that it does not open without a text.
    show();
    batch.start();
    if (!finished)
        ModalPrompts::execProgress(progress);
}
