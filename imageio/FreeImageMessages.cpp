#include "imageio/FreeImageMessages.h"

#include <FreeImage.h>

namespace {
thread_local quint64 t_heard = 0;
thread_local QString t_last;

void hear(FREE_IMAGE_FORMAT, const char* message)
{
    ++t_heard;
    t_last = QString::fromUtf8(message ? message : "");
}

// FreeImage keeps one handler for the process; setting it while another
// thread loads a file would race, so it is set during static
// initialisation, when only the main thread runs.
const bool kInstalled = [] {
    FreeImage_SetOutputMessage(hear);
    return true;
}();
} // namespace

FreeImageMessages::Watch::Watch() : m_start(t_heard)
{
    (void)kInstalled;
}

bool FreeImageMessages::Watch::heard() const
{
    return t_heard != m_start;
}

QString FreeImageMessages::Watch::last() const
{
    return heard() ? t_last : QString();
}
