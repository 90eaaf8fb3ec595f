#pragma once

#include "engine/OutputFolder.h"
#include "system/Failure.h"

#include <QString>
#include <memory>

// A private folder a run writes into before its files move where the user
// sees them: made inside the output folder by one mkdir, mode 0700, never
// with the folders above it, so that an output folder that went away is
// never made again. The run that made it holds a lock on a file inside
// while it lives (the system lets go of it when the run ends, however it
// ends), so that a later run tells a folder whose run is gone from one that
// another live run still writes into. The folder goes with the object,
// wherever the output folder has gone meanwhile.
class StagingFolder
{
public:
    // Every staging folder's name begins so; it matches none of the tool's
    // or the view's patterns. Earlier versions of the program used the
    // others, without a lock.
    static constexpr const char* kPrefix = ".orvane-staging-";

    static Expected<std::unique_ptr<StagingFolder>>
    make(std::shared_ptr<const OutputFolder> parent);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Where the folder is, as long as the output folder is in its place.
    QString path() const;
    // Removes it with what it holds; what stays and why.
    Expected<void> remove();

    struct Sweep
    {
        // Left by runs that are gone, and removed now.
        int removed = 0;
        // Held by runs that are alive: another extraction writes here.
        int live = 0;
    };
    // Removes the staging folders in `folder` whose run is gone, and counts
    // those of live runs.
    static Sweep sweep(const QString& folder);

private:
    StagingFolder(std::shared_ptr<const OutputFolder> parent, QString name, int lock);

    std::shared_ptr<const OutputFolder> m_parent;
    QString m_name;
    int m_lock;
    bool m_removed = false;
};
