/*
 * Reads and writes the program's settings through one QSettings store, either opened here or lent
 * by the caller. Getters turn the stored values into typed ones, most simple ones by way of
 * intValue(), boolValue() and folderValue(), which fall back when a value does not serve. Setters
 * write under the same keys, and some remove the key instead of writing the default, so that a
 * missing key and the default read alike. Recent files are numbered entries in a group, while
 * recent folders are one list under one key.
 */
#include "settings/Settings.h"

#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "res/UiText.h"
#include "settings/Logging.h"
#include "uikit/RecentFileList.h"

#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace {
// As the settings store the page choice: words, so that a stored value
// means the same whatever the enum's order becomes.
constexpr const char* kFirstThreeValue = "first-three";
constexpr const char* kAllValue = "all";
constexpr const char* kRangeValue = "range";

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

int intValue(const QSettings& store, const char* name, int fallback)
{
    const QVariant stored = store.value(key(name));
    bool ok = false;
    const int value = stored.toInt(&ok);
    // A missing key is not valid and falls back without a log line. "85" gives 85, while "85%" is
    // logged and gives the fallback.
    if (!ok && stored.isValid())
        qCDebug(lcSettings) << name << "holds" << stored << "- not a number; the default holds";
    return ok ? value : fallback;
}

// Only what a settings file writes for a bool counts: "true" and "false",
// and the numbers 1 and 0 a hand may write; anything else is the default.
bool boolValue(const QSettings& store, const char* name, bool fallback = false)
{
    const QVariant stored = store.value(key(name));
    // Trimming and lower-casing let " TRUE " count as true; "yes" matches neither pair below and
    // gives the fallback.
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    if (stored.isValid())
        qCDebug(lcSettings) << name << "holds" << stored
                            << "- not true or false; the default holds";
    return fallback;
}

// The stored path stays in the store even when its folder is missing, so a folder that comes back,
// say on a drive mounted again, is offered again.
QString folderValue(const QSettings& store, const char* name)
{
    const QString folder = store.value(key(name)).toString();
    // A folder since removed would leave a prompt somewhere arbitrary.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString recentKey(int number)
{
    return QStringLiteral("File%1").arg(number);
}
} // namespace

// m_store refers to what m_own holds, so m_own must stay declared before it: members are
// initialised in the order of their declaration.
Settings::Settings()
    : m_own(std::make_unique<QSettings>(organization(), application())), m_store(*m_own)
{
}

// m_own stays null here, so the caller's store is used but not deleted.
Settings::Settings(QSettings& store) : m_store(store) {}

// Defaulted here, where QSettings is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
Settings::~Settings() = default;

QString Settings::organization()
{
    return QString::fromUtf8(uitext::kSettingsOrganization);
}

// QSettings finds its storage by organisation and application name, so a changed title would leave
// the values stored so far behind.
QString Settings::application()
{
    return StringTable::load(ids::AFX_IDS_APP_TITLE);
}

ExtractionOptions Settings::extractionOptions() const
{
    ExtractionOptions options;
    const QString pages = m_store.value(key(Keys::kPages)).toString();
    // A missing or unknown word matches neither test and leaves the choice a new ExtractionOptions
    // starts with.
    if (pages == QLatin1String(kAllValue))
        options.pages = ExtractionOptions::Pages::All;
    else if (pages == QLatin1String(kRangeValue))
        options.pages = ExtractionOptions::Pages::Range;
    options.firstPage = intValue(m_store, Keys::kFirstPage, ExtractionOptions::kDefaultFirstPage);
    options.lastPage = intValue(m_store, Keys::kLastPage, ExtractionOptions::kDefaultLastPage);
    options.keepJpeg = boolValue(m_store, Keys::kKeepJpeg);
    options.jpegQuality = intValue(m_store, Keys::kJpegQuality, ExtractionOptions::kLibraryQuality);
    options.pageNames = boolValue(m_store, Keys::kPageNames);
    options.skipDuplicates = boolValue(m_store, Keys::kSkipDuplicates);
    options.skipSmall = boolValue(m_store, Keys::kSkipSmall);
    options.smallSize = intValue(m_store, Keys::kSmallSize, ExtractionOptions::kDefaultSmallSize);
    options.asOnPage = boolValue(m_store, Keys::kAsOnPage);
    // intValue() checks only that a number is one, not its range, so the options pass through
    // normalized() here as they do before writing.
    return options.normalized();
}

