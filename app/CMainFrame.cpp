#include "app/CMainFrame.h"

#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "platform/LockKeys.h"
#include "platform/ModalPrompts.h"
#include "platform/StatusBar.h"
#include "platform/ToolbarIcons.h"
#include "res/CommandTable.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <exception>
#include <new>

namespace {
// The toolbar bitmap's button face; it shows the toolbar's own background.
const QColor kButtonFace(192, 192, 192);
const QSize kButtonSize(36, 36);
} // namespace

CMainFrame::CMainFrame(CommandTarget* application, QWidget* parent)
    : QMainWindow(parent), m_application(application), m_document(new COrvaneDoc(this)),
      m_view(new COrvaneView(m_document, this))
{
    setCentralWidget(m_view);
    // A new main window takes most of the screen, as a new top-level window
    // does on Windows.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize() * 3 / 4);
}

bool CMainFrame::OnCreate()
{
    buildMenus();
    if (!buildToolbar())
        return false;
    buildStatusBar();
    buildAccelerators();
    return true;
}

QAction* CMainFrame::commandAction(int id)
{
    auto* action = new QAction(this);
    action->setStatusTip(StringTable::statusText(id));
    connect(action, &QAction::triggered, this, [this, id] { routeCommand(id); });
    return action;
}

void CMainFrame::buildMenus()
{
    for (const CommandTable::Menu& menu : CommandTable::menus()) {
        QMenu* popup = menuBar()->addMenu(QString::fromUtf8(menu.title));
        connect(popup, &QMenu::aboutToHide, this, [this] { m_wndStatusBar->showIdle(); });
        for (const CommandTable::MenuItem& item : menu.items) {
            if (item.command == 0) {
                popup->addSeparator();
                continue;
            }
            QAction* action = commandAction(item.command);
            action->setText(QString::fromUtf8(item.text));
            popup->addAction(action);
            m_menuActions.insert(item.command, action);
        }
    }
}

bool CMainFrame::buildToolbar()
{
    const int side = CommandTable::toolbarImageSize;
    ToolbarIconSet* icons = ToolbarIconSet::load(QString::fromUtf8(CommandTable::toolbarBitmap()),
                                                 side, kButtonFace, this);
    if (!icons)
        return false;

    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("toolbar"));
    m_wndToolBar->setIconSize(QSize(side, side));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(true);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->installEventFilter(this);
    // The main window would offer a menu to hide the toolbar, which nothing
    // could bring back.
    m_wndToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const CommandTable::ToolbarButton& button : CommandTable::toolbar()) {
        if (button.command == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        // No text: a tool button would otherwise show it as its tooltip, and
        // a command whose string has no tooltip part gets none.
        const QString tooltip = StringTable::tooltipText(button.command);
        QAction* action = commandAction(button.command);
        icons->bind(action, button.image);
        action->setToolTip(tooltip);
        m_wndToolBar->addAction(action);
        m_toolbarActions.insert(button.command, action);

        QWidget* widget = m_wndToolBar->widgetForAction(action);
        widget->setFixedSize(kButtonSize);
        widget->setAccessibleName(tooltip.isEmpty() ? StringTable::statusText(button.command)
                                                    : tooltip);
        widget->setAccessibleDescription(StringTable::statusText(button.command));
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    return true;
}

void CMainFrame::buildStatusBar()
{
    m_wndStatusBar = new StatusBar(
        {StringTable::load(ids::AFX_IDS_IDLEMESSAGE), StringTable::load(ids::ID_INDICATOR_CAPS),
         StringTable::load(ids::ID_INDICATOR_NUM), StringTable::load(ids::ID_INDICATOR_SCRL)},
        this);
    setStatusBar(m_wndStatusBar);
    // Lock keys can change while another window has the keyboard, so the
    // panes are polled rather than updated from this window's key events.
    if (const std::optional<LockKeyState> state = LockKeys::read()) {
        m_wndStatusBar->setLockKeys(*state);
        m_lockKeyTimer = new QTimer(this);
        connect(m_lockKeyTimer, &QTimer::timeout, this, &CMainFrame::refreshLockKeys);
        m_lockKeyTimer->start(250);
    }
}

void CMainFrame::buildAccelerators()
{
    QHash<int, QAction*> byCommand;
    for (const CommandTable::Accelerator& accelerator : CommandTable::accelerators()) {
        QAction*& action = byCommand[accelerator.command];
        if (!action) {
            action = commandAction(accelerator.command);
            addAction(action);
            m_accelerators.append(action);
        }
        QList<QKeySequence> keys = action->shortcuts();
        keys.append(QKeySequence(QString::fromLatin1(accelerator.keys)));
        action->setShortcuts(keys);
    }
}

void CMainFrame::refreshLockKeys()
{
    if (const std::optional<LockKeyState> state = LockKeys::read())
        m_wndStatusBar->setLockKeys(*state);
}

bool CMainFrame::routeCommand(int id)
{
    try {
        return dispatch(id);
    } catch (const std::bad_alloc&) {
        ModalPrompts::message(this, StringTable::load(ids::AFX_IDP_FAILED_MEMORY_ALLOC),
                              StringTable::load(ids::AFX_IDS_APP_TITLE),
                              ModalPrompts::Icon::Warning);
    } catch (...) {
        ModalPrompts::message(this, StringTable::load(ids::AFX_IDP_COMMAND_FAILURE),
                              StringTable::load(ids::AFX_IDS_APP_TITLE),
                              ModalPrompts::Icon::Warning);
    }
    return true;
}

bool CMainFrame::dispatch(int id)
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

void CMainFrame::showStatusTip(const QString& text)
{
    if (!m_wndStatusBar)
        return;
    const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    m_wndStatusBar->onStatusTip(text, menu && menu->activeAction());
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        showStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// A floating toolbar is a window of its own, so its buttons' status texts
// stop there on their way up; they are taken from it here.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_wndToolBar && event->type() == QEvent::StatusTip) {
        showStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
