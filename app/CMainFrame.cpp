/*
 * Builds the main window from the command table and keeps its actions, bars and thumbnail strip in
 * step with the document and the view. A menu item, button or key triggers a shared QAction, whose
 * id goes through routeCommand to runHandler and on to a member of the view, the document, the
 * window or the application. Afterwards refreshChecks and refreshCommandStates bring marks and
 * enabled states up to date. Browsing changes arrive through followDocument, and dropped files go
 * through extractLater instead of a command. OnCreate must succeed before the window is shown.
 */
#include "app/CMainFrame.h"

#include "app/COrvaneApp.h"
#include "app/CommandTable.h"
#include "app/Logging.h"
#include "app/RecentFolders.h"
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "browsing/DecodeWorker.h"
#include "browsing/FolderExtraction.h"
#include "browsing/ThumbnailStrip.h"
#include "extraction/ExtractionCommand.h"
#include "extraction/ExtractionOptionsDialog.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "res/UiText.h"
#include "settings/Settings.h"
#include "uikit/DesktopServices.h"
#include "uikit/LockKeys.h"
#include "uikit/ModalPrompts.h"
#include "uikit/StatusBar.h"
#include "uikit/ToolbarIcons.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <exception>
#include <new>

namespace {
// The toolbar bitmap's button face; it shows the toolbar's own background.
const QColor kButtonFace(192, 192, 192);
const QSize kButtonSize(36, 36);
// Four readings a second, so a pane lags its key by about a quarter of a second at most.
constexpr int kLockKeyPollMs = 250;

// Calls a handler member on the object of its class; false when there is no
// handler or no such object.
struct HandlerCall
{
    COrvaneView* view;
    COrvaneDoc* document;
    CMainFrame* frame;
    COrvaneApp* application;

    // std::visit picks the overload by the class of the stored member pointer, and that class
    // decides which object is called. A row without a handler lands here.
    bool operator()(std::monostate) const { return false; }
    bool operator()(void (COrvaneView::*member)()) const { return call(view, member); }
    bool operator()(void (COrvaneDoc::*member)()) const { return call(document, member); }
    bool operator()(void (CMainFrame::*member)()) const { return call(frame, member); }
    bool operator()(void (COrvaneApp::*member)()) const { return call(application, member); }

    // Object is deduced from both arguments, so a member paired with a pointer to another class
    // does not compile.
    template <typename Object> static bool call(Object* object, void (Object::*member)())
    {
        if (!object)
            return false;
        (object->*member)();
        return true;
    }
};
} // namespace

// m_document and m_decodes are declared ahead of m_view in the class, so both exist when the
// view's constructor receives them. Keep that order.
CMainFrame::CMainFrame(COrvaneApp* application, QWidget* parent)
    : QMainWindow(parent), m_application(application), m_document(new COrvaneDoc(this)),
      m_decodes(std::make_shared<DecodeWorker>()),
      m_view(new COrvaneView(m_document, this, m_decodes))
{
    setCentralWidget(m_view);
    // The view has the keyboard from the start: its keys scroll, and the
    // window's keys browse.
    m_view->setFocus();
    // A new main window takes most of the screen, as a new top-level window
    // does on Windows.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableSize() * 3 / 4);
    setAcceptDrops(true);
    // Any command may change what the enabling tests look at, so they are asked again after each
    // handler, also after one that threw.
    connect(this, &CMainFrame::commandHandled, this, &CMainFrame::refreshCommandStates);
    // The settings are handed over as a function, so they are looked up through the application at
    // the time of use.
    m_recentFolders = new RecentFolders(
        *m_document, [this] { return settings(); }, this);
    connect(m_recentFolders, &RecentFolders::chosen, this, &CMainFrame::showFolder);
}

// The strip hides as the window goes, and must not tell a frame that is
// half gone.
CMainFrame::~CMainFrame()
{
    // This also drops the visibilityChanged lambda, because it was connected with the frame as its
    // context object. The pointer is still null if OnCreate stopped at the toolbar.
    if (m_thumbnails)
        m_thumbnails->disconnect(this);
}

bool CMainFrame::OnCreate()
{
    // The actions come first: the menus and the toolbar look them up by id. A toolbar failure
    // returns with the status bar and the strip still null, which is why other methods test those
    // pointers.
    buildActions();
    refreshCommandStates();
    buildMenus();
    if (!buildToolbar())
        return false;
    buildStatusBar();
    buildThumbnailStrip();
    connect(m_view, &COrvaneView::statusLineChanged, m_statusBar, &StatusBar::setStatusLine);
    connect(m_document, &COrvaneDoc::changed, this, &CMainFrame::followDocument);
    connect(m_view, &COrvaneView::zoomChanged, this, &CMainFrame::refreshChecks);
    refreshChecks();
    return true;
}

