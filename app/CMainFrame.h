#pragma once

#include "platform/CommandTarget.h"

#include <QHash>
#include <QMainWindow>

class COrvaneDoc;
class COrvaneView;
class QAction;

// The main window: menu, toolbar and the view as its client. Commands from
// the menu and the toolbar go through routeCommand.
class CMainFrame : public QMainWindow, public CommandTarget
{
    Q_OBJECT
public:
    explicit CMainFrame(CommandTarget* application, QWidget* parent = nullptr);

    COrvaneDoc* document() const { return m_document; }
    COrvaneView* view() const { return m_view; }
    QAction* action(int id) const { return m_actions.value(id); }

    // Offers the command to the view, the document, the frame and the
    // application in turn; false when none of them took it.
    bool routeCommand(int id);
    bool OnCommand(int id) override;

private:
    QAction* actionFor(int id, const QString& text);
    void buildMenus();
    void buildToolbar();

    CommandTarget* m_application;
    COrvaneDoc* m_document;
    COrvaneView* m_view;
    QHash<int, QAction*> m_actions;
};
