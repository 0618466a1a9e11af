#include "update/Updater.h"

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

std::uint16_t ParseVersionPart(QStringView part)
{
    qsizetype i = 0;
    const bool negative = !part.isEmpty() && part[0] == QLatin1Char('-');
    if (!part.isEmpty() && (negative || part[0] == QLatin1Char('+')))
        ++i;
    std::uint32_t value = 0;
    for (; i < part.size() && part[i] >= QLatin1Char('0') && part[i] <= QLatin1Char('9'); ++i)
        value = (value * 10 + (part[i].unicode() - u'0')) & 0xFFFFu;
    return static_cast<std::uint16_t>(negative ? 0x10000u - value : value);
}

QString TrimControl(const QString& line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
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

// The reply's body decoded from UTF-8 (a byte-order mark is kept as a character), or an empty text.
QString DownloadUpdateReply()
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
    const THttpResult result = HttpGet(request, KReplyMaxBytes, body);
    if (result.Code != S_OK || result.Status != 200)
        return QString();
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(body);
}

bool IsCheckDue(const TUpdateCheckOptions& options)
{
    try {
        TRegistry registry;
        if (!registry.OpenKeyReadOnly(KUpdateCheckMarkKey) || !registry.ValueExists(KUpdateCheckMarkValue))
            return true;
        const QString mark = registry.ReadString(KUpdateCheckMarkValue);
        if (mark.toUtf8().size() > KMarkMaxBytes)
            return true;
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

// Shows the offer when the reply's version is newer than the program's; returns whether it did.
bool Offer(const QString& reply, IUpdateOfferDialog& dialog, const TUpdateCheckOptions& options)
{
    const TUpdateOffer offer = ParseUpdateReply(reply);
    if (!IsNewerVersion(ParseUpdateVersion(offer.VersionLine), options.ProgramVersion))
        return false;
    bool skip = false;
    if (dialog.ShowOffer(UpdaterTexts::VersionPrefix + offer.VersionLine, offer.ChangesText, skip))
        dialog.OpenDownloadPage(DownloadPageURL());
    WriteCheckMark(skip ? options.ProgramVersion.ToString() : UpdateCheckDayStamp(options.UtcToday()));
    return true;
}

TUpdateCheckResult RunManualCheck(IUpdateOfferDialog& dialog, const TUpdateCheckOptions& options)
{
    const QString reply = DownloadUpdateReply();
    if (reply.isEmpty()) {
        dialog.ShowMessage(UpdaterTexts::CheckFailedCaption, UpdaterTexts::CheckFailedText,
                           TUpdateMessageKind::mkError);
        return TUpdateCheckResult::ucNoReply;
    }
    if (Offer(reply, dialog, options))
        return TUpdateCheckResult::ucOffered;
    dialog.ShowMessage(UpdaterTexts::NoNewVersionCaption, UpdaterTexts::NoNewVersionText,
                       TUpdateMessageKind::mkPlain);
    return TUpdateCheckResult::ucNotNewer;
}

TUpdateCheckResult RunAutomaticCheck(IUpdateOfferDialog& dialog, const TUpdateCheckOptions& options)
{
    for (const QString& argument : options.Arguments)
        if (argument.toLower().contains(QLatin1String("install")))
            return TUpdateCheckResult::ucInstallerStart;
    if (!IsCheckDue(options))
        return TUpdateCheckResult::ucNotDue;
    QString reply;
    for (int attempt = 1; attempt <= KAttempts && reply.isEmpty(); ++attempt) {
        options.Sleep(attempt * KAttemptWaitStep);
        reply = DownloadUpdateReply();
    }
    if (reply.isEmpty())
        return TUpdateCheckResult::ucNoReply;
    return Offer(reply, dialog, options) ? TUpdateCheckResult::ucOffered : TUpdateCheckResult::ucNotNewer;
}

} // namespace

TApplicationVersion ParseUpdateVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    return TApplicationVersion{ParseVersionPart(parts.value(0)), ParseVersionPart(parts.value(1)),
                               ParseVersionPart(parts.value(2)), ParseVersionPart(parts.value(3))};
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
    offer.VersionLine = firstEnd < 0 ? reply : reply.left(firstEnd);
    const qsizetype secondEnd = firstEnd < 0 ? -1 : reply.indexOf(KLineEnd, firstEnd + KLineEnd.size());
    if (secondEnd < 0)
        return offer;
    for (const QString& line : reply.mid(secondEnd + KLineEnd.size()).split(KLineEnd)) {
        const QString change = TrimControl(line);
        if (change.isEmpty())
            break;
        offer.ChangesText += QStringLiteral("●  ") + change + KLineEnd;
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
