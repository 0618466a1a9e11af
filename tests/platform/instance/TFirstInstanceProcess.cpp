/*
 * Starts the first-instance helper with a mutex name, the window class and a lifetime, waits for
 * its "ready" line, and kills it when asked or when destroyed.
 */
#include "TFirstInstanceProcess.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Passed as the helper's third argument, so the helper quits on its own after thirty seconds.
constexpr int HelperLifetimeMs = 30000;
// One ten-second limit for start-up, for each awaited line and for the wait after a kill.
constexpr auto Wait = 10s;

} // namespace

TFirstInstanceProcess::TFirstInstanceProcess(const QString& mutexName) : FMutexName(mutexName) {}

TFirstInstanceProcess::~TFirstInstanceProcess()
{
    Kill();
}

bool TFirstInstanceProcess::Start()
{
    // Only stderr is forwarded, so stdout stays free for FOutput to read the helper's lines.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(KOLVENA_FIRST_INSTANCE_HELPER,
                   {FMutexName, WindowClass, QString::number(HelperLifetimeMs)});
    // QProcess takes the wait as int milliseconds; start-up only counts once the helper prints
    // "ready", meaning it holds the mutex and listens.
    return FProcess.waitForStarted(static_cast<int>(std::chrono::milliseconds(Wait).count())) &&
           WaitForLine("ready");
}

bool TFirstInstanceProcess::WaitForLine(const QString& line)
{
    return FOutput.WaitFor(line, Wait);
}

QStringList TFirstInstanceProcess::Lines()
{
    return FOutput.Lines();
}

void TFirstInstanceProcess::Kill()
{
    // Nothing to kill when the helper has already ended, for example after an earlier Kill or
    // after it exited on its own.
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    FProcess.waitForFinished(static_cast<int>(std::chrono::milliseconds(Wait).count()));
}
