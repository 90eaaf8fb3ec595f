#pragma once

#include <QString>

// The program's string table: texts looked up by their ids (ResourceIds.h).
namespace StringTable {
// The text of the id, or an empty string when the table has none.
QString load(int id);
} // namespace StringTable
