#include "browsing/MemoryBudget.h"

#include <algorithm>

qint64 MemoryBudget::leftFor(const QString& path) const
{
    qint64 committed = 0;
    for (auto it = m_committed.cbegin(); it != m_committed.cend(); ++it) {
        if (it.key() != path)
            committed += it.value();
    }
    return m_limit - committed;
}

qint64 MemoryBudget::shareFor(const QString& path, int decodesStarting) const
{
    return std::max<qint64>(0, leftFor(path) / std::max(1, decodesStarting));
}
