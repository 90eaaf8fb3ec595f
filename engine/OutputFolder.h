#pragma once

#include "system/Failure.h"

#include <QString>
#include <memory>
#include <sys/types.h>

// The folder a run writes into, fixed when the run starts: its absolute
// path, and an open handle on the folder itself, which follows it when it
// is moved. The run tells by it that the folder has gone from its path (moved,
// removed, replaced) and reaches what it left there wherever it went.
class OutputFolder
{
public:
    // The folder at `path`, made absolute against the current directory of
    // the moment; the reason when it is no folder that can be opened.
    static Expected<std::shared_ptr<const OutputFolder>> open(const QString& path);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const QString& path() const { return m_path; }
    // Whether the path still names the folder that was opened.
    bool isInPlace() const;
    // A path to an entry of the folder that reaches it through the handle,
    // wherever the folder went, as long as it exists.
    QString reach(const QString& name) const;

private:
    OutputFolder(QString path, int handle, dev_t device, ino_t inode);

    QString m_path;
    int m_handle;
    dev_t m_device;
    ino_t m_inode;
};
