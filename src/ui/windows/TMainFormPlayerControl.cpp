/*
 * Lets the desktop's media controls drive the main window. It records from playback events what
 * started last, and turns each command into the form's own button clicks, list selections and
 * player calls. HandleMessage must see every radio-stream query and file-playing event: Resume
 * replays the last one recorded, and PlayNeighbour starts from it when no station in the list is
 * playing.
 */
#include "ui/windows/TMainFormPlayerControl.h"

#include "audio/TAudioFileStreamUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "ui/controls/TVolumeGaugeUnit.h"
#include "ui/lists/TLumetraListBoxUnit.h"
#include "ui/windows/TLumetraMainFormUnit.h"
#include "ui/windows/TOwnerDrawPageControlUnit.h"

TMainFormPlayerControl::TMainFormPlayerControl(TLumetraMainForm& form) : FForm(form) {}

void TMainFormPlayerControl::HandleMessage(const TMessage& message)
{
    // Only these two events change what is remembered; a stop leaves it as it is, so play after
    // stop starts the same item again.
    if (message.Msg == WM_RADIO_STREAM_EVENT && message.WParam == reQueryPlay) {
        const TPlayQueryRecord query = GetPlayQueryRecord(message);
        FLastKind = query.IDType == pqStationEncodedID ? lkStation : lkStreamAddress;
        FLast = QString::fromUtf8(query.StringID);
    } else if (message.Msg == WM_AUDIO_FILE_EVENT && message.WParam == fePlaying) {
        FLastKind = lkFile;
        FLast = GetMessageString(message);
    }
}

void TMainFormPlayerControl::Raise()
{
    FForm.ShowAndSwitchTo();
}

void TMainFormPlayerControl::Quit()
{
    FForm.CloseProgram();
}

// A station goes through its list, like a start-up resumption, so that it lands in the history and is
// stored for the next start again.
void TMainFormPlayerControl::Resume()
{
    switch (FLastKind) {
    case lkStation:
        // When the station is not on the start-up tab, the play button takes over.
        if (!FForm.PlayStationOfTab(TLumetraRegistrySettings::AutoPlayOnStartUpTabSheet(), FLast))
            FForm.PlayButtonClick();
        break;
    case lkStreamAddress:
        TRadioStreamThread::Play(FLast, false);
        break;
    case lkFile:
        TAudioFileStream::Play(FLast);
        break;
    case lkNothing:
        FForm.PlayButtonClick();
        break;
    }
}

void TMainFormPlayerControl::StopPlayback()
{
    FForm.StopButtonClick();
}

void TMainFormPlayerControl::OpenStreamAddress(const QString& url)
{
    TRadioStreamThread::Play(url, false);
}

double TMainFormPlayerControl::VolumeFactor() const
{
    return FForm.VolumeGauge->Volume();
}

void TMainFormPlayerControl::SetVolumeFactor(double factor)
{
    // As the wheel does: past full volume without stopping there.
    FForm.VolumeGauge->SetGaugeValue(FForm.VolumeGauge->ValueOfVolume(factor));
}

void TMainFormPlayerControl::PlayNeighbour(int step)
{
    TLumetraCustomListBox* list = FForm.StationListOfTab(FForm.MainPageControl->currentIndex());
    const int count = list ? list->ItemsCount() : 0;
    if (count == 0)
        return;
    const QString anchor = !list->PlayingStationEncodedID.isEmpty() ? list->PlayingStationEncodedID
                           : FLastKind == lkStation                 ? FLast
                                                                    : QString();
    int from = list->ActiveItemIndex();
    TDataSet& records = list->DBData()->MappedDB();
    // Locate moves the data set to the anchor's record, and its one-based record number gives the
    // zero-based row.
    if (!anchor.isEmpty() && records.Locate(u"ID", anchor))
        from = records.RecNo() - 1;
    // With no row, next starts at the first row and previous at the last; otherwise the index
    // wraps: with 5 rows, 4 + 1 gives 0 and 0 − 1 gives (−1 % 5 + 5) % 5 = 4.
    const int target = from < 0 ? (step > 0 ? 0 : count - 1) : ((from + step) % count + count) % count;
    list->SetActiveItemIndex(target);
    list->ScrollToActiveItem();
    list->RepaintVisibleItems();
    list->PlaySelected();
}
