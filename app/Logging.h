#pragma once

#include <QLoggingCategory>

// The app layer's log, quiet unless QT_LOGGING_RULES="orvane.app.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)
