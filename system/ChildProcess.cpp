#include "system/ChildProcess.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A start that takes longer than this is given up: the system is starting
// nothing in that time.
constexpr int kStartMilliseconds = 10000;

// QProcess says that a start failed but not the system's reason; the check
// the loader makes gives the error number.
int startErrorFor(const QString& program)
{
    const QByteArray path = QFile::encodeName(program);
    if (::access(path.constData(), X_OK) != 0)
        return errno;
    // A folder passes the check but cannot be run, as the system says.
    struct stat status;
    if (::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
        return EACCES;
    return ENOEXEC;
}
} // namespace

ChildProcess::ChildProcess(QObject* parent) : QObject(parent)
{
    connect(&m_process, &QProcess::readyReadStandardError, this, &ChildProcess::readStandardError);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            &ChildProcess::readStandardOutput);
    connect(&m_process, &QProcess::finished, this, &ChildProcess::finish);
}

Expected<void> ChildProcess::start(const QString& program, const QStringList& arguments)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setStandardInputFile(QProcess::nullDevice());
    if (!m_keepOutput)
        m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // In the child, before the program runs: the system kills it when the
    // program that started it ends, however that ends. A parent already
    // gone before the request took hold is noticed by its new parent's id.
    const pid_t parent = ::getpid();
    m_process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    m_process.start(QIODevice::ReadOnly);
    if (m_process.waitForStarted(kStartMilliseconds))
        return {};
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kStartMilliseconds);
        return Failure::ofErrno(QStringLiteral("%1 took too long to start").arg(program),
                                ETIMEDOUT);
    }
    return Failure::ofErrno(QStringLiteral("%1 could not be started").arg(program),
                            startErrorFor(program));
}

ChildProcess::Outcome ChildProcess::waitForEnd(int milliseconds)
{
    if (!m_ended && m_process.waitForFinished(milliseconds) && !m_ended)
        finish();
    return m_outcome;
}

void ChildProcess::kill()
{
    if (!m_ended && m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

void ChildProcess::readStandardError()
{
    const QByteArray read = m_process.readAllStandardError();
    const qsizetype room = kErrorCapture - m_standardError.size();
    if (room > 0)
        m_standardError.append(read.left(room));
    takeLines(read);
}

void ChildProcess::readStandardOutput()
{
    const QByteArray read = m_process.readAllStandardOutput();
    const qsizetype room = kErrorCapture - m_standardOutput.size();
    if (room > 0)
        m_standardOutput.append(read.left(room));
}

void ChildProcess::takeLines(const QByteArray& read)
{
    qsizetype start = 0;
    for (qsizetype end = read.indexOf('\n'); end >= 0; end = read.indexOf('\n', start)) {
        m_partialLine.append(
            read.mid(start, end - start).left(kErrorCapture - m_partialLine.size()));
        emit errorLine(m_partialLine);
        m_partialLine.clear();
        start = end + 1;
    }
    m_partialLine.append(read.mid(start).left(kErrorCapture - m_partialLine.size()));
}

void ChildProcess::finish()
{
    readStandardOutput();
    readStandardError();
    if (!m_partialLine.isEmpty()) {
        emit errorLine(m_partialLine);
        m_partialLine.clear();
    }
    if (m_process.exitStatus() == QProcess::CrashExit) {
        m_outcome.kind = Outcome::Crashed;
    } else {
        m_outcome.kind = Outcome::Exited;
        m_outcome.exitCode = m_process.exitCode();
    }
    m_ended = true;
    emit ended();
}
