#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "TFixtureServer.h"
#include "support/TScopedUserEnvironment.h"
#include "platform/messages/TMessageWindow.h"

// One playback event as the event window received it.
struct TReceivedEvent
{
    std::uint32_t Msg = 0;
    int Code = 0;
    QString Text;            // "reTitleChanged A - B", "reError seNoInternet", "fePlaying /path", ...
    qint64 Milliseconds = 0; // since the test's start
};

// A test of the playback units against the fixture server: a fresh user environment, the server on a
// temporary root, the engine on the null output, the playback classes reporting to a receiver that
// keeps every event. Audio files are made with ffmpeg at test time.
class TAudioTestFixture : public ::testing::Test
{
public:
    // ffmpeg's output options for a 128 kbit/s MP3 without tags.
    static QStringList Mp3Options();

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes Seconds of a tone (or another lavfi Source) as streams/<Name> with ffmpeg output options;
    // false on failure.
    bool MakeStreamFile(const QString& Name, double Seconds, const QStringList& OutputOptions,
                        const QString& Source = QStringLiteral("sine=frequency=440"));
    bool MakeMp3(const QString& Name, double Seconds) { return MakeStreamFile(Name, Seconds, Mp3Options()); }
    // "http://127.0.0.1:port/stream/<Name>?<Query>".
    QString StreamURL(const QString& Name, const QString& Query = {}) const;
    // pls/<Id> with one entry per (address, bitrate) pair; addresses may use {base}.
    void WritePlaylist(int Id, const std::vector<std::pair<QString, QString>>& Streams,
                       const QString& Agent = {});

    // Processes events until Condition holds or Limit passes; whether it holds.
    static bool WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Limit);
    // Waits until an event whose text starts with Prefix has arrived Count times.
    bool WaitForEvent(const QString& Prefix, int Count = 1,
                      std::chrono::milliseconds Limit = std::chrono::seconds(10));
    int CountEvents(const QString& Prefix) const;
    // The time of the first event whose text starts with Prefix; -1 when none came.
    qint64 EventTime(const QString& Prefix) const;
    // The texts of the radio events received so far, reBuffering collapsed to one line.
    QStringList StreamEvents() const;
    QStringList FileEvents() const;

    // The recordings saved in the music folder (not the cue sheets beside them), sorted.
    QStringList SavedFiles() const;
    QString MusicFolder() const;
    // What `ffmpeg -v error -i File -f null -` prints.
    static QString DecodeErrors(const QString& File);
    // The duration of the audio frames of File as ffprobe counts them.
    static double FramesSeconds(const QString& File);
    // The file's tags as ffprobe reads them ("title", "artist", ...).
    static QJsonObject ProbeTags(const QString& File);

    std::unique_ptr<TScopedUserEnvironment> FEnvironment;
    std::unique_ptr<TFixtureServer> FServer;
    std::unique_ptr<TMessageWindow> FWindow;
    std::vector<TReceivedEvent> FEvents;
    QStringList FSaved;
    QElapsedTimer FClock;
};

// Lets failed expectations show texts.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

// A silent MPEG-1 layer III frame, 128 kbit/s, 44100 Hz: 417 bytes, 418 with padding.
QByteArray Mp3Frame(bool Padding = false);

// Names of the events of the playback classes.
QString DescribeEvent(const TMessage& Message);