void CMainFrame::buildThumbnailStrip()
{
    // The strip takes its title from this row, so the table must keep the row and its menu text.
    const CommandTable::Command* command = CommandTable::find(ids::ID_VIEW_THUMBNAILS);
    m_thumbnails = new ThumbnailStrip(QString::fromUtf8(command->menuText), m_decodes, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_thumbnails);
    // Off until asked for; the user's close button hides it as the command does.
    m_thumbnails->hide();
    connect(m_thumbnails, &ThumbnailStrip::pictureChosen, m_document, &COrvaneDoc::showPosition);
    // Covers the strip's own close button as well as the command. A strip that comes into view is
    // filled here, since followDocument passes over a hidden one.
    connect(m_thumbnails, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            followDocument();
        refreshChecks();
    });
}

void CMainFrame::followDocument()
{
    // A hidden strip is not fed; it catches up when shown. The command states are refreshed either
    // way, because opening the image folder depends on the document.
    if (m_thumbnails && isThumbnailStripShown())
        m_thumbnails->setShown(m_document->listing(), m_document->shownPosition());
    refreshCommandStates();
}

void CMainFrame::refreshChecks()
{
    // setChecked does not emit triggered, so setting a mark here does not run the command again.
    const auto check = [this](int id, bool on) {
        if (QAction* toggle = action(id))
            toggle->setChecked(on);
    };
    check(ids::ID_VIEW_FIT, m_view->zoom().mode() == ZoomModel::Mode::Fit);
    check(ids::ID_VIEW_FULL_SCREEN, isFullScreen());
    check(ids::ID_VIEW_THUMBNAILS, isThumbnailStripShown());
    check(ids::ID_VIEW_SMOOTH_ZOOM, m_view->smoothZoom());
}

void CMainFrame::toggleFullScreen()
{
    if (isFullScreen()) {
        if (m_maximizedBeforeFullScreen)
            showMaximized();
        else
            showNormal();
    } else {
        // Noted before the switch, so that leaving can restore it: a maximized window sent to full
        // screen by F11 comes back through showMaximized, another through showNormal.
        m_maximizedBeforeFullScreen = isMaximized();
        showFullScreen();
    }
    refreshChecks();
}

void CMainFrame::toggleThumbnailStrip()
{
    setThumbnailStripShown(!isThumbnailStripShown());
}

void CMainFrame::setThumbnailStripShown(bool shown)
{
    if (!m_thumbnails)
        return;
    m_thumbnails->setVisible(shown);
    // The application restores the strip before the window is on screen, when the dock may not yet
    // report a visibility change, so the strip is filled directly as well.
    if (shown)
        followDocument();
    refreshChecks();
}

bool CMainFrame::isThumbnailStripShown() const
{
    // isHidden tells whether the strip itself was hidden, whereas isVisible would also be false
    // while the main window is not on screen. The setting is applied before the window shows and
    // saved after it has closed, so the difference matters.
    return m_thumbnails && !m_thumbnails->isHidden();
}

void CMainFrame::keyPressEvent(QKeyEvent* event)
{
    // Esc is taken only without modifiers and in full screen; otherwise it goes on to the base
    // class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isFullScreen()) {
        toggleFullScreen();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The window manager can change the state without the command, and the full screen mark has to
    // follow that too.
    if (event->type() == QEvent::WindowStateChange)
        refreshChecks();
}

void CMainFrame::buildActions()
{
    for (const CommandTable::Command& command : CommandTable::commands()) {
        auto* action = new QAction(this);
        // The lambda below captures the id by value and needs nothing else from the row.
        const int id = command.id;
        if (command.menuText)
            action->setText(QString::fromUtf8(command.menuText));
        action->setStatusTip(command.statusText());
        action->setToolTip(command.toolTip());
        action->setShortcuts(command.shortcuts());
        action->setCheckable(command.toggle);
        connect(action, &QAction::triggered, this, [this, id] { routeCommand(id); });
        // On the window itself, so that its keys work whether or not it is
        // in a menu or on the toolbar.
        addAction(action);
        m_actions.insert(id, action);
    }
}

