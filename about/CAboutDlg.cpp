/*
 * Builds the About box from a template; DoModal then runs it as a modal prompt.
 */
#include "about/CAboutDlg.h"

#include "uikit/DialogBuilder.h"
#include "uikit/ModalPrompts.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    const DialogBuilder::Controls controls =
        DialogBuilder::build(*this, DialogTemplates::aboutBox());
    // The template must supply a QPushButton under IDOK for this connection.
    connect(qobject_cast<QPushButton*>(controls.value(ids::IDOK)), &QPushButton::clicked, this,
            &QDialog::accept);
}

int CAboutDlg::DoModal()
{
    return ModalPrompts::exec(*this);
}
