#pragma once

#include "platform/CommandTarget.h"

#include <QHash>
#include <QList>
#include <QMainWindow>

class COrvaneDoc;
class COrvaneView;
class QAction;
class QTimer;
class QToolBar;
class StatusBar;

// The main window: menu, toolbar, accelerators, status bar and the view as
// its client. Every command goes through routeCommand.
class CMainFrame : public QMainWindow, public CommandTarget
{
    Q_OBJECT
public:
    explicit CMainFrame(CommandTarget* application, QWidget* parent = nullptr);

    // Builds the menu, the bars and the accelerators; false when one of
    // them cannot be made, and the window is then not to be shown.
    bool OnCreate();

    COrvaneDoc* document() const { return m_document; }
    COrvaneView* view() const { return m_view; }
    StatusBar* messageBar() const { return m_wndStatusBar; }
    QToolBar* toolBar() const { return m_wndToolBar; }
    QAction* menuAction(int id) const { return m_menuActions.value(id); }
    QAction* toolbarAction(int id) const { return m_toolbarActions.value(id); }
    const QList<QAction*>& accelerators() const { return m_accelerators; }

    // Offers the command to the view, the document, the frame and the
    // application in turn; false when none of them took it. An exception
    // from a handler ends here, reported as a failed command.
    bool routeCommand(int id);
    bool OnCommand(int id) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dispatch(int id);
    QAction* commandAction(int id);
    void buildMenus();
    bool buildToolbar();
    void buildStatusBar();
    void buildAccelerators();
    void showStatusTip(const QString& text);
    void refreshLockKeys();

    CommandTarget* m_application;
    COrvaneDoc* m_document;
    COrvaneView* m_view;
    StatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QTimer* m_lockKeyTimer = nullptr;
    QHash<int, QAction*> m_menuActions;
    QHash<int, QAction*> m_toolbarActions;
    QList<QAction*> m_accelerators;
};
