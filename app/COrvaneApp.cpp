#include "app/COrvaneApp.h"

#include "about/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/ShellCommand.h"
#include "browsing/COrvaneDoc.h"
#include "browsing/COrvaneView.h"
#include "browsing/FolderExtraction.h"
#include "engine/ExtractionJob.h"
#include "extraction/ExtractionCommand.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "res/UiText.h"
#include "settings/Settings.h"
#include "uikit/IconFiles.h"
#include "uikit/ModalPrompts.h"
#include "uikit/QtTranslation.h"
#include "uikit/SingleDocManager.h"

#include <QApplication>
#include <QIcon>

namespace {
QString appName()
{
    return StringTable::load(ids::AFX_IDS_APP_TITLE);
}
} // namespace

COrvaneApp::COrvaneApp() : m_recentFiles(Settings::kRecentFileCount) {}

COrvaneApp::~COrvaneApp() = default;

// Linux has nothing to register or initialise before the window system;
// --help and --version were answered before the application object was made.
bool COrvaneApp::InitInstance(const ShellCommand& command)
{
    // The whole interface is Chinese, so Qt's standard dialogs are too; the
    // program runs on in English Qt texts where the translation is missing.
    QtTranslation::install(QString::fromLatin1(uitext::kQtLanguage));
    QApplication::setWindowIcon(IconFiles::load(QString::fromUtf8(uitext::kIconPath)));
    loadProfileSettings();
    // A run that a crash or a kill ended leaves its copy of a locked PDF in
    // the user's runtime directory; it goes before anything else runs.
    ExtractionJob::removeCopiesLeftBehind();

    m_mainFrame = std::make_unique<CMainFrame>(this);
    if (!m_mainFrame->OnCreate()) {
        ModalPrompts::message(nullptr, StringTable::load(ids::AFX_IDP_FAILED_TO_CREATE_DOC),
                              appName(), ModalPrompts::Icon::Warning);
        m_mainFrame.reset();
        return false;
    }
    const QString templateString = StringTable::load(ids::IDR_MAINFRAME);
    SingleDocManager::Texts texts{
        templateString.section(QLatin1Char('\n'), 0, 0),
        StringTable::load(ids::AFX_IDS_UNTITLED),
        StringTable::load(ids::AFX_IDS_OPENFILE),
        StringTable::load(ids::AFX_IDS_SAVEFILE),
        StringTable::load(ids::AFX_IDS_ALLFILTER),
        appName(),
        StringTable::load(ids::AFX_IDP_FAILED_TO_CREATE_DOC),
        StringTable::load(ids::AFX_IDP_FAILED_TO_OPEN_DOC),
        StringTable::load(ids::AFX_IDP_FAILED_TO_SAVE_DOC),
    };
    COrvaneView* view = m_mainFrame->view();
    view->extraction().setSettings(m_settings.get());
    view->setZoom(m_zoom);
    view->setSmoothZoom(m_smoothZoom);
    m_mainFrame->setThumbnailStripShown(m_thumbnailStrip);
    m_docManager =
        std::make_unique<SingleDocManager>(*m_mainFrame->document(), *m_mainFrame, m_recentFiles,
                                           std::move(texts), [view] { view->OnInitialUpdate(); });

    // A PDF named on the command line (as the desktop entry names one) is
    // not a document: its images are extracted, from the folder prompt on.
    const bool givenPdf = command.kind == ShellCommand::Kind::FileOpen &&
                          ExtractionCommand::isPdfFile(command.fileName);
    const bool started = command.kind == ShellCommand::Kind::FileOpen && !givenPdf
                             ? m_docManager->openFile(command.fileName)
                             : m_docManager->newDocument();
    if (!started) {
        m_docManager.reset();
        m_mainFrame.reset();
        return false;
    }

    m_mainFrame->setWindowTitle(QString::fromUtf8(uitext::kMainCaption));
    m_mainFrame->show();
    if (givenPdf)
        m_mainFrame->extractLater({command.fileName});
    else if (command.kind == ShellCommand::Kind::Extract)
        m_mainFrame->extractLater(command.fileNames);
    return true;
}

void COrvaneApp::loadProfileSettings()
{
    m_settings = std::make_unique<Settings>();
    m_recentFiles.setEntries(m_settings->recentFiles());
    m_zoom = m_settings->zoom();
    m_thumbnailStrip = m_settings->thumbnailStripShown();
    m_smoothZoom = m_settings->smoothZoom();
}

void COrvaneApp::saveProfileSettings() const
{
    if (!m_settings)
        return;
    m_settings->setRecentFiles(m_recentFiles.entries());
    if (m_mainFrame) {
        m_settings->setZoom(m_mainFrame->view()->zoom());
        m_settings->setThumbnailStripShown(m_mainFrame->isThumbnailStripShown());
        m_settings->setSmoothZoom(m_mainFrame->view()->smoothZoom());
    }
    m_settings->sync();
}

void COrvaneApp::newDocument()
{
    if (m_docManager)
        m_docManager->newDocument();
}

void COrvaneApp::openDocument()
{
    if (m_docManager)
        m_docManager->openWithPrompt();
}

void COrvaneApp::showAbout()
{
    CAboutDlg dialog(m_mainFrame.get());
    dialog.DoModal();
}
