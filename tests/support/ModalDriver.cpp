/*
 * Answers modal dialogs from a timer while the code that opened them waits in its own event loop.
 * poll() offers the active modal to the step at m_answered; a step that recognises the widget acts
 * on it and returns true, which moves the index on. The static functions are ready-made steps that
 * check the widget before touching it and return false on a mismatch. Once giveUp() has set
 * m_failed, no further step runs.
 */
#include "support/ModalDriver.h"

#include "extraction/CDlgtype.h"
#include "extraction/ExtractionProgressDialog.h"
#include "res/ResourceIds.h"
#include "support/ExtractionFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace fixtures {

namespace {
constexpr int kPollMilliseconds = 20;
// An answered prompt that stays open this long did not take its answer.
constexpr int kAnswerMilliseconds = 5000;
} // namespace

ModalDriver::ModalDriver(QList<Step> steps) : m_steps(std::move(steps))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    // A modal's exec() runs a nested event loop that still delivers this timer, so poll() gets its
    // turn while the caller is blocked.
    m_timer.start(kPollMilliseconds);
}

void ModalDriver::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // The answered widget can still be active at the next poll; without this check the next step
    // would be offered the old prompt. The QPointer turns null when the widget is destroyed, so a
    // new dialog at the same address is not mistaken for it.
    if (modal == m_lastAnswered) {
        if (m_sinceAnswer.hasExpired(kAnswerMilliseconds))
            giveUp(modal, "stayed open after its answer:");
        return;
    }
    // Past the last step, or after a failure, nothing counts as expected, so a surplus prompt ends
    // in giveUp().
    const bool expected = !m_failed && m_answered < m_steps.size() && m_steps[m_answered](modal);
    if (!expected) {
        if (qobject_cast<ExtractionProgressDialog*>(modal))
            return;
        giveUp(modal, "unexpected");
        return;
    }
    m_lastAnswered = modal;
    ++m_answered;
    m_sinceAnswer.start();
}

void ModalDriver::giveUp(QWidget* modal, const char* why)
{
    m_failed = true;
    m_problems << QStringLiteral("step %1: %2 %3 \"%4\"")
                      .arg(m_answered)
                      .arg(QString::fromLatin1(why),
                           QString::fromLatin1(modal->metaObject()->className()),
                           modal->windowTitle());
    modal->close();
}

bool ModalDriver::chooseType(QWidget* modal, int radioId)
{
    auto* type = qobject_cast<CDlgtype*>(modal);
    if (!type)
        return false;
    auto* radio = qobject_cast<QRadioButton*>(type->control(radioId));
    if (!radio)
        return false;
    radio->click();
    QTest::mouseClick(qobject_cast<QPushButton*>(type->control(ids::IDOK)), Qt::LeftButton);
    return true;
}

bool ModalDriver::openPdf(QWidget* modal, const QString& path)
{
    return typeIntoFileDialog(modal, QFileDialog::ExistingFiles, QStringLiteral("Open"), path);
}

bool ModalDriver::chooseFolder(QWidget* modal, const QString& folder)
{
    return typeIntoFileDialog(modal, QFileDialog::Directory, ExtractionFixture::kFolderTitle,
                              folder);
}

bool ModalDriver::acceptMessage(QWidget* modal, const QString& text, QMessageBox::Icon icon,
                                const std::function<void(QMessageBox&)>& seen)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box || box->text() != text || box->windowTitle() != ExtractionFixture::kCaption ||
        box->icon() != icon)
        return false;
    // The callback comes before the click, as the box may be gone afterwards.
    if (seen)
        seen(*box);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    return true;
}

bool ModalDriver::typeIntoFileDialog(QWidget* modal, QFileDialog::FileMode mode,
                                     const QString& title, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog || dialog->fileMode() != mode || dialog->windowTitle() != title)
        return false;
    // Looks up the name field of Qt's own file dialog by its object name; when it is not found,
    // the step counts as a mismatch.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
    return true;
}

} // namespace fixtures
