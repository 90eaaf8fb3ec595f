#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs a program with an argument list (no shell in between), with no window
// and with standard input, output and error on the null device.
class ChildProcess
{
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
        int exitCode = 0;   // Exited: the exit status
        int startError = 0; // FailedToStart: the system's error number
    };

    // False when the program could not be started; startError() says why.
    bool start(const QString& program, const QStringList& arguments);
    int startError() const { return m_startError; }
    // Waits for the started program to end, without a time limit.
    Outcome waitForEnd();

private:
    QProcess m_process;
    int m_startError = 0;
};
