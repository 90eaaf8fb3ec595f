#pragma once

#include "engine/ConversionPass.h"
#include "system/ChildProcess.h"
#include "system/Failure.h"

#include <QList>
#include <QStringList>
#include <optional>

// What following the tool found, once it ended.
struct ToolOutcome
{
    ChildProcess::Outcome process;
    // The tool could not open the PDF with the password it was given, or
    // without one.
    bool passwordRefused = false;
    // The tool refused the pages, the PDF ending before the first of them:
    // its page count as the tool said it; 0 when it did not.
    int pagesInPdf = 0;
    // The tool files this run wrote, by name.
    QStringList written;
    // Those it said it could not write, or that are shorter than their
    // headers say; they are not converted.
    QStringList notWritten;
    // Those a cancel cut off, which this run had created: removed.
    QStringList removedCutOff;
};

// What removing the pictures the options skip did.
struct SkipOutcome
{
    // The tool files removed unconverted.
    QStringList removed;
    int small = 0;
    int duplicates = 0;
};

// What the conversion made of this run's tool files, counted.
struct ConversionTally
{
    int converted = 0;
    // This run's tool files that stay as the tool wrote them.
    int keptToolFiles = 0;
    // Of the converted: bilevel images saved as PNG under Jpg, and JPEG
    // images kept as the PDF holds them.
    int bilevelAsPng = 0;
    int jpegKept = 0;
    // This run's tool files that could not be converted, with the reason.
    QList<ConversionPass::FileOutcome> failures;
};

// What a whole extraction did: each step's outcome, and why the run stopped
// short when it did.
struct ExtractionOutcome
{
    enum class Stop
    {
        None,
        ToolNotStarted,   // `failure` says why; nothing ran
        FolderGone,       // the output folder went away while the tool ran
        FolderNotEntered, // it is there but cannot be entered; nothing converted
        PdfUnreadable,    // a locked PDF that could not be read to open it; nothing ran
    };
    Stop stop = Stop::None;
    std::optional<Failure> failure;
    // FolderGone while the tool ran: the files that had moved in went with
    // the folder.
    int movedInBeforeLoss = 0;
    bool cancelled = false;
    ToolOutcome tool;
    // JPEG files of the tool's that could not be kept as they are, and were
    // converted from the tool's own pixels instead.
    int jpegFromToolPixels = 0;
    SkipOutcome skipped;
    // The options asked to skip pictures, and the choice could not be made:
    // nothing was skipped, for this reason.
    std::optional<Failure> skipFailure;
    ConversionTally conversion;
};
