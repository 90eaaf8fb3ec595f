#pragma once

#include "platform/DialogTemplate.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>

class QDialog;
class QFont;
class QWidget;

// Builds a dialog's controls from its template, placing them where Windows
// would for the template's font.
class DialogBuilder
{
public:
    struct Controls
    {
        QList<QWidget*> inOrder;
        QHash<int, QWidget*> byId;
    };

    static Controls build(QDialog& dialog, const DialogTemplate& dialogTemplate);

    // Average character width and character height of the font, the way
    // Windows measures its dialog base units.
    static QSize baseUnits(const QFont& font);
    static QRect toPixels(const QRect& dialogUnits, const QSize& baseUnits);
};
