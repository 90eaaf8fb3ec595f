#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

// Shows the busy cursor from construction until end() or destruction,
// whichever comes first: over one window, so that a dialog opened meanwhile
// (a progress dialog with its Cancel button) keeps its own cursor, or over
// the whole program when there is no window.
class WaitCursor
{
public:
    explicit WaitCursor(QWidget* window = nullptr);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void end();

private:
    QPointer<QWidget> m_window;
    bool m_overWindow = false;
    bool m_hadCursor = false;
    QCursor m_previous;
    bool m_on = true;
};
