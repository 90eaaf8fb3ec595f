/*
 * Defines the settings log category, silent below warnings unless logging rules enable more.
 */
#include "settings/Logging.h"

Q_LOGGING_CATEGORY(lcSettings, "orvane.settings", QtWarningMsg)
