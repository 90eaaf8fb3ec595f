#pragma once

// Shows the busy cursor over the whole program from construction until
// end() or destruction, whichever comes first.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void end();

private:
    bool m_on = true;
};
