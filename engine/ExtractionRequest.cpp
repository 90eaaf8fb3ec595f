/*
 * Builds the tool's command lines. The public variants choose an image root or change a copy of
 * the options, and argumentsFor() puts the result in one order: options, the PDF's absolute path,
 * the image root.
 */
#include "engine/ExtractionRequest.h"

#include <QDir>
#include <QFileInfo>

QString ExtractionRequest::imageRoot(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("pdf"));
}

bool ExtractionRequest::keepsToolJpeg() const
{
    return options.keepJpeg && type == OutputType::Jpg;
}

QStringList ExtractionRequest::argumentsFor(const ExtractionOptions& chosen,
                                            const QString& root) const
{
    QStringList arguments;
    arguments << chosen.normalized().toolOptions(type == OutputType::Jpg)
              << QFileInfo(pdfPath).absoluteFilePath() << root;
    return arguments;
}

QStringList ExtractionRequest::toolArguments() const
{
    return argumentsFor(options, imageRoot(QFileInfo(outputFolder).absoluteFilePath()));
}

QStringList ExtractionRequest::toolArgumentsUnder(const QString& root) const
{
    // The root goes in as given, so the caller has to pass an absolute one.
    return argumentsFor(options, root);
}

QStringList ExtractionRequest::toolArguments(const ToolChunks::PageRange& pages,
                                             const QString& root) const
{
    ExtractionOptions chunk = options;
    chunk.pages = ExtractionOptions::Pages::Range;
    chunk.firstPage = pages.first;
    // A last page of 0 does not mean the end here: with first 4, normalized() raises it to 4.
    chunk.lastPage = pages.last;
    return argumentsFor(chunk, root);
}

QStringList ExtractionRequest::plainToolArguments(const QString& root) const
{
    ExtractionOptions plain = options;
    plain.keepJpeg = false;
    return argumentsFor(plain, root);
}
