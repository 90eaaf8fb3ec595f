#pragma once

#include <vector>

// A dialog laid out in dialog units, as the program's dialog resources are
// written: x in quarters of the dialog font's average character width, y in
// eighths of its character height.
struct DialogControl
{
    enum class Kind
    {
        DefPushButton,
        PushButton,
        AutoRadioButton,
        AutoCheckBox,
        SpinBox, // its range is set by the dialog's own code
        Text,
        Icon
    };

    static constexpr int kNoId = -1; // a control nothing refers to

    int id;
    Kind kind;
    const char* text; // UTF-8; for an icon, its images' path (see IconFiles::load)
    int x, y, width, height;
    // What a screen reader calls a control that shows no text of its own
    // (an icon); UTF-8, nullptr for none.
    const char* accessibleName = nullptr;
};

struct DialogTemplate
{
    const char* caption; // UTF-8
    // As the resource names it; the dialog takes the desktop's font size
    // (see DialogFont).
    const char* fontFamily;
    int width, height;
    std::vector<DialogControl> controls; // in tab order
};
