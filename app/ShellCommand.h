#pragma once

#include <QString>
#include <QStringList>

// What the command line asks the program to do at start-up.
struct ShellCommand
{
    enum class Kind
    {
        FileNew,  // no arguments: a new, empty document
        FileOpen, // one path: that file as the document
        Extract,  // several paths: their PDFs extracted at once, each into a subfolder
        Help,     // --help: print the usage and end
        Version,  // --version: print the version and end
        Error,    // anything else: print the message and end with failure
    };

    Kind kind = Kind::FileNew;
    QString fileName;
    QStringList fileNames; // Extract's PDFs and folders
    QString text;          // what Help, Version and Error print

    // arguments[0] is the program's own name.
    static ShellCommand parse(const QStringList& arguments);
    static QString usage(const QString& program);
};
