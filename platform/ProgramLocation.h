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
};
