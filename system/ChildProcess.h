#pragma once

#include "system/Failure.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs a program with an argument list (no shell in between), with standard
// input on the null device, standard output there too unless asked for, and
// the beginning of its standard error kept for the caller. It runs on while
// the event loop does; ended() tells when it is over. It never outlives the
// program: the system kills it when the program ends, a crash included.
class ChildProcess : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        enum Kind
        {
            FailedToStart,
            Exited,
            Crashed
        };
        Kind kind = FailedToStart;
        int exitCode = 0; // Exited: the exit status
        int error = 0;    // FailedToStart: the system's error number, when known
    };

    // How much of the program's standard error is kept; the rest is read
    // and dropped, so that the program never waits on a full pipe.
    static constexpr qsizetype kErrorCapture = 64 * 1024;

    explicit ChildProcess(QObject* parent = nullptr);

    // Before start(): the first kErrorCapture bytes of the program's
    // standard output are kept too, for programs that answer there.
    void keepStandardOutput() { m_keepOutput = true; }
    QByteArray standardOutput() const { return m_standardOutput; }

    // The reason and the system's error number when the program could not
    // be started.
    Expected<void> start(const QString& program, const QStringList& arguments);
    // Waits for the started program to end, at most `milliseconds` (-1: no
    // limit, for tests); its outcome, FailedToStart while it runs on.
    Outcome waitForEnd(int milliseconds = -1);
    // Ends the program at once; ended() follows.
    void kill();

    bool hasEnded() const { return m_ended; }
    Outcome outcome() const { return m_outcome; }
    // The first kErrorCapture bytes the program wrote to its standard error.
    QByteArray standardError() const { return m_standardError; }

signals:
    // Each line of the program's standard error, however much it writes,
    // without its end of line; a line is cut at kErrorCapture bytes.
    void errorLine(const QByteArray& line);
    void ended();

private:
    void readStandardError();
    void readStandardOutput();
    void takeLines(const QByteArray& read);
    void finish();

    QProcess m_process;
    bool m_ended = false;
    Outcome m_outcome;
    QByteArray m_standardError;
    bool m_keepOutput = false;
    QByteArray m_standardOutput;
    QByteArray m_partialLine;
};
