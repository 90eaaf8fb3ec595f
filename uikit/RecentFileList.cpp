#include "uikit/RecentFileList.h"

#include <QSettings>

RecentFileList::RecentFileList(const QString& section, int maxEntries)
    : m_section(section), m_maxEntries(maxEntries)
{
}

void RecentFileList::add(const QString& path)
{
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > m_maxEntries)
        m_entries.removeLast();
}

namespace {
QString keyOf(int number)
{
    return QStringLiteral("File%1").arg(number);
}
} // namespace

void RecentFileList::readFrom(QSettings& settings)
{
    m_entries.clear();
    settings.beginGroup(m_section);
    for (int number = 1; number <= m_maxEntries; ++number) {
        const QString path = settings.value(keyOf(number)).toString();
        if (!path.isEmpty() && !m_entries.contains(path))
            m_entries.append(path);
    }
    settings.endGroup();
}

void RecentFileList::writeTo(QSettings& settings) const
{
    settings.remove(m_section);
    settings.beginGroup(m_section);
    for (int i = 0; i < m_entries.size(); ++i)
        settings.setValue(keyOf(i + 1), m_entries.at(i));
    settings.endGroup();
}
