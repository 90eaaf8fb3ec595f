#pragma once

#include "engine/ExtractionOptions.h"
#include "engine/OutputType.h"
#include "uikit/ZoomModel.h"

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

// Every setting the program keeps, each under its one key and read as its
// type: the extraction's options and the folders its prompts start in, how
// the view draws the pictures and whether the thumbnail strip shows, and
// the recent-file list. A value that is missing or does not parse reads as
// its default; a value that has its default is not written (the options
// excepted, which are written whole).
class Settings
{
public:
    // The program's own settings, under its organisation and name.
    Settings();
    // Settings kept in `store`, which outlives this object (tests).
    explicit Settings(QSettings& store);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    static QString organization();
    static QString application();

    ExtractionOptions extractionOptions() const;
    void setExtractionOptions(const ExtractionOptions& options);
    // The folders the PDF prompt and the folder prompt start in; empty
    // when none is kept or the one kept is no folder any more.
    QString lastPdfFolder() const;
    void setLastPdfFolder(const QString& folder);
    QString lastOutputFolder() const;
    void setLastOutputFolder(const QString& folder);
    // The type chosen in the type dialog last time (jpg until one was); a
    // value that names no type reads as jpg.
    OutputType lastType() const;
    void setLastType(OutputType type);

    ZoomModel zoom() const;
    void setZoom(const ZoomModel& zoom);
    bool thumbnailStripShown() const;
    void setThumbnailStripShown(bool shown);
    bool smoothZoom() const;
    void setSmoothZoom(bool smooth);

    // The recent-file list, newest first, at most kRecentFileCount entries.
    static constexpr int kRecentFileCount = 4;
    QStringList recentFiles() const;
    // Replaces the whole list.
    void setRecentFiles(const QStringList& files);

    // The folders browsed lately, newest first, at most
    // kRecentFolderCount; addRecentFolder() puts one first.
    static constexpr int kRecentFolderCount = 5;
    QStringList recentFolders() const;
    void addRecentFolder(const QString& folder);

    // Writes what was set to the disk now rather than at exit.
    void sync();

    // The keys, as the settings file holds them.
    struct Keys
    {
        static constexpr const char* kPages = "Extraction/Pages";
        static constexpr const char* kFirstPage = "Extraction/FirstPage";
        static constexpr const char* kLastPage = "Extraction/LastPage";
        static constexpr const char* kKeepJpeg = "Extraction/KeepJpeg";
        static constexpr const char* kJpegQuality = "Extraction/JpegQuality";
        static constexpr const char* kPageNames = "Extraction/PageNames";
        static constexpr const char* kSkipDuplicates = "Extraction/SkipDuplicates";
        static constexpr const char* kSkipSmall = "Extraction/SkipSmall";
        static constexpr const char* kAsOnPage = "Extraction/AsOnPage";
        static constexpr const char* kSmallSize = "Extraction/SmallSize";
        static constexpr const char* kLastPdfFolder = "Extraction/LastPdfFolder";
        static constexpr const char* kLastOutputFolder = "Extraction/LastOutputFolder";
        // The type's name ("png"), written only once it is not jpg.
        static constexpr const char* kLastType = "Extraction/LastType";
        // "fit", a zoom factor, or absent for the natural size.
        static constexpr const char* kZoom = "View/Zoom";
        static constexpr const char* kThumbnailStrip = "View/ThumbnailStrip";
        static constexpr const char* kSmoothZoom = "View/SmoothZoom";
        // A list of full paths, newest first.
        static constexpr const char* kRecentFolders = "Browse/RecentFolders";
        // The recent-file list's group, its entries "File1" to "File4".
        static constexpr const char* kRecentFiles = "Recent File List";
    };

private:
    std::unique_ptr<QSettings> m_own;
    QSettings& m_store;
};
