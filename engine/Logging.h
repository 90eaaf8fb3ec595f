#pragma once

#include <QLoggingCategory>

// The extraction engine's log, quiet unless
// QT_LOGGING_RULES="orvane.engine.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
