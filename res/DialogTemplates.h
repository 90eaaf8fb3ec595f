#pragma once

#include "platform/DialogTemplate.h"

namespace DialogTemplates {
const DialogTemplate& aboutBox();
const DialogTemplate& outputType();
} // namespace DialogTemplates
