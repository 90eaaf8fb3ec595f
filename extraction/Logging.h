#pragma once

#include <QLoggingCategory>

// The extraction layer's log, quiet unless
// QT_LOGGING_RULES="orvane.extraction.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcExtraction)
