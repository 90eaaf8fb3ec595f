#include "platform/ProgramLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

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

// A copy beside the program wins, as it always has; an installed program
// has none beside it and takes the system's tool from PATH.
QString ProgramLocation::findTool(const QString& directory, const QString& toolName)
{
    const QString beside = QStandardPaths::findExecutable(toolName, {directory});
    if (!beside.isEmpty())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(toolName);
    if (!onPath.isEmpty())
        return onPath;
    return toolPath(directory, toolName);
}
