#include "engine/PlainRerun.h"

#include "engine/Logging.h"
#include "imageio/NetpbmFile.h"
#include "system/FileFinder.h"
#include "system/Paths.h"

#include <QDir>
#include <filesystem>

namespace {
// A kill takes effect at once; the wait only collects the process.
constexpr int kKilledWaitMilliseconds = 2000;
} // namespace

PlainRerun::PlainRerun(Starter starter, const QString& outputFolder, QStringList jpegFiles)
    : m_starter(std::move(starter)), m_outputFolder(outputFolder), m_jpegFiles(std::move(jpegFiles))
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
    // Its name matches no pattern of the tool's or the view's.
    auto folder = std::make_unique<QTemporaryDir>(
        QDir(m_outputFolder).filePath(QStringLiteral(".orvane-pixels-XXXXXX")));
    if (!folder->isValid()) {
        qCDebug(lcEngine) << "no folder for the tool's pixels:" << folder->errorString();
        QMetaObject::invokeMethod(this, &PlainRerun::finish, Qt::QueuedConnection);
        return;
    }
    auto tool = std::make_unique<ChildProcess>();
    connect(tool.get(), &ChildProcess::ended, this, &PlainRerun::ended, Qt::QueuedConnection);
    const Expected<void> started =
        m_starter(*tool, QDir(folder->path()).filePath(QStringLiteral("pdf")));
    if (!started) {
        qCDebug(lcEngine) << "the tool did not start again for its pixels:"
                          << started.failure().text();
        QMetaObject::invokeMethod(this, &PlainRerun::finish, Qt::QueuedConnection);
        return;
    }
    m_tool = std::move(tool);
    m_folder = std::move(folder);
    if (m_tool->hasEnded())
        QMetaObject::invokeMethod(this, &PlainRerun::ended, Qt::QueuedConnection);
}

void PlainRerun::cancel()
{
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
        if (pixels.size() != 1 || !Netpbm::inspect(pixels[0].path)) {
            qCDebug(lcEngine) << "no pixels of the tool's for" << name;
            continue;
        }
        const QString target = QDir(m_outputFolder).filePath(pixels[0].name);
        std::error_code error;
        std::filesystem::rename(Paths::toFilesystem(pixels[0].path), Paths::toFilesystem(target),
                                error);
        if (error) {
            qCDebug(lcEngine) << "the tool's pixels for" << name
                              << "stay apart:" << QString::fromStdString(error.message());
            continue;
        }
        const Expected<void> removed = Paths::removeFile(QDir(m_outputFolder).filePath(name));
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
