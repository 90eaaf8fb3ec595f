/*
 * Turns the stored choices into the page range and switches the tool gets. The fields may hold
 * values out of range: toolOptions() asks the two searched-page methods, which pass a Range
 * through normalized(), so the tool gets clamped pages. firstPage and lastPage count only under
 * Range.
 */
#include "engine/ExtractionOptions.h"

#include <algorithm>

bool ExtractionOptions::operator==(const ExtractionOptions& other) const
{
    // Compares the values as stored, not as normalized. A new field has to be added here, or a
    // change to it goes unnoticed.
    return pages == other.pages && firstPage == other.firstPage && lastPage == other.lastPage &&
           keepJpeg == other.keepJpeg && jpegQuality == other.jpegQuality &&
           pageNames == other.pageNames && skipDuplicates == other.skipDuplicates &&
           skipSmall == other.skipSmall && smallSize == other.smallSize &&
           asOnPage == other.asOnPage;
}

ExtractionOptions ExtractionOptions::normalized() const
{
    ExtractionOptions result = *this;
    result.firstPage = std::clamp(firstPage, 1, kMaxPage);
    // Clamped after the first page and against its clamped value, so 5 to 2 becomes 5 to 5.
    result.lastPage = std::clamp(lastPage, result.firstPage, kMaxPage);
    // Clamping the library's 0 would turn it into a quality of 1.
    if (jpegQuality != kLibraryQuality)
        result.jpegQuality = std::clamp(jpegQuality, kMinQuality, kMaxQuality);
    result.smallSize = std::clamp(smallSize, 1, kMaxSmallSize);
    return result;
}

int ExtractionOptions::searchedFirstPage() const
{
    switch (pages) {
    case Pages::FirstThree:
        return kDefaultFirstPage;
    case Pages::All:
        return 1;
    case Pages::Range:
        return normalized().firstPage;
    }
    return kDefaultFirstPage;
}

int ExtractionOptions::searchedLastPage() const
{
    switch (pages) {
    case Pages::FirstThree:
        return kDefaultLastPage;
    case Pages::All:
        // toolOptions() reads 0 as no -l at all.
        return 0;
    case Pages::Range:
        return normalized().lastPage;
    }
    return kDefaultLastPage;
}

QStringList ExtractionOptions::toolOptions(bool jpegOutput) const
{
    QStringList arguments;
    // Without -l the tool goes on to the last page.
    arguments << QStringLiteral("-f") << QString::number(searchedFirstPage());
    if (const int last = searchedLastPage())
        arguments << QStringLiteral("-l") << QString::number(last);
    if (keepJpeg && jpegOutput)
        arguments << QStringLiteral("-j");
    if (pageNames)
        arguments << QStringLiteral("-p");
    return arguments;
}
