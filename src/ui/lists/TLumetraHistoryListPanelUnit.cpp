/*
 * Gives history rows their own second line and bitrate list. Unless the row is the playing or
 * failed station, the second line shows the local short date and time of the station's last play,
 * and every stored bitrate is offered.
 */
#include "ui/lists/TLumetraHistoryListPanelUnit.h"

#include <QLocale>

#include "catalogue/TLumetraDBDataUnit.h"
#include "ui/lists/TLumetraListBoxUnit.h"

void TLumetraHistoryListPanel::LoadInfoLine()
{
    if (LoadPlayingInfoLine())
        return;
    auto& history = static_cast<TLumetraHistoryDBData&>(*ListBox().DBData());
    const QDateTime played = DateTimeToQDateTime(history.GetLastPlayDateTime(Index()));
    InfoLabel->setText(QLocale().toString(played, QLocale::ShortFormat));
    InfoLabel->adjustSize();
    InfoLabel->setToolTip({});
}

void TLumetraHistoryListPanel::LoadBitrates()
{
    FillBitrates([](int, bool) { return true; });
}
