#pragma once

#include "uikit/RecentFileList.h"
#include "uikit/ZoomModel.h"

#include <QObject>
#include <memory>

class CMainFrame;
class Settings;
class SingleDocManager;
struct ShellCommand;

// The application: starts the program, keeps its settings and handles the
// commands that belong to no window (new, open, About).
class COrvaneApp : public QObject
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
    void saveProfileSettings() const;

    // The new, open and About commands.
    void newDocument();
    void openDocument();
    void showAbout();

    CMainFrame* mainFrame() const { return m_mainFrame.get(); }
    // The program's settings, from InitInstance on.
    Settings* settings() const { return m_settings.get(); }
    const RecentFileList& recentFiles() const { return m_recentFiles; }

private:
    void loadProfileSettings();

    std::unique_ptr<Settings> m_settings;
    RecentFileList m_recentFiles;
    ZoomModel m_zoom;
    bool m_thumbnailStrip = false;
    bool m_smoothZoom = false;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<SingleDocManager> m_docManager;
};
