#include "system/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

bool Paths::setCurrent(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    return QDir::setCurrent(folder);
}

QString Paths::current()
{
    return QDir::currentPath();
}

std::filesystem::path Paths::toFilesystem(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    const QByteArray bytes = QFile::encodeName(path);
    return std::filesystem::path(std::string(bytes.constData(), size_t(bytes.size())));
#endif
}

QByteArray Paths::toLocal8Bit(const QString& path)
{
    return QFile::encodeName(path);
}

QString Paths::programDirectory()
{
    return QCoreApplication::applicationDirPath();
}

QString Paths::toolPath(const QString& directory, const QString& toolName)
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
QString Paths::findTool(const QString& directory, const QString& toolName)
{
    const QString beside = QStandardPaths::findExecutable(toolName, {directory});
    if (!beside.isEmpty())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(toolName);
    if (!onPath.isEmpty())
        return onPath;
    return toolPath(directory, toolName);
}
