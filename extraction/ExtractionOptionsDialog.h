#pragma once

#include "engine/ExtractionOptions.h"

#include <QDialog>
#include <QHash>

class Settings;

// The extraction options dialog, "提取选项": the pages searched, keeping
// JPEG images as they are, the JPEG quality, names with the page, and
// skipping repeated and small pictures. Shows the options it is given and,
// after OK, gives those the user chose.
class ExtractionOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExtractionOptionsDialog(QWidget* parent = nullptr);

    // Runs the dialog on the options kept in the settings and keeps the
    // new ones there after OK; gives QDialog::Accepted or Rejected.
    static int editStored(QWidget* parent, Settings& settings);

    void setOptions(const ExtractionOptions& options);
    ExtractionOptions options() const;
    int DoModal();
    QWidget* control(int id) const;

private:
    void updateEnabled();

    QHash<int, QWidget*> m_controls;
};
