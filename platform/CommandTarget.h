#pragma once

// Something a command can be routed to: the view, the document, the frame
// and the application each take the commands they know by id.
class CommandTarget
{
public:
    virtual ~CommandTarget() = default;
    // Carries out the command and returns true, or returns false so that
    // the next target in the route gets it.
    virtual bool OnCommand(int id) = 0;
};
