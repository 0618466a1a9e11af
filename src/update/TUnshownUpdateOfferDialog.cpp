/*
 * Writes the update check's offer and messages to the log instead of showing them, and answers
 * every offer as not shown.
 */
#include "update/TUnshownUpdateOfferDialog.h"

#include <QDebug>

TOfferAnswer TUnshownUpdateOfferDialog::ShowOffer(const QString& versionText, const QString&, bool& skip)
{
    // Nothing was ticked, since nothing was shown.
    skip = false;
    qInfo().noquote() << "Update check:" << UpdaterTexts::DialogHeader << "-" << versionText
                      << "(not shown: the program has no offer window yet)";
    return TOfferAnswer::oaNotShown;
}

void TUnshownUpdateOfferDialog::ShowMessage(const QString&, const QString& text, TUpdateMessageKind)
{
    qInfo().noquote() << "Update check:" << text;
}

void TUnshownUpdateOfferDialog::OpenDownloadPage(const QString&) {}
