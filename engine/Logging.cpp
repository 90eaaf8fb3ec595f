/*
 * Defines the engine's log category, which lets warnings and worse through by default.
 */
#include "engine/Logging.h"

Q_LOGGING_CATEGORY(lcEngine, "orvane.engine", QtWarningMsg)
