#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include <QStringList>
#include <QThread>

#include "app/KolvenaStartup.h"
#include "update/TUnshownUpdateOfferDialog.h"
#include "update/Updater.h"

namespace {

QStringList ArgumentsWithoutProgram(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt takes the first thread that uses it for the main thread, and delivers the window system's
    // input only there: this thread claims it before the update check's thread can.
    QThread::currentThread();
    // The automatic update check starts when the program is loaded, before the start-up routine.
    // Until the windows bring the offer dialog, an offer is only logged and never marked as seen.
    TUpdateCheckOptions options;
    options.Arguments = ArgumentsWithoutProgram(argc, argv);
    std::future<TUpdateCheckResult> check = StartUpdateCheck(
        TUpdateCheckMode::cmAutomatic, std::make_shared<TUnshownUpdateOfferDialog>(), std::move(options));

    const int exitCode = RunKolvena(argc, argv);

    // A check still waiting for the network must not run on while the process tears its statics
    // down: everything of the program is saved by now, so the process ends at once.
    if (check.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
