#pragma once

#include "uikit/DialogTemplate.h"

#include <QHash>
#include <QRect>
#include <QSize>

class QDialog;
class QFont;
class QWidget;

// Builds a dialog's controls from its template, placing them where Windows
// would for the template's font as this desktop has it (DialogFont): a
// larger desktop font makes the whole dialog larger in proportion.
namespace DialogBuilder {
// The controls that have an id, by id.
using Controls = QHash<int, QWidget*>;

Controls build(QDialog& dialog, const DialogTemplate& dialogTemplate);

// Average character width and character height of the font, the way
// Windows measures its dialog base units.
QSize baseUnits(const QFont& font);
QRect toPixels(const QRect& dialogUnits, const QSize& baseUnits);
} // namespace DialogBuilder
