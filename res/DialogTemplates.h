/*
 * Hands out the program's dialog layouts as shared, read-only data.
 */
#pragma once

#include "uikit/DialogTemplate.h"

namespace DialogTemplates {
const DialogTemplate& aboutBox();
const DialogTemplate& outputType();
const DialogTemplate& extractionOptions();
} // namespace DialogTemplates
