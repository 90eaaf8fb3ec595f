/*
 * Shows how far a run has come and turns attempts to close the window into a single request to
 * stop. The progress methods set the bar and the text until reject() records a cancel; from then
 * on they leave both alone, so the stopping message stays on screen. reject() emits cancelling()
 * and keeps the dialog open, and finish() is what lets it close.
 */
#include "extraction/ExtractionProgressDialog.h"

#include "res/UiText.h"
#include "uikit/ModalPrompts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Wide enough that the texts do not make the dialog jump as numbers grow.
constexpr int kMinimumWidth = 360;
} // namespace

ExtractionProgressDialog::ExtractionProgressDialog(QWidget* owner)
    : QDialog(owner), m_text(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(QString::fromUtf8(uitext::kCancelButton), this))
{
    setWindowTitle(QString::fromUtf8(uitext::kProgressCaption));
    setMinimumWidth(kMinimumWidth);
    m_text->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExtractionProgressDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    showToolProgress(0);
}

void ExtractionProgressDialog::showToolProgress(int filesWritten)
{
    if (m_cancelRequested)
        return;
    // How many files the tool will write is not known: a busy bar.
    m_bar->setRange(0, 0);
    setText(QString::fromUtf8(uitext::kProgressToolRunning).arg(filesWritten));
}

void ExtractionProgressDialog::showConversionProgress(int converted, int total)
{
    if (m_cancelRequested)
        return;
    // A range of 0 to 0 would make this a busy bar, so a total of 0 is shown as a full bar, 1 of
    // 1.
    m_bar->setRange(0, qMax(total, 1));
    m_bar->setValue(total > 0 ? converted : 1);
    setText(QString::fromUtf8(uitext::kProgressConverting).arg(converted).arg(total));
}

void ExtractionProgressDialog::showBatchProgress(const QString& pdfName, int number, int total,
                                                 int pictures,
                                                 std::optional<qint64> millisecondsLeft)
{
    m_batch = true;
    if (m_cancelRequested)
        return;
    m_bar->setRange(0, qMax(total, 1));
    // The PDF in hand does not count as done: number 3 of 4 puts the bar at 2.
    m_bar->setValue(qBound(0, number - 1, total));
    const QString done = millisecondsLeft
                             ? QString::fromUtf8(uitext::kBatchProgressPicturesLeft)
                                   .arg(pictures)
                                   .arg(timeLeftText(*millisecondsLeft))
                             : QString::fromUtf8(uitext::kBatchProgressPictures).arg(pictures);
    // The name is filled in last, so a "%1" inside it is not taken for a placeholder.
    setText(QString::fromUtf8(uitext::kBatchProgressPdf).arg(number).arg(total).arg(pdfName) +
            QLatin1Char('\n') + done);
}

QString ExtractionProgressDialog::timeLeftText(qint64 milliseconds)
{
    // Rounds up to whole seconds: 1 ms gives 1, and 59,001 ms gives 60, shown as 1 minute 0
    // seconds. A negative time counts as 0.
    const qint64 seconds = (qMax<qint64>(milliseconds, 0) + 999) / 1000;
    if (seconds < 60)
        return QString::fromUtf8(uitext::kBatchSecondsLeft).arg(seconds);
    return QString::fromUtf8(uitext::kBatchMinutesLeft).arg(seconds / 60).arg(seconds % 60);
}

void ExtractionProgressDialog::finish()
{
    // Set before done(), so that a reject() from here on closes the dialog instead of asking for a
    // stop.
    m_finished = true;
    done(QDialog::Accepted);
}

QString ExtractionProgressDialog::text() const
{
    return m_text->text();
}

void ExtractionProgressDialog::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // A second Esc or close must not emit cancelling() again.
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    setText(QString::fromUtf8(m_batch ? uitext::kBatchStopping : uitext::kProgressCancelling));
    emit cancelling();
}

void ExtractionProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // setText() reports only while the dialog is visible, so a text set before showing is reported
    // here.
    ModalPrompts::progressShown(*this, text());
}

void ExtractionProgressDialog::setText(const QString& text)
{
    if (text == m_text->text())
        return;
    m_text->setText(text);
    if (isVisible())
        ModalPrompts::progressShown(*this, text);
}
