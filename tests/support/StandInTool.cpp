/*
 * Writes an owner-only shell script called pdfimages, replacing one already there, and returns
 * false when the file can't be opened or its permissions can't be set.
 */
#include "support/StandInTool.h"

#include <QDir>
#include <QFile>

namespace fixtures {

bool writeStandInTool(const QString& folder, const QByteArray& body, bool executable)
{
    QFile tool(QDir(folder).filePath("pdfimages"));
    if (!tool.open(QIODevice::WriteOnly))
        return false;
    tool.write("#!/bin/sh\n" + body);
    tool.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return tool.setPermissions(permissions);
}

} // namespace fixtures