void CMainFrame::buildMenus()
{
    // Menus follow the order of menus(), and items the order of commands(). The Actions menu thus
    // gets extraction, options, folder browsing with its recent submenu, the image folder, then a
    // separator and exit.
    for (const CommandTable::MenuTitle& title : CommandTable::menus()) {
        QMenu* popup = menuBar()->addMenu(QString::fromUtf8(title.title));
        // Without this the last highlighted item's status text could stay behind after the menu
        // closes.
        connect(popup, &QMenu::aboutToHide, this, [this] { m_statusBar->showIdle(); });
        connect(popup, &QMenu::aboutToShow, this, &CMainFrame::refreshCommandStates);
        for (const CommandTable::Command& command : CommandTable::commands()) {
            if (command.menu != title.menu)
                continue;
            if (command.separatorBefore)
                popup->addSeparator();
            popup->addAction(action(command.id));
            if (command.id == ids::ID_BROWSE_FOLDER) {
                QMenu* recent = popup->addMenu(QString::fromUtf8(uitext::kRecentFoldersMenu));
                recent->setObjectName(QStringLiteral("recentFolders"));
                // Filled at each opening, so the submenu shows the list as it is then.
                connect(recent, &QMenu::aboutToShow, this,
                        [this, recent] { m_recentFolders->fill(*recent); });
            }
        }
        // A toggle's action flips its own mark when chosen; the mark then
        // follows what the handler did.
        connect(popup, &QMenu::aboutToShow, this, &CMainFrame::refreshChecks);
    }
}

bool CMainFrame::buildToolbar()
{
    const int side = uitext::kToolbarImageSize;
    // Loaded before the toolbar is made, so a failure leaves no half-built bar; OnCreate passes
    // the false on and the application tells the user.
    ToolbarIconSet* icons =
        ToolbarIconSet::load(QString::fromUtf8(uitext::kToolbarBitmap), side, kButtonFace, this);
    if (!icons)
        return false;

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setIconSize(QSize(side, side));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    // Pairs with eventFilter, which picks up the buttons' status texts.
    m_toolBar->installEventFilter(this);
    // The main window would offer a menu to hide the toolbar, which nothing
    // could bring back.
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const CommandTable::Command& command : CommandTable::commands()) {
        if (command.toolbarImage == CommandTable::Command::kNoImage)
            continue;
        // Puts a separator between neighbours but not before the first button: four buttons get
        // three separators.
        if (!m_toolBar->actions().isEmpty())
            m_toolBar->addSeparator();
        QAction* commandAction = action(command.id);
        icons->bind(commandAction, command.toolbarImage);
        m_toolBar->addAction(commandAction);

        // The toolbar creates the button in addAction, so it can be asked for only after that
        // call.
        QWidget* button = m_toolBar->widgetForAction(commandAction);
        button->setFixedSize(kButtonSize);
        // The buttons show icons, so a screen reader needs a name: the tooltip, or the status text
        // where the row has no tooltip.
        button->setAccessibleName(command.toolTip().isEmpty() ? command.statusText()
                                                              : command.toolTip());
        button->setAccessibleDescription(command.statusText());
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return true;
}

void CMainFrame::buildStatusBar()
{
    m_statusBar = new StatusBar(
        {StringTable::load(ids::AFX_IDS_IDLEMESSAGE), StringTable::load(ids::ID_INDICATOR_CAPS),
         StringTable::load(ids::ID_INDICATOR_NUM), StringTable::load(ids::ID_INDICATOR_SCRL)},
        this);
    setStatusBar(m_statusBar);
    // Lock keys can change while another window has the keyboard, so the
    // panes are polled rather than updated from this window's key events.
    if (const std::optional<LockKeyState> state = LockKeys::read()) {
        m_statusBar->setLockKeys(*state);
        m_lockKeyTimer = new QTimer(this);
        connect(m_lockKeyTimer, &QTimer::timeout, this, &CMainFrame::refreshLockKeys);
        m_lockKeyTimer->start(kLockKeyPollMs);
    }
}

void CMainFrame::refreshLockKeys()
{
    // A failed reading leaves the panes at the last known state.
    if (const std::optional<LockKeyState> state = LockKeys::read())
        m_statusBar->setLockKeys(*state);
}

bool CMainFrame::routeCommand(int id)
{
    const auto report = [this](int textId) {
        ModalPrompts::message(this, StringTable::load(textId),
                              StringTable::load(ids::AFX_IDS_APP_TITLE),
                              ModalPrompts::Icon::Warning);
    };
    // bad_alloc derives from std::exception, so its handler has to come first to get its own
    // message. The last one catches thrown values of other types, which must not travel up into
    // Qt's event loop.
    try {
        return runHandler(id);
    } catch (const std::bad_alloc&) {
        qCWarning(lcApp) << "command" << id << "ran out of memory";
        report(ids::AFX_IDP_FAILED_MEMORY_ALLOC);
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "command" << id << "failed:" << error.what();
        report(ids::AFX_IDP_COMMAND_FAILURE);
    } catch (...) {
        qCWarning(lcApp) << "command" << id << "failed by an exception of unknown type";
        report(ids::AFX_IDP_COMMAND_FAILURE);
    }
    // Reached only after an exception; on the normal path runHandler emits the signal itself. True
    // is returned because a handler was found, even though it failed.
    emit commandHandled(id);
    return true;
}

