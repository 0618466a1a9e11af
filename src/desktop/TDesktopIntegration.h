#pragma once

#include <memory>

#include "desktop/TNowPlaying.h"
#include "platform/messages/TMessageWindow.h"

class IPlayerControl;
class TMprisService;
class TTrackNotifier;

// The player on the Linux desktop: the MPRIS 2 media player on the session bus and the notifications of
// track changes. The front end (the main window or kolvena-cli play) creates it after its playback is
// set up and hands it every playback and file event. Without a session bus nothing is offered and
// nothing fails; one line is logged. User-interface thread only.
class TDesktopIntegration
{
public:
    explicit TDesktopIntegration(IPlayerControl& control);
    ~TDesktopIntegration();
    TDesktopIntegration(const TDesktopIntegration&) = delete;
    TDesktopIntegration& operator=(const TDesktopIntegration&) = delete;

    // A WM_RADIO_STREAM_EVENT or WM_AUDIO_FILE_EVENT, after the front end's own reaction.
    void HandleMessage(const TMessage& message);
    // Tells the desktop what changed outside the events (the volume).
    void Refresh();

    const TNowPlaying& NowPlaying() const { return FNowPlaying; }
    // The MPRIS service's bus name; empty without a session bus.
    QString MprisServiceName() const;

private:
    TNowPlaying FNowPlaying;
    std::unique_ptr<TMprisService> FMpris;
    std::unique_ptr<TTrackNotifier> FNotifier;
};
