/*
 * Replaces the process's PATH with the given folders for the object's lifetime, then restores the
 * saved value, or unsets PATH if there was none.
 */
#include "support/ScopedSearchPath.h"

#include <QDir>
#include <QFile>

namespace fixtures {

ScopedSearchPath::ScopedSearchPath(const QStringList& folders)
    : m_wasSet(qEnvironmentVariableIsSet("PATH")), m_saved(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(folders.join(QDir::listSeparator())));
}

ScopedSearchPath::~ScopedSearchPath()
{
    if (m_wasSet)
        qputenv("PATH", m_saved);
    else
        qunsetenv("PATH");
}

} // namespace fixtures
