/*
 * Reads and changes the working directory that the whole process shares, through QDir.
 */
#include "platform/CurrentDirectory.h"

#include <QDir>

bool CurrentDirectory::set(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    return QDir::setCurrent(folder);
}

QString CurrentDirectory::get()
{
    return QDir::currentPath();
}
