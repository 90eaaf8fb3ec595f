#pragma once

#include <QString>

class ProgramLocation
{
public:
    // The folder of the running executable, where its helper tools lie.
    static QString directory();
    // A helper tool's path in that folder: "pdfimages" becomes
    // ".../pdfimages" on Linux and "...\pdfimages.exe" on Windows.
    static QString toolPath(const QString& directory, const QString& toolName);
    // The helper tool to run: the one in the given folder when it is an
    // executable file there, else the first one on PATH. When neither
    // exists, the path in the folder, so that starting it fails with the
    // system's reason.
    static QString findTool(const QString& directory, const QString& toolName);
};
