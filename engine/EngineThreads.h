#pragma once

class QThreadPool;

// Where the engine's short tasks off the user-interface thread run (folder
// listings, the choice of pictures to skip, page counts): one pool that
// lives as long as the program and that nothing waits for, so that a step
// that goes while its task still runs never blocks the user-interface
// thread. The conversion keeps pools of its own, sized to its workers.
namespace EngineThreads {
QThreadPool& pool();
} // namespace EngineThreads
