#pragma once

#include <csignal>
#include <sys/resource.h>

namespace fixtures {

// Lowers the largest file size this process may write for as long as it
// lives, which holds for root as well; writing past it fails with EFBIG
// instead of a signal.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the kernel took the lower limit.
    bool isSet() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

} // namespace fixtures
