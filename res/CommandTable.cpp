/*
 * Holds the menus, toolbar buttons and shortcuts as constant tables. Each is built on the first
 * call and then shared, so the returned references stay valid while the program runs. Rows refer
 * to commands by id alone.
 */
#include "res/CommandTable.h"

#include "res/ResourceIds.h"

const std::vector<CommandTable::Menu>& CommandTable::menus()
{
    static const std::vector<Menu> menus{
        {"抓图动作",
         {{ids::ID_EXTRACT_IMAGES_MENU, "提取图片"}, {0, nullptr}, {ids::ID_APP_EXIT, "退出(&X)"}}},
        {"帮助(&H)", {{ids::ID_APP_ABOUT, "关于 Orvane(&A)...及帮助"}}},
    };
    return menus;
}

// The image number counts squares of 29 pixels: image 2 starts at x = 58. Separators carry -1,
// which is no index.
const std::vector<CommandTable::ToolbarButton>& CommandTable::toolbar()
{
    static const std::vector<ToolbarButton> buttons{
        {ids::ID_EXTRACT_IMAGES, 0}, {0, -1}, {ids::ID_PREV_IMAGE, 1}, {0, -1},
        {ids::ID_NEXT_IMAGE, 2},     {0, -1}, {ids::ID_APP_ABOUT, 3},
    };
    return buttons;
}

// A command may have several rows: Ctrl+Z and Alt+Backspace both give ID_EDIT_UNDO.
const std::vector<CommandTable::Accelerator>& CommandTable::accelerators()
{
    static const std::vector<Accelerator> table{
        {"Ctrl+N", ids::ID_FILE_NEW},         {"Ctrl+O", ids::ID_FILE_OPEN},
        {"Ctrl+S", ids::ID_FILE_SAVE},        {"Ctrl+Z", ids::ID_EDIT_UNDO},
        {"Alt+Backspace", ids::ID_EDIT_UNDO}, {"Ctrl+X", ids::ID_EDIT_CUT},
        {"Shift+Del", ids::ID_EDIT_CUT},      {"Ctrl+C", ids::ID_EDIT_COPY},
        {"Ctrl+Ins", ids::ID_EDIT_COPY},      {"Ctrl+V", ids::ID_EDIT_PASTE},
        {"Shift+Ins", ids::ID_EDIT_PASTE},    {"F6", ids::ID_NEXT_PANE},
        {"Shift+F6", ids::ID_PREV_PANE},
    };
    return table;
}

const char* CommandTable::toolbarBitmap()
{
    return ":/res/toolbar.bmp";
}
