/*
 * Starts the real application for tests and drives its main frame. The constructor sends QSettings
 * to a temporary folder, and start() or startActive() then builds a COrvaneApp from a command
 * line. Once it runs, the static helpers press keys, look up actions by command id, and wait in
 * settle() until listing and decoding are over.
 */
#include "support/AppFixture.h"

#include "app/CMainFrame.h"
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "res/UiText.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>

namespace fixtures {

AppFixture::AppFixture()
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setApplicationName(appName());
    resetSettings();
}

void AppFixture::resetSettings()
{
    m_settings = std::make_unique<QTemporaryDir>();
    // setPath() does not affect QSettings objects that already exist, so this has to run before
    // the application under test opens its own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings->path());
}

std::unique_ptr<COrvaneApp> AppFixture::start(const QStringList& arguments)
{
    auto app = std::make_unique<COrvaneApp>();
    // The program name goes first, in the place of argv[0], and the caller's arguments follow it.
    if (!app->InitInstance(ShellCommand::parse(QStringList{"orvane"} + arguments)))
        return nullptr;
    return app;
}

std::unique_ptr<COrvaneApp> AppFixture::startActive(const QStringList& arguments)
{
    auto app = start(arguments);
    // Returning here destroys the started application, so the caller never holds one whose window
    // is not active.
    if (!app || !activate(app->mainFrame()))
        return nullptr;
    return app;
}

QString AppFixture::appName()
{
    return StringTable::load(ids::AFX_IDS_APP_TITLE);
}

QString AppFixture::organization()
{
    return QString::fromUtf8(uitext::kSettingsOrganization);
}

QString AppFixture::startCaption()
{
    return QStringLiteral("Pdf图片提取");
}

bool AppFixture::activate(CMainFrame* frame)
{
    frame->activateWindow();
    return QTest::qWaitForWindowActive(frame);
}

void AppFixture::settle(CMainFrame* frame)
{
    // A listing that comes in is drawn, and its draw may start a decode.
    QVERIFY(QTest::qWaitFor(
        [frame] {
            // Repainting inside the condition lets a finished listing be drawn at each poll, so a
            // decode which that draw starts is waited for too.
            frame->view()->viewport()->repaint();
            return !frame->document()->isListing() && !frame->view()->isLoading();
        },
        60000));
    // A repaint can post events and their handling can ask for another repaint, hence several
    // rounds.
    for (int round = 0; round < 4; ++round) {
        frame->view()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}

void AppFixture::press(CMainFrame* frame, const QKeySequence& keys)
{
    // To the widget with the focus, as the window system sends them.
    QWidget* target = frame->focusWidget() ? frame->focusWidget() : frame;
    QTest::keySequence(target, keys);
}

QAction* AppFixture::menuAction(CMainFrame* frame, int id)
{
    QAction* action = frame->action(id);
    // The frame may know an action that no menu offers, so finding it by id is not enough.
    return action && popupHolding(frame, action) ? action : nullptr;
}

QMenu* AppFixture::popupHolding(CMainFrame* frame, QAction* action)
{
    for (QAction* popup : frame->menuBar()->actions()) {
        // Only the pop-up's direct actions are searched, not those of nested submenus.
        if (popup->menu() && popup->menu()->actions().contains(action))
            return popup->menu();
    }
    return nullptr;
}

QAction* AppFixture::toolbarAction(CMainFrame* frame, int id)
{
    QAction* action = frame->action(id);
    return action && frame->toolBar()->actions().contains(action) ? action : nullptr;
}

} // namespace fixtures
