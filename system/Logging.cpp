#include "system/Logging.h"

Q_LOGGING_CATEGORY(lcSystem, "orvane.system", QtWarningMsg)
