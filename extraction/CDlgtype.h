#pragma once

#include <QDialog>

class QRadioButton;

// The output-type dialog: eight radio buttons, OK and Cancel. After DoModal
// m_nType holds the chosen OutputType code, or -1 when the user cancelled.
class CDlgtype : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgtype(QWidget* parent = nullptr);

    // The type whose button is checked when the dialog opens; jpg unless
    // set.
    void setInitialType(int code) { m_initialType = code; }
    int DoModal();
    QWidget* control(int id) const;

    int m_nType = 0;

protected:
    void OnInitDialog();
    void OnOK();

private:
    int checkedRadioButton(int firstId, int lastId) const;

    QRadioButton* m_btnJpg = nullptr;
    int m_initialType = 1;
    QHash<int, QWidget*> m_controls;
};
