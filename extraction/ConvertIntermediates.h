#pragma once

#include "extraction/OutputType.h"

#include <QString>

// Converts the tool's Netpbm files ("pdf-*.p*") in the output folder, which
// is already the current directory, to the chosen type beside themselves,
// and deletes each one once its converted file has been written. A file
// that cannot be converted stays as the tool wrote it; nothing is reported.
void ConvertIntermediates(OutputType outputType, const QString& outputFolder);
