/*
 * Runs TRadioStreamThread against the fixture's local HTTP server, which serves playlists under
 * /pls/ and streams under /stream/. Fault rules and query parameters make that server delay, cut,
 * trickle, stall or fail its answers. Each test starts playback by station identifier or by
 * address and waits for event texts collected in FEvents. It then acts with Stop, Play, PlayID,
 * AbortAndWait or Finalize and compares the exact event sequence, often only the events from a
 * marked index on. The server's request log shows which streams were really fetched and with which
 * headers. The connect limit is a static setting that one test lowers, so TearDown puts it back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "TAudioTestFixture.h"
#include "audio/TRadioStreamConnectionUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "platform/http/TUserProxySettings.h"

namespace {

using namespace std::chrono_literals;

// As fast as the client reads, announced at 32 kbit/s: a network buffer of 20000 bytes (1.25 s of the
// 128 kbit/s tone), which a stream cut after 24000 bytes fills before it ends.
const QString KShortBuffer = QStringLiteral("pace=none&br=32");

// Builds one fault rule: Prefix selects request paths and Params holds the fault. Times is written
// only when positive. The tests that pass 1 expect the rule to serve one request, after which a
// later rule of the same array applies.
QJsonObject Rule(const QString& Prefix, const QJsonObject& Params, int Times = 0)
{
    QJsonObject rule{{QStringLiteral("prefix"), Prefix}, {QStringLiteral("params"), Params}};
    if (Times > 0)
        rule.insert(QStringLiteral("times"), Times);
    return rule;
}

// SetUp puts a four-second tone.mp3 on the server; the ASSERT there ends the test if it cannot be
// made.
class TRadioStreamThreadTest : public TAudioTestFixture
{
protected:
    void SetUp() override
    {
        TAudioTestFixture::SetUp();
        ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 4));
    }

    void TearDown() override
    {
        TAudioTestFixture::TearDown();
        // TheConnectPhaseEndsWithATimeOutAtItsBound lowers this static limit to 2 s; without the
        // reset, later tests would time out early.
        TRadioStreamConnection::SetConnectLimit(30s);
    }

    // The encoded form is what reQueryPlay events show, so expected events are built with it too.
    static QString Id(int Number) { return TLumetraDBValueConverter::EncodeID(Number); }

    // A stream of tone.mp3 named Name whose title is known from its first metadata block on.
    QString Station(const QString& Name, const QString& Extra = {}) const
    {
        // The {base} placeholder is left as it is; a caller that plays the address directly
        // replaces it itself, as the user-station case does with FServer->URL.
        return QStringLiteral("{base}/stream/tone.mp3?metaint=1000&title=0:A%20-%20One&name=") + Name + Extra;
    }

    // The stream requests the fixture server got, as their query's "name".
    QStringList StreamRequests() const
    {
        // A request without a name item adds an empty string, so the list still counts every
        // stream request.
        QStringList names;
        for (const QJsonObject& request : FServer->Requests()) {
            if (request.value(QStringLiteral("path")).toString().startsWith(QLatin1String("/stream/")))
                names.append(QUrlQuery(request.value(QStringLiteral("query")).toString())
                                 .queryItemValue(QStringLiteral("name")));
        }
        return names;
    }

    // Tests take StreamEvents().size() just before an action and pass it here to see only what the
    // action caused.
    QStringList EventsAfter(qsizetype First) const { return StreamEvents().mid(First); }
};

// A program that ends before its main window was made (a catalogue update from the start's prompt
// restarts it) frees a playback that was never initialised.
TEST_F(TRadioStreamThreadTest, FinalizeWithoutInitializeDoesNothing)
{
    // A repeated Finalize must do nothing as well; Initialize then brings back playback with the
    // fixture window, as the Close case does after its Finalize.
    TRadioStreamThread::Finalize();
    TRadioStreamThread::Finalize();
    TRadioStreamThread::Initialize(FWindow->Handle());
}

TEST_F(TRadioStreamThreadTest, PlaysAStationThroughItsPlaylistWithEventsInOrder)
{
    WritePlaylist(10, {{Station(QStringLiteral("Ten%20FM")), QStringLiteral("128")}},
                  QStringLiteral("Kolvena Test Agent"));
    TRadioStreamThread::PlayID(Id(10), QStringLiteral("128"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    // The full sequence, from the query to rePlaying, with the title known before playback starts.
    EXPECT_EQ(StreamEvents(),
              (QStringList{QStringLiteral("reQueryPlay pqStationEncodedID ") + Id(10), "reConnectionStart 0",
                           "reConnectionEnd 0", "reBuffering", "reTitleChanged A - One", "rePlaying 0"}));
    EXPECT_EQ(TRadioStreamThread::StationTitle(), QStringLiteral("Ten FM"));
    EXPECT_EQ(TRadioStreamThread::MetaTitle(), QByteArray("A - One"));
    // The last request is the stream request; the server logs header names in small letters.
    const QJsonObject headers = FServer->Requests().last().value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("user-agent")).toString(), QStringLiteral("Kolvena Test Agent"));
    EXPECT_EQ(headers.value(QStringLiteral("icy-metadata")).toString(), QStringLiteral("1"));
    for (const TReceivedEvent& event : FEvents) {
        if (event.Code == reBuffering) { // only changes are reported
            EXPECT_EQ(CountEvents(event.Text), 1) << event.Text.toStdString();
        }
    }
}

// One failing play: the streams of its playlist, the bitrate asked for and the error name
// expected.
struct TFailureCase
{
    const char* Name;
    std::vector<std::pair<QString, QString>> Streams; // empty: no playlist on the server
    QString Bitrate;
    const char* Error;
};

TEST_F(TRadioStreamThreadTest, FailedPlaysEndWithTheirReason)
{
    const QString good = QStringLiteral("{base}/stream/tone.mp3");
    const QString missing = QStringLiteral("{base}/stream/missing.mp3");
    // The error depends on whether another bitrate exists. For example, 32 asked among 128 and 64
    // gives seBitrateUnavailable, while 32 asked where only 128 exists gives seStationUnavailable.
    // A blob that is not audio gives seNoAudio.
    const TFailureCase cases[] = {
        {"no playlist", {}, QStringLiteral("128"), "seNoPlaylist"},
        {"the server sends no audio",
         {{QStringLiteral("{base}/blob/100K"), QStringLiteral("128")}},
         QStringLiteral("128"),
         "seNoAudio"},
        {"every stream of the bitrate fails, another bitrate exists",
         {{missing, QStringLiteral("128")}, {missing, QStringLiteral("128")}, {good, QStringLiteral("64")}},
         QStringLiteral("128"),
         "seBitrateUnavailable"},
        {"the only bitrate fails",
         {{missing, QStringLiteral("128")}},
         QStringLiteral("128"),
         "seStationUnavailable"},
        {"a bitrate the playlist lacks",
         {{good, QStringLiteral("128")}},
         QStringLiteral("32"),
         "seStationUnavailable"},
        {"a bitrate the playlist lacks among several",
         {{good, QStringLiteral("128")}, {good, QStringLiteral("64")}},
         QStringLiteral("32"),
         "seBitrateUnavailable"},
    };
    // Each case gets its own identifier, 21 to 26, so the first case, which writes no playlist,
    // finds none on the server.
    int id = 20;
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared per case so that StreamEvents holds only this case's events.
        FEvents.clear();
        ++id;
        if (!c.Streams.empty())
            WritePlaylist(id, c.Streams);
        TRadioStreamThread::PlayID(Id(id), c.Bitrate);
        ASSERT_TRUE(WaitForEvent(QStringLiteral("reStopped")));
        EXPECT_EQ(StreamEvents(), (QStringList{QStringLiteral("reQueryPlay pqStationEncodedID ") + Id(id),
                                               "reConnectionStart 0", "reConnectionEnd 0",
                                               QStringLiteral("reError ") + c.Error, "reStopped 0"}));
    }
}

TEST_F(TRadioStreamThreadTest, APlaylistOverItsLimitHasItsOwnReason)
{
    QByteArray text = "[playlist]\nNumberOfEntries=1\nFile1=" + StreamURL(QStringLiteral("tone.mp3")).toUtf8() +
                      "\nBitrate1=128\n";
    // Grows the text until it exceeds 64 KiB; for example, a 100-byte header plus one 82-byte line
    // after another passes 65536 after about 800 lines.
    while (text.size() <= 64 * 1024)
        text += "Title1=A long comment line that only makes the playlist larger than any real one\n";
    ASSERT_TRUE(FServer->WriteFile(QStringLiteral("pls/25"), text));
    TRadioStreamThread::PlayID(Id(25), QStringLiteral("128"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reStopped")));
    EXPECT_EQ(CountEvents(QStringLiteral("reError sePlaylistTooLarge")), 1);
}

// One way a server can hold the connect phase open.
struct THangingServerCase
{
    const char* Name;
    std::vector<std::pair<QString, QString>> Streams; // the playlist; empty: Address is played directly
    QString Address;
    QJsonArray Rules;
    QString SeenPath; // the attempt is inside the hanging wait once the server saw a request for this
};

// Both connect-phase tests use this list: a playlist that trickles, a stream body that trickles, a
// playlist whose fifty streams all answer only after a long delay, and a trickling address played
// directly. Each silent entry has its own name, so the fifty addresses differ.
std::vector<THangingServerCase> HangingServers()
{
    const QString trickle = QStringLiteral("{base}/stream/tone.mp3?rate=1");
    std::vector<std::pair<QString, QString>> silent;
    for (int i = 0; i < 50; ++i)
        silent.push_back({QStringLiteral("{base}/stream/tone.mp3?delay=600&name=%1").arg(i), QStringLiteral("128")});
    return {
        {"a playlist sent one byte a second", {{trickle, QStringLiteral("128")}}, {},
         {Rule(QStringLiteral("/pls/"), {{QStringLiteral("rate"), 1}})}, QStringLiteral("/pls/")},
        {"a stream whose body comes one byte a second", {{trickle, QStringLiteral("128")}}, {}, {},
         QStringLiteral("/stream/")},
        {"a playlist of streams that never answer", silent, {}, {}, QStringLiteral("/stream/")},
        {"a plain address whose body comes one byte a second", {}, trickle, {}, QStringLiteral("/stream/")},
    };
}

// Every wait of the connect phase sees a stop: the attempt ends long before the server would let it.
TEST_F(TRadioStreamThreadTest, AStopEndsEveryWaitOfTheConnectPhase)
{
    int id = 70;
    for (const THangingServerCase& c : HangingServers()) {
        SCOPED_TRACE(c.Name);
        FEvents.clear();
        ASSERT_TRUE(FServer->SetFaultRules(c.Rules));
        // Counts the requests seen so far, so the wait below looks only at this case's requests.
        const qsizetype seen = FServer->Requests().size();
        if (c.Streams.empty()) {
            // Copies Address before replacing {base}, since the case is const.
            TRadioStreamThread::Play(QString(c.Address).replace(QStringLiteral("{base}"), FServer->BaseURL()), false);
        } else {
            WritePlaylist(++id, c.Streams);
            TRadioStreamThread::PlayID(Id(id), QStringLiteral("128"));
        }
        // Once a request on SeenPath has arrived, the attempt is inside the wait that should hang.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const QList<QJsonObject> requests = FServer->Requests().mid(seen);
                return std::any_of(requests.begin(), requests.end(), [&](const QJsonObject& request) {
                    return request.value(QStringLiteral("path")).toString().startsWith(c.SeenPath);
                });
            },
            10s));
        // A further 300 ms lets the worker settle in that wait before the stop comes.
        WaitUntil([] { return false; }, 300ms);
        TRadioStreamThread::Stop();
        // Ten seconds is far below what the trickle or the delay would take, so a reStopped here
        // comes from the stop.
        ASSERT_TRUE(WaitForEvent(QStringLiteral("reStopped"), 1, 10s));
        // reConnectionEnd 1 is the form the stop tests expect when a stop cuts a connect phase
        // short.
        EXPECT_EQ(CountEvents(QStringLiteral("reConnectionEnd 1")), 1);
        EXPECT_EQ(CountEvents(QStringLiteral("rePlaying")), 0);
    }
}

// Without a stop, the connect phase has a bound of its own.
TEST_F(TRadioStreamThreadTest, TheConnectPhaseEndsWithATimeOutAtItsBound)
{
    // TearDown restores the 30 s limit.
    TRadioStreamConnection::SetConnectLimit(2s);
    int id = 80;
    for (const THangingServerCase& c : HangingServers()) {
        SCOPED_TRACE(c.Name);
        FEvents.clear();
        ASSERT_TRUE(FServer->SetFaultRules(c.Rules));
        if (c.Streams.empty()) {
            TRadioStreamThread::Play(QString(c.Address).replace(QStringLiteral("{base}"), FServer->BaseURL()), false);
        } else {
            WritePlaylist(++id, c.Streams);
            TRadioStreamThread::PlayID(Id(id), QStringLiteral("128"));
        }
        // With a 2 s bound, 20 s leaves room for every step of the case.
        ASSERT_TRUE(WaitForEvent(QStringLiteral("reStopped"), 1, 20s));
        EXPECT_EQ(CountEvents(QStringLiteral("reError seTimeout")), 1);
    }

    // A short burst, then a trickle: the buffering wait ends at the bound and what came is played.
    FEvents.clear();
    // The burst gives some audio fast, then one byte a second; the buffering wait must end at the
    // bound and play what came.
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3"), QStringLiteral("rate=1&burst=3000")), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying"), 1, 20s));
}

TEST_F(TRadioStreamThreadTest, AnAgentWithAControlCharacterAddsNoHeaderLine)
{
    // The \r in the agent would end the header line if it were sent as it is.
    WritePlaylist(90, {{Station(QStringLiteral("agent")), QStringLiteral("128")}},
                  QStringLiteral("Kolvena\rX-Injected: yes"));
    TRadioStreamThread::PlayID(Id(90), QStringLiteral("128"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    const QJsonObject headers = FServer->Requests().last().value(QStringLiteral("headers")).toObject();
    EXPECT_FALSE(headers.contains(QStringLiteral("x-injected")));
    // The control character is dropped and the rest of the agent kept, so the text after it is no
    // header of its own.
    EXPECT_EQ(headers.value(QStringLiteral("user-agent")).toString(), QStringLiteral("KolvenaX-Injected: yes"));
}

TEST_F(TRadioStreamThreadTest, AStreamGoesThroughTheUsersProxy)
{
    // Points the proxy settings at the fixture server, which then answers as a proxy.
    ASSERT_TRUE(TUserProxySettings::Write({QStringLiteral("127.0.0.1"), FServer->Port(), true}));
    // Nothing listens on port 1: only the proxy can reach the stream.
    const QString address = QStringLiteral("http://127.0.0.1:1/stream/tone.mp3");
    TRadioStreamThread::Play(address, false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    // The server logs a proxied request with the full address it was asked for as target.
    const QJsonObject request = FServer->Requests().last();
    EXPECT_TRUE(request.value(QStringLiteral("proxied")).toBool());
    EXPECT_EQ(request.value(QStringLiteral("target")).toString(), address);
}

TEST_F(TRadioStreamThreadTest, FailsWithoutInternetAndWithABrokenPlaylistOrAddress)
{
    // The header is on the second line, and the parser tests show that a playlist whose header is
    // not first is incorrect.
    ASSERT_TRUE(FServer->WriteFile(QStringLiteral("pls/30"), "<html>not a playlist</html>\n[playlist]\n"));
    TRadioStreamThread::PlayID(Id(30), QStringLiteral("128"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reStopped")));
    EXPECT_EQ(CountEvents(QStringLiteral("reError seStationUnavailable")), 1);

    FEvents.clear();
    TRadioStreamThread::Play(FServer->URL(QStringLiteral("/stream/missing.mp3")), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reStopped")));
    // A stream address that fails has no playlist step; it gives the same seStationUnavailable.
    EXPECT_EQ(StreamEvents(),
              (QStringList{QStringLiteral("reQueryPlay pqStreamURL ") + FServer->URL("/stream/missing.mp3"),
                           "reConnectionStart 0", "reConnectionEnd 0", "reError seStationUnavailable",
                           "reStopped 0"}));

    FEvents.clear();
    // Sends the playlist request to port 1, where nothing listens, which must be told apart from
    // an unavailable station.
    qputenv("KOLVENA_STREAM_HOST", "127.0.0.1:1");
    TRadioStreamThread::PlayID(Id(31), QStringLiteral("128"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reStopped")));
    EXPECT_EQ(CountEvents(QStringLiteral("reError seNoInternet")), 1);
}

TEST_F(TRadioStreamThreadTest, SameStationAndBitrateDoesNothingAnotherBitrateReconnects)
{
    // Two bitrates of one station, named high and low, so the requests show which one was played.
    WritePlaylist(40, {{Station(QStringLiteral("high")), QStringLiteral("128")},
                       {Station(QStringLiteral("low")), QStringLiteral("64")}});
    TRadioStreamThread::PlayID(Id(40), QStringLiteral("128"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    const qsizetype before = StreamEvents().size();
    TRadioStreamThread::PlayID(Id(40), QStringLiteral("128"));
    // 200 ms without any new event shows that repeating the same station and bitrate is ignored.
    WaitUntil([] { return false; }, 200ms);
    EXPECT_EQ(StreamEvents().size(), before);

    TRadioStreamThread::PlayID(Id(40), QStringLiteral("64"));
    // The second rePlaying comes from the reconnection at 64.
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying"), 2));
    EXPECT_EQ(EventsAfter(before).mid(0, 3),
              (QStringList{"reStopped 0", QStringLiteral("reQueryPlay pqStationEncodedID ") + Id(40),
                           "reConnectionStart 0"}));
    // Exactly high then low: the repeated request fetched nothing.
    EXPECT_EQ(StreamRequests(), (QStringList{QStringLiteral("high"), QStringLiteral("low")}));
}

TEST_F(TRadioStreamThreadTest, ANewRequestWhileConnectingIsShownAtOnceAndPlayedAfterTheOldWorker)
{
    WritePlaylist(50, {{Station(QStringLiteral("first")), QStringLiteral("128")}});
    WritePlaylist(51, {{Station(QStringLiteral("second")), QStringLiteral("128")}});
    // A one-second delay on playlist 50 keeps the first worker connecting while the second request
    // comes.
    ASSERT_TRUE(FServer->SetFaultRules({Rule(QStringLiteral("/pls/50"), {{QStringLiteral("delay"), 1}})}));
    TRadioStreamThread::PlayID(Id(50), QStringLiteral("128"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reConnectionStart")));
    TRadioStreamThread::PlayID(Id(51), QStringLiteral("128"));
    // The new request shows at once as the last event, before the old worker has ended.
    EXPECT_EQ(StreamEvents().last(), QStringLiteral("reQueryPlay pqStationEncodedID ") + Id(51));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    // The old worker ends with reConnectionEnd 1 and reStopped 0; only then is station 51 queried
    // again and connected.
    EXPECT_EQ(StreamEvents(),
              (QStringList{QStringLiteral("reQueryPlay pqStationEncodedID ") + Id(50), "reConnectionStart 0",
                           QStringLiteral("reQueryPlay pqStationEncodedID ") + Id(51), "reConnectionEnd 1",
                           "reStopped 0", QStringLiteral("reQueryPlay pqStationEncodedID ") + Id(51),
                           "reConnectionStart 0", "reConnectionEnd 0", "reBuffering",
                           "reTitleChanged A - One", "rePlaying 0"}));
    EXPECT_EQ(StreamRequests().last(), QStringLiteral("second"));
}

// One request of a sequence: a catalogue station by identifier, or an address.
struct TRequest
{
    QString EncodedID; // empty: Address is played
    QString Address;
};

struct TSequenceCase
{
    const char* Name;
    std::vector<TRequest> Requests;
    QStringList Events;
    QString Played; // the stream that plays in the end, as its name; empty when none does
};

TEST_F(TRadioStreamThreadTest, RequestsWhileAStationConnectsEndWithTheLastOne)
{
    // Station 70 answers its playlist after two seconds, so the later requests come while it connects.
    WritePlaylist(70, {{Station(QStringLiteral("seventy")), QStringLiteral("128")}});
    WritePlaylist(71, {{Station(QStringLiteral("seventyone")), QStringLiteral("128")}});
    ASSERT_TRUE(FServer->SetFaultRules({Rule(QStringLiteral("/pls/70"), {{QStringLiteral("delay"), 2}})}));
    // Played as an address, so {base} must be replaced here.
    const QString user = Station(QStringLiteral("user")).replace(QLatin1String("{base}"), FServer->URL({}));
    // Not a valid encoded identifier, so it fails before any connection starts.
    const QString bad = QStringLiteral("not hex");
    const auto query = [](const QString& Station) {
        return QStringLiteral("reQueryPlay pqStationEncodedID ") + Station;
    };
    const QString queryUser = QStringLiteral("reQueryPlay pqStreamURL ") + user;
    const QStringList played{"reConnectionStart 0", "reConnectionEnd 0", "reBuffering",
                             "reTitleChanged A - One", "rePlaying 0"};
    // An undecodable identifier fails with no reConnectionStart and no reConnectionEnd.
    const QStringList badPlay{query(bad), "reError seStationUnavailable", "reStopped 0"};
    // In each sequence only the last request is played once the first worker ends. Earlier queued
    // ones show their reQueryPlay but are never fetched, and station 71 is never requested.
    const TSequenceCase cases[] = {
        {"a station, another, the first again",
         {{Id(70), {}}, {Id(71), {}}, {Id(70), {}}},
         QStringList{query(Id(70)), "reConnectionStart 0", query(Id(71)), query(Id(70)), "reConnectionEnd 1",
                     "reStopped 0", query(Id(70))} +
             played,
         QStringLiteral("seventy")},
        {"a station, another, then a user station",
         {{Id(70), {}}, {Id(71), {}}, {{}, user}},
         QStringList{query(Id(70)), "reConnectionStart 0", query(Id(71)), queryUser, "reConnectionEnd 1",
                     "reStopped 0", queryUser} +
             played,
         QStringLiteral("user")},
        {"a station, then an identifier that cannot be decoded",
         {{Id(70), {}}, {bad, {}}},
         QStringList{query(Id(70)), "reConnectionStart 0", query(bad), "reConnectionEnd 1", "reStopped 0"} +
             badPlay,
         {}},
        {"an identifier that cannot be decoded", {{bad, {}}}, badPlay, {}},
    };
    for (const TSequenceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FEvents.clear();
        const qsizetype before = StreamRequests().size();
        for (std::size_t i = 0; i < c.Requests.size(); ++i) {
            const TRequest& request = c.Requests[i];
            if (request.EncodedID.isEmpty())
                TRadioStreamThread::Play(request.Address, false);
            else
                TRadioStreamThread::PlayID(request.EncodedID, QStringLiteral("128"));
            // Waits only after the first request, so the later ones all come while station 70
            // waits two seconds for its playlist.
            if (i == 0 && c.Requests.size() > 1) {
                ASSERT_TRUE(WaitForEvent(QStringLiteral("reConnectionStart")));
            }
        }
        const QString last = c.Events.last();
        // Waits for the last expected event as often as it occurs in the list; for example,
        // "reStopped 0" occurs twice when the bad identifier follows a station.
        ASSERT_TRUE(WaitForEvent(last, static_cast<int>(c.Events.count(last))));
        // Lets the worker finish so that no late event lands after the comparison.
        TRadioStreamThread::AbortAndWait();
        EXPECT_EQ(StreamEvents(), c.Events);
        const QStringList requests = StreamRequests().mid(before);
        EXPECT_FALSE(requests.contains(QStringLiteral("seventyone")));
        if (!c.Played.isEmpty()) {
            ASSERT_FALSE(requests.isEmpty());
            EXPECT_EQ(requests.last(), c.Played);
        }
        // Leaves playback stopped before the next case.
        TRadioStreamThread::Stop();
    }
}

TEST_F(TRadioStreamThreadTest, TitlesChangingFasterThanTheBufferPlaysAreEachReported)
{
    // Forty titles, one per block of 500 bytes (31 ms of audio), all in the buffer when playback starts.
    QString query = KShortBuffer + QStringLiteral("&metaint=500");
    for (int i = 0; i < 40; ++i)
        query += QStringLiteral("&title=%1:A%20-%20T%2").arg(i * 500 + 1).arg(i);
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3"), query), false);
    // T39 is the last title, so every change has been played by then.
    ASSERT_TRUE(WaitUntil([] { return TRadioStreamThread::MetaTitle() == "A - T39"; }, 10s));
    QList<int> reported;
    for (const QString& event : StreamEvents()) {
        if (event.startsWith(QLatin1String("reTitleChanged A - T")))
            reported.append(event.mid(20).toInt());
    }
    // Opening the stream may read past the first blocks; every change from then on is reported.
    ASSERT_FALSE(reported.isEmpty());
    // The first report may be a few titles in, but from there on the numbers must run up to 39
    // with no gap and no repeat.
    EXPECT_LE(reported.first(), 5);
    QList<int> expected;
    for (int i = reported.first(); i < 40; ++i)
        expected.append(i);
    EXPECT_EQ(reported, expected);
}

TEST_F(TRadioStreamThreadTest, StopWhileConnectingLetsTheWorkerReport)
{
    WritePlaylist(60, {{Station(QStringLiteral("slow")), QStringLiteral("128")}});
    // The one-second playlist delay keeps the worker connecting when the stop comes.
    ASSERT_TRUE(FServer->SetFaultRules({Rule(QStringLiteral("/pls/60"), {{QStringLiteral("delay"), 1}})}));
    TRadioStreamThread::PlayID(Id(60), QStringLiteral("128"));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reConnectionStart")));
    TRadioStreamThread::Stop();
    // Stop returns before the worker has ended, so no reStopped has come yet.
    EXPECT_EQ(CountEvents(QStringLiteral("reStopped")), 0);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reStopped")));
    WaitUntil([] { return false; }, 300ms);
    // After the query and reConnectionStart, only the worker's end and one reStopped follow.
    EXPECT_EQ(StreamEvents().mid(2), (QStringList{"reConnectionEnd 1", "reStopped 0"}));
    EXPECT_EQ(TRadioStreamThread::Channel(), 0u);
}

TEST_F(TRadioStreamThreadTest, StopWhileBufferingEndsWithoutPlayback)
{
    // A small burst at the stream's pace keeps the buffer below three quarters for seconds.
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3"), QStringLiteral("burst=2000")), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reBuffering")));
    TRadioStreamThread::Stop();
    // While buffering, unlike while connecting, the stop reports reStopped before it returns.
    EXPECT_EQ(StreamEvents().last(), QStringLiteral("reStopped 0"));
    TRadioStreamThread::AbortAndWait();
    WaitUntil([] { return false; }, 200ms);
    // Neither a late rePlaying nor a second reStopped comes after the worker ends.
    EXPECT_EQ(CountEvents(QStringLiteral("rePlaying")), 0);
    EXPECT_EQ(CountEvents(QStringLiteral("reStopped")), 1);
    EXPECT_EQ(TRadioStreamThread::Channel(), 0u);
}

TEST_F(TRadioStreamThreadTest, ANewRequestWhileBufferingStopsTheOldStreamFirst)
{
    const QString first = StreamURL(QStringLiteral("tone.mp3"), QStringLiteral("burst=2000"));
    const QString second = StreamURL(QStringLiteral("tone.mp3"), QStringLiteral("name=second"));
    TRadioStreamThread::Play(first, false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reBuffering")));
    TRadioStreamThread::Play(second, false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    const QStringList events = StreamEvents();
    // The new request is shown, the buffering stream is stopped, and then the new address is
    // queried again and played.
    EXPECT_EQ(events.mid(events.indexOf(QStringLiteral("reQueryPlay pqStreamURL ") + second)),
              (QStringList{QStringLiteral("reQueryPlay pqStreamURL ") + second, "reStopped 0",
                           QStringLiteral("reQueryPlay pqStreamURL ") + second, "reConnectionStart 0",
                           "reConnectionEnd 0", "reBuffering", "rePlaying 0"}));
    EXPECT_EQ(StreamRequests().last(), QStringLiteral("second"));
}

TEST_F(TRadioStreamThreadTest, StopWhilePlayingFreesTheStreamAndStopWhenIdleDoesNothing)
{
    // Stopping with nothing playing must emit no event at all.
    TRadioStreamThread::Stop();
    EXPECT_TRUE(FEvents.empty());
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3")), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    TRadioStreamThread::Stop();
    EXPECT_EQ(StreamEvents().last(), QStringLiteral("reStopped 0"));
    EXPECT_EQ(TRadioStreamThread::Channel(), 0u);
    EXPECT_TRUE(TRadioStreamThread::StationTitle().isEmpty());
}

TEST_F(TRadioStreamThreadTest, ReconnectsAfterTheStreamEndsWithACountdown)
{
    TRadioStreamThread::SetReconnectInterval(100ms);
    // Cuts the first stream once after 24000 bytes; the reconnection then gets the whole stream.
    ASSERT_TRUE(
        FServer->SetFaultRules({Rule(QStringLiteral("/stream/"), {{QStringLiteral("cut"), 24000}}, 1)}));
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3"), KShortBuffer), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reLinkState 1")));
    const QStringList events = StreamEvents();
    const qsizetype lost = events.indexOf(QStringLiteral("reLinkState 0"));
    ASSERT_GE(lost, 0);
    EXPECT_EQ(events.mid(lost),
              (QStringList{"reLinkState 0", "reReconnectCountdown 4", "reReconnectCountdown 3",
                           "reReconnectCountdown 2", "reReconnectCountdown 1", "reReconnectAttempt 1",
                           "reConnectionEnd 0", "reBuffering", "reLinkState 1"}));
    // At least 450 ms between loss and attempt shows that the countdown steps wait for the 100 ms
    // interval and do not fire at once.
    EXPECT_GE(EventTime(QStringLiteral("reReconnectAttempt")) - EventTime(QStringLiteral("reLinkState 0")),
              450);
    // Only the first connection and one reconnection reached the server.
    EXPECT_EQ(StreamRequests().size(), 2);
}

struct TLossCase
{
    const char* Name;
    bool Reconnect;
    int MaxAttempts;
    QStringList Tail; // the events after the loss
};

TEST_F(TRadioStreamThreadTest, LossesEndPlaybackWhenReconnectionIsOffOrUsedUp)
{
    TRadioStreamThread::SetReconnectInterval(20ms);
    const QStringList countdown{"reReconnectCountdown 4", "reReconnectCountdown 3", "reReconnectCountdown 2",
                                "reReconnectCountdown 1"};
    // With reconnection off the loss ends at once in seConnectionLost. With two attempts allowed,
    // both attempts meet the 503 rule and the second failure ends in seReconnectionFailed.
    const TLossCase cases[] = {
        {"reconnection off", false, 0, {"reLinkState 0", "reError seConnectionLost", "reStopped 0"}},
        {"two attempts allowed", true, 2,
         QStringList{"reLinkState 0"} + countdown + QStringList{"reReconnectAttempt 1", "reConnectionEnd 0"} +
             countdown +
             QStringList{"reReconnectAttempt 2", "reConnectionEnd 0", "reError seReconnectionFailed",
                         "reStopped 0"}},
    };
    int number = 0;
    for (const TLossCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ++number;
        FEvents.clear();
        TLumetraRegistrySettings::SetReconnect(c.Reconnect);
        TLumetraRegistrySettings::SetMaxReconnectAttemptsNumber(c.MaxAttempts);
        // Another cut per case, so that the server counts the uses of a new rule.
        ASSERT_TRUE(FServer->SetFaultRules(
            {Rule(QStringLiteral("/stream/"), {{QStringLiteral("cut"), 24000 + number}}, 1),
             Rule(QStringLiteral("/stream/"), {{QStringLiteral("status"), 503}})}));
        TRadioStreamThread::Play(
            StreamURL(QStringLiteral("tone.mp3"), KShortBuffer + QStringLiteral("&case=%1").arg(number)),
            false);
        ASSERT_TRUE(WaitForEvent(QStringLiteral("reError"), 1, 15s));
        const QStringList events = StreamEvents();
        EXPECT_EQ(events.mid(events.indexOf(QStringLiteral("reLinkState 0"))), c.Tail);
        // Clears the rules so that the next case starts from a plain server.
        ASSERT_TRUE(FServer->SetFaultRules({}));
    }
}

TEST_F(TRadioStreamThreadTest, StopDuringTheCountdownPreventsTheReconnection)
{
    TRadioStreamThread::SetReconnectInterval(100ms);
    ASSERT_TRUE(FServer->SetFaultRules({Rule(QStringLiteral("/stream/"), {{QStringLiteral("cut"), 24000}})}));
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3"), KShortBuffer), false);
    // Stops at the first countdown step, before any attempt.
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reReconnectCountdown 4")));
    TRadioStreamThread::Stop();
    EXPECT_EQ(StreamEvents().last(), QStringLiteral("reStopped 0"));
    // 800 ms is eight 100 ms intervals, long enough for further steps or an attempt if the stop
    // had not ended the countdown.
    WaitUntil([] { return false; }, 800ms);
    EXPECT_EQ(CountEvents(QStringLiteral("reReconnectAttempt")), 0);
    EXPECT_EQ(CountEvents(QStringLiteral("reReconnectCountdown 3")), 0);
}

TEST_F(TRadioStreamThreadTest, AStallThatRecoversWithinFiveSecondsCancelsTheCountdown)
{
    // The server pauses for three seconds after two seconds of audio.
    TRadioStreamThread::Play(
        StreamURL(QStringLiteral("tone.mp3"), KShortBuffer + QStringLiteral("&stall_at=32000&stall=3")),
        false);
    // The server pauses three seconds and then goes on, so the link must come back without a new
    // connection.
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reLinkState 1"), 1, 10s));
    WaitUntil([] { return false; }, 1500ms);
    const QStringList events = StreamEvents();
    const qsizetype stalled = events.indexOf(QStringLiteral("reLinkState 0"));
    ASSERT_GE(stalled, 0);
    const qsizetype resumed = events.indexOf(QStringLiteral("reLinkState 1"));
    EXPECT_GT(resumed, stalled);
    // Between the stall and the return, only countdown steps may appear.
    for (const QString& event : events.mid(stalled + 1, resumed - stalled - 1)) {
        EXPECT_TRUE(event.startsWith(QLatin1String("reReconnectCountdown"))) << event.toStdString();
    }
    // Nothing follows the return within 1.5 s, so the countdown was stopped and did not go on.
    EXPECT_EQ(events.mid(resumed + 1), QStringList());
    EXPECT_EQ(CountEvents(QStringLiteral("reReconnectAttempt")), 0);
}

struct TStopCase
{
    const char* Name;
    QString Query;         // of the played address
    QJsonArray Rules;      // fault rules for the stream
    QString Marker;        // the event that shows the state
    QStringList AfterStop; // every event from the stop on
};

TEST_F(TRadioStreamThreadTest, EveryStopEndsInOneStoppedEvent)
{
    // A 200 ms interval keeps the countdown long enough for the stop to land in it.
    TRadioStreamThread::SetReconnectInterval(200ms);
    const QString stream = QStringLiteral("/stream/tone.mp3");
    // Slow answers give the stop two seconds to come. The first connection ends after some 24000 bytes
    // (another count per case, as the server counts the uses of rules per content of its rules file), the
    // reconnection is answered late and then fails or opens.
    int cut = 24000;
    // The cut serves the first connection only; Then answers every later request. The ++cut gives
    // each case a rule of its own.
    const auto lost = [&](const QJsonObject& Then) {
        return QJsonArray{Rule(stream, {{QStringLiteral("cut"), ++cut}}, 1), Rule(stream, Then)};
    };
    const QJsonObject late{{QStringLiteral("delay"), 2}};
    const QJsonObject lateFailure{{QStringLiteral("delay"), 2}, {QStringLiteral("status"), 503}};
    // A stop that ends a connect phase or a reconnection attempt adds reConnectionEnd 1 before
    // reStopped; a stop while buffering, playing or counting down gives reStopped alone.
    const TStopCase cases[] = {
        {"connecting, then the stream opens",
         KShortBuffer + QStringLiteral("&delay=2"),
         {},
         QStringLiteral("reConnectionStart"),
         {"reConnectionEnd 1", "reStopped 0"}},
        {"connecting, then the connection fails",
         KShortBuffer + QStringLiteral("&delay=2&status=503"),
         {},
         QStringLiteral("reConnectionStart"),
         {"reConnectionEnd 1", "reStopped 0"}},
        {"buffering", QStringLiteral("burst=2000"), {}, QStringLiteral("reBuffering"), {"reStopped 0"}},
        {"playing", KShortBuffer, {}, QStringLiteral("rePlaying"), {"reStopped 0"}},
        {"waiting to reconnect",
         KShortBuffer,
         lost(late),
         QStringLiteral("reReconnectCountdown"),
         {"reStopped 0"}},
        {"reconnecting, then the attempt fails",
         KShortBuffer,
         lost(lateFailure),
         QStringLiteral("reReconnectAttempt"),
         {"reConnectionEnd 1", "reStopped 0"}},
        {"reconnecting, then the stream opens",
         KShortBuffer,
         lost(late),
         QStringLiteral("reReconnectAttempt"),
         {"reConnectionEnd 1", "reStopped 0"}},
    };
    for (const TStopCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FEvents.clear();
        ASSERT_TRUE(FServer->SetFaultRules(c.Rules));
        TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3"), c.Query), false);
        ASSERT_TRUE(WaitForEvent(c.Marker));
        const qsizetype stop = StreamEvents().size();
        TRadioStreamThread::Stop();
        // Lets the worker finish before the events after the stop are compared.
        TRadioStreamThread::AbortAndWait();
        EXPECT_EQ(EventsAfter(stop), c.AfterStop);
        EXPECT_EQ(TRadioStreamThread::Channel(), 0u);
    }
}

enum class TRequestAction
{
    Stop,
    PlayAnother,
    Close,         // as the program does when it ends
    AbortThenStop, // as the main window does when it closes
};

struct TReconnectionRequestCase
{
    const char* Name;
    TRequestAction Action;
    QStringList Events; // from the action on
};

TEST_F(TRadioStreamThreadTest, ARequestDuringAReconnectionAttemptSavesTheRecordingFirst)
{
    TRadioStreamThread::SetReconnectInterval(20ms);
    // A copy under another name gives a second address for the PlayAnother case.
    ASSERT_TRUE(QFile::copy(FServer->Root() + QStringLiteral("/streams/tone.mp3"),
                            FServer->Root() + QStringLiteral("/streams/other.mp3")));
    const QString other = StreamURL(QStringLiteral("other.mp3"), KShortBuffer);
    const QString queryOther = QStringLiteral("reQueryPlay pqStreamURL ") + other;
    const QStringList stopped{"reRecordingEnd 0", "reConnectionEnd 1", "reStopped 0"};
    const TReconnectionRequestCase cases[] = {
        {"stop", TRequestAction::Stop, stopped},
        {"another station",
         TRequestAction::PlayAnother,
         {"reRecordingEnd 0", queryOther, "reConnectionEnd 1", "reStopped 0", queryOther,
          "reConnectionStart 0", "reConnectionEnd 0", "reBuffering", "rePlaying 0"}},
        {"closing", TRequestAction::Close, stopped},
        {"waiting for the worker, then a stop",
         TRequestAction::AbortThenStop,
         {"reConnectionEnd 1", "reRecordingEnd 0", "reStopped 0"}},
    };
    int number = 0;
    for (const TReconnectionRequestCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FEvents.clear();
        FSaved.clear();
        // The stream ends after 24000 bytes; the reconnection attempt is answered only after two seconds.
        const QString stream = QStringLiteral("/stream/tone.mp3");
        ASSERT_TRUE(FServer->SetFaultRules({Rule(stream, {{QStringLiteral("cut"), 24000 + ++number}}, 1),
                                            Rule(stream, {{QStringLiteral("delay"), 2}})}));
        TRadioStreamThread::Play(
            StreamURL(QStringLiteral("tone.mp3"),
                      KShortBuffer + QStringLiteral("&metaint=1000&title=0:A%20-%20One&case=%1").arg(number)),
            false);
        ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
        // Record mode 2 is turned on once playback runs, so the track of A - One is being recorded
        // when the stream is cut.
        TRadioStreamThread::SetRecordMode(2);
        ASSERT_TRUE(WaitForEvent(QStringLiteral("reReconnectAttempt 1")));
        const qsizetype attempt = StreamEvents().size();
        switch (c.Action) {
        case TRequestAction::Stop:
            TRadioStreamThread::Stop();
            TRadioStreamThread::AbortAndWait();
            break;
        case TRequestAction::PlayAnother:
            TRadioStreamThread::Play(other, false);
            // The second rePlaying is the other station's.
            ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying"), 2));
            break;
        case TRequestAction::Close:
            TRadioStreamThread::Finalize();
            // Sets the interval again for the next cases, as the earlier call was made before
            // Finalize.
            TRadioStreamThread::Initialize(FWindow->Handle());
            TRadioStreamThread::SetReconnectInterval(20ms);
            break;
        case TRequestAction::AbortThenStop:
            TRadioStreamThread::AbortAndWait();
            TRadioStreamThread::Stop();
            break;
        }
        // Every action but AbortThenStop saves the recording (reRecordingEnd 0) before the worker
        // ends. AbortThenStop first waits for the worker's end and only then stops and saves.
        EXPECT_EQ(EventsAfter(attempt), c.Events);
        // Each path saves exactly one track, under the tone folder, with the title A - One, and
        // leaves record mode at 0.
        ASSERT_EQ(FSaved.size(), 1);
        EXPECT_TRUE(FSaved.first().contains(QLatin1String("/tone/A - One"))) << FSaved.first().toStdString();
        EXPECT_EQ(TRadioStreamThread::RecordMode(), 0);
        TRadioStreamThread::Stop();
    }
}

TEST_F(TRadioStreamThreadTest, AStallThatRecoversKeepsTheAttemptCounterUntilAReconnectionSucceeds)
{
    // Allows two attempts, so a stall that kept its count of one still leaves room for attempt 2.
    TLumetraRegistrySettings::SetMaxReconnectAttemptsNumber(2);
    // The first connection pauses for three seconds after two seconds of audio and ends after four;
    // the second ends after 24000 bytes; the third plays on.
    const QString stream = QStringLiteral("/stream/tone.mp3");
    // The first connection stalls at 32000 bytes for three seconds and is cut at 64000. The second
    // is cut at 24000 bytes, and later connections play on.
    ASSERT_TRUE(FServer->SetFaultRules({Rule(stream,
                                             {{QStringLiteral("stall_at"), 32000},
                                              {QStringLiteral("stall"), 3},
                                              {QStringLiteral("cut"), 64000}},
                                             1),
                                        Rule(stream, {{QStringLiteral("cut"), 24000}}, 1)}));
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3"), KShortBuffer), false);
    // The default interval is kept for the first connection, so the stall recovers during its
    // countdown without an attempt.
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reLinkState 1"), 1, 10s));
    EXPECT_EQ(CountEvents(QStringLiteral("reReconnectAttempt")), 0);
    // Shorter from here on, so the reconnections after the cuts follow quickly.
    TRadioStreamThread::SetReconnectInterval(20ms);
    // The third reLinkState 1 is the return after the second cut.
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reLinkState 1"), 3, 10s));
    const QStringList events = StreamEvents();
    const QStringList countdown{"reReconnectCountdown 4", "reReconnectCountdown 3", "reReconnectCountdown 2",
                                "reReconnectCountdown 1"};
    // The stall used attempt 1; the reconnection that succeeds starts the count again.
    const QStringList expected =
        QStringList{"reLinkState 0"} + countdown +
        QStringList{"reReconnectAttempt 2", "reConnectionEnd 0", "reBuffering", "reLinkState 1",
                    "reLinkState 0"} +
        countdown + QStringList{"reReconnectAttempt 1", "reConnectionEnd 0", "reBuffering", "reLinkState 1"};
    const qsizetype resumed = events.indexOf(QStringLiteral("reLinkState 1"));
    // Compares from the first loss after the stall's recovery, which is the first cut.
    EXPECT_EQ(events.mid(events.indexOf(QStringLiteral("reLinkState 0"), resumed)), expected);
}

} // namespace
