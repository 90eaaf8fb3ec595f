/*
 * Defines the log category, which lets through warnings and worse by default.
 */
#include "imageio/Logging.h"

Q_LOGGING_CATEGORY(lcImageIo, "orvane.imageio", QtWarningMsg)
