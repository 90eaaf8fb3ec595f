/*
 * Turns the command line into a ShellCommand value and prints nothing itself. parse() hands the
 * arguments to QCommandLineParser, then settles the kind in a fixed order: a parse error first,
 * then help, the version and last the number of paths. The text for help comes from usage().
 * main() acts on the result before it makes a QApplication, so this code has to work without one.
 */
#include "app/ShellCommand.h"

#include "res/UiText.h"

#include <QCommandLineParser>

// Written out rather than taken from QCommandLineParser::helpText(), which
// needs an application object, and help has to work without a display.
QString ShellCommand::usage(const QString& program)
{
    // One arg() call replaces every %1, so the name lands in the three synopsis lines and in the
    // closing hint alike. A percent sign followed by a digit elsewhere in the text would be taken
    // as a place marker too.
    return QStringLiteral("Usage: %1 [options] [file]\n"
                          "       %1 [options] PDF|FOLDER PDF|FOLDER...\n"
                          "       %1 extract [options] PDF|FOLDER... -o DIR\n"
                          "Extracts the images of a PDF (pages 1 to 3 unless the options say\n"
                          "otherwise) and shows them.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Displays this help.\n"
                          "  -v, --version  Displays version information.\n"
                          "\n"
                          "Arguments:\n"
                          "  file           A PDF file to extract the images of, starting at the\n"
                          "                 folder prompt; any other file is opened as the\n"
                          "                 document. Several PDFs, or folders of them, are\n"
                          "                 extracted at once, each into a subfolder named\n"
                          "                 after it.\n"
                          "\n"
                          "extract          Extracts without a window or a display, each PDF\n"
                          "                 into a subfolder of DIR named after it; see\n"
                          "                 '%1 extract --help'.\n")
        .arg(program);
}

ShellCommand ShellCommand::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Built by hand rather than with addHelpOption and addVersionOption,
    // whose process() ends the program on the spot.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A file to open as the document (optional)."),
                                 QStringLiteral("[file...]"));

    ShellCommand command;
    // The parser skips arguments[0] and fails on an option it does not know. The line feed is
    // added because main() prints with fputs(), which adds none.
    if (!parser.parse(arguments)) {
        command.kind = Kind::Error;
        command.text = parser.errorText() + QLatin1Char('\n');
        return command;
    }
    // Help is tested before the version, so "-v -h" prints the usage.
    if (parser.isSet(help)) {
        command.kind = Kind::Help;
        command.text = usage(arguments.value(0, QStringLiteral("orvane")));
        return command;
    }
    if (parser.isSet(version)) {
        command.kind = Kind::Version;
        command.text = QString::fromUtf8(uitext::kVersionLine) + QLatin1Char('\n');
        return command;
    }
    // Only the number of paths counts from here: none leaves the FileNew the struct starts with,
    // "a.pdf" gives FileOpen, and "a.pdf b.pdf" gives Extract. Whether the paths exist is not
    // checked here.
    const QStringList paths = parser.positionalArguments();
    if (paths.size() > 1) {
        command.kind = Kind::Extract;
        command.fileNames = paths;
    } else if (paths.size() == 1) {
        command.kind = Kind::FileOpen;
        command.fileName = paths.constFirst();
    }
    return command;
}
