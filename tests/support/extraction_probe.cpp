// A process that runs one extraction of every page into a folder and then
// ends: what a test kills to see what a program killed mid-run leaves.
//   extraction_probe PDF FOLDER TOOL_DIRECTORY
#include "engine/ExtractionJob.h"
#include "engine/ExtractionRequest.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fputs("usage: extraction_probe PDF FOLDER TOOL_DIRECTORY\n", stderr);
        return 2;
    }
    ExtractionRequest request;
    request.pdfPath = arguments[1];
    request.outputFolder = arguments[2];
    request.toolDirectory = arguments[3];
    request.type = OutputType::Png;
    request.options.pages = ExtractionOptions::Pages::All;
    ExtractionJob job(request, 2);
    QObject::connect(&job, &ExtractionJob::finished, &app, &QCoreApplication::quit);
    job.start();
    return app.exec();
}
