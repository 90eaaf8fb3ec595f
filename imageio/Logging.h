#pragma once

#include <QLoggingCategory>

// The imageio layer's log, quiet unless QT_LOGGING_RULES="orvane.imageio.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcImageIo)
