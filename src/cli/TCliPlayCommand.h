#pragma once

#include "cli/TCliCommand.h"

// kolvena-cli play (--id ENCODED_ID --bitrate B | --url URL | --file PATH) [--seconds N]
//                  [--record 1|2|3] [--volume V] [--timestamps]
// Plays a catalogue station (through its playlist on the stream server), a stream address or a file
// through the program's playback units, with the main thread's event loop as the user-interface thread.
// Prints every playback event as one line, "<event name> <argument>" (with --timestamps preceded by the
// milliseconds since the play request), and "saved <path>" for every recorded file. Recording (into
// the MusicFolder setting) starts in the given mode once the stream plays. Ends after N seconds, on
// Ctrl-C, when the playback stops by itself (an error, the end of a file), saving what the recording
// mode demands. On a desktop's session bus it is a media player (MPRIS 2) that media keys and panels
// drive: their pause or stop leaves it running, their play starts the same stream again, their quit
// ends it; with the ShowTrackNotifications setting on it shows every new title as a notification. Exit codes:
// 0, 1 when playback failed or the output cannot be opened, 2 for a usage error.
int RunPlayCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);
