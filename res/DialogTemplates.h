#pragma once

#include "platform/DialogTemplate.h"

class DialogTemplates
{
public:
    static const DialogTemplate& aboutBox();   // 100
    static const DialogTemplate& outputType(); // 130
};
