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

    int DoModal();
    QWidget* control(int id) const;

    int m_nType = 0;

protected:
    void OnInitDialog();
    void OnOK();

private:
    int checkedRadioButton(int firstId, int lastId) const;

    QRadioButton* m_btnJpg = nullptr;
    QHash<int, QWidget*> m_controls;
};
