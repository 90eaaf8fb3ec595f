#pragma once

#include <QElapsedTimer>
#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

namespace fixtures {

// Answers the real modal widgets that come up while a command runs, one
// step each, in order, from a timer, as a user would. A step gets the
// widget and returns false when it is not the one it expects. The run's
// progress dialog comes and goes with the run: it is passed over unless
// a step takes it.
class ModalDriver : public QObject
{
public:
    using Step = std::function<bool(QWidget*)>;

    explicit ModalDriver(QList<Step> steps);

    int answered() const { return m_answered; }
    QStringList problems() const { return m_problems; }

    // Steps for the usual prompts.
    static bool typeIntoFileDialog(QWidget* modal, QFileDialog::FileMode mode, const QString& title,
                                   const QString& path);
    // The command's prompt for the PDF (several PDFs typed each in double
    // quotes), then the one for the output folder.
    static bool openPdf(QWidget* modal, const QString& path);
    static bool chooseFolder(QWidget* modal, const QString& folder);
    // Picks the type's radio button and clicks OK.
    static bool chooseType(QWidget* modal, int radioId);
    // The command's information box ("信息") with the text and icon: shows it
    // to `seen` while it is up, then clicks OK.
    static bool acceptMessage(QWidget* modal, const QString& text, QMessageBox::Icon icon,
                              const std::function<void(QMessageBox&)>& seen = {});

private:
    void poll();
    // Closing the prompt lets the command go on, so the test ends and fails
    // instead of hanging.
    void giveUp(QWidget* modal, const char* why);

    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_sinceAnswer;
    QPointer<QWidget> m_lastAnswered;
    int m_answered = 0;
    bool m_failed = false;
    QStringList m_problems;
};

} // namespace fixtures
