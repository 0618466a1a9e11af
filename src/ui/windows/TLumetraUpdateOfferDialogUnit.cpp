/*
 * Hands each call of the update check from the check's thread to the owner form's thread and
 * blocks until it has run there. SetOwner, on the user-interface thread, stores the owner (or
 * null) in a shared channel and wakes every waiter. RunOnOwner waits for an owner, posts the call,
 * then waits again until the call marks itself done or the owner is taken away. ShowOffer,
 * ShowMessage and OpenDownloadPage wrap their work in RunOnOwner, and only ShowOffer reports
 * whether it ran.
 */
#include "ui/windows/TLumetraUpdateOfferDialogUnit.h"

#include <QDesktopServices>
#include <QWidget>

#include "localization/LumetraLocalizationUnit.h"
#include "platform/messages/TMainThread.h"
#include "platform/skin/TSkinnedMessageBox.h"
#include "ui/windows/TLumetraUpdateOfferFormUnit.h"

namespace {

QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// The check's fixed message texts and the keys of the same messages in the active language.
struct TMessageText
{
    const QString& Fixed;
    const char* Key;
};
const TMessageText KMessageTexts[] = {
    {UpdaterTexts::NoNewVersionText, "UpdateOffer_NoNewVersion_Text"},
    {UpdaterTexts::CheckFailedText, "UpdateOffer_CheckFailed_Text"},
};

// A text equal to one of the check's fixed messages is replaced by its translation in the active
// language; any other text is returned as it came.
QString LocalisedMessage(const QString& text)
{
    for (const TMessageText& message : KMessageTexts)
        if (text == message.Fixed)
            return Text(message.Key);
    return text;
}

} // namespace

// Held through a shared pointer, so a call still queued on the owner's thread keeps the channel
// alive even after the dialog object is gone.
struct TLumetraUpdateOfferDialog::TChannel
{
    std::mutex Lock;
    std::condition_variable Changed;
    QPointer<QWidget> Owner; // guarded by Lock; the pointer itself is used on the owner's thread only
    bool IsClosed = false;   // guarded by Lock: the owner was set and taken away again
};

TLumetraUpdateOfferDialog::TLumetraUpdateOfferDialog(TUrlOpener opener)
    : FOpenUrl(opener ? std::move(opener) : TUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); })),
      FChannel(std::make_shared<TChannel>())
{
}

void TLumetraUpdateOfferDialog::SetOwner(QWidget* owner)
{
    {
        const std::lock_guard lock(FChannel->Lock);
        FChannel->Owner = owner;
        // Null closes the channel, which makes every waiting and later call return false; a later
        // non-null owner opens it again.
        FChannel->IsClosed = owner == nullptr;
    }
    FChannel->Changed.notify_all();
}

bool TLumetraUpdateOfferDialog::RunOnOwner(const std::function<void(QWidget* owner)>& call)
{
    std::unique_lock lock(FChannel->Lock);
    // Blocks the check until SetOwner has given an owner or taken it away; the lock is released
    // while waiting.
    FChannel->Changed.wait(lock, [this] { return FChannel->Owner || FChannel->IsClosed; });
    if (FChannel->IsClosed)
        return false;
    // The call is queued for the owner; Qt drops it if the owner goes first. The check waits until it
    // has run or the owner was taken away.
    auto done = std::make_shared<bool>(false); // guarded by Lock
    PostToThreadOf(FChannel->Owner, [channel = FChannel, done, call] {
        {
            const std::lock_guard ownerLock(channel->Lock);
            // Checked again on the owner's thread, because the owner may have been taken away
            // between posting and running.
            if (channel->IsClosed || !channel->Owner)
                return;
        }
        // Runs without the lock, so a modal window inside the call does not block SetOwner or
        // other waiters.
        call(channel->Owner);
        {
            const std::lock_guard ownerLock(channel->Lock);
            *done = true;
        }
        channel->Changed.notify_all();
    });
    // Taking the owner away ends this wait at once with false; done is shared so the queued lambda
    // can still write it after this frame is gone.
    FChannel->Changed.wait(lock, [this, &done] { return *done || FChannel->IsClosed; });
    return *done;
}

TOfferAnswer TLumetraUpdateOfferDialog::ShowOffer(const QString& versionText, const QString& changesText,
                                                  bool& skip)
{
    QString versionLine = versionText;
    if (versionLine.startsWith(UpdaterTexts::VersionPrefix))
        versionLine.remove(0, UpdaterTexts::VersionPrefix.size());
    bool download = false;
    // Reset first, so an offer that was never shown reports no skip.
    skip = false;
    const bool shown = RunOnOwner([&](QWidget* owner) {
        TLumetraUpdateOfferForm form(versionLine, changesText, owner);
        download = form.Execute(skip);
    });
    if (!shown)
        return TOfferAnswer::oaNotShown;
    return download ? TOfferAnswer::oaDownload : TOfferAnswer::oaClose;
}

void TLumetraUpdateOfferDialog::ShowMessage(const QString& caption, const QString& text, TUpdateMessageKind kind)
{
    RunOnOwner([&](QWidget* owner) {
        const QMessageBox::Icon icon =
            kind == TUpdateMessageKind::mkError ? QMessageBox::Critical : QMessageBox::NoIcon;
        // A blank caption falls back to the program's name.
        TSkinnedMessageBox::Show(icon, caption.trimmed().isEmpty() ? QStringLiteral("Kolvena") : caption,
                                 LocalisedMessage(text), QMessageBox::Ok, {{QMessageBox::Ok, QStringLiteral("OK")}},
                                 owner);
    });
}

void TLumetraUpdateOfferDialog::OpenDownloadPage(const QString& url)
{
    // Posted only so that the opener runs on the user-interface thread; the owner itself is not
    // used.
    RunOnOwner([this, &url](QWidget*) { FOpenUrl(QUrl(url)); });
}
