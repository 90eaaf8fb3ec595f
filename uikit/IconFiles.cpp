/*
 * Gathers the files whose names differ only in a number into one icon, or loads a single file when
 * the name has no %1.
 */
#include "uikit/IconFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QIcon IconFiles::load(const QString& pattern)
{
    const QFileInfo info(pattern);
    const QString name = info.fileName();
    const qsizetype at = name.indexOf(QLatin1String("%1"));
    if (at < 0)
        return QIcon(pattern);

    // Escaping makes a dot match only a dot, and anchoring keeps "orvane-16.png.bak" from passing
    // as "orvane-16.png".
    const QRegularExpression sized(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name.left(at)) + QStringLiteral("(\\d+)") +
        QRegularExpression::escape(name.mid(at + 2))));
    const QDir folder = info.dir();
    QIcon icon;
    for (const QString& file : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = sized.match(file);
        if (!match.hasMatch())
            continue;
        const int size = match.captured(1).toInt();
        icon.addFile(folder.filePath(file), QSize(size, size));
    }
    return icon;
}
