#pragma once

#include <vector>

// The main window's menu, toolbar and accelerators as data. Status texts
// and tooltips come from the string table under the command's id.
class CommandTable
{
public:
    struct MenuItem
    {
        int command; // 0 for a separator
        const char* text;
    };
    struct Menu
    {
        const char* title;
        std::vector<MenuItem> items;
    };
    struct ToolbarButton
    {
        int command; // 0 for a separator
        int image;   // index into the toolbar bitmap
    };
    struct Accelerator
    {
        const char* keys; // QKeySequence portable text
        int command;
    };

    static const std::vector<Menu>& menus();               // menu 128
    static const std::vector<ToolbarButton>& toolbar();    // toolbar 128
    static const std::vector<Accelerator>& accelerators(); // accelerator table 128
    static const char* toolbarBitmap(); // 116 x 29, four 29 x 29 images side by side
    static const int toolbarImageSize = 29;
};
