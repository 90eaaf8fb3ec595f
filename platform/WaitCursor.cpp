#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The caller blocks the event loop next, which is where the window
    // system would otherwise get the new cursor.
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
    QGuiApplication::restoreOverrideCursor();
}
