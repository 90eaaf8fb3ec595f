/*
 * Presents one child process as a tool run by relaying its signals, whether borrowed or owned.
 */
#include "engine/ToolRun.h"

SingleToolRun::SingleToolRun(ChildProcess& process) : m_process(process)
{
    connect(&m_process, &ChildProcess::errorLine, this, &ToolRun::errorLine);
    connect(&m_process, &ChildProcess::ended, this, &ToolRun::ended);
}

SingleToolRun::SingleToolRun(std::unique_ptr<ChildProcess> process) : SingleToolRun(*process)
{
    m_own = std::move(process);
}
