#pragma once

#include "app/COrvaneApp.h"
#include "app/ShellCommand.h"

#include <QKeySequence>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class CMainFrame;
class QAction;
class QMenu;

namespace fixtures {

// Keeps every test's settings in a temporary folder and starts the program
// the way main() does.
class AppFixture
{
public:
    AppFixture();

    // Points QSettings at a fresh folder; call before each test.
    void resetSettings();
    QString settingsFolder() const { return m_settings->path(); }

    static std::unique_ptr<COrvaneApp> start(const QStringList& arguments = {});
    // Starts the program and makes its main window the active one; nothing
    // when either fails.
    static std::unique_ptr<COrvaneApp> startActive(const QStringList& arguments = {});
    static QString appName();
    static QString organization();
    // The main window's caption before any document command.
    static QString startCaption();

    // Lets the listing of the browsed folder, the state's lowering of the
    // index, the decode of the shown picture, the repaints and the bar
    // updates run; a decode that does not end within a minute fails the
    // test.
    static void settle(CMainFrame* frame);

    // Presses the keys as the user would; the frame must be the active window.
    static void press(CMainFrame* frame, const QKeySequence& keys);

    // The command's action where the user finds it, in one of the menu
    // bar's pop-ups or on the toolbar; nullptr when it is not there.
    static QAction* menuAction(CMainFrame* frame, int id);
    // The menu bar's pop-up that holds the action; nullptr when none does.
    static QMenu* popupHolding(CMainFrame* frame, QAction* action);
    static QAction* toolbarAction(CMainFrame* frame, int id);

private:
    static bool activate(CMainFrame* frame);

    std::unique_ptr<QTemporaryDir> m_settings;
};

} // namespace fixtures
