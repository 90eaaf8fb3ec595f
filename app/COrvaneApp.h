#pragma once

#include "platform/CommandTarget.h"
#include "platform/RecentFileList.h"

#include <QObject>
#include <memory>

class CMainFrame;
class SingleDocManager;
struct ShellCommand;

// The application: starts the program, keeps its settings and handles the
// commands that belong to no window (new, open, About).
class COrvaneApp : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    COrvaneApp();
    ~COrvaneApp() override;

    // Reads the settings, creates the main window with its document and
    // carries out the shell command (a new document or an opened file).
    // False, after telling the user, when the program cannot start.
    bool InitInstance(const ShellCommand& command);
    // Writes the settings back; called once the main window has closed.
    void ExitInstance();

    bool OnCommand(int id) override;

    CMainFrame* mainFrame() const { return m_mainFrame.get(); }
    SingleDocManager* docManager() const { return m_docManager.get(); }
    const RecentFileList& recentFiles() const { return m_recentFiles; }

private:
    void OnAppAbout();
    void loadProfileSettings();
    void saveProfileSettings() const;

    RecentFileList m_recentFiles;
    int m_previewPages = 0;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<SingleDocManager> m_docManager;
};
