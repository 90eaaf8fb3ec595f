#pragma once

#include "engine/ExtractionOptions.h"
#include "engine/OutputType.h"
#include "engine/ToolChunks.h"

#include <QString>
#include <QStringList>
#include <optional>

// What one extraction is asked to do: the images of which PDF, into which
// folder, in which type, with which options; the password of a locked PDF,
// and where the tools are looked for before PATH.
struct ExtractionRequest
{
    QString pdfPath;
    QString outputFolder;
    OutputType type = OutputType::Png;
    ExtractionOptions options;
    // Opens a locked PDF; given to no other program.
    std::optional<QString> password;
    QString toolDirectory;

    // The tool's image root in a folder: the folder joined with "pdf".
    static QString imageRoot(const QString& folder);

    // Whether the tool writes JPEG files of its own, kept as the PDF holds
    // them.
    bool keepsToolJpeg() const;
    // The tool's arguments for the pages the options choose, writing into
    // the output folder. They never hold the password, which another local
    // user could read in a process's arguments: a locked PDF reaches the
    // tool opened (ToolLaunch). Absolute paths never begin with '-', so the
    // tool cannot take either path for an option.
    QStringList toolArguments() const;
    // The same, writing under `imageRoot`.
    QStringList toolArgumentsUnder(const QString& imageRoot) const;
    // The same over `pages`, writing under `imageRoot`.
    QStringList toolArguments(const ToolChunks::PageRange& pages, const QString& imageRoot) const;
    // The arguments of the plain re-run: as the run's, without keeping JPEG
    // images, writing under `imageRoot`.
    QStringList plainToolArguments(const QString& imageRoot) const;

private:
    QStringList argumentsFor(const ExtractionOptions& options, const QString& imageRoot) const;
};
