#include "engine/ConvertIntermediates.h"

#include "engine/ConversionPass.h"
#include "engine/ToolFiles.h"

void ConvertIntermediates(OutputType outputType, const QString& outputFolder)
{
    ConvertIntermediates(outputType, outputFolder, ConversionPass::defaultWorkers());
}

void ConvertIntermediates(OutputType outputType, const QString& outputFolder, int workers)
{
    // The whole list is taken first: ".pgm", ".ppm" and ".png" results match
    // the pattern too and must not be converted again. Only the folder given
    // is listed, whatever the current directory is.
    ConversionPass pass(outputType, outputFolder, ToolFiles::list(outputFolder), workers);
    pass.start();
    pass.waitForFinished();
}
