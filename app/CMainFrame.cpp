#include "app/CMainFrame.h"

#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "res/CommandTable.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>

CMainFrame::CMainFrame(CommandTarget* application, QWidget* parent)
    : QMainWindow(parent), m_application(application), m_document(new COrvaneDoc(this)),
      m_view(new COrvaneView(m_document, this))
{
    setCentralWidget(m_view);
    buildMenus();
    buildToolbar();
    m_document->OnNewDocument();
    m_view->OnInitialUpdate();
}

QAction* CMainFrame::actionFor(int id, const QString& text)
{
    QAction* action = m_actions.value(id);
    if (!action) {
        action = new QAction(text, this);
        action->setStatusTip(StringTable::statusText(id));
        connect(action, &QAction::triggered, this, [this, id] { routeCommand(id); });
        m_actions.insert(id, action);
    }
    return action;
}

void CMainFrame::buildMenus()
{
    for (const CommandTable::Menu& menu : CommandTable::menus()) {
        QMenu* popup = menuBar()->addMenu(QString::fromUtf8(menu.title));
        for (const CommandTable::MenuItem& item : menu.items) {
            if (item.command == 0)
                popup->addSeparator();
            else
                popup->addAction(actionFor(item.command, QString::fromUtf8(item.text)));
        }
    }
}

void CMainFrame::buildToolbar()
{
    QToolBar* toolbar = addToolBar(QString());
    for (const CommandTable::ToolbarButton& button : CommandTable::toolbar()) {
        if (button.command == 0)
            toolbar->addSeparator();
        else
            toolbar->addAction(actionFor(button.command, StringTable::statusText(button.command)));
    }
}

bool CMainFrame::routeCommand(int id)
{
    CommandTarget* route[] = {m_view, m_document, this, m_application};
    for (CommandTarget* target : route) {
        if (target && target->OnCommand(id))
            return true;
    }
    return false;
}

bool CMainFrame::OnCommand(int id)
{
    if (id == ids::ID_APP_EXIT) {
        close();
        return true;
    }
    return false;
}
