#include "TFirstInstanceProcess.h"

#include <QDeadlineTimer>

namespace {

constexpr int HelperLifetimeMs = 8000;
constexpr int WaitMs = 2000;

} // namespace

TFirstInstanceProcess::TFirstInstanceProcess(const QString& mutexName) : FMutexName(mutexName) {}

TFirstInstanceProcess::~TFirstInstanceProcess()
{
    Kill();
}

bool TFirstInstanceProcess::Start()
{
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(KOLVENA_FIRST_INSTANCE_HELPER,
                   {FMutexName, WindowClass, QString::number(HelperLifetimeMs)});
    return FProcess.waitForStarted(WaitMs) && WaitForLine("ready");
}

bool TFirstInstanceProcess::WaitForLine(const QString& line)
{
    const QDeadlineTimer deadline(WaitMs);
    while (!Lines().contains(line)) {
        if (deadline.hasExpired() || !FProcess.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return Lines().contains(line);
    }
    return true;
}

QStringList TFirstInstanceProcess::Lines()
{
    while (FProcess.canReadLine())
        FLines.append(QString::fromUtf8(FProcess.readLine()).trimmed());
    return FLines;
}

void TFirstInstanceProcess::Kill()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    FProcess.waitForFinished(WaitMs);
}
