/*
 * Turns a dialog template into live widgets. build() picks the font, measures its base units and
 * uses them to convert each control's rectangle to pixels, and createControl() then makes the
 * matching Qt widget. Widgets are created in the template's order, which Qt takes as the tab
 * order, and the dialog owns them. The table handed back holds just the controls that have an id.
 */
#include "uikit/DialogBuilder.h"

#include "uikit/DialogFont.h"
#include "uikit/IconFiles.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {
int mulDiv(int number, int numerator, int denominator)
{
    // Rounds half away from zero, as Windows' MulDiv does.
    const long long product = static_cast<long long>(number) * numerator;
    // For 7 units at a base width of 6 the product is 42 and half of 4 is 2, so 44 / 4 gives 11
    // where plain division gives 10; -42 gives -11. The denominator must be positive.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

// Takes the geometry in pixels. Every Kind needs a case here, because the widget is used right
// after the switch.
QWidget* createControl(QDialog& dialog, const DialogControl& control, const QRect& geometry)
{
    const QString text = QString::fromUtf8(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
    case DialogControl::Kind::DefPushButton:
    case DialogControl::Kind::PushButton: {
        auto* button = new QPushButton(text, &dialog);
        // As under the classic dialog manager, a push button with the focus
        // is the default while it has it, so Enter presses that button; with
        // the focus anywhere else Enter presses the template's default.
        button->setAutoDefault(true);
        button->setDefault(control.kind == DialogControl::Kind::DefPushButton);
        widget = button;
        break;
    }
    case DialogControl::Kind::AutoRadioButton:
        widget = new QRadioButton(text, &dialog);
        break;
    case DialogControl::Kind::AutoCheckBox:
        widget = new QCheckBox(text, &dialog);
        break;
    case DialogControl::Kind::SpinBox:
        widget = new QSpinBox(&dialog);
        break;
    case DialogControl::Kind::Text: {
        auto* label = new QLabel(text, &dialog);
        // Keeps Qt from reading markup into a text that happens to look like it.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
    }
    case DialogControl::Kind::Icon: {
        // An icon control takes the system's icon size, whatever its template
        // says, in the drawing made for the screen's density.
        auto* label = new QLabel(&dialog);
        label->setPixmap(IconFiles::load(text).pixmap(QSize(32, 32), label->devicePixelRatioF()));
        widget = label;
        // Returns early so that the template's size does not replace the fixed 32 by 32.
        widget->setGeometry(QRect(geometry.topLeft(), QSize(32, 32)));
        return widget;
    }
    }
    widget->setGeometry(geometry);
    return widget;
}
} // namespace

QSize DialogBuilder::baseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width of the 52 letters, and adding 1 before halving
    // rounds it. An alphabet 390 pixels wide gives 15, then 16 / 2 = 8, for an average of 7.5.
    return QSize((alphabet / 26 + 1) / 2, metrics.height());
}

QRect DialogBuilder::toPixels(const QRect& dialogUnits, const QSize& base)
{
    return QRect(mulDiv(dialogUnits.x(), base.width(), 4),
                 mulDiv(dialogUnits.y(), base.height(), 8),
                 mulDiv(dialogUnits.width(), base.width(), 4),
                 mulDiv(dialogUnits.height(), base.height(), 8));
}

DialogBuilder::Controls DialogBuilder::build(QDialog& dialog, const DialogTemplate& dialogTemplate)
{
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    const QFont font = DialogFont::forTemplate(QString::fromUtf8(dialogTemplate.fontFamily));
    // The controls inherit this font, the same one the units are measured from, so their texts
    // stay in proportion to their rectangles.
    dialog.setFont(font);
    const QSize base = baseUnits(font);
    // The controls have fixed positions and no layout, so resizing the dialog would not rearrange
    // them.
    dialog.setFixedSize(
        toPixels(QRect(0, 0, dialogTemplate.width, dialogTemplate.height), base).size());

    Controls controls;
    for (const DialogControl& control : dialogTemplate.controls) {
        const QRect geometry =
            toPixels(QRect(control.x, control.y, control.width, control.height), base);
        QWidget* widget = createControl(dialog, control, geometry);
        if (control.accessibleName)
            widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
        // Controls without an id all carry kNoId and would replace one another in the table.
        if (control.id != DialogControl::kNoId) {
            widget->setObjectName(QStringLiteral("control%1").arg(control.id));
            controls.insert(control.id, widget);
        }
    }
    return controls;
}
