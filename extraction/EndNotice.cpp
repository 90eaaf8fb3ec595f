/*
 * Turns the outcome of a run into one message and an icon. The cases are tried from the most
 * decisive to the least: cancelled, tool crashed or not started, tool ended with an error, files
 * lost, and at last success with its remarks. The first that fits returns, so each later test can
 * count on the earlier ones having failed. The page range is worded by the same helper throughout.
 */
#include "extraction/EndNotice.h"

#include "res/UiText.h"

#include <QStringList>
#include <cstring>

QString EndNotice::pagesText(const ExtractionOptions& options)
{
    if (options.pages == ExtractionOptions::Pages::All)
        return QString::fromUtf8(uitext::kAllPages);
    // The first arg fills the lowest-numbered place marker and the second the next, so the first
    // page has to come before the last.
    return QString::fromUtf8(uitext::kPageRange)
        .arg(options.searchedFirstPage())
        .arg(options.searchedLastPage());
}

QString EndNotice::noImagesText(const ExtractionOptions& options)
{
    return QString::fromUtf8(uitext::kNoImagesOnPages).arg(pagesText(options));
}

EndNotice::Notice EndNotice::of(const ExtractionOutcome& outcome, OutputType type,
                                const ExtractionOptions& options)
{
    const ConversionTally& tally = outcome.conversion;
    // Comes before the tests of the process, so that a cancelled run is not told as a crash or an
    // error, however the tool ended.
    if (outcome.cancelled)
        return {QString::fromUtf8(uitext::kExtractionCancelled)
                    .arg(tally.converted)
                    .arg(tally.keptToolFiles),
                ModalPrompts::Icon::None};
    const ToolOutcome& tool = outcome.tool;
    const ChildProcess::Outcome& process = tool.process;
    if (process.kind == ChildProcess::Outcome::Crashed)
        return {QString::fromUtf8(uitext::kToolCrashed), ModalPrompts::Icon::Warning};
    // A copy of the tool over a chunk of the pages that did not start; the
    // first one's failure stops the run before this.
    if (process.kind == ChildProcess::Outcome::FailedToStart)
        return {QString::fromUtf8(uitext::kToolCopyNotStarted)
                    .arg(process.error != 0 ? QString::fromLocal8Bit(std::strerror(process.error))
                                            : QStringLiteral("?")),
                ModalPrompts::Icon::Warning};
    // Has to stand before the general exit code test, which would also match. With pages 7 to 9
    // asked of a PDF of 6, pagesInPdf is 6 and the notice names both instead of a bare code.
    if (process.kind == ChildProcess::Outcome::Exited && process.exitCode != 0 &&
        tool.pagesInPdf > 0)
        return {
            QString::fromUtf8(uitext::kPagesNotInPdf).arg(tool.pagesInPdf).arg(pagesText(options)),
            ModalPrompts::Icon::Warning};
    if (process.kind == ChildProcess::Outcome::Exited && process.exitCode != 0)
        return {QString::fromUtf8(uitext::kToolExitedWithCode).arg(process.exitCode),
                ModalPrompts::Icon::Warning};
    // Files the tool could not write and files that failed to convert can occur in one run, so
    // both are gathered and told together. Any of them replaces the success text and its remarks
    // below.
    QStringList failures;
    if (!tool.notWritten.isEmpty())
        failures << QString::fromUtf8(uitext::kToolFilesNotWritten).arg(tool.notWritten.size());
    if (!tally.failures.isEmpty())
        failures << QString::fromUtf8(uitext::kConversionFailed)
                        .arg(tally.failures.size())
                        .arg(OutputTypes::name(type));
    if (!failures.isEmpty())
        return {failures.join(QLatin1Char('\n')), ModalPrompts::Icon::Warning};
    QStringList lines{QString::fromUtf8(uitext::kExtractionDone)};
    if (tool.written.isEmpty())
        lines << noImagesText(options);
    else
        lines << QString::fromUtf8(uitext::kPagesSearched).arg(pagesText(options));
    if (tally.jpegKept > 0)
        lines << QString::fromUtf8(uitext::kJpegKept).arg(tally.jpegKept);
    if (tally.bilevelAsPng > 0)
        lines << QString::fromUtf8(uitext::kBilevelAsPng).arg(tally.bilevelAsPng);
    if (outcome.skipped.duplicates > 0)
        lines << QString::fromUtf8(uitext::kDuplicatesSkipped).arg(outcome.skipped.duplicates);
    // The size comes from the normalized options, while the count comes from the outcome.
    if (outcome.skipped.small > 0)
        lines << QString::fromUtf8(uitext::kSmallSkipped)
                     .arg(outcome.skipped.small)
                     .arg(options.normalized().smallSize);
    if (outcome.skipFailure)
        lines << QString::fromUtf8(uitext::kSkipFailed);
    return {lines.join(QLatin1Char('\n')), ModalPrompts::Icon::None};
}
