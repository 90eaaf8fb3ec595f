/*
 * Moves an ExtractionOptions value into a set of dialog controls and back out. The constructor
 * builds the controls from a template, sets their ranges, wires the signals and then loads the
 * default options. setOptions() and options() find each control by id in the shared m_controls
 * map, while updateEnabled() keeps the page and size boxes usable only when their own choice is
 * checked. editStored() is the whole round trip: load from the settings, run the dialog, and write
 * back only after OK.
 */
#include "extraction/ExtractionOptionsDialog.h"

#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"
#include "res/UiText.h"
#include "settings/Settings.h"
#include "uikit/DialogBuilder.h"
#include "uikit/ModalPrompts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {
// Gives nullptr for an id missing from the map and for a widget of another class. The callers use
// the result directly, so the template must supply each id with the widget class asked for.
template <typename Widget> Widget* as(const QHash<int, QWidget*>& controls, int id)
{
    return qobject_cast<Widget*>(controls.value(id));
}
} // namespace

ExtractionOptionsDialog::ExtractionOptionsDialog(QWidget* parent) : QDialog(parent)
{
    m_controls = DialogBuilder::build(*this, DialogTemplates::extractionOptions());
    // A spin box starts out with the range 0 to 99 and clamps setValue() to it, so the ranges must
    // be set before options are loaded: page 150 would otherwise become 99.
    for (const int id : {ids::IDC_FIRST_PAGE, ids::IDC_LAST_PAGE})
        as<QSpinBox>(m_controls, id)->setRange(1, ExtractionOptions::kMaxPage);
    QSpinBox* quality = as<QSpinBox>(m_controls, ids::IDC_JPEG_QUALITY);
    // The lowest value stands for the library's own quality.
    quality->setRange(ExtractionOptions::kLibraryQuality, ExtractionOptions::kMaxQuality);
    // Shown instead of the number while the box stands at its minimum, so kLibraryQuality has to
    // stay the low end of the range.
    quality->setSpecialValueText(QString::fromUtf8(uitext::kLibraryQuality));
    as<QSpinBox>(m_controls, ids::IDC_SMALL_SIZE)->setRange(1, ExtractionOptions::kMaxSmallSize);
    as<QCheckBox>(m_controls, ids::IDC_AS_ON_PAGE)
        ->setToolTip(QString::fromUtf8(uitext::kAsOnPageTip));

    // The last page never comes before the first.
    connect(as<QSpinBox>(m_controls, ids::IDC_FIRST_PAGE), &QSpinBox::valueChanged, this,
            [this](int first) {
                // Setting the other box fires its handler in turn, which finds the pair in order
                // and stops: with 2 to 4 shown, a first page of 7 moves the last to 7, and 7 > 7
                // is false.
                QSpinBox* last = as<QSpinBox>(m_controls, ids::IDC_LAST_PAGE);
                if (last->value() < first)
                    last->setValue(first);
            });
    connect(as<QSpinBox>(m_controls, ids::IDC_LAST_PAGE), &QSpinBox::valueChanged, this,
            [this](int last) {
                QSpinBox* first = as<QSpinBox>(m_controls, ids::IDC_FIRST_PAGE);
                if (first->value() > last)
                    first->setValue(last);
            });
    // toggled also fires when a radio button loses its check, so leaving the range choice disables
    // the page boxes again.
    for (const int id : {ids::IDC_PAGES_FIRST_THREE, ids::IDC_PAGES_ALL, ids::IDC_PAGES_RANGE,
                         ids::IDC_SKIP_SMALL})
        connect(qobject_cast<QAbstractButton*>(m_controls.value(id)), &QAbstractButton::toggled,
                this, &ExtractionOptionsDialog::updateEnabled);
    connect(as<QPushButton>(m_controls, ids::IDOK), &QPushButton::clicked, this, &QDialog::accept);
    connect(as<QPushButton>(m_controls, ids::IDCANCEL), &QPushButton::clicked, this,
            &QDialog::reject);
    setOptions(ExtractionOptions());
}

QWidget* ExtractionOptionsDialog::control(int id) const
{
    return m_controls.value(id);
}

int ExtractionOptionsDialog::DoModal()
{
    return ModalPrompts::exec(*this);
}

int ExtractionOptionsDialog::editStored(QWidget* parent, Settings& settings)
{
    ExtractionOptionsDialog dialog(parent);
    dialog.setOptions(settings.extractionOptions());
    const int result = dialog.DoModal();
    if (result == QDialog::Accepted) {
        settings.setExtractionOptions(dialog.options());
        settings.sync();
    }
    return result;
}

