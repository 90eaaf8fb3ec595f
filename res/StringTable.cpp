/*
 * Finds a text by its id with a binary search over a constant table. The search relies on the
 * rows' order, which is checked at compile time, so a misplaced row stops the build instead of
 * making lookups fail.
 */
#include "res/StringTable.h"

#include "res/ResourceIds.h"

#include <algorithm>
#include <iterator>

namespace {
struct StringEntry
{
    int id;
    const char* text;
};

// Sorted by id. The commands' own texts are in their rows of the command
// table.
constexpr StringEntry kStrings[] = {
    {ids::IDR_MAINFRAME, "Orvane\n\nOrvane\n\n\nOrvane.Document\nOrvane.Document"},
    {ids::AFX_IDS_APP_TITLE, "Orvane - pdf 图片分离软件"},
    {ids::AFX_IDS_IDLEMESSAGE, "就绪"},
    {ids::ID_INDICATOR_CAPS, "CAP"},
    {ids::ID_INDICATOR_NUM, "NUM"},
    {ids::ID_INDICATOR_SCRL, "SCRL"},
    // The framework's own texts, which stay in English.
    {ids::AFX_IDS_OPENFILE, "Open"},
    {ids::AFX_IDS_SAVEFILE, "Save As"},
    {ids::AFX_IDS_ALLFILTER, "All Files (*.*)"},
    {ids::AFX_IDS_UNTITLED, "Untitled"},
    {ids::AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
    {ids::AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
    {ids::AFX_IDP_FAILED_TO_SAVE_DOC, "Failed to save document."},
    {ids::AFX_IDP_COMMAND_FAILURE, "Command failed."},
    {ids::AFX_IDP_FAILED_MEMORY_ALLOC, "Out of memory."},
};

// Equal neighbours count as unsorted too, so an id can't have two rows.
constexpr bool sortedById()
{
    for (std::size_t i = 1; i < std::size(kStrings); ++i) {
        if (kStrings[i - 1].id >= kStrings[i].id)
            return false;
    }
    return true;
}
static_assert(sortedById(), "the string table is searched by halves");
} // namespace

// lower_bound gives the first row whose id isn't below the one sought, which may be another id's:
// 100 lands on the row of 128 and yields an empty string. Past the last id it gives the end, so
// that is tested before the row is read.
QString StringTable::load(int id)
{
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const StringEntry& e, int key) { return e.id < key; });
    return it != std::end(kStrings) && it->id == id ? QString::fromUtf8(it->text) : QString();
}
