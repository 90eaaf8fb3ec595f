#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QEvent;

// What a test learns of a widget from outside: the events that reach it
// and what a screen reader hears of it.
namespace fixtures {

// Counts the paint events and mouse presses that reach the objects it
// filters, to tell that a step really repainted or that a click got
// through. Filters may outlive it.
class EventCounter : public QObject
{
public:
    EventCounter() = default;
    explicit EventCounter(QObject* watched) { watch(watched); }

    void watch(QObject* watched) { watched->installEventFilter(this); }
    int paints() const { return m_paints; }
    int presses() const { return m_presses; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_paints = 0;
    int m_presses = 0;
};

// The object's accessible name; nothing when it has no accessible
// interface.
std::optional<QString> accessibleName(QObject* object);

} // namespace fixtures
