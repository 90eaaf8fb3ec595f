#include "app/COrvaneApp.h"

#include "about/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "res/ResourceIds.h"
#include "res/UiText.h"

COrvaneApp::COrvaneApp() = default;
COrvaneApp::~COrvaneApp() = default;

bool COrvaneApp::InitInstance()
{
    m_mainFrame = std::make_unique<CMainFrame>(this);
    m_mainFrame->setWindowTitle(QString::fromUtf8(uitext::kMainCaption));
    m_mainFrame->show();
    return true;
}

bool COrvaneApp::OnCommand(int id)
{
    if (id == ids::ID_APP_ABOUT) {
        OnAppAbout();
        return true;
    }
    return false;
}

void COrvaneApp::OnAppAbout()
{
    CAboutDlg dialog(m_mainFrame.get());
    dialog.DoModal();
}
