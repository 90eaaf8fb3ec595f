#pragma once

#include <QString>

class CurrentDirectory
{
public:
    // False for an empty path and for a folder that cannot be entered.
    static bool set(const QString& folder);
    static QString get();
};
