/*
 * Lowers the soft file size limit with SIGXFSZ ignored, and restores both limit and handler on
 * destruction.
 */
#include "support/FileSizeLimit.h"

namespace fixtures {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_saved);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = m_saved;
    // The hard limit stays, so the soft one can be raised again without privileges.
    lowered.rlim_cur = bytes;
    m_set = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_oldHandler);
}

} // namespace fixtures
