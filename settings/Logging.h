#pragma once

#include <QLoggingCategory>

// The settings' log, quiet unless
// QT_LOGGING_RULES="orvane.settings.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
