#pragma once

#include "engine/OutputFolder.h"
#include "engine/StagingFolder.h"
#include "engine/ToolChunks.h"
#include "engine/ToolRun.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// The tool at work for one run: one copy over the pages, or several copies
// over chunks of a long range, a few at a time. Every copy writes into a
// folder of its own inside the run's private staging folder, never where
// the user's files are; its files move into the output folder by a rename,
// under the names one copy over the whole range would give them, so that a
// name there that is a link, a folder or anything else is replaced or
// reported, never written through. The chunk whose turn it is moves each
// file in as soon as the copy has finished it (the tool writes one file at
// a time, in number order); the chunks after it wait until it has ended.
// When a copy fails, what it and the chunks before it wrote moves in, as
// one copy stopping there would leave it, and the later chunks are dropped.
// When the output folder goes from its path, every copy is stopped and
// nothing more moves anywhere. The staging folder goes once all have
// ended, after a finish, a failure or a kill alike.
class StagedToolRun : public ToolRun
{
    Q_OBJECT
public:
    // The tool's arguments for one chunk, writing under `imageRoot`.
    using Arguments =
        std::function<QStringList(const ToolChunks::PageRange& pages, const QString& imageRoot)>;

    StagedToolRun(QString toolPath, Arguments arguments,
                  std::shared_ptr<const OutputFolder> outputFolder,
                  QList<ToolChunks::PageRange> chunks, bool pageNames, int copies);
    // The same into a folder given by its path, opened here (tests).
    StagedToolRun(QString toolPath, Arguments arguments, const QString& outputFolder,
                  QList<ToolChunks::PageRange> chunks, bool pageNames, int copies);
    // Kills what still runs and removes the staging folder.
    ~StagedToolRun() override;

    // The reason when the staging folder cannot be made or the first copy
    // does not start.
    Expected<void> start();

    bool hasEnded() const override { return m_ended; }
    ChildProcess::Outcome outcome() const override { return m_outcome; }
    QByteArray standardError() const override { return m_standardError; }
    void kill() override;
    // Those of the chunks started and not yet moved in.
    QStringList stagingFolders() const override;
    bool movesInFinishedFiles() const override { return true; }
    bool lostOutputFolder() const override { return m_folderLost; }
    int filesMovedIn() const override { return m_movedIn; }

    // How often the files the copy at work has finished move in.
    static constexpr int kMoveInMilliseconds = 100;

private:
    struct Chunk
    {
        ToolChunks::PageRange pages;
        QString folder;
        std::unique_ptr<ChildProcess> process;
        bool startFailed = false;
        int startError = 0;
        // What it said and has not been passed on yet.
        QList<QByteArray> lines;
        // One more than the highest image number it has given, moved in or not.
        int images = 0;
    };

    Expected<void> startChunk(int index);
    void startMore();
    void chunkEnded();
    void heard(int index, const QByteArray& line);
    // Moves in what the chunk whose turn it is has finished.
    void moveInFinished();
    void placeEnded();
    // Moves a chunk's files in; all of them, or those the copy has finished.
    void moveIn(Chunk& chunk, bool finishedOnly);
    QByteArray renamedLine(const Chunk& chunk, const QByteArray& line) const;
    void passOnHeld(Chunk& chunk);
    // Keeps a line of what the tool says and tells it on.
    void passOn(const QByteArray& line);
    void stopAll();
    // How many copies run now.
    int running() const;
    void endWhenIdle();

    QString m_toolPath;
    Arguments m_arguments;
    std::shared_ptr<const OutputFolder> m_output;
    Failure m_openFailure;
    bool m_pageNames;
    int m_copies;
    std::unique_ptr<StagingFolder> m_staging;
    std::vector<Chunk> m_chunks;
    QTimer m_moveIn;
    int m_nextToStart = 0;
    int m_nextToPlace = 0;
    // The number the next chunk's first image takes.
    int m_imageOffset = 0;
    int m_movedIn = 0;
    // No chunk starts or moves in any more: killed, one failed, or the
    // output folder gone.
    bool m_stopped = false;
    // Killed: once the copy whose turn it was has ended, what it wrote moves
    // in as it stands, as one copy stopped there would leave it.
    bool m_killed = false;
    bool m_folderLost = false;
    bool m_ended = false;
    ChildProcess::Outcome m_outcome;
    QByteArray m_standardError;
};
