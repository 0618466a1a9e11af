#pragma once

#include <QProcess>
#include <QStringList>

#include "support/TOutputLines.h"

// Runs the first-instance helper for a test and reads the lines it prints. The helper ends on its own
// after half a minute, and is killed when this object is destroyed.
class TFirstInstanceProcess
{
public:
    static constexpr const char* WindowClass = "TLumetraMainForm";

    explicit TFirstInstanceProcess(const QString& mutexName);
    ~TFirstInstanceProcess();

    // Starts the helper; true once it holds the mutex and listens.
    bool Start();
    // True when the helper prints `line` within ten seconds.
    bool WaitForLine(const QString& line);
    // Every line the helper has printed so far.
    QStringList Lines();
    // Ends the helper the way a crash does (SIGKILL): nothing is cleaned up.
    void Kill();

private:
    QString FMutexName;
    QProcess FProcess;
    TOutputLines FOutput{FProcess};
};
