/*
 * Shows a modal choice between radio buttons and leaves the result in m_nType. DoModal first
 * checks the initial button and resets the result, then runs the dialog. OK turns the checked
 * button's id into a type code before accepting, while Cancel only rejects.
 */
#include "extraction/CDlgtype.h"

#include "engine/OutputType.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"
#include "uikit/DialogBuilder.h"
#include "uikit/ModalPrompts.h"

#include <QPushButton>
#include <QRadioButton>

CDlgtype::CDlgtype(QWidget* parent) : QDialog(parent)
{
    m_controls = DialogBuilder::build(*this, DialogTemplates::outputType());
    m_btnJpg = qobject_cast<QRadioButton*>(control(ids::IDC_RADIO_JPG));
    connect(qobject_cast<QPushButton*>(control(ids::IDOK)), &QPushButton::clicked, this,
            &CDlgtype::OnOK);
    connect(qobject_cast<QPushButton*>(control(ids::IDCANCEL)), &QPushButton::clicked, this,
            &QDialog::reject);
}

QWidget* CDlgtype::control(int id) const
{
    return m_controls.value(id);
}

int CDlgtype::DoModal()
{
    OnInitDialog();
    return ModalPrompts::exec(*this);
}

// The initial code is tested against the range from Jpg to Pbm as well as for a button, so a code
// outside it falls back to jpg even if its id belongs to another radio button.
void CDlgtype::OnInitDialog()
{
    // The buttons' ids follow the types' codes, as in OnOK.
    auto* initial = qobject_cast<QRadioButton*>(
        control(ids::IDC_RADIO_JPG + m_initialType - static_cast<int>(OutputType::Jpg)));
    (initial && m_initialType >= static_cast<int>(OutputType::Jpg) &&
             m_initialType <= static_cast<int>(OutputType::Pbm)
         ? initial
         : m_btnJpg)
        ->setChecked(true);
    // Cancel skips OnOK, so this -1 is what the caller then finds.
    m_nType = -1;
}

void CDlgtype::OnOK()
{
    // The buttons' ids follow the types' codes: jpg's 1000 gives 1.
    const int checked = checkedRadioButton(ids::IDC_RADIO_JPG, ids::IDC_RADIO_PBM);
    if (checked != 0)
        m_nType = checked - (ids::IDC_RADIO_JPG - static_cast<int>(OutputType::Jpg));
    accept();
}

int CDlgtype::checkedRadioButton(int firstId, int lastId) const
{
    for (int id = firstId; id <= lastId; ++id) {
        const auto* button = qobject_cast<const QRadioButton*>(control(id));
        if (button && button->isChecked())
            return id;
    }
    return 0;
}
