#pragma once

#include "update/IUpdateOfferDialog.h"

// The program's answer to the update check until its offer window exists: it shows nothing, so an
// offer is never taken for seen (the check marks nothing and offers again at the next start), and it
// notes the offer and the messages in the log (standard error).
class TUnshownUpdateOfferDialog : public IUpdateOfferDialog
{
public:
    TOfferAnswer ShowOffer(const QString& versionText, const QString& changesText, bool& skip) override;
    void ShowMessage(const QString& caption, const QString& text, TUpdateMessageKind kind) override;
    void OpenDownloadPage(const QString& url) override;
};
