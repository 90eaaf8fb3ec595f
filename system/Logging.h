#pragma once

#include <QLoggingCategory>

// The system layer's log, quiet unless QT_LOGGING_RULES="orvane.system.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcSystem)
