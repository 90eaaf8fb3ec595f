#pragma once

#include <QLoggingCategory>

// The uikit layer's log, quiet unless QT_LOGGING_RULES="orvane.uikit.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcUiKit)
