#pragma once

#include <QString>
#include <functional>

class Document;
class RecentFileList;
class QWidget;

// Ties the one document of the program to its main window: starts new
// documents, opens and saves files, and writes the window's caption as
// "document title - window title" whenever it sets up a document.
class SingleDocManager
{
public:
    struct Texts
    {
        QString windowTitle;    // second half of the caption
        QString untitled;       // title of a document without a file
        QString openTitle;      // title of the open prompt
        QString saveTitle;      // title of the save prompt
        QString allFilesFilter; // the prompts' only filter
        QString messageCaption; // caption of every message box
        QString failedToCreate;
        QString failedToOpen;
        QString failedToSave;
    };

    // initialUpdate runs after every new or opened document, so that the
    // view can start afresh.
    SingleDocManager(Document& document, QWidget& frame, RecentFileList& recentFiles, Texts texts,
                     std::function<void()> initialUpdate);
    ~SingleDocManager();
    SingleDocManager(const SingleDocManager&) = delete;
    SingleDocManager& operator=(const SingleDocManager&) = delete;

    // False, after telling the user, when the document cannot start.
    bool newDocument();
    // Asks for a file and opens it; a cancelled prompt changes nothing.
    void openWithPrompt();
    // False, after telling the user, when the file cannot be read.
    bool openFile(const QString& path);
    // Asks for a file only while the document has none.
    void save();

    QString frameCaption() const;

private:
    void setUpDocument();
    bool saveAs();

    Document& m_document;
    QWidget& m_frame;
    RecentFileList& m_recentFiles;
    Texts m_texts;
    std::function<void()> m_initialUpdate;
};
