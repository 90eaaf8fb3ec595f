#include "platform/ProgramLocation.h"

#include <QCoreApplication>
#include <QDir>

QString ProgramLocation::directory()
{
    return QCoreApplication::applicationDirPath();
}

QString ProgramLocation::toolPath(const QString& directory, const QString& toolName)
{
#ifdef _WIN32
    const QString fileName = toolName + QStringLiteral(".exe");
#else
    const QString& fileName = toolName;
#endif
    return QDir(directory).absoluteFilePath(fileName);
}
