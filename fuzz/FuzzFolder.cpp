#include "FuzzFolder.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

FuzzFolder::FuzzFolder()
{
    // Without a folder of its own a target would write into whatever the
    // working directory is; better to stop at once.
    if (!m_dir.isValid())
        std::abort();
}

void FuzzFolder::empty()
{
    QDir dir(m_dir.path());
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                             QDir::NoDotAndDotDot)) {
        if (!dir.remove(name))
            QDir(dir.filePath(name)).removeRecursively();
    }
}

QString FuzzFolder::plant(const QString& name, const uint8_t* data, size_t size)
{
    empty();
    const QString path = QDir(m_dir.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}
