// Kills the program's saves at random moments and checks the files after every kill:
//
//     KillTrials [--trials N] [--seed S]
//
// In a private user environment it creates the data files, then N times starts KillTrialChild (beside
// this program), which opens the files as a start does and saves round after round (the data files,
// the registry hive, the catalogue replacement), kills it with SIGKILL after a random time, and checks
// that every file opens and that the files are a prefix of the saves (TKillTrialFiles.h). One kill in
// five lands at random in the child's start (its recovery and the opening of the files), the others
// at random in its first two rounds of saves, in every save and between the steps of the replacement. Prints where the kills landed and every
// damage found; exits with 1 when any file was damaged.

#include <csignal>
#include <cstdio>
#include <map>
#include <random>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "TKillTrialFiles.h"
#include "support/TScopedUserEnvironment.h"

namespace {

struct TChildRun
{
    QString LastStep;  // the last "step" line, or "start" when it printed none
    bool Ended = false; // it ended by itself (a fault of the child)
    QByteArray Output;
};

QString ChildPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KillTrialChild");
}

// Starts the child and kills it killAfter microseconds after its start, or after its "ready" line when
// afterReady is set. With startMicros and roundMicros given, instead measures the time to "ready" and
// the time of a round, and kills it after three rounds.
TChildRun RunChild(std::uint32_t seed, qint64 killAfter, bool afterReady, qint64* startMicros = nullptr,
                   qint64* roundMicros = nullptr)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(ChildPath(), {QString::number(seed)});
    if (!child.waitForStarted(30000))
        qFatal("cannot start %s", qPrintable(ChildPath()));
    TChildRun run;
    if (startMicros) {
        // Calibration: the time to "ready", then the time of two rounds.
        QElapsedTimer roundTimer;
        int rounds = 0;
        while (rounds < 3 && child.state() == QProcess::Running) {
            child.waitForReadyRead(1000);
            while (child.canReadLine()) {
                const QByteArray line = child.readLine();
                run.Output += line;
                if (line.startsWith("ready")) {
                    *startMicros = timer.nsecsElapsed() / 1000;
                } else if (line.startsWith("round")) {
                    if (rounds++ == 0)
                        roundTimer.start();
                }
            }
        }
        *roundMicros = roundTimer.nsecsElapsed() / 1000 / 2;
    } else {
        if (afterReady) {
            // From the moment the files are open.
            while (!run.Output.contains("ready\n") && child.state() == QProcess::Running && child.waitForReadyRead(30000))
                run.Output += child.readAll();
            timer.restart();
        }
        const qint64 left = killAfter - timer.nsecsElapsed() / 1000;
        if (left > 0)
            QThread::usleep(static_cast<unsigned long>(left));
    }
    run.Ended = child.state() != QProcess::Running;
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(30000);
    run.Output += child.readAll();
    run.LastStep = QStringLiteral("start");
    for (const QByteArray& line : run.Output.split('\n')) {
        if (line.startsWith("step "))
            run.LastStep = QString::fromUtf8(line.mid(5));
        else if (line.startsWith("ready"))
            run.LastStep = QStringLiteral("open");
    }
    return run;
}


} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    int trials = 1000;
    std::uint32_t seed = 20261213;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--trials"))
            trials = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--seed"))
            seed = arguments[i + 1].toUInt();
    }
    std::mt19937 random(seed);

    TScopedUserEnvironment environment;
    CreateRoundZeroFiles();
    qint64 startMicros = 0;
    qint64 roundMicros = 0;
    RunChild(seed, 0, false, &startMicros, &roundMicros);
    if (!CheckKillTrialFiles().Damage.isEmpty())
        qFatal("the calibration run damaged the files");
    std::printf("start %.1f ms, round %.1f ms: one kill in five at random in the start, the others at random "
                "in the first two rounds after it\n",
                startMicros / 1000.0, roundMicros / 1000.0);

    QElapsedTimer timer;
    timer.start();
    std::map<QString, int> kills;
    int damaged = 0;
    int lastRound = 0;
    for (int trial = 1; trial <= trials; ++trial) {
        const bool inStart = trial % 5 == 0;
        const qint64 killAfter = std::uniform_int_distribution<qint64>(0, inStart ? startMicros : 2 * roundMicros)(random);
        const TChildRun run = RunChild(seed + static_cast<std::uint32_t>(trial), killAfter, !inStart);
        ++kills[run.LastStep];
        const TKillTrialState state = CheckKillTrialFiles();
        if (run.Ended || !state.Damage.isEmpty()) {
            ++damaged;
            std::printf("trial %d, killed %.3f ms after its %s at \"%s\": %s\n%s", trial, killAfter / 1000.0,
                        inStart ? "start" : "ready line",
                        qPrintable(run.LastStep),
                        run.Ended ? "the child ended by itself" : qPrintable(state.Damage.join("; ")),
                        run.Output.right(2000).constData());
            QDir(environment.DataHome()).removeRecursively();
            QDir(environment.ConfigHome()).removeRecursively();
            CreateRoundZeroFiles();
            continue;
        }
        lastRound = state.Rounds().first();
    }
    std::printf("%d trials in %.0f s, %d with damage; the saves reached round %d\nkills by the step that was "
                "running (the last one begun):\n",
                trials, timer.elapsed() / 1000.0, damaged, lastRound);
    for (const auto& [step, count] : kills)
        std::printf("  %-22s %d\n", qPrintable(step), count);
    return damaged == 0 ? 0 : 1;
}
