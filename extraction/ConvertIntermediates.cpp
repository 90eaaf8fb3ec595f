#include "extraction/ConvertIntermediates.h"

#include "extraction/ConversionPass.h"

#include <QDir>

void ConvertIntermediates(OutputType outputType, const QString& outputFolder)
{
    ConvertIntermediates(outputType, outputFolder, ConversionPass::defaultWorkers());
}

void ConvertIntermediates(OutputType outputType, const QString& outputFolder, int workers)
{
    // The whole list is taken first: ".pgm", ".ppm" and ".png" results match
    // the pattern too and must not be converted again.
    ConversionPass pass(outputType, outputFolder,
                        ConversionPass::listIntermediates(QDir::currentPath()), workers);
    pass.start();
    pass.waitForFinished();
}
