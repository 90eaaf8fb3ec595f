#pragma once

#include <QByteArray>
#include <QStringList>

namespace fixtures {

// Sets PATH to the given folders for the life of the object, so that a test
// decides what a lookup on PATH can find, and puts the old value back.
class ScopedSearchPath
{
public:
    explicit ScopedSearchPath(const QStringList& folders);
    ~ScopedSearchPath();
    ScopedSearchPath(const ScopedSearchPath&) = delete;
    ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

private:
    bool m_wasSet;
    QByteArray m_saved;
};

} // namespace fixtures
