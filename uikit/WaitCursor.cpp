#include "uikit/WaitCursor.h"

#include <QGuiApplication>

WaitCursor::WaitCursor(QWidget* window)
    : m_window(window ? window->window() : nullptr), m_overWindow(window != nullptr)
{
    if (m_overWindow) {
        m_hadCursor = m_window->testAttribute(Qt::WA_SetCursor);
        m_previous = m_window->cursor();
        m_window->setCursor(Qt::WaitCursor);
    } else {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The window system gets the new cursor from the event loop, which may
    // not run again before the first long step.
    QGuiApplication::sync();
}

WaitCursor::~WaitCursor()
{
    end();
}

void WaitCursor::end()
{
    if (!m_on)
        return;
    m_on = false;
    if (!m_overWindow) {
        QGuiApplication::restoreOverrideCursor();
    } else if (m_window) {
        if (m_hadCursor)
            m_window->setCursor(m_previous);
        else
            m_window->unsetCursor();
    }
}
