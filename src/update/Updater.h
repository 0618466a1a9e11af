#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/shell/TApplicationVersion.h"
#include "update/IUpdateOfferDialog.h"

// The program update check: asks the update site ("http://" + UpdateHost() + "/updates/59.txt",
// directly, never through the user's proxy) whether a newer version exists and, if so, offers the
// download page ("http://" + WebHost() + "/download/") in a dialog.
//
// The reply is UTF-8 text with CR LF line ends: the offered version on line 1 (four decimal numbers
// joined by "."), line 2 ignored, then one change per line up to the first line that is empty after
// trimming. After an offer the check mark (registry "software\Trelwick\", value "59", REG_EXPAND_SZ)
// is written: the program version when the user ticked "skip this version", otherwise today's day
// stamp. The automatic check runs only when the mark does not hold today's stamp nor the program
// version.

enum class TUpdateCheckMode
{
    cmAutomatic, // at program start: silent on every failure, only when due, up to five attempts
    cmManual,    // on the user's demand: one attempt, a message box when nothing new was found
};

enum class TUpdateCheckResult
{
    ucOffered,        // a newer version was offered
    ucNotNewer,       // a reply came, offering no newer version
    ucNoReply,        // no reply (no connection, a status other than 200, an empty or too large body)
    ucBadReply,       // a reply that is not an update text: not UTF-8, or its first line is not a version
    ucNotShown,       // a newer version, but nothing could show the offer; nothing was marked
    ucNotDue,         // automatic: the mark says the check is not due
    ucInstallerStart, // automatic: an argument contains "install"
};

inline const QString KUpdateCheckMarkKey = QStringLiteral("software\\Trelwick\\");
inline const QString KUpdateCheckMarkValue = QStringLiteral("59");

struct TUpdateCheckOptions
{
    // The program's command line without the program itself; automatic mode checks nothing when an
    // argument, lower-cased, contains "install".
    QStringList Arguments;
    TApplicationVersion ProgramVersion = GetApplicationVersion();
    std::function<QDate()> UtcToday = [] { return QDateTime::currentDateTimeUtc().date(); };
    // Waits before each automatic attempt (j × 333 ms before attempt j); tests shorten it.
    std::function<void(std::chrono::milliseconds)> Sleep = [](std::chrono::milliseconds wait) {
        std::this_thread::sleep_for(wait);
    };
};

// A version text: each of up to four "."-separated parts is read as an optional "+" or "-" and the
// digits up to the first other character (none gives 0); missing parts are 0. Not a version (nothing)
// when the first part has no digit or a part is outside 0..65535: such a text is not wrapped into
// 16 bits, where "65536" would read as 0 and "-1" as 65535.
std::optional<TApplicationVersion> ParseUpdateVersion(const QString& text);

// Compares major, minor, release and build in this order.
bool IsNewerVersion(const TApplicationVersion& offered, const TApplicationVersion& program);

// The reply's texts, with every control character other than tab, CR and LF replaced by U+FFFD so
// that nothing of the reply can drive a terminal.
struct TUpdateOffer
{
    QString VersionLine; // the reply up to its first CR LF (the whole reply when it has none)
    QString ChangesText; // "●  " + change + CR LF for each change line
};
TUpdateOffer ParseUpdateReply(const QString& reply);

// The whole check on the calling thread, talking to the user through dialog.
TUpdateCheckResult RunUpdateCheck(TUpdateCheckMode mode, IUpdateOfferDialog& dialog,
                                  const TUpdateCheckOptions& options);

// Runs RunUpdateCheck on a new, detached thread that ends by itself; the future gives its result and
// may be dropped. An exception inside ends the thread and is kept in the future.
std::future<TUpdateCheckResult> StartUpdateCheck(TUpdateCheckMode mode,
                                                 std::shared_ptr<IUpdateOfferDialog> dialog,
                                                 TUpdateCheckOptions options);

// Called once when the program is loaded, before the start-up routine: the automatic check with the
// program's arguments (without the program itself).
void StartAutomaticUpdateCheck(const QStringList& arguments, std::shared_ptr<IUpdateOfferDialog> dialog);

// The system menu's update item: a manual check.
void CheckForUpdates(std::shared_ptr<IUpdateOfferDialog> dialog);
