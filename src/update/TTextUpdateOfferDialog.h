#pragma once

#include <QTextStream>

#include "update/IUpdateOfferDialog.h"

// The update check's dialog and message boxes as text, for kolvena-cli: prints their texts as they
// stand, answers the offer with the download button, ticks the skip box when told to, and prints
// the download page's address instead of opening it. The stream must outlive the check and must not
// be used by another thread while the check runs.
class TTextUpdateOfferDialog : public IUpdateOfferDialog
{
public:
    TTextUpdateOfferDialog(QTextStream& out, bool skip);

    TOfferAnswer ShowOffer(const QString& versionText, const QString& changesText, bool& skip) override;
    void ShowMessage(const QString& caption, const QString& text, TUpdateMessageKind kind) override;
    void OpenDownloadPage(const QString& url) override;

private:
    QTextStream& FOut;
    const bool FSkip;
};
