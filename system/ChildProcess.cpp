#include "system/ChildProcess.h"

#include <QFile>
#include <cerrno>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {
// QProcess says that a start failed but not the system's reason; the check
// the loader makes gives the error number.
int startErrorFor(const QString& program)
{
#ifdef _WIN32
    return QFile::exists(program) ? 5 /* ERROR_ACCESS_DENIED */ : 2 /* ERROR_FILE_NOT_FOUND */;
#else
    if (::access(QFile::encodeName(program).constData(), X_OK) != 0)
        return errno;
    return ENOEXEC;
#endif
}
} // namespace

ChildProcess::ChildProcess(QObject* parent) : QObject(parent)
{
    connect(&m_process, &QProcess::readyReadStandardError, this, &ChildProcess::readStandardError);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            &ChildProcess::readStandardOutput);
    connect(&m_process, &QProcess::finished, this, &ChildProcess::finish);
}

bool ChildProcess::start(const QString& program, const QStringList& arguments)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setStandardInputFile(QProcess::nullDevice());
    if (!m_keepOutput)
        m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
#ifdef _WIN32
    m_process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
        args->flags |= 0x08000000; // CREATE_NO_WINDOW
    });
#endif
    m_process.start(QIODevice::ReadOnly);
    if (m_process.waitForStarted(-1))
        return true;
    m_startError = startErrorFor(program);
    return false;
}

ChildProcess::Outcome ChildProcess::waitForEnd()
{
    if (!m_ended)
        m_process.waitForFinished(-1);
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
