#pragma once

#include "system/Failure.h"

#include <QString>
#include <optional>

// What the extraction reads of a PDF's own structure, with libqpdf: never
// from the text a tool prints, which a title or keywords can fake.
namespace PdfPages {
// The page count the PDF's page tree gives, which the tool goes by; the
// password opens a locked PDF. The reason when it cannot be read (no PDF,
// damaged beyond repair, locked and no right password).
Expected<int> count(const QString& pdfPath, const std::optional<QString>& password);
} // namespace PdfPages
