#pragma once

#include "browsing/Logging.h"

#include <QString>
#include <QWidget>
#include <exception>

// Names a view after the file a draw shows, however the draw ends: the
// name set last, or no name when none was set. The name changes (and a
// screen reader hears of it) only when it differs.
class ShownName
{
public:
    explicit ShownName(QWidget& view) : m_view(view) {}
    ~ShownName()
    {
        // Like the rest of the draw, this may not throw out of the paint.
        try {
            if (m_view.accessibleName() != m_name)
                m_view.setAccessibleName(m_name);
        } catch (const std::exception& error) {
            qCWarning(lcBrowsing) << "the view's name stays as it was:" << error.what();
        } catch (...) {
            qCWarning(lcBrowsing)
                << "the view's name stays as it was: an exception of unknown type";
        }
    }
    ShownName(const ShownName&) = delete;
    ShownName& operator=(const ShownName&) = delete;

    void set(const QString& name) { m_name = name; }

private:
    QWidget& m_view;
    QString m_name;
};
