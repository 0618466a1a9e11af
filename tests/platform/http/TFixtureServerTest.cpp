/*
 * Checks the fixture server through the program's own HTTP handle and HttpGet: metadata
 * interleaving, plain streams, the announced bitrate, real-time pacing and fault rules. SetUp
 * starts a fresh server on a temporary root for each test, and each test generates its audio with
 * ffmpeg, so python3 and ffmpeg must be on the path. ReadStream installs curl callbacks that
 * collect the raw headers and body into a TStreamReply, which the tests then parse.
 */
#include "TFixtureServer.h"

#include <chrono>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QStringDecoder>

#include "platform/http/THttpDownload.h"
#include "platform/http/THttpHandle.h"

using namespace std::chrono_literals;

namespace {

// A stream read through the program's own HTTP handle, as the audio engine reads one.
struct TStreamReply
{
    CURLcode Result = CURLE_OK;
    QByteArray Head;
    QByteArray Body;

    // Returns the trimmed value of the first header line whose name matches regardless of case, or
    // an empty array when there is none.
    QByteArray Header(const QByteArray& name) const
    {
        for (const QByteArray& line : Head.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// Shared by the header and body callbacks. Returning size * count tells curl that every byte was
// taken; any other count would make curl abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

TStreamReply ReadStream(const QString& url, bool withMetadata, std::chrono::milliseconds limit = 5s)
{
    THttpRequest request;
    request.URL = url;
    request.TotalTimeout = limit;
    THttpHandle handle(request);
    // The Icy-MetaData header asks the server to interleave metadata. The list must outlive
    // Perform, and it is freed only afterwards.
    curl_slist* headers = withMetadata ? curl_slist_append(nullptr, "Icy-MetaData: 1") : nullptr;
    TStreamReply reply;
    curl_easy_setopt(handle.Get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle.Get(), CURLOPT_HEADERFUNCTION, &Append);
    curl_easy_setopt(handle.Get(), CURLOPT_HEADERDATA, &reply.Head);
    curl_easy_setopt(handle.Get(), CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(handle.Get(), CURLOPT_WRITEDATA, &reply.Body);
    reply.Result = handle.Perform();
    curl_slist_free_all(headers);
    return reply;
}

class TFixtureServerTest : public testing::Test
{
protected:
    // Asserting in SetUp stops the test when the server did not start and prints its error text.
    void SetUp() override { ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString(); }

    // Encodes a sine tone of the given length into Root()/streams/name.
    QByteArray MakeTone(const QString& name, const QStringList& codec, int seconds)
    {
        QDir().mkpath(FServer.Root() + "/streams");
        const QString path = FServer.Root() + "/streams/" + name;
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-loglevel", "error", "-f", "lavfi", "-i",
                                           QString("sine=frequency=440:duration=%1").arg(seconds)} +
                                   codec + QStringList{path});
        EXPECT_TRUE(ffmpeg.waitForFinished(20000) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().data();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TFixtureServer FServer;
};

const QStringList Mp3{"-c:a", "libmp3lame", "-b:a", "128k"};

TEST_F(TFixtureServerTest, MetadataBlocksFollowTheIntervalWithTitlesAtTheirPositions)
{
    const QByteArray audio = MakeTone("tone.mp3", Mp3, 1);
    const QString url = FServer.URL("/stream/"
                                    "tone.mp3?pace=none&loop=0&metaint=1000&charset=cp1251&title=0:First&"
                                    "title=2500:%D0%92%D1%82%D0%BE%D1%80%D0%BE%D0%B9");

    const TStreamReply reply = ReadStream(url, true);

    ASSERT_EQ(reply.Result, CURLE_OK);
    EXPECT_EQ(reply.Header("icy-metaint"), "1000");
    QByteArray stripped;
    QMap<qsizetype, QByteArray> titles;
    // Splits the body into 1000-byte audio blocks. After each block comes a length byte counted in
    // 16-byte units, then that many metadata bytes; for example, a length byte of 2 means 32 bytes
    // of metadata. Each title is keyed by the audio offset at which it appears.
    for (qsizetype pos = 0; pos < reply.Body.size();) {
        const QByteArray block = reply.Body.mid(pos, 1000);
        stripped += block;
        pos += block.size();
        // A short block, or a block that ends the body, has no length byte after it.
        if (block.size() < 1000 || pos >= reply.Body.size())
            break;
        const int length = static_cast<unsigned char>(reply.Body[pos]) * 16;
        if (length > 0)
            titles[stripped.size()] = reply.Body.mid(pos + 1, length);
        pos += 1 + length;
    }
    EXPECT_EQ(stripped, audio);
    ASSERT_EQ(titles.size(), 2);
    // The title timed at 0 arrives at the first boundary, 1000, and the one at 2500 at the next
    // boundary, 3000. Metadata is padded with zero bytes, so the text is cut at the first NUL
    // before comparing.
    EXPECT_TRUE(titles.value(1000).startsWith("StreamTitle='First';\0"));
    auto fromWindows1251 = QStringDecoder("windows-1251");
    EXPECT_EQ(QString(fromWindows1251(titles.value(3000))).section(QChar(0), 0, 0), "StreamTitle='Второй';");
}

TEST_F(TFixtureServerTest, StreamWithoutMetadataRequestIsPlainAudio)
{
    const QByteArray audio = MakeTone("tone.mp3", Mp3, 1);

    const TStreamReply reply = ReadStream(FServer.URL("/stream/tone.mp3?pace=none&loop=0&title=0:X"), false);

    ASSERT_EQ(reply.Result, CURLE_OK);
    EXPECT_TRUE(reply.Header("icy-metaint").isEmpty());
    EXPECT_EQ(reply.Body, audio);
}

TEST_F(TFixtureServerTest, AnnouncedBitrateComesFromTheAudio)
{
    struct TCase
    {
        const char* Name;
        QStringList Codec;
    };
    for (const TCase& c :
         {TCase{"tone.mp3", Mp3}, TCase{"tone.aac", {"-c:a", "aac", "-b:a", "96k", "-f", "adts"}},
          TCase{"tone.ogg", {"-c:a", "libvorbis", "-q:a", "4"}}}) {
        SCOPED_TRACE(c.Name);
        const QByteArray audio = MakeTone(c.Name, c.Codec, 2);
        // The expected kbit/s comes from the file itself: bytes times 8 over the 2-second length,
        // in thousands. For example, 32000 bytes give 128, and the header may differ by 15%.
        const double expected = audio.size() * 8 / 2.0 / 1000;

        const TStreamReply reply =
            ReadStream(FServer.URL(QString("/stream/") + c.Name + "?loop=0&pace=none"), false);

        EXPECT_NEAR(reply.Header("icy-br").toDouble(), expected, expected * 0.15);
    }
}

TEST_F(TFixtureServerTest, RealTimeStreamSendsItsBurstThenKeepsToTheBitrate)
{
    MakeTone("tone.mp3", Mp3, 10); // 16000 bytes a second

    // Without pace=none the server keeps to real time: after the 20000-byte burst it sends about
    // 16000 bytes a second, so by the 1.5 s timeout the body holds the burst and less than three
    // seconds' worth more.
    const TStreamReply reply = ReadStream(FServer.URL("/stream/tone.mp3?burst=20000"), false, 1500ms);

    EXPECT_EQ(reply.Result, CURLE_OPERATION_TIMEDOUT);
    EXPECT_GE(reply.Body.size(), 20000);
    EXPECT_LT(reply.Body.size(), 20000 + 3 * 16000);
}

TEST_F(TFixtureServerTest, FaultRuleAppliesAsOftenAsItSays)
{
    FServer.WriteFile("catalogue/genre.json", "[]");
    // With times set to 1 only the first request gets the 503. The second request is served the
    // file written above.
    FServer.SetFaultRules(
        QJsonArray{QJsonObject{{"path", "/genre/"}, {"params", QJsonObject{{"status", 503}}}, {"times", 1}}});
    THttpRequest request;
    request.URL = FServer.URL("/genre/");
    QByteArray body;

    EXPECT_EQ(HttpGet(request, 100, body).Status, 503);
    EXPECT_EQ(HttpGet(request, 100, body).Code, S_OK);
    EXPECT_EQ(body, "[]");
}

} // namespace
