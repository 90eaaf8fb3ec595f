#pragma once

#include "engine/OutputType.h"

#include <QString>

// Converts the tool's Netpbm files ("pdf-*.p*") of the output folder to the
// chosen type beside themselves, and deletes each one once its converted
// file has been written. A file that cannot be converted stays as the tool
// wrote it; nothing is reported (the reason goes to the log).
// The files are converted on as many workers as the machine has cores, and
// the folder ends up as if they had been converted one after another.
void ConvertIntermediates(OutputType outputType, const QString& outputFolder);
// The same on at most `workers` workers; 1 converts one file after another
// in list order.
void ConvertIntermediates(OutputType outputType, const QString& outputFolder, int workers);
