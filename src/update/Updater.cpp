/*
 * Checks for a newer program version. It downloads a short text reply from the update host, reads
 * its first line as a dotted four-part version and the lines after its second line as changes, and
 * offers that version through an IUpdateOfferDialog when it is newer than the program's. An
 * automatic check is skipped at installer starts and when the registry mark shows today's check or
 * a skipped version, and it retries the download; a manual check downloads once and reports
 * failure or no newer version in message boxes. StartUpdateCheck runs either kind on a detached
 * thread, whose task holds the dialog and options until it ends.
 */
#include "update/Updater.h"

#include <algorithm>
#include <tuple>

#include <QByteArray>
#include <QStringDecoder>

#include "core/TLumetraServerHostsUnit.h"
#include "platform/http/THttpDownload.h"
#include "platform/registry/TRegistry.h"

namespace {

constexpr int KAttempts = 5;
constexpr std::chrono::milliseconds KAttemptWaitStep{333};
constexpr std::int64_t KReplyMaxBytes = 64 * 1024;
constexpr qsizetype KMarkMaxBytes = 32;
const QString KLineEnd = QStringLiteral("\r\n");

constexpr std::uint32_t KVersionPartMax = 0xFFFF;

struct TVersionPart
{
    std::uint32_t Value = 0;
    bool HasDigits = false;
    bool InRange = true;
};

TVersionPart ParseVersionPart(QStringView part)
{
    TVersionPart result;
    qsizetype i = 0;
    const bool negative = !part.isEmpty() && part[0] == QLatin1Char('-');
    if (!part.isEmpty() && (negative || part[0] == QLatin1Char('+')))
        ++i;
    for (; i < part.size() && part[i] >= QLatin1Char('0') && part[i] <= QLatin1Char('9'); ++i) {
        result.HasDigits = true;
        // Value saturates at 65536, so long runs of digits cannot overflow: "70000" ends out of
        // range, "-0" stays in range and "-3" does not. Characters after the digits are ignored.
        result.Value = std::min(result.Value * 10 + (part[i].unicode() - u'0'), KVersionPartMax + 1);
    }
    result.InRange = result.Value <= KVersionPartMax && !(negative && result.Value != 0);
    return result;
}

bool IsShownControl(QChar c)
{
    const char16_t code = c.unicode();
    // These are the C0 controls other than tab, CR and LF, plus DEL and the C1 range;
    // WithoutControls turns each one into U+FFFD.
    return (code < 0x20 && code != u'\t' && code != u'\r' && code != u'\n') || (code >= 0x7F && code <= 0x9F);
}

QString WithoutControls(QString text)
{
    for (QChar& c : text)
        if (IsShownControl(c))
            c = QChar::ReplacementCharacter;
    return text;
}

QString TrimControl(const QString& line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    // Every code unit up to 32 is trimmed, spaces and all C0 controls alike.
    while (begin < end && line[begin].unicode() <= 32)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 32)
        --end;
    return line.sliced(begin, end - begin);
}

// The decimal text of month × 4096 + day.
QString UpdateCheckDayStamp(const QDate& utcDate)
{
    return QString::number(utcDate.month() * 4096 + utcDate.day());
}

QString DownloadPageURL()
{
    return QStringLiteral("http://") + TLumetraServerHosts::WebHost() + QStringLiteral("/download/");
}

struct TUpdateReply
{
    bool Received = false;
    bool IsText = false; // valid UTF-8
    QString Text;        // decoded; a byte-order mark is kept as a character
};

TUpdateReply DownloadUpdateReply()
{
    THttpRequest request;
    request.URL =
        QStringLiteral("http://") + TLumetraServerHosts::UpdateHost() + QStringLiteral("/updates/59.txt");
    request.Agent = QStringLiteral("open support");
    request.UseProxy = false;
    request.BypassCaches = true;
    request.StallTimeout = std::chrono::seconds(20);
    request.TotalTimeout = std::chrono::seconds(60);
    QByteArray body;
    // The body is capped at KReplyMaxBytes; a failed request, a status other than 200 or an empty
    // body all count as no reply.
    const THttpResult result = HttpGet(request, KReplyMaxBytes, body);
    if (result.Code != S_OK || result.Status != 200 || body.isEmpty())
        return {};
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    TUpdateReply reply{true, false, decoder.decode(body)};
    // Text is decoded even when the bytes are not valid UTF-8; Offer then rejects such a reply as
    // bad.
    reply.IsText = !decoder.hasError();
    return reply;
}

