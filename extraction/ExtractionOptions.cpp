/*
 * Holds the extraction's choices as a plain value, moves them to and from the settings store, and
 * turns them into the tool's arguments. Loading and saving both pass through the same clamping, so
 * out-of-range numbers neither come in from a damaged store nor go out to it. The page choice
 * decides which pages are searched, and the displayed text and the command line both take their
 * numbers from that one answer. Nothing is cached, so a changed field counts at the next call.
 */
#include "extraction/ExtractionOptions.h"

#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "res/UiText.h"

#include <QSettings>
#include <algorithm>

namespace {
// As the settings store the page choice: words, so that a stored value
// means the same whatever the enum's order becomes.
constexpr const char* kFirstThreeValue = "first-three";
constexpr const char* kAllValue = "all";
constexpr const char* kRangeValue = "range";

// A missing key and text that is no number both leave ok false and give the fallback. A number out
// of range passes through here and is clamped later by the caller.
int intValue(QSettings& settings, const char* key, int fallback)
{
    bool ok = false;
    const int value = settings.value(QString::fromLatin1(key)).toInt(&ok);
    return ok ? value : fallback;
}

bool boolValue(QSettings& settings, const char* key)
{
    return settings.value(QString::fromLatin1(key), false).toBool();
}
} // namespace

// Compares the fields as they stand, without clamping: a smallSize of 0 differs from 1 although
// both normalize to 1, and page numbers count even when the page choice ignores them.
bool ExtractionOptions::operator==(const ExtractionOptions& other) const
{
    return pages == other.pages && firstPage == other.firstPage && lastPage == other.lastPage &&
           keepJpeg == other.keepJpeg && jpegQuality == other.jpegQuality &&
           pageNames == other.pageNames && skipDuplicates == other.skipDuplicates &&
           skipSmall == other.skipSmall && smallSize == other.smallSize;
}

ExtractionOptions ExtractionOptions::normalized() const
{
    ExtractionOptions result = *this;
    result.firstPage = std::clamp(firstPage, 1, kMaxPage);
    // The lower bound is the first page already clamped, so it cannot exceed kMaxPage, which
    // std::clamp needs. A range of 7 to 3 becomes 7 to 7, a single page.
    result.lastPage = std::clamp(lastPage, result.firstPage, kMaxPage);
    // The library's quality, 0, lies below kMinQuality; clamping it would turn it into 1, the
    // lowest quality.
    if (jpegQuality != kLibraryQuality)
        result.jpegQuality = std::clamp(jpegQuality, kMinQuality, kMaxQuality);
    result.smallSize = std::clamp(smallSize, 1, kMaxSmallSize);
    return result;
}

ExtractionOptions ExtractionOptions::load(QSettings& settings)
{
    ExtractionOptions options;
    const QString pages =
        settings.value(QString::fromLatin1(ExtractionSettings::kPages)).toString();
    // A missing or unknown word matches neither test and leaves the default, the first three
    // pages.
    if (pages == QLatin1String(kAllValue))
        options.pages = Pages::All;
    else if (pages == QLatin1String(kRangeValue))
        options.pages = Pages::Range;
    options.firstPage = intValue(settings, ExtractionSettings::kFirstPage, kDefaultFirstPage);
    options.lastPage = intValue(settings, ExtractionSettings::kLastPage, kDefaultLastPage);
    options.keepJpeg = boolValue(settings, ExtractionSettings::kKeepJpeg);
    options.jpegQuality = intValue(settings, ExtractionSettings::kJpegQuality, kLibraryQuality);
    options.pageNames = boolValue(settings, ExtractionSettings::kPageNames);
    options.skipDuplicates = boolValue(settings, ExtractionSettings::kSkipDuplicates);
    options.skipSmall = boolValue(settings, ExtractionSettings::kSkipSmall);
    options.smallSize = intValue(settings, ExtractionSettings::kSmallSize, kDefaultSmallSize);
    return options.normalized();
}

void ExtractionOptions::save(QSettings& settings) const
{
    const ExtractionOptions options = normalized();
    const char* pagesValue = options.pages == Pages::All     ? kAllValue
                             : options.pages == Pages::Range ? kRangeValue
                                                             : kFirstThreeValue;
    settings.setValue(QString::fromLatin1(ExtractionSettings::kPages),
                      QString::fromLatin1(pagesValue));
    // The page numbers are stored whatever the page choice is, so a range survives while another
    // choice is in use.
    settings.setValue(QString::fromLatin1(ExtractionSettings::kFirstPage), options.firstPage);
    settings.setValue(QString::fromLatin1(ExtractionSettings::kLastPage), options.lastPage);
    settings.setValue(QString::fromLatin1(ExtractionSettings::kKeepJpeg), options.keepJpeg);
    settings.setValue(QString::fromLatin1(ExtractionSettings::kJpegQuality), options.jpegQuality);
    settings.setValue(QString::fromLatin1(ExtractionSettings::kPageNames), options.pageNames);
    settings.setValue(QString::fromLatin1(ExtractionSettings::kSkipDuplicates),
                      options.skipDuplicates);
    settings.setValue(QString::fromLatin1(ExtractionSettings::kSkipSmall), options.skipSmall);
    settings.setValue(QString::fromLatin1(ExtractionSettings::kSmallSize), options.smallSize);
}

int ExtractionOptions::searchedFirstPage() const
{
    switch (pages) {
    case Pages::FirstThree:
        return kDefaultFirstPage;
    case Pages::All:
        return 1;
    case Pages::Range:
        // The fields are public and may hold anything, so the range is clamped again here.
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
        return 0;
    case Pages::Range:
        return normalized().lastPage;
    }
    return kDefaultLastPage;
}

QString ExtractionOptions::pagesText() const
{
    if (pages == Pages::All)
        return QString::fromUtf8(uitext::kAllPages);
    // All pages had to return earlier, since their last page is 0 and would show as a number.
    return QString::fromUtf8(uitext::kPageRange).arg(searchedFirstPage()).arg(searchedLastPage());
}

// A range of 2 to 5 with both switches on and JPEG output gives -f 2 -l 5 -j -p; all pages with
// the switches off gives only -f 1.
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

QString ExtractionSettings::organization()
{
    return QString::fromUtf8(uitext::kSettingsOrganization);
}

QString ExtractionSettings::application()
{
    return StringTable::load(ids::AFX_IDS_APP_TITLE);
}
