/*
 * Defines the browsing log category, which lets warnings through by default.
 */
#include "browsing/Logging.h"

Q_LOGGING_CATEGORY(lcBrowsing, "orvane.browsing", QtWarningMsg)
