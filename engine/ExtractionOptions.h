#pragma once

#include <QStringList>

// The choices of an extraction, as the options dialog sets them and the
// settings keep them. Default-constructed, they are the extraction as it has
// always been: pages 1 to 3, every picture decoded and saved in the chosen
// type at the library's own quality, the tool's own names, nothing skipped.
struct ExtractionOptions
{
    enum class Pages
    {
        FirstThree, // pages 1 to 3
        All,
        Range, // firstPage to lastPage
    };

    static constexpr int kDefaultFirstPage = 1;
    static constexpr int kDefaultLastPage = 3;
    // FreeImage's own JPEG quality, which flags 0 give.
    static constexpr int kLibraryQuality = 0;
    static constexpr int kMinQuality = 1;
    static constexpr int kMaxQuality = 100;
    static constexpr int kDefaultSmallSize = 16;
    static constexpr int kMaxPage = 99999;
    static constexpr int kMaxSmallSize = 9999;

    Pages pages = Pages::FirstThree;
    int firstPage = kDefaultFirstPage;
    int lastPage = kDefaultLastPage;
    bool keepJpeg = false;
    // 1 to 100, or kLibraryQuality.
    int jpegQuality = kLibraryQuality;
    bool pageNames = false;
    bool skipDuplicates = false;
    bool skipSmall = false;
    int smallSize = kDefaultSmallSize;
    // Each picture saved as the page shows it: its mask merged into it,
    // turned upright, with its resolution on the page and its colour
    // profile (engine/PageLook.h).
    bool asOnPage = false;

    bool operator==(const ExtractionOptions& other) const;
    bool operator!=(const ExtractionOptions& other) const { return !(*this == other); }

    // The same values brought into their ranges: pages from 1, the last
    // no earlier than the first, a quality of 1 to 100 or the library's.
    ExtractionOptions normalized() const;

    // The pages the tool searches: {first, last}; last is 0 for "to the end".
    int searchedFirstPage() const;
    int searchedLastPage() const;

    // The tool's options before its two paths: the page range, "-j" to
    // write JPEG images as the PDF holds them (only with keepJpeg and a
    // JPEG output type), "-p" for names that carry the page.
    QStringList toolOptions(bool jpegOutput) const;
};
