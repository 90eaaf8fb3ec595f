#pragma once

#include "engine/ExtractionOptions.h"
#include "engine/ExtractionOutcome.h"
#include "engine/OutputType.h"
#include "uikit/ModalPrompts.h"

#include <QString>

// What the user is told at the end of a run that reached it, from what its
// steps did.
namespace EndNotice {
struct Notice
{
    QString text;
    ModalPrompts::Icon icon;
};

Notice of(const ExtractionOutcome& outcome, OutputType type, const ExtractionOptions& options);
// The line that says the pages held no image.
QString noImagesText(const ExtractionOptions& options);
// The pages the options search, in words: "第 1 至 3 页", "全部页".
QString pagesText(const ExtractionOptions& options);
} // namespace EndNotice
