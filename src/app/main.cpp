#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include <QStringList>
#include <QThread>

#include "app/KolvenaStartup.h"
#include "core/ProcessMemory.h"
#include "ui/windows/TLumetraUpdateOfferDialogUnit.h"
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
    KeepLargeBlocksOutOfTheHeap();
    // The log goes to standard error, which may be a pipe whose reader has gone (an instance started by
    // a restart keeps the pipe of the one that started it): writing there fails instead of ending the
    // program.
    std::signal(SIGPIPE, SIG_IGN);
    // The automatic update check starts when the program is loaded, before the start-up routine. Its
    // offer waits for the windows; a start that makes none (a second instance, an installer start)
    // shows nothing, and an offer nobody saw is not marked as seen.
    TUpdateCheckOptions options;
    options.Arguments = ArgumentsWithoutProgram(argc, argv);
    const auto offerDialog = std::make_shared<TLumetraUpdateOfferDialog>();
    std::future<TUpdateCheckResult> check =
        StartUpdateCheck(TUpdateCheckMode::cmAutomatic, offerDialog, std::move(options));

    const int exitCode = RunKolvena(argc, argv, offerDialog);
    offerDialog->SetOwner(nullptr);

    // A check still waiting for the network must not run on while the process tears its statics
    // down: everything of the program is saved by now, so the process ends at once.
    if (check.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