void ExtractionOptionsDialog::setOptions(const ExtractionOptions& given)
{
    // options() normalizes as well, so values pass the same rules on the way in and out.
    const ExtractionOptions options = given.normalized();
    const int pagesId = options.pages == ExtractionOptions::Pages::All ? ids::IDC_PAGES_ALL
                        : options.pages == ExtractionOptions::Pages::Range
                            ? ids::IDC_PAGES_RANGE
                            : ids::IDC_PAGES_FIRST_THREE;
    // Relies on the radio group to clear the button checked before.
    as<QRadioButton>(m_controls, pagesId)->setChecked(true);
    // Each write can move the other box through the handlers. Going from 5..9 to 2..3, the last
    // page 3 pulls the first down to 3, the first then becomes 2, and the last stays 3.
    as<QSpinBox>(m_controls, ids::IDC_LAST_PAGE)->setValue(options.lastPage);
    as<QSpinBox>(m_controls, ids::IDC_FIRST_PAGE)->setValue(options.firstPage);
    as<QSpinBox>(m_controls, ids::IDC_LAST_PAGE)->setValue(options.lastPage);
    as<QCheckBox>(m_controls, ids::IDC_KEEP_JPEG)->setChecked(options.keepJpeg);
    as<QSpinBox>(m_controls, ids::IDC_JPEG_QUALITY)->setValue(options.jpegQuality);
    as<QCheckBox>(m_controls, ids::IDC_PAGE_NAMES)->setChecked(options.pageNames);
    as<QCheckBox>(m_controls, ids::IDC_SKIP_DUPLICATES)->setChecked(options.skipDuplicates);
    as<QCheckBox>(m_controls, ids::IDC_SKIP_SMALL)->setChecked(options.skipSmall);
    as<QSpinBox>(m_controls, ids::IDC_SMALL_SIZE)->setValue(options.smallSize);
    as<QCheckBox>(m_controls, ids::IDC_AS_ON_PAGE)->setChecked(options.asOnPage);
    // toggled stays silent when a check state does not change, so the enabled states are also set
    // here.
    updateEnabled();
}

ExtractionOptions ExtractionOptionsDialog::options() const
{
    ExtractionOptions options;
    // With neither of these checked, pages keeps the value a new ExtractionOptions starts with.
    if (as<QRadioButton>(m_controls, ids::IDC_PAGES_ALL)->isChecked())
        options.pages = ExtractionOptions::Pages::All;
    else if (as<QRadioButton>(m_controls, ids::IDC_PAGES_RANGE)->isChecked())
        options.pages = ExtractionOptions::Pages::Range;
    // The numbers are read even from disabled boxes.
    options.firstPage = as<QSpinBox>(m_controls, ids::IDC_FIRST_PAGE)->value();
    options.lastPage = as<QSpinBox>(m_controls, ids::IDC_LAST_PAGE)->value();
    options.keepJpeg = as<QCheckBox>(m_controls, ids::IDC_KEEP_JPEG)->isChecked();
    options.jpegQuality = as<QSpinBox>(m_controls, ids::IDC_JPEG_QUALITY)->value();
    options.pageNames = as<QCheckBox>(m_controls, ids::IDC_PAGE_NAMES)->isChecked();
    options.skipDuplicates = as<QCheckBox>(m_controls, ids::IDC_SKIP_DUPLICATES)->isChecked();
    options.skipSmall = as<QCheckBox>(m_controls, ids::IDC_SKIP_SMALL)->isChecked();
    options.smallSize = as<QSpinBox>(m_controls, ids::IDC_SMALL_SIZE)->value();
    options.asOnPage = as<QCheckBox>(m_controls, ids::IDC_AS_ON_PAGE)->isChecked();
    return options.normalized();
}

void ExtractionOptionsDialog::updateEnabled()
{
    const bool range = as<QRadioButton>(m_controls, ids::IDC_PAGES_RANGE)->isChecked();
    as<QSpinBox>(m_controls, ids::IDC_FIRST_PAGE)->setEnabled(range);
    as<QSpinBox>(m_controls, ids::IDC_LAST_PAGE)->setEnabled(range);
    as<QSpinBox>(m_controls, ids::IDC_SMALL_SIZE)
        ->setEnabled(as<QCheckBox>(m_controls, ids::IDC_SKIP_SMALL)->isChecked());
}
