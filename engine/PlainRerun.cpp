/*
 * Runs the tool a second time into a staging folder and, once it has ended, puts its pixel files
 * in place of the listed JPEG files. start() sets m_folder and m_tool together, after the process
 * has started, and a failure before that queues finish() with nothing replaced. ended() does all
 * the file work in one pass and then finishes the step.
 */
#include "engine/PlainRerun.h"

#include "engine/Logging.h"
#include "imageio/NetpbmFile.h"
#include "system/FileFinder.h"
#include "system/Paths.h"

#include <QDir>
#include <cerrno>
#include <cstdio>

namespace {
// A kill takes effect at once; the wait only collects the process.
constexpr int kKilledWaitMilliseconds = 2000;
} // namespace

PlainRerun::PlainRerun(Starter starter, std::shared_ptr<const OutputFolder> outputFolder,
                       QStringList jpegFiles)
    : m_starter(std::move(starter)), m_outputFolder(std::move(outputFolder)),
      m_jpegFiles(std::move(jpegFiles))
{
}

PlainRerun::~PlainRerun()
{
    if (m_tool && !m_tool->hasEnded()) {
        m_tool->kill();
        m_tool->waitForEnd(kKilledWaitMilliseconds);
    }
}

void PlainRerun::start()
{
    Expected<std::unique_ptr<StagingFolder>> folder = StagingFolder::make(m_outputFolder);
    if (!folder) {
        qCDebug(lcEngine) << "no folder for the tool's pixels:" << folder.failure().text();
        QMetaObject::invokeMethod(this, &PlainRerun::finish, Qt::QueuedConnection);
        return;
    }
    // Both the process and the folder stay local until the start has succeeded, so an early return
    // destroys them and removes the staging folder.
    auto tool = std::make_unique<ChildProcess>();
    connect(tool.get(), &ChildProcess::ended, this, &PlainRerun::ended, Qt::QueuedConnection);
    const Expected<void> started =
        m_starter(*tool, QDir((*folder)->path()).filePath(QStringLiteral("pdf")));
    if (!started) {
        qCDebug(lcEngine) << "the tool did not start again for its pixels:"
                          << started.failure().text();
        QMetaObject::invokeMethod(this, &PlainRerun::finish, Qt::QueuedConnection);
        return;
    }
    m_tool = std::move(tool);
    m_folder = std::move(*folder);
    // The process may have ended before start() returns. Should ended() then be queued twice, the
    // second call finds no m_tool and returns.
    if (m_tool->hasEnded())
        QMetaObject::invokeMethod(this, &PlainRerun::ended, Qt::QueuedConnection);
}

void PlainRerun::cancel()
{
    // The step is not finished here: the killed process still ends, and ended() then skips the
    // remaining names and finishes.
    m_cancelled = true;
    if (m_tool)
        m_tool->kill();
}

void PlainRerun::ended()
{
    if (isFinished() || !m_tool)
        return;
    for (const QString& name : std::as_const(m_jpegFiles)) {
        if (m_cancelled)
            break;
        const QString title = FileFinder::titleOf(name);
        const QList<FoundFile> pixels =
            FileFinder::find(m_folder->path(), title + QStringLiteral(".p*"));
        // Two matches, such as a .pgm and a .ppm of one title, leave no single file to choose, so
        // the JPEG file stays.
        if (pixels.size() != 1 || !Netpbm::inspect(pixels[0].path)) {
            qCDebug(lcEngine) << "no pixels of the tool's for" << name;
            continue;
        }
        // Through the handle on the output folder, replacing whatever holds
        // the name.
        if (std::rename(Paths::toNative(pixels[0].path).constData(),
                        Paths::toNative(m_outputFolder->reach(pixels[0].name)).constData()) != 0) {
            qCDebug(lcEngine) << "the tool's pixels for" << name << "stay apart:"
                              << Failure::ofErrno(QStringLiteral("rename"), errno).text();
            continue;
        }
        // The JPEG file goes only after the rename has succeeded. If it cannot be removed, the
        // pixels still count as its replacement.
        const Expected<void> removed =
            Paths::removeFile(QDir(m_outputFolder->path()).filePath(name));
        if (!removed)
            qCDebug(lcEngine) << "a JPEG file converted from the tool's pixels stays:"
                              << removed.failure().text();
        m_replaced.insert(name, pixels[0].name);
    }
    // Not from inside its own signal.
    m_tool.release()->deleteLater();
    m_folder.reset();
    finish();
}
