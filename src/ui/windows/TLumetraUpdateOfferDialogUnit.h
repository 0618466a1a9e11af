#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QPointer>
#include <QUrl>

#include "update/IUpdateOfferDialog.h"

class QWidget;

// The update check's dialog for the program with windows. The check calls it on its own thread; each
// call is handed to the user-interface thread and waits there for its answer: the offer
// (TLumetraUpdateOfferForm) and the messages (the skinned message box) are shown modally with the
// owner form as their owner, in the active language.
//
// The check starts before the windows exist: a call waits until the program gives it an owner
// (SetOwner) and answers "not shown" once the program has taken the owner away again (its windows
// are gone or were never made), so that an offer nobody saw is not marked as seen.
class TLumetraUpdateOfferDialog : public IUpdateOfferDialog
{
public:
    using TUrlOpener = std::function<void(const QUrl& url)>;

    // opener opens the download page (the desktop's browser by default); it runs on the
    // user-interface thread.
    explicit TLumetraUpdateOfferDialog(TUrlOpener opener = {});

    // User-interface thread: the form that owns what the check shows, from now on; null when the
    // windows are gone, which also answers every waiting and later call.
    void SetOwner(QWidget* owner);

    TOfferAnswer ShowOffer(const QString& versionText, const QString& changesText, bool& skip) override;
    void ShowMessage(const QString& caption, const QString& text, TUpdateMessageKind kind) override;
    void OpenDownloadPage(const QString& url) override;

private:
    struct TChannel;

    // Runs call on the owner's thread and waits for it; false when it did not run (no owner any more).
    bool RunOnOwner(const std::function<void(QWidget* owner)>& call);

    const TUrlOpener FOpenUrl;
    const std::shared_ptr<TChannel> FChannel;
};
