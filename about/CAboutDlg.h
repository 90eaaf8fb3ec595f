#pragma once

#include <QDialog>

// The About box, which also carries the program's usage notes.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    int DoModal();
};
