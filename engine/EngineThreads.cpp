#include "engine/EngineThreads.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

QThreadPool& EngineThreads::pool()
{
    // Never destroyed: a pool's destructor waits for its tasks.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}
