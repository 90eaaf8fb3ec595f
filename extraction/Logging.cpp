/*
 * Defines the extraction log category, which lets warnings and worse through by default.
 */
#include "extraction/Logging.h"

Q_LOGGING_CATEGORY(lcExtraction, "orvane.extraction", QtWarningMsg)
