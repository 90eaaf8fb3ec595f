#pragma once

#include <QHash>
#include <QMainWindow>
#include <memory>

class COrvaneApp;
class COrvaneDoc;
class COrvaneView;
class DecodeWorker;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QTimer;
class QToolBar;
class RecentFolders;
class Settings;
class StatusBar;
class ThumbnailStrip;

// The main window: menu, toolbar, keys, status bar and the view as its
// client. Each command of the command table has one action, which its menu
// item, its toolbar button and its keys share; every action goes through
// routeCommand.
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    // The application takes the commands that belong to no window; without
    // one they do nothing.
    explicit CMainFrame(COrvaneApp* application, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the menu, the bars and the commands' actions; false when one
    // of them cannot be made, and the window is then not to be shown.
    bool OnCreate();

    COrvaneDoc* document() const { return m_document; }
    COrvaneView* view() const { return m_view; }
    StatusBar* messageBar() const { return m_statusBar; }
    QToolBar* toolBar() const { return m_toolBar; }
    // The command's action, or nullptr for an id the table does not have.
    QAction* action(int id) const { return m_actions.value(id); }

    // Runs the handler the command table binds to the id; false when it
    // binds none. An exception from a handler ends here, reported as a
    // failed command.
    bool routeCommand(int id);

    // The exit command: closes the main window, which ends the program.
    void exitApplication();
    // The extraction options dialog; its choices are kept in the settings.
    void editExtractionOptions();
    // Shows the browsed folder in the desktop's file manager.
    void openImageFolder();
    // Ctrl+Shift+O: a folder's pictures, from the first, picked in the
    // folder prompt; and one of the folders browsed lately.
    void browseFolder();
    void showFolder(const QString& folder);
    bool hasImageFolder() const;
    // Enables each command whose table row says when, as things stand now.
    void refreshCommandStates();
    // Starts an extraction of PDFs from outside (one PDF, several, folders
    // of them), once the event loop runs.
    void extractLater(const QStringList& inputs);
    // F11: full screen and back to the window as it was; Esc leaves it too.
    void toggleFullScreen();
    // Shows or hides the strip of the folder's pictures.
    void toggleThumbnailStrip();
    void setThumbnailStripShown(bool shown);
    bool isThumbnailStripShown() const;
    ThumbnailStrip* thumbnailStrip() const { return m_thumbnails; }

signals:
    // A handler has run for the command (and returned or thrown).
    void commandHandled(int id);

protected:
    bool event(QEvent* event) override;
    // A PDF dropped onto the window is extracted; nothing else is taken,
    // and the status bar says so.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The program's settings; nullptr without an application.
    Settings* settings() const;
    bool runHandler(int id);
    void buildActions();
    void buildMenus();
    bool buildToolbar();
    void buildStatusBar();
    void showStatusTip(const QString& text);
    void refreshLockKeys();
    // The local files and folders the drag carries, when one of them at
    // least is a PDF file or a folder; nothing otherwise.
    static QStringList droppedInputs(const QMimeData* data);
    void buildThumbnailStrip();
    // The check marks of the toggles follow what they switch.
    void refreshChecks();
    // The strip and the commands follow the browsing state.
    void followDocument();

    COrvaneApp* m_application;
    COrvaneDoc* m_document;
    // The view's decodes and the strip's share one worker and one budget.
    std::shared_ptr<DecodeWorker> m_decodes;
    COrvaneView* m_view;
    StatusBar* m_statusBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QTimer* m_lockKeyTimer = nullptr;
    ThumbnailStrip* m_thumbnails = nullptr;
    bool m_maximizedBeforeFullScreen = false;
    QHash<int, QAction*> m_actions;
    RecentFolders* m_recentFolders = nullptr;
};
