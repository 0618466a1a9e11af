#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include <QString>

#include "core/LumetraMessages.h"
#include "platform/audioengine/TAudioTypes.h"

// The connection steps of one attempt to play a radio stream, run on the stream worker's thread: the
// playlist of a catalogue station, the stream of the wanted bitrate, the buffering wait. Every stream
// opened here copies what it receives into the recording buffer (TRadioStream) from its first byte.
class TRadioStreamConnection
{
public:
    TRadioStreamConnection() = delete;

    // Returns the opened stream, or 0 with the reason in Reason. A playlist address is downloaded to a
    // temporary file (removed again) and its streams of Bitrate are tried in their random order, each
    // with its own agent text. IsRecording is asked for every received block, on the engine's network
    // thread: while nothing is recorded, the recording buffer keeps a bounded amount.
    //
    // Every wait in here sees IsAborted within about 100 ms, and the whole attempt is bounded by the
    // connect limit (each stream's opening by a share of it), so a server that trickles or never
    // answers holds nobody. Reasons: seNoInternet (the playlist's server cannot be reached),
    // seNoPlaylist (it has no playlist for the address), sePlaylistTooLarge, seStationUnavailable or
    // seBitrateUnavailable (no stream opens), seNoAudio (every server answered without playable audio),
    // seTimeout (the limit passed, or every server took too long).
    static TAudioHandle Connect(const QString& URL, bool IsURLToPlayList, const QString& Bitrate,
                                const std::function<bool()>& IsRecording, const std::atomic<bool>& IsAborted,
                                TRadioStreamErrorType& Reason);

    // The bound of one connection attempt (30 seconds), and of its buffering wait; tests whose subject is
    // the bound shorten it.
    // Called on the user-interface thread while no attempt runs.
    static void SetConnectLimit(std::chrono::milliseconds Limit);

    // Waits until more than three quarters of the stream's network buffer wait to be played, polling
    // every 10 ms; the buffer holds five seconds at the stream's real rate as soon as the decoder knows
    // it. Report gets every new fill value in percent, on the calling thread. Ends early when IsAborted
    // becomes true, when the stream has no buffer, when nothing arrives for five seconds, and at the
    // connect limit (a server that trickles then plays what it sent, and stalls).
    static void WaitForBuffer(TAudioHandle Stream, const std::atomic<bool>& IsAborted,
                              const std::function<void(int Fill)>& Report);
};
