/*
 * Defines the app layer's log category, with warnings on by default.
 */
#include "app/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "orvane.app", QtWarningMsg)