bool IsCheckDue(const TUpdateCheckOptions& options)
{
    try {
        TRegistry registry;
        if (!registry.OpenKeyReadOnly(KUpdateCheckMarkKey) || !registry.ValueExists(KUpdateCheckMarkValue))
            return true;
        const QString mark = registry.ReadString(KUpdateCheckMarkValue);
        // A missing mark, one that is too long, or any exception makes the check due.
        if (mark.toUtf8().size() > KMarkMaxBytes)
            return true;
        // A dotted mark is a skipped program version and holds the check off while the program's
        // version string appears in it; otherwise the mark is a day stamp and holds the check off
        // for the rest of that UTC day.
        if (mark.contains(QLatin1Char('.')))
            return !mark.contains(options.ProgramVersion.ToString());
        return !mark.contains(UpdateCheckDayStamp(options.UtcToday()));
    } catch (...) {
        return true;
    }
}

void WriteCheckMark(const QString& mark)
{
    try {
        TRegistry registry;
        if (registry.OpenKey(KUpdateCheckMarkKey, true))
            registry.WriteExpandString(KUpdateCheckMarkValue, mark);
    } catch (...) {
        // Without a mark the next automatic check simply runs again.
    }
}

// Reads the reply and shows the offer when its version is newer than the program's. Only an offer
// that was shown is marked.
TUpdateCheckResult Offer(const TUpdateReply& reply, IUpdateOfferDialog& dialog,
                         const TUpdateCheckOptions& options)
{
    if (!reply.Received)
        return TUpdateCheckResult::ucNoReply;
    const TUpdateOffer offer = ParseUpdateReply(reply.Text);
    const std::optional<TApplicationVersion> version = ParseUpdateVersion(offer.VersionLine);
    // A reply that arrived but is not valid UTF-8, or has no version that parses, is a bad reply,
    // and the automatic check does not retry it.
    if (!reply.IsText || !version)
        return TUpdateCheckResult::ucBadReply;
    if (!IsNewerVersion(*version, options.ProgramVersion))
        return TUpdateCheckResult::ucNotNewer;
    bool skip = false;
    const TOfferAnswer answer =
        dialog.ShowOffer(UpdaterTexts::VersionPrefix + offer.VersionLine, offer.ChangesText, skip);
    if (answer == TOfferAnswer::oaNotShown)
        return TUpdateCheckResult::ucNotShown;
    if (answer == TOfferAnswer::oaDownload)
        dialog.OpenDownloadPage(DownloadPageURL());
    // A ticked skip box marks the program's current version; otherwise today's stamp is written,
    // so the automatic check waits for another day.
    WriteCheckMark(skip ? options.ProgramVersion.ToString() : UpdateCheckDayStamp(options.UtcToday()));
    return TUpdateCheckResult::ucOffered;
}

TUpdateCheckResult RunManualCheck(IUpdateOfferDialog& dialog, const TUpdateCheckOptions& options)
{
    const TUpdateCheckResult result = Offer(DownloadUpdateReply(), dialog, options);
    if (result == TUpdateCheckResult::ucNoReply || result == TUpdateCheckResult::ucBadReply)
        dialog.ShowMessage(UpdaterTexts::CheckFailedCaption, UpdaterTexts::CheckFailedText,
                           TUpdateMessageKind::mkError);
    else if (result == TUpdateCheckResult::ucNotNewer)
        dialog.ShowMessage(UpdaterTexts::NoNewVersionCaption, UpdaterTexts::NoNewVersionText,
                           TUpdateMessageKind::mkPlain);
    return result;
}

