#pragma once

#include <QString>

// The update check's fixed texts. The check does not use the localization manager; its dialog and
// message boxes always show these.
namespace UpdaterTexts {
inline const QString DialogHeader = QStringLiteral("Обнаружена новая версия программы");
inline const QString VersionPrefix = QStringLiteral("Версия  ");
inline const QString ChangesPlaceholder = QStringLiteral("Что нового?");
inline const QString SkipLabel = QStringLiteral("пропустить эту версию");
inline const QString DownloadButton = QStringLiteral("Перейти на страницу загрузки");
inline const QString CancelButton = QStringLiteral("Отмена");
inline const QString NoNewVersionText = QStringLiteral("Новых версий программы не обнаружено!");
inline const QString NoNewVersionCaption = QStringLiteral(" ");
inline const QString CheckFailedText =
    QStringLiteral("Не удалось проверить обновление программы\r\nПроверьте подключение к сети");
inline const QString CheckFailedCaption = QString();
} // namespace UpdaterTexts

enum class TUpdateMessageKind
{
    mkPlain, // no icon
    mkError, // the error icon
};

// How an offer ended.
enum class TOfferAnswer
{
    oaDownload, // the download button
    oaClose,    // cancel or the close button
    oaNotShown, // nothing could show the offer: the check marks nothing, so it offers again next time
};

// What the update check shows the user. Every method is called on the check's own thread, one call at
// a time; an implementation that shows widgets hands the call to the user-interface thread and waits
// for the answer. The dialog and message boxes are modal and topmost.
class IUpdateOfferDialog
{
public:
    virtual ~IUpdateOfferDialog() = default;

    // The offer of a newer version: versionText is VersionPrefix and the reply's first line,
    // changesText one "●  change" line (ending with CR LF) per change; neither holds control characters
    // other than tab, CR and LF. skip tells whether the "skip this version" box was ticked when the
    // dialog closed (it starts unticked).
    virtual TOfferAnswer ShowOffer(const QString& versionText, const QString& changesText, bool& skip) = 0;

    virtual void ShowMessage(const QString& caption, const QString& text, TUpdateMessageKind kind) = 0;

    // Opens the download page in the user's browser.
    virtual void OpenDownloadPage(const QString& url) = 0;
};
