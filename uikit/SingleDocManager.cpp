/*
 * Drives the life of a single document: new, open and save each go through the document, and once
 * one succeeds the window caption is rebuilt from the document's title. New and open end in the
 * same set-up step, which also runs the caller's update callback, while saving only renews the
 * caption. Failures show a warning box and return before the document's path or the recent list is
 * touched.
 */
#include "uikit/SingleDocManager.h"

#include "system/FileStamp.h"
#include "uikit/Document.h"
#include "uikit/Logging.h"
#include "uikit/ModalPrompts.h"
#include "uikit/RecentFileList.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

SingleDocManager::SingleDocManager(Document& document, QWidget& frame, RecentFileList& recentFiles,
                                   Texts texts, std::function<void()> initialUpdate)
    : m_document(document), m_frame(frame), m_recentFiles(recentFiles), m_texts(std::move(texts)),
      m_initialUpdate(std::move(initialUpdate))
{
    // The document holds a pointer back to this manager until the destructor clears it, so the
    // document must outlive the manager.
    m_document.setDocManager(this);
}

SingleDocManager::~SingleDocManager()
{
    m_document.setDocManager(nullptr);
}

bool SingleDocManager::newDocument()
{
    if (!m_document.OnNewDocument()) {
        ModalPrompts::message(&m_frame, m_texts.failedToCreate, m_texts.messageCaption,
                              ModalPrompts::Icon::Warning);
        return false;
    }
    // The title has to be set before the set-up step, which reads it for the caption.
    m_document.setTitle(m_texts.untitled);
    setUpDocument();
    return true;
}

void SingleDocManager::openWithPrompt()
{
    const std::optional<QString> path =
        ModalPrompts::openFile(&m_frame, {m_texts.openTitle, m_texts.allFilesFilter, {}, {}, {}});
    if (path)
        openFile(*path);
}

bool SingleDocManager::openFile(const QString& path)
{
    const QFileInfo info(path);
    QFile file(info.absoluteFilePath());
    // Only a regular file is a document: a folder opens for reading on
    // Linux, and opening a named pipe waits for a writer.
    const std::optional<FileStamp> stamp = FileStamp::of(info.absoluteFilePath());
    // The order matters: the file type is tested before open() is reached, so a named pipe is
    // refused without blocking.
    if (!stamp || !stamp->isRegularFile() || !file.open(QIODevice::ReadOnly)) {
        qCDebug(lcUiKit) << "cannot open" << info.absoluteFilePath() << "as the document:"
                         << (stamp && !stamp->isRegularFile() ? QStringLiteral("not a regular file")
                                                              : file.errorString());
        ModalPrompts::message(&m_frame, m_texts.failedToOpen, m_texts.messageCaption,
                              ModalPrompts::Icon::Warning);
        return false;
    }
    m_document.Serialize(file, false);
    // The absolute path is stored, so a later change of the working directory does not alter which
    // file is meant.
    m_document.setPathName(info.absoluteFilePath());
    m_recentFiles.add(info.absoluteFilePath());
    setUpDocument();
    return true;
}

// A document with a file is left alone: it stores nothing, and writing it
// back would empty a file the user opened.
void SingleDocManager::save()
{
    if (m_document.pathName().isEmpty())
        saveAs();
}

bool SingleDocManager::saveAs()
{
    const std::optional<QString> path = ModalPrompts::saveFile(
        &m_frame, {m_texts.saveTitle, m_texts.allFilesFilter, m_document.title(), {}, {}});
    // A cancelled prompt returns false without a message, unlike a file that cannot be opened.
    if (!path)
        return false;
    const QString absolutePath = QFileInfo(*path).absoluteFilePath();
    QFile file(absolutePath);
    // Truncate discards the old contents as soon as the open succeeds, before anything is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCDebug(lcUiKit) << "cannot save the document as" << absolutePath << ":"
                         << file.errorString();
        ModalPrompts::message(&m_frame, m_texts.failedToSave, m_texts.messageCaption,
                              ModalPrompts::Icon::Warning);
        return false;
    }
    m_document.Serialize(file, true);
    // Closing flushes what is still buffered before the path is recorded.
    file.close();
    m_document.setPathName(absolutePath);
    m_recentFiles.add(absolutePath);
    // The update callback is not run here, so saving does not restart the view.
    m_frame.setWindowTitle(frameCaption());
    return true;
}

QString SingleDocManager::frameCaption() const
{
    // A title of "notes" and a window title of "Viewer" give "notes - Viewer".
    return m_document.title() + QStringLiteral(" - ") + m_texts.windowTitle;
}

void SingleDocManager::setUpDocument()
{
    m_frame.setWindowTitle(frameCaption());
    // An empty std::function would throw when called, so the callback may be left out.
    if (m_initialUpdate)
        m_initialUpdate();
}
