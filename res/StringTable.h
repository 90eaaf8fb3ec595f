#pragma once

#include <QString>

// The program's string table: texts looked up by id.
class StringTable
{
public:
    // The text of the id, or an empty string when the table has none.
    static QString load(int id);
    // The part before the first line feed (status bar) and the part after
    // it (tooltip); the tooltip is empty when the text has no line feed.
    static QString statusText(int id);
    static QString tooltipText(int id);
};
