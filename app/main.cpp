#include "app/COrvaneApp.h"
#include "app/ShellCommand.h"
#include "cli/ExtractMain.h"
#include "res/BuildInfo.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // The extraction without a window needs no display at all.
    if (argc > 1 && std::strcmp(argv[1], "extract") == 0)
        return extractMain(argc, argv);
    // Help, the version and a bad command line are answered before the
    // window system is needed, so that they work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ShellCommand command = ShellCommand::parse(arguments);
    switch (command.kind) {
    case ShellCommand::Kind::Help:
    case ShellCommand::Kind::Version:
        std::fputs(command.text.toLocal8Bit().constData(), stdout);
        return 0;
    case ShellCommand::Kind::Error:
        std::fputs(command.text.toLocal8Bit().constData(), stderr);
        return 2;
    case ShellCommand::Kind::FileNew:
    case ShellCommand::Kind::FileOpen:
    case ShellCommand::Kind::Extract:
        break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(StringTable::load(ids::AFX_IDS_APP_TITLE));
    QApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    // Window managers and Wayland compositors match the windows to the
    // desktop entry, and so to its name and icon, by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANE_APP_ID));

    COrvaneApp orvane;
    if (!orvane.InitInstance(command))
        return 1;
    const int status = QApplication::exec();
    orvane.saveProfileSettings();
    return status;
}
