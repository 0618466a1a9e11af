#pragma once

#include <QString>

#include "core/LumetraMessages.h"
#include "desktop/IPlayerControl.h"

class TLumetraMainForm;

// The main window as the desktop's media controls see it: raise shows the window, quit ends the program,
// play starts again what played last (a station on the tab it was played from), stop is the stop
// button, next and previous play the neighbouring station in the shown station list (wrapping around),
// and the volume is the volume gauge's. User-interface thread only.
class TMainFormPlayerControl : public IPlayerControl
{
public:
    explicit TMainFormPlayerControl(TLumetraMainForm& form);

    // A playback or file event: remembers what was asked to play.
    void HandleMessage(const TMessage& message);

    bool CanRaise() const override { return true; }
    void Raise() override;
    void Quit() override;
    void Resume() override;
    void StopPlayback() override;
    bool CanGoNext() const override { return true; }
    void Next() override { PlayNeighbour(1); }
    void Previous() override { PlayNeighbour(-1); }
    void OpenStreamAddress(const QString& url) override;
    double VolumeFactor() const override;
    void SetVolumeFactor(double factor) override;

private:
    enum TLastKind
    {
        lkNothing,
        lkStation,
        lkStreamAddress,
        lkFile,
    };

    // The station Step rows away, in the shown station list, from the one playing or else the one that
    // played last, or, when neither is in that list, from its active row.
    void PlayNeighbour(int step);

    TLumetraMainForm& FForm;
    TLastKind FLastKind = lkNothing;
    // The station's encoded identifier, the stream address or the file's path.
    QString FLast;
};
