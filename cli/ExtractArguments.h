#pragma once

#include "engine/ExtractionOptions.h"
#include "engine/OutputType.h"

#include <QString>
#include <QStringList>

// `orvane extract [options] PDF|FOLDER... -o DIR`, parsed: plain data, no
// application object needed.
struct ExtractArguments
{
    QStringList inputs;
    QString outputFolder;
    OutputType type = OutputType::Png;
    ExtractionOptions options;
    // Holds the password of locked PDFs on its first line; never argv.
    QString passwordFile;
    // PDFs extracted at once; 0: as the machine has cores.
    int jobs = 0;
    bool recursive = false;
    bool json = false;
    bool quiet = false;
    // A PDF whose subfolder holds the completed marker is not run again.
    bool skipDone = false;

    enum class Parsed
    {
        Run,
        Help,
        Error, // `error` says why
    };
    Parsed parsed = Parsed::Run;
    QString error;

    // `arguments` from the word after "extract" on.
    static ExtractArguments parse(const QStringList& arguments);
    static QString usage(const QString& program);
};
