/*
 * Plays the update check's dialog as text on a stream. The offer is printed and answered with the
 * download button, messages are printed with an error tag where due, and the download address is
 * printed rather than opened.
 */
#include "update/TTextUpdateOfferDialog.h"

TTextUpdateOfferDialog::TTextUpdateOfferDialog(QTextStream& out, bool skip) : FOut(out), FSkip(skip) {}

TOfferAnswer TTextUpdateOfferDialog::ShowOffer(const QString& versionText, const QString& changesText,
                                               bool& skip)
{
    skip = FSkip;
    FOut << UpdaterTexts::DialogHeader << "\n"
         << versionText << "\n"
         << changesText << (skip ? "[x] " : "[ ] ") << UpdaterTexts::SkipLabel << "\n"
         << "[" << UpdaterTexts::DownloadButton << "] [" << UpdaterTexts::CancelButton << "]\n";
    FOut.flush();
    return TOfferAnswer::oaDownload;
}

void TTextUpdateOfferDialog::ShowMessage(const QString& caption, const QString& text, TUpdateMessageKind kind)
{
    FOut << (kind == TUpdateMessageKind::mkError ? "[error] " : "") << caption << "\n" << text << "\n";
    FOut.flush();
}

void TTextUpdateOfferDialog::OpenDownloadPage(const QString& url)
{
    FOut << url << "\n";
    FOut.flush();
}
