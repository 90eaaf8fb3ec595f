/*
 * Defines the layer's log category, with warnings and above on by default.
 */
#include "uikit/Logging.h"

Q_LOGGING_CATEGORY(lcUiKit, "orvane.uikit", QtWarningMsg)
