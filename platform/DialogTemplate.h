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
        Text,
        Icon
    };

    int id; // -1 for a control nothing refers to
    Kind kind;
    const char* text; // UTF-8; for an icon, its images' path (see IconFiles::load)
    int x, y, width, height;
    bool group = false;
};

struct DialogTemplate
{
    int id;
    const char* caption; // UTF-8
    const char* fontFamily;
    int fontPointSize;
    int width, height;
    std::vector<DialogControl> controls; // in tab order
};
