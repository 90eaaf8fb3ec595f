#pragma once

#include <QByteArray>
#include <QString>

namespace fixtures {
// Writes a shell script named pdfimages into the folder, to stand in for
// the extraction tool; executable or not.
bool writeStandInTool(const QString& folder, const QByteArray& body, bool executable);
} // namespace fixtures
