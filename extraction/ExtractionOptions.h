#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The choices of the options dialog, kept in the settings and used by every
// extraction after. Default-constructed, they are the extraction as it has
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

    bool operator==(const ExtractionOptions& other) const;
    bool operator!=(const ExtractionOptions& other) const { return !(*this == other); }

    // What was stored, each value brought into its range; the defaults for
    // what is missing or unreadable.
    static ExtractionOptions load(QSettings& settings);
    void save(QSettings& settings) const;
    // The same values brought into their ranges: pages from 1, the last
    // no earlier than the first, a quality of 1 to 100 or the library's.
    ExtractionOptions normalized() const;

    // The pages the tool searches: {first, last}; last is 0 for "to the end".
    int searchedFirstPage() const;
    int searchedLastPage() const;
    // Those pages in words: "第 1 至 3 页", "全部页".
    QString pagesText() const;

    // The tool's options before its two paths: the page range, "-j" to
    // write JPEG images as the PDF holds them (only with keepJpeg and a
    // JPEG output type), "-p" for names that carry the page.
    QStringList toolOptions(bool jpegOutput) const;
};

// Where the program keeps its settings, and the keys of the extraction's.
namespace ExtractionSettings {
// The program's own settings (organisation and application name).
QString organization();
QString application();
constexpr const char* kPages = "Extraction/Pages";
constexpr const char* kFirstPage = "Extraction/FirstPage";
constexpr const char* kLastPage = "Extraction/LastPage";
constexpr const char* kKeepJpeg = "Extraction/KeepJpeg";
constexpr const char* kJpegQuality = "Extraction/JpegQuality";
constexpr const char* kPageNames = "Extraction/PageNames";
constexpr const char* kSkipDuplicates = "Extraction/SkipDuplicates";
constexpr const char* kSkipSmall = "Extraction/SkipSmall";
constexpr const char* kSmallSize = "Extraction/SmallSize";
// The folders the PDF prompt and the folder prompt start in.
constexpr const char* kLastPdfFolder = "Extraction/LastPdfFolder";
constexpr const char* kLastOutputFolder = "Extraction/LastOutputFolder";
} // namespace ExtractionSettings
