#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// What an extraction has done so far, while the tool and the conversion
// run: the files the tool has written, then the files converted, with a
// Cancel button. Cancel, Esc and the close box ask for the run to stop and
// keep the dialog open until it has; finish() closes it.
class ExtractionProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ExtractionProgressDialog(QWidget* owner);

    void showToolProgress(int filesWritten);
    void showConversionProgress(int converted, int total);
    // Several PDFs: the one in hand (`number` of `total`), the pictures
    // written so far and, once known, the time left. Cancel then stops
    // after the PDF in hand.
    void showBatchProgress(const QString& pdfName, int number, int total, int pictures,
                           std::optional<qint64> millisecondsLeft);
    void finish();

    static QString timeLeftText(qint64 milliseconds);

    QPushButton* cancelButton() const { return m_cancel; }
    QString text() const;

    void reject() override;

signals:
    void cancelling();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setText(const QString& text);

    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_cancelRequested = false;
    bool m_batch = false;
    bool m_finished = false;
};
