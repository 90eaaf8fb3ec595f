/*
 * Runs the extract command from its words to its exit status. The words are parsed first, then the
 * password is read and the output folder made, and then a BatchExtraction runs under the
 * application's event loop. A lambda on pdfFinished counts the failures and prints the reports; it
 * holds this function's locals by reference, so the batch must not outlive them. JSON lines go to
 * stdout, while errors and progress go to stderr.
 */
#include "cli/ExtractMain.h"

#include "cli/ExtractArguments.h"
#include "engine/BatchExtraction.h"
#include "engine/BatchPlan.h"
#include "engine/ExtractionJob.h"
#include "system/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kBadUsage = 2;

void printTo(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The first line of the file, without its line end; nothing when it cannot
// be read.
std::optional<QString> readPassword(const QString& path, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    // Both kinds of line end are cut, so `pw` followed by CR LF gives `pw`; spaces stay part of
    // the password. An empty file gives an empty password, not nullopt.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}
} // namespace

int extractMain(int argc, char* argv[])
{
    QStringList words;
    for (int i = 2; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const ExtractArguments arguments = ExtractArguments::parse(words);
    switch (arguments.parsed) {
    case ExtractArguments::Parsed::Help:
        printTo(stdout, ExtractArguments::usage(program));
        return kAllDone;
    case ExtractArguments::Parsed::Error:
        printTo(stderr, QStringLiteral("%1 extract: %2\n").arg(program, arguments.error) +
                            ExtractArguments::usage(program));
        return kBadUsage;
    case ExtractArguments::Parsed::Run:
        break;
    }

    QCoreApplication application(argc, argv);
    ExtractionRequest base;
    base.type = arguments.type;
    base.options = arguments.options;
    base.toolDirectory = Paths::programDirectory();
    if (!arguments.passwordFile.isEmpty()) {
        QString why;
        base.password = readPassword(arguments.passwordFile, &why);
        if (!base.password) {
            printTo(stderr, QString::fromUtf8("%1 extract: 无法读取密码文件 %2：%3\n")
                                .arg(program, arguments.passwordFile, why));
            return kBadUsage;
        }
    }
    // BatchExtraction makes its subfolders with mkdir, which creates no parents, so the output
    // folder has to exist before the batch starts.
    if (!QDir().mkpath(arguments.outputFolder) || !QFileInfo(arguments.outputFolder).isDir()) {
        printTo(stderr, QString::fromUtf8("%1 extract: 无法新建输出文件夹 %2\n")
                            .arg(program, arguments.outputFolder));
        return kSomeFailed;
    }
    // Inputs with problems are reported but do not stop the others; they still make the exit
    // status 1 at the end.
    const BatchPlan::Pdfs pdfs = BatchPlan::collect(arguments.inputs, arguments.recursive);
    for (const QString& problem : pdfs.problems)
        printTo(stderr, QStringLiteral("%1 extract: %2\n").arg(program, problem));

    const int jobs = arguments.jobs > 0 ? arguments.jobs : ExtractionJob::defaultWorkers();
    BatchExtraction batch(BatchPlan::plan(pdfs.paths),
                          QFileInfo(arguments.outputFolder).absoluteFilePath(), base, jobs,
                          arguments.skipDone);
    const bool showProgress = !arguments.quiet && ::isatty(STDERR_FILENO);
    int failed = 0;
    QObject::connect(
        &batch, &BatchExtraction::pdfFinished, &batch, [&](const BatchExtraction::Result& result) {
            if (result.status == BatchExtraction::Result::Status::Failed) {
                ++failed;
                // With both --quiet and --json the reason is left to the JSON line.
                if (!arguments.quiet || !arguments.json)
                    printTo(stderr,
                            QStringLiteral("%1: %2\n")
                                .arg(QDir::toNativeSeparators(result.pdfPath), result.reason));
            }
            if (arguments.json)
                printTo(stdout, QString::fromUtf8(BatchExtraction::jsonLine(result)));
            // The PDF is already in results() when this runs, so the first report reads [1/N]. The
            // escape sequence clears what a longer name left on the line.
            if (showProgress)
                printTo(stderr, QStringLiteral("\r[%1/%2] %3\033[K")
                                    .arg(batch.results().size())
                                    .arg(batch.total())
                                    .arg(QFileInfo(result.pdfPath).fileName()));
        });
    // start() can finish the batch before exec() runs, when no PDF needs a job. Queued, the quit
    // waits for the event loop; called directly it would be lost and exec() would not return.
    QObject::connect(&batch, &BatchExtraction::finished, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    batch.start();
    if (batch.total() > 0)
        QCoreApplication::exec();
    if (showProgress)
        printTo(stderr, QStringLiteral("\n"));
    return failed > 0 || !pdfs.problems.isEmpty() ? kSomeFailed : kAllDone;
}
