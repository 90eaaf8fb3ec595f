#pragma once

#include "platform/CommandTarget.h"

#include <QObject>

#include <memory>

class CMainFrame;

// The application: starts the program and handles the commands that belong
// to no window.
class COrvaneApp : public QObject, public CommandTarget
{
    Q_OBJECT
public:
    COrvaneApp();
    ~COrvaneApp() override;

    // False when the program cannot start.
    bool InitInstance();
    bool OnCommand(int id) override;

    CMainFrame* mainFrame() const { return m_mainFrame.get(); }

private:
    void OnAppAbout();

    std::unique_ptr<CMainFrame> m_mainFrame;
};
