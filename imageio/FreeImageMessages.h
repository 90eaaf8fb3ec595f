#pragma once

#include <QString>

// What FreeImage's readers report while they run. libjpeg's warnings
// ("Premature end of JPEG file") and libpng's and the BMP reader's errors
// reach the program only through FreeImage's one message handler: a JPEG
// cut short still loads, its missing rows filled with grey. The handler is
// installed once, as the library is loaded, before any thread can read
// files, and counts each message on the thread that reads the file.
namespace FreeImageMessages {
// The messages sent on this thread between its construction and a call.
class Watch
{
public:
    Watch();
    // Whether a reader spoke since the watch began.
    bool heard() const;
    // The last message heard on this thread, when one was heard since the
    // watch began, for the log.
    QString last() const;

private:
    quint64 m_start;
};
} // namespace FreeImageMessages
