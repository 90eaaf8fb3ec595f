#pragma once

#include "engine/ToolChunks.h"
#include "engine/ToolRun.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

// Several copies of the tool over chunks of a long page range, a few at a
// time, each writing into a folder of its own inside a hidden staging
// folder in the output folder. A chunk's files move into the output folder
// under the names one copy over the whole range would give them once every
// chunk before it has moved in, so the folder only ever holds complete
// files, in the tool's order. When a copy fails, what it and the chunks
// before it wrote moves in, as one copy stopping there would leave it, and
// the later chunks are dropped. The staging folder goes once all have
// ended, after a finish, a failure or a kill alike.
class ChunkedToolRun : public ToolRun
{
    Q_OBJECT
public:
    // The tool's arguments for one chunk, writing under `imageRoot`.
    using Arguments =
        std::function<QStringList(const ToolChunks::PageRange& pages, const QString& imageRoot)>;

    ChunkedToolRun(QString toolPath, Arguments arguments, QString outputFolder,
                   QList<ToolChunks::PageRange> chunks, bool pageNames, int copies);
    // Kills what still runs and removes the staging folder.
    ~ChunkedToolRun() override;

    // False when the staging folder cannot be made or the first copy does
    // not start (the reason is logged); one copy of the tool then runs in
    // its place and tells the user what goes wrong.
    bool start();

    bool hasEnded() const override { return m_ended; }
    ChildProcess::Outcome outcome() const override { return m_outcome; }
    QByteArray standardError() const override { return m_standardError; }
    void kill() override;
    // Those of the chunks started and not yet moved in.
    QStringList stagingFolders() const override;

    // The staging folder's name begins so, and matches none of the tool's
    // or the view's patterns.
    static constexpr const char* kStagingPrefix = ".orvane-chunks-";

private:
    struct Chunk
    {
        ToolChunks::PageRange pages;
        QString folder;
        std::unique_ptr<ChildProcess> process;
        bool startFailed = false;
        int startError = 0;
        QList<QByteArray> lines;
    };

    bool startChunk(int index);
    void startMore();
    void chunkEnded();
    void placeEnded();
    void place(Chunk& chunk);
    // Keeps a line of what the tool says and tells it on.
    void passOn(const QByteArray& line);
    // How many copies run now.
    int running() const;
    void endWhenIdle();

    QString m_toolPath;
    Arguments m_arguments;
    QString m_outputFolder;
    bool m_pageNames;
    int m_copies;
    std::unique_ptr<QTemporaryDir> m_staging;
    std::vector<Chunk> m_chunks;
    int m_nextToStart = 0;
    int m_nextToPlace = 0;
    // The number the next chunk's first image takes.
    int m_imageOffset = 0;
    // No chunk starts or moves in any more: killed, or one failed.
    bool m_stopped = false;
    bool m_ended = false;
    ChildProcess::Outcome m_outcome;
    QByteArray m_standardError;
};
