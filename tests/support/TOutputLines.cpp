/*
 * Turns a child process's standard output into whole lines kept in FLines, so each Lines call adds
 * only what has arrived since the last one. WaitFor polls that list until the line appears, the
 * deadline passes or the process ends.
 */
#include "support/TOutputLines.h"

#include <algorithm>

#include <QDeadlineTimer>
#include <QProcess>

bool TOutputLines::WaitFor(const QString& line, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (!Lines().contains(line)) {
        // After a timeout or exit, one last read catches lines that came with the final output.
        if (deadline.hasExpired() || FProcess.state() == QProcess::NotRunning)
            return Lines().contains(line);
        // Waits at most 100 ms per round, so the deadline and the process state are checked again
        // often; the min also keeps the wait from running past the deadline.
        FProcess.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
    }
    return true;
}

const QStringList& TOutputLines::Lines()
{
    FProcess.setReadChannel(QProcess::StandardOutput);
    const bool ended = FProcess.state() == QProcess::NotRunning;
    // A last fragment without a line feed is taken only once the process has ended, since more of
    // it may still arrive while it runs.
    while (FProcess.canReadLine() || (ended && FProcess.bytesAvailable() > 0)) {
        QByteArray line = FProcess.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            FLines.append(QString::fromUtf8(line));
    }
    return FLines;
}
