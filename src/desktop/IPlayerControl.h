#pragma once

#include <QString>

// What the desktop's media controls (media keys, panel applets, lock screens) ask of a player front end:
// the main window or kolvena-cli play. Every call comes on the user-interface thread.
class IPlayerControl
{
public:
    virtual ~IPlayerControl() = default;

    // Whether Raise can bring a window to the front.
    virtual bool CanRaise() const = 0;
    virtual void Raise() = 0;
    // Ends the program as its own quit does. Called from the event loop, never from inside a D-Bus call.
    virtual void Quit() = 0;

    // Starts again the station (or stream, or file) that played last; with nothing played yet, what the
    // front end's play button would play. Called only while nothing plays.
    virtual void Resume() = 0;
    // Stops whatever plays or connects, saving what the recording mode demands.
    virtual void StopPlayback() = 0;

    // Next and previous station of the list in view; the answers of the Can... pair never change.
    virtual bool CanGoNext() const = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;

    // Plays a stream address (http or https).
    virtual void OpenStreamAddress(const QString& url) = 0;

    // The volume factor: 0.0 silent, 1.0 full volume, up to 4.0 amplified.
    virtual double VolumeFactor() const = 0;
    // Takes a factor already limited to 0.0..4.0.
    virtual void SetVolumeFactor(double factor) = 0;
};