void Settings::setExtractionOptions(const ExtractionOptions& given)
{
    const ExtractionOptions options = given.normalized();
    const char* pagesValue = options.pages == ExtractionOptions::Pages::All     ? kAllValue
                             : options.pages == ExtractionOptions::Pages::Range ? kRangeValue
                                                                                : kFirstThreeValue;
    m_store.setValue(key(Keys::kPages), QString::fromLatin1(pagesValue));
    m_store.setValue(key(Keys::kFirstPage), options.firstPage);
    m_store.setValue(key(Keys::kLastPage), options.lastPage);
    m_store.setValue(key(Keys::kKeepJpeg), options.keepJpeg);
    m_store.setValue(key(Keys::kJpegQuality), options.jpegQuality);
    m_store.setValue(key(Keys::kPageNames), options.pageNames);
    m_store.setValue(key(Keys::kSkipDuplicates), options.skipDuplicates);
    m_store.setValue(key(Keys::kSkipSmall), options.skipSmall);
    m_store.setValue(key(Keys::kSmallSize), options.smallSize);
    m_store.setValue(key(Keys::kAsOnPage), options.asOnPage);
}

QString Settings::lastPdfFolder() const
{
    return folderValue(m_store, Keys::kLastPdfFolder);
}

void Settings::setLastPdfFolder(const QString& folder)
{
    m_store.setValue(key(Keys::kLastPdfFolder), folder);
}

QString Settings::lastOutputFolder() const
{
    return folderValue(m_store, Keys::kLastOutputFolder);
}

void Settings::setLastOutputFolder(const QString& folder)
{
    m_store.setValue(key(Keys::kLastOutputFolder), folder);
}

OutputType Settings::lastType() const
{
    return OutputTypes::fromName(m_store.value(key(Keys::kLastType)).toString())
        .value_or(OutputType::Jpg);
}

void Settings::setLastType(OutputType type)
{
    // The key is removed, not just left alone: after png, a return to jpg would otherwise still
    // read as png. A type whose code fromCode() does not accept leaves the store unchanged.
    if (type == OutputType::Jpg)
        m_store.remove(key(Keys::kLastType));
    else if (OutputTypes::fromCode(int(type)))
        m_store.setValue(key(Keys::kLastType), OutputTypes::name(type));
}

ZoomModel Settings::zoom() const
{
    return ZoomModel::fromSetting(m_store.value(key(Keys::kZoom)).toString());
}

void Settings::setZoom(const ZoomModel& zoom)
{
    // Empty text is kept as no key at all, and zoom() hands fromSetting() an empty string again
    // when the key is missing.
    const QString text = zoom.toSetting();
    if (text.isEmpty())
        m_store.remove(key(Keys::kZoom));
    else
        m_store.setValue(key(Keys::kZoom), text);
}

bool Settings::thumbnailStripShown() const
{
    return boolValue(m_store, Keys::kThumbnailStrip);
}

void Settings::setThumbnailStripShown(bool shown)
{
    // A removed key reads as false only because boolValue() falls back to false; a different
    // default would need false written out.
    if (shown)
        m_store.setValue(key(Keys::kThumbnailStrip), true);
    else
        m_store.remove(key(Keys::kThumbnailStrip));
}

bool Settings::smoothZoom() const
{
    return boolValue(m_store, Keys::kSmoothZoom);
}

void Settings::setSmoothZoom(bool smooth)
{
    if (smooth)
        m_store.setValue(key(Keys::kSmoothZoom), true);
    else
        m_store.remove(key(Keys::kSmoothZoom));
}

QStringList Settings::recentFiles() const
{
    QStringList files;
    // The group is a state of the shared store: until endGroup(), each key gets its prefix, so no
    // path may leave this method in between.
    m_store.beginGroup(key(Keys::kRecentFiles));
    for (int number = 1; number <= kRecentFileCount; ++number) {
        const QString path = m_store.value(recentKey(number)).toString();
        // Gaps and repeats are passed over, the first of equals staying: File1 "a", File2 empty,
        // File3 "a", File4 "b" gives "a", "b".
        if (!path.isEmpty() && !files.contains(path))
            files.append(path);
    }
    m_store.endGroup();
    return files;
}

void Settings::setRecentFiles(const QStringList& files)
{
    // Clears the whole group first, or a list shrinking from four files to two would keep the old
    // File3 and File4. It comes before beginGroup(), which would put the prefix on this key too.
    m_store.remove(key(Keys::kRecentFiles));
    m_store.beginGroup(key(Keys::kRecentFiles));
    for (int i = 0; i < std::min<int>(files.size(), kRecentFileCount); ++i)
        m_store.setValue(recentKey(i + 1), files.at(i));
    m_store.endGroup();
}

QStringList Settings::recentFolders() const
{
    RecentFileList folders(kRecentFolderCount);
    folders.setEntries(m_store.value(key(Keys::kRecentFolders)).toStringList());
    return folders.entries();
}

void Settings::addRecentFolder(const QString& folder)
{
    // The list is a single value under one key, so it is read, changed and written back whole.
    RecentFileList folders(kRecentFolderCount);
    folders.setEntries(recentFolders());
    folders.add(folder);
    m_store.setValue(key(Keys::kRecentFolders), folders.entries());
}

void Settings::sync()
{
    // QSettings also takes in here what other processes have changed in the same store.
    m_store.sync();
}
