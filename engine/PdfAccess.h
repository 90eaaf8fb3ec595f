#pragma once

#include "system/Failure.h"

#include <QString>
#include <optional>

// What the extraction reads of a PDF's own structure, with libqpdf: never
// from the text a tool prints, which a title or keywords can fake.
namespace PdfAccess {
// The page count the PDF's page tree gives, which the tool goes by; the
// password opens a locked PDF. The reason when it cannot be read (no PDF,
// damaged beyond repair, locked and no right password).
Expected<int> count(const QString& pdfPath, const std::optional<QString>& password);

struct Opened
{
    // The PDF needs a user password, and none or a wrong one was given.
    bool passwordRefused = false;
    // Its page count; 0 when it could not be read.
    int pageCount = 0;
    // A copy without its encryption that the tool reads in its place, so
    // that the password is given to no other program; empty when the tool
    // reads the PDF itself.
    QString toolCopy;
    // Why its structure could not be read; the tool, given the PDF itself,
    // says what it makes of it.
    std::optional<Failure> unreadable;
};

// Opens the PDF with the password, if any: a locked PDF opened with the
// right password is written without its encryption into `copyFolder`
// (which the caller keeps private and removes).
Opened open(const QString& pdfPath, const std::optional<QString>& password,
            const QString& copyFolder);
} // namespace PdfAccess