TUpdateCheckResult RunAutomaticCheck(IUpdateOfferDialog& dialog, const TUpdateCheckOptions& options)
{
    // An argument containing "install" in any case ends the automatic check before the registry is
    // read.
    for (const QString& argument : options.Arguments)
        if (argument.toLower().contains(QLatin1String("install")))
            return TUpdateCheckResult::ucInstallerStart;
    if (!IsCheckDue(options))
        return TUpdateCheckResult::ucNotDue;
    TUpdateReply reply;
    // Each attempt first waits 333 ms times its number (333, 666, 999, 1332 and 1665 ms, about 5 s
    // in all); the loop ends at the first reply received.
    for (int attempt = 1; attempt <= KAttempts && !reply.Received; ++attempt) {
        options.Sleep(attempt * KAttemptWaitStep);
        reply = DownloadUpdateReply();
    }
    return Offer(reply, dialog, options);
}

} // namespace

std::optional<TApplicationVersion> ParseUpdateVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    std::uint16_t numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const TVersionPart part = ParseVersionPart(parts.value(i));
        if (!part.InRange || (i == 0 && !part.HasDigits))
            return std::nullopt;
        numbers[i] = static_cast<std::uint16_t>(part.Value);
    }
    return TApplicationVersion{numbers[0], numbers[1], numbers[2], numbers[3]};
}

bool IsNewerVersion(const TApplicationVersion& offered, const TApplicationVersion& program)
{
    return std::tie(offered.Major, offered.Minor, offered.Release, offered.Build) >
           std::tie(program.Major, program.Minor, program.Release, program.Build);
}

TUpdateOffer ParseUpdateReply(const QString& reply)
{
    TUpdateOffer offer;
    const qsizetype firstEnd = reply.indexOf(KLineEnd);
    offer.VersionLine = WithoutControls(firstEnd < 0 ? reply : reply.left(firstEnd));
    const qsizetype secondEnd = firstEnd < 0 ? -1 : reply.indexOf(KLineEnd, firstEnd + KLineEnd.size());
    if (secondEnd < 0)
        return offer;
    for (const QString& line : reply.mid(secondEnd + KLineEnd.size()).split(KLineEnd)) {
        const QString change = TrimControl(line);
        // The first line that is blank after trimming ends the list of changes.
        if (change.isEmpty())
            break;
        offer.ChangesText += QStringLiteral("●  ") + WithoutControls(change) + KLineEnd;
    }
    return offer;
}

TUpdateCheckResult RunUpdateCheck(TUpdateCheckMode mode, IUpdateOfferDialog& dialog,
                                  const TUpdateCheckOptions& options)
{
    return mode == TUpdateCheckMode::cmManual ? RunManualCheck(dialog, options)
                                              : RunAutomaticCheck(dialog, options);
}

std::future<TUpdateCheckResult> StartUpdateCheck(TUpdateCheckMode mode,
                                                 std::shared_ptr<IUpdateOfferDialog> dialog,
                                                 TUpdateCheckOptions options)
{
    std::packaged_task<TUpdateCheckResult()> task(
        [mode, dialog = std::move(dialog), options = std::move(options)] {
            return RunUpdateCheck(mode, *dialog, options);
        });
    std::future<TUpdateCheckResult> result = task.get_future();
    // A future from packaged_task does not block in its destructor, so the wrappers below can drop
    // it while the thread runs on.
    std::thread(std::move(task)).detach();
    return result;
}

void StartAutomaticUpdateCheck(const QStringList& arguments, std::shared_ptr<IUpdateOfferDialog> dialog)
{
    TUpdateCheckOptions options;
    options.Arguments = arguments;
    StartUpdateCheck(TUpdateCheckMode::cmAutomatic, std::move(dialog), std::move(options));
}

void CheckForUpdates(std::shared_ptr<IUpdateOfferDialog> dialog)
{
    StartUpdateCheck(TUpdateCheckMode::cmManual, std::move(dialog), TUpdateCheckOptions());
}
