#pragma once

#include <QString>
#include <QStringList>

// Audio files made at test time with ffmpeg (which the test machine has).
namespace TTestAudio {

// Encodes Seconds of a 440 Hz tone into Folder/Name (its folders are created) with the given ffmpeg output
// options (for example {"-c:a", "libmp3lame", "-b:a", "128k"}); the full path, or empty on failure.
QString MakeTone(const QString& Folder, const QString& Name, double Seconds,
                 const QStringList& OutputOptions);

// Runs ffmpeg with Arguments (after "-y -loglevel error"); true when it succeeded.
bool RunFfmpeg(const QStringList& Arguments);

} // namespace TTestAudio
