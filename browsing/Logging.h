#pragma once

#include <QLoggingCategory>

// The browsing layer's log, quiet unless QT_LOGGING_RULES="orvane.browsing.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcBrowsing)
