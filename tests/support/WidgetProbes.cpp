/*
 * Counts the paints and left, right or other mouse presses passing through a filter, and looks up
 * names through Qt's accessibility layer.
 */
#include "support/WidgetProbes.h"

#include <QAccessible>
#include <QEvent>

namespace fixtures {

bool EventCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++m_paints;
    else if (event->type() == QEvent::MouseButtonPress)
        ++m_presses;
    // False passes the event on, so counting never swallows it.
    return false;
}

std::optional<QString> accessibleName(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    if (!accessible)
        return std::nullopt;
    return accessible->text(QAccessible::Name);
}

} // namespace fixtures
