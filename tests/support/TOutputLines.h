#pragma once

#include <chrono>

#include <QString>
#include <QStringList>

class QProcess;

// Collects the lines that a child process prints on its standard output. Only whole lines count: a line
// is taken once its line feed has arrived (or the process has ended).
class TOutputLines
{
public:
    explicit TOutputLines(QProcess& process) : FProcess(process) {}

    // True once the process has printed exactly this line, waiting at most Limit for it.
    bool WaitFor(const QString& line, std::chrono::milliseconds limit);
    // Every line printed so far, without line ends or empty lines.
    const QStringList& Lines();

private:
    QProcess& FProcess;
    QStringList FLines;
};