bool CMainFrame::runHandler(int id)
{
    const CommandTable::Command* command = CommandTable::find(id);
    if (!command)
        return false;
    // False for a row without a handler, such as undo, and for an application command when there
    // is no application. commandHandled is then not emitted.
    const bool handled =
        std::visit(HandlerCall{m_view, m_document, this, m_application}, command->handler);
    // Choosing a toggle has already flipped its action's mark, so the marks are reset from the
    // real state whether or not a handler ran.
    refreshChecks();
    if (handled)
        emit commandHandled(id);
    return handled;
}

void CMainFrame::exitApplication()
{
    close();
}

void CMainFrame::editExtractionOptions()
{
    if (Settings* settings = this->settings())
        ExtractionOptionsDialog::editStored(this, *settings);
}

void CMainFrame::openImageFolder()
{
    // The action is disabled without a folder, but routeCommand can be called without going
    // through the action, so the test is repeated here.
    if (!hasImageFolder())
        return;
    if (!DesktopServices::openFolder(m_document->imageFolder()))
        qCWarning(lcApp) << "the desktop could not show" << m_document->imageFolder();
}

void CMainFrame::browseFolder()
{
    // The prompt starts at the first recent folder, or at the document's image folder when the
    // list is empty or there are no settings.
    const QStringList recent = settings() ? settings()->recentFolders() : QStringList();
    const std::optional<QString> folder = ModalPrompts::folder(
        QString::fromUtf8(uitext::kBrowseFolderTitle), recent.value(0, m_document->imageFolder()));
    // No answer or an empty one leaves the browsing as it was.
    if (folder && !folder->isEmpty())
        showFolder(*folder);
}

void CMainFrame::showFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // A remembered folder may have been deleted or unmounted since, so this is checked before the
    // document is touched; the current pictures stay and the status bar tells why.
    if (!info.isDir()) {
        if (m_statusBar)
            m_statusBar->tell(
                QString::fromUtf8(uitext::kNotAFolder).arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // Made absolute, so the path no longer depends on the working directory. Browsing starts at
    // position 1, the first picture.
    m_document->browse(info.absoluteFilePath(), 1);
}

Settings* CMainFrame::settings() const
{
    return m_application ? m_application->settings() : nullptr;
}

bool CMainFrame::hasImageFolder() const
{
    return !m_document->imageFolder().isEmpty();
}

void CMainFrame::refreshCommandStates()
{
    for (const CommandTable::Command& command : CommandTable::commands()) {
        // Rows without a test are left alone and keep QAction's default, enabled.
        if (!command.enabledWhen)
            continue;
        if (QAction* commandAction = action(command.id))
            commandAction->setEnabled((this->*command.enabledWhen)());
    }
}

void CMainFrame::extractLater(const QStringList& inputs)
{
    // Not from inside the drop or start-up: the prompts run event loops of
    // their own, which a drag source or main() should not wait on.
    QMetaObject::invokeMethod(
        this,
        [this, inputs] {
            // The inputs were copied into the lambda, as the drop's data is gone by now. With the
            // window as context, Qt discards the call if the window is destroyed first. This path
            // emits no commandHandled, so the states are refreshed by hand.
            m_view->extraction().runMany(inputs);
            refreshCommandStates();
        },
        Qt::QueuedConnection);
}

QStringList CMainFrame::droppedInputs(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    bool anyToExtract = false;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        paths.append(path);
        // One PDF or folder is enough for the whole list to be returned: a.pdf with b.txt gives
        // both paths, b.txt alone gives none.
        anyToExtract =
            anyToExtract || QFileInfo(path).isDir() || ExtractionCommand::isPdfFile(path);
    }
    return anyToExtract ? paths : QStringList();
}

// Any drag of files is let in, so that a drop of nothing to extract can be
// told at the drop, where the user looks for an answer.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    const QList<QUrl> urls = data->urls();
    if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList inputs = droppedInputs(event->mimeData());
    if (inputs.isEmpty()) {
        // Tells the drag source that nothing was taken, so it does not treat the drop as a
        // completed copy or move.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        if (m_statusBar)
            m_statusBar->tell(QString::fromUtf8(uitext::kDropOnePdf));
        return;
    }
    event->acceptProposedAction();
    extractLater(inputs);
}

void CMainFrame::showStatusTip(const QString& text)
{
    if (!m_statusBar)
        return;
    // An active item in an open menu is reported along with the text, so the status bar can tell a
    // menu's tip from one that came from elsewhere.
    const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    m_statusBar->onStatusTip(text, menu && menu->activeAction());
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        showStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
        // Handled here, since QMainWindow would otherwise write the text into the status bar by
        // its own rules.
        return true;
    }
    return QMainWindow::event(event);
}

// A floating toolbar is a window of its own, so its buttons' status texts
// stop there on their way up; they are taken from it here.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_toolBar && event->type() == QEvent::StatusTip) {
        showStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
        // Stopping the event also keeps a docked toolbar's tip from being shown a second time
        // through event().
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
