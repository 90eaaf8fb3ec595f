#pragma once

#include <QObject>

// One step of an extraction (starting the tool, following it, the plain
// re-run, removing skipped pictures, the conversion pass): it starts, may be
// cancelled, and finishes once nothing of it runs any more, with an outcome
// of its own for the job to read.
class ExtractionStep : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // finished() follows, through the event loop, whatever happens.
    virtual void start() = 0;
    // Stops what runs as soon as it can; finished() follows as ever.
    virtual void cancel() = 0;
    bool isFinished() const { return m_finished; }

signals:
    void finished();

protected:
    // Emits finished(), once.
    void finish();

private:
    bool m_finished = false;
};
