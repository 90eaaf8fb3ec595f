#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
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
