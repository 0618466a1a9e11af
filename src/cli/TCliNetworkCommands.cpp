/*
 * Runs two network commands. The catalogue update drives a TLumetraDBUpdateThread from a local
 * event loop and prints its states, progress and outcome. The program update check waits on
 * StartUpdateCheck's future while a text dialog prints the offer. The three name functions turn
 * enum values into the fixed words printed on the output. Ctrl-C reaches the catalogue update
 * through TCliInterrupt and a polling timer that calls the thread's Abort; the loop ends when the
 * thread object is destroyed.
 */
#include "cli/TCliNetworkCommands.h"

#include <memory>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "catalogue/TLumetraUpdateDBThreadUnit.h"
#include "cli/TCliInterrupt.h"
#include "update/TTextUpdateOfferDialog.h"
#include "update/Updater.h"

namespace {

const char* StateName(TUpdateDBThreadState state)
{
    switch (state) {
    case TUpdateDBThreadState::tsLoadingStations:
        return "tsLoadingStations";
    case TUpdateDBThreadState::tsLoadingCountries:
        return "tsLoadingCountries";
    case TUpdateDBThreadState::tsLoadingGenres:
        return "tsLoadingGenres";
    case TUpdateDBThreadState::tsConvertingStations:
        return "tsConvertingStations";
    case TUpdateDBThreadState::tsReplacingFiles:
        return "tsReplacingFiles";
    }
    // A value outside the listed cases prints as a question mark instead of leaving the function
    // without a return.
    return "?";
}

const char* FailureName(TUpdateDBFailure failure)
{
    switch (failure) {
    case TUpdateDBFailure::ufNone:
        return "ufNone";
    case TUpdateDBFailure::ufBusy:
        return "ufBusy";
    case TUpdateDBFailure::ufDownload:
        return "ufDownload";
    case TUpdateDBFailure::ufBadDocument:
        return "ufBadDocument";
    case TUpdateDBFailure::ufReplace:
        return "ufReplace";
    case TUpdateDBFailure::ufUnexpected:
        return "ufUnexpected";
    }
    return "?";
}

const char* ResultName(TUpdateCheckResult result)
{
    switch (result) {
    case TUpdateCheckResult::ucOffered:
        return "ucOffered";
    case TUpdateCheckResult::ucNotNewer:
        return "ucNotNewer";
    case TUpdateCheckResult::ucNoReply:
        return "ucNoReply";
    case TUpdateCheckResult::ucBadReply:
        return "ucBadReply";
    case TUpdateCheckResult::ucNotShown:
        return "ucNotShown";
    case TUpdateCheckResult::ucNotDue:
        return "ucNotDue";
    case TUpdateCheckResult::ucInstallerStart:
        return "ucInstallerStart";
    }
    return "?";
}

} // namespace

int RunUpdateCatalogueCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (!arguments.isEmpty())
        return KUsageError;
    const TCliInterrupt interrupt;
    // The defaults describe an unexpected failure. If the thread object is destroyed without
    // calling the result callback, the command still prints a reason and returns 1.
    TUpdateDBThreadWorkResult result = TUpdateDBThreadWorkResult::wrFail;
    TUpdateDBFailure failure = TUpdateDBFailure::ufUnexpected;
    QString failureDetail = QStringLiteral("the update ended without a result");
    // Starts at -1, which no uint8_t percent can equal, so the first report always prints.
    int lastPercent = -1;
    QEventLoop loop;
    // The callbacks capture locals by reference and flush after each line so progress shows at
    // once. loop.exec() below returns only after the thread object's destroyed signal. The
    // QPointer turns null once the object is gone, and the poll timer checks this before calling
    // Abort.
    const QPointer<TLumetraDBUpdateThread> thread = new TLumetraDBUpdateThread(
        [&](TLumetraDBUpdateThread&, TUpdateDBThreadState state) {
            out << "state " << StateName(state) << "\n";
            out.flush();
        },
        [&](TLumetraDBUpdateThread&, std::uint8_t percent) {
            // A repeated percentage is dropped, so each progress line marks a change.
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            out << "progress " << static_cast<int>(percent) << "\n";
            out.flush();
        },
        [&](TLumetraDBUpdateThread& sender, TUpdateDBThreadWorkResult workResult) {
            result = workResult;
            failure = sender.Failure();
            failureDetail = sender.FailureDetail();
        });
    // This is the loop's only exit, so the switch below runs only after the thread object is
    // destroyed and any result it reported has been stored.
    QObject::connect(thread, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer interruptPoll;
    QObject::connect(&interruptPoll, &QTimer::timeout, [&] {
        if (TCliInterrupt::Take() && thread) {
            err << "aborting\n";
            err.flush();
            thread->Abort();
        }
    });
    // Polls for Ctrl-C every 100 ms. A second Ctrl-C while an abort is in progress calls Abort
    // again, because Take clears the flag each time.
    interruptPoll.start(100);
    thread->start();
    loop.exec();

    // wrFail, including the default when no result was reported, falls through to print the
    // failure reason before the result line.
    switch (result) {
    case TUpdateDBThreadWorkResult::wrSuccess:
        out << "result wrSuccess\n";
        return 0;
    case TUpdateDBThreadWorkResult::wrAborted:
        out << "result wrAborted\n";
        return KAbortedExitCode;
    case TUpdateDBThreadWorkResult::wrFail:
        break;
    }
    out << "reason " << FailureName(failure) << ": " << failureDetail << "\n";
    out << "result wrFail\n";
    return 1;
}

int RunCheckUpdateCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    bool automatic = false;
    bool skip = false;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--auto"))
            automatic = true;
        else if (argument == QLatin1String("--skip"))
            skip = true;
        else
            return KUsageError;
    }
    TUpdateCheckOptions options;
    // Passes the program's own command-line arguments, without the executable name, to the check.
    options.Arguments = QCoreApplication::arguments().mid(1);
    // The .get() call blocks until the check finishes. The dialog writes to the output stream,
    // which is flushed before the result goes to the error stream so the two appear in order.
    const TUpdateCheckResult result =
        StartUpdateCheck(automatic ? TUpdateCheckMode::cmAutomatic : TUpdateCheckMode::cmManual,
                         std::make_shared<TTextUpdateOfferDialog>(out, skip), options)
            .get();
    out.flush();
    err << "result " << ResultName(result) << "\n";
    // Only a missing or unreadable reply counts as failure. An offer, a version that is not newer,
    // an unshown dialog, a check not due and an installer start all return 0.
    return result == TUpdateCheckResult::ucNoReply || result == TUpdateCheckResult::ucBadReply ? 1 : 0;
}
