#pragma once

#include "system/ChildProcess.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <memory>

// The tool at work for one extraction, as the job follows it: one process,
// or several over chunks of the pages whose files come out as one
// process's would. Its files appear in the output folder; errorLine() gives
// what it says, naming files by the names they have there.
class ToolRun : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool hasEnded() const = 0;
    // Once it has ended.
    virtual ChildProcess::Outcome outcome() const = 0;
    // What it has said so far, as errorLine() gave it, a line per line.
    virtual QByteArray standardError() const = 0;
    // Ends it at once; ended() follows.
    virtual void kill() = 0;
    // Folders where its files lie before they reach the output folder, so
    // that a count of what it has written can take them in; the files there
    // are named as the tool names them ("pdf-*"). Listing them is safe from
    // any thread while it runs; a folder may be gone by then.
    virtual QStringList stagingFolders() const { return {}; }
    // Whether its files reach the output folder only once it has finished
    // them; otherwise the file it writes now is there as well.
    virtual bool movesInFinishedFiles() const { return false; }
    // Whether it stopped because the output folder went from its path.
    virtual bool lostOutputFolder() const { return false; }
    // How many of its files have moved into the output folder.
    virtual int filesMovedIn() const { return 0; }

signals:
    void errorLine(const QByteArray& line);
    void ended();
};

// One process of the tool's, started by the caller, who keeps it or hands it
// over.
class SingleToolRun : public ToolRun
{
    Q_OBJECT
public:
    explicit SingleToolRun(ChildProcess& process);
    explicit SingleToolRun(std::unique_ptr<ChildProcess> process);

    bool hasEnded() const override { return m_process.hasEnded(); }
    ChildProcess::Outcome outcome() const override { return m_process.outcome(); }
    QByteArray standardError() const override { return m_process.standardError(); }
    void kill() override { m_process.kill(); }

private:
    std::unique_ptr<ChildProcess> m_own;
    ChildProcess& m_process;
};
