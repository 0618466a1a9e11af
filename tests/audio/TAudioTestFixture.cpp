/*
 * Helpers of the playback test fixture. SetUp builds a fresh user environment, starts the fixture
 * server and points the stream host at it, then wires the playback classes to a message window
 * whose receiver appends each event with its time to FEvents; TearDown takes these down again but
 * leaves the engine initialized. Events arrive only while WaitUntil processes the event loop, and
 * the query methods filter FEvents by message or text prefix. Audio files are generated, decoded
 * and probed by running ffmpeg and ffprobe.
 */
#include "TAudioTestFixture.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include "audio/TAudioEngineUnit.h"
#include "audio/TAudioFileStreamUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "audio/TRadioStreamUnit.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraRegistrySettingsUnit.h"

namespace {

// Runs a tool with its output and errors merged and returns that output trimmed. A tool still
// running after 30 s yields a message instead, which callers that expect empty output read as
// failure.
QString RunTool(const QString& Program, const QStringList& Arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program, Arguments);
    if (!process.waitForFinished(30000))
        return QStringLiteral("%1 did not finish").arg(Program);
    return QString::fromUtf8(process.readAll()).trimmed();
}

} // namespace

QByteArray Mp3Frame(bool Padding)
{
    // Only the third header byte differs between the two sizes; everything after the header is
    // zero bytes.
    QByteArray frame(Padding ? 418 : 417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = Padding ? '\x92' : '\x90';
    return frame;
}

QString DescribeEvent(const TMessage& Message)
{
    return DescribeEventMessage(Message);
}

void TAudioTestFixture::SetUp()
{
    FEnvironment = std::make_unique<TScopedUserEnvironment>();
    FServer = std::make_unique<TFixtureServer>();
    ASSERT_TRUE(FServer->Start()) << FServer->ErrorText().toStdString();
    qputenv("KOLVENA_STREAM_HOST", FServer->HostAndPort().toUtf8());
    TLumetraRegistrySettings::SetMusicFolder(FEnvironment->Root() + QStringLiteral("/Music/"));
    // The engine is initialized only when it is not already running, since TearDown leaves it
    // running for the next test.
    if (!GetAudioEngine().IsInitialized())
        InitializeAudioEngine();
    // Each message is stored with its code, its text and the milliseconds read from FClock.
    FWindow = std::make_unique<TMessageWindow>([this](TMessage& message) {
        FEvents.push_back(
            {message.Msg, static_cast<int>(message.WParam), DescribeEvent(message), FClock.elapsed()});
    });
    TRadioStream::Initialize();
    // The lambda captures this, so TearDown must clear OnSave before the fixture is gone.
    TRadioStream::OnSave = [this](const QString& path) { FSaved.append(path); };
    TRadioStreamThread::Initialize(FWindow->Handle());
    TRadioStreamThread::SetVolume(1.0);
    TAudioFileStream::Initialize(FWindow->Handle());
    FClock.start();
}

void TAudioTestFixture::TearDown()
{
    // Playback is stopped and the radio thread finalized before the window that receives their
    // events is destroyed, and the window goes before the server.
    TAudioFileStream::Stop();
    TRadioStreamThread::Finalize();
    TRadioStream::OnSave = nullptr;
    FWindow.reset();
    FServer.reset();
}

QStringList TAudioTestFixture::Mp3Options()
{
    return {QStringLiteral("-c:a"),           QStringLiteral("libmp3lame"),
            QStringLiteral("-b:a"),           QStringLiteral("128k"),
            QStringLiteral("-write_xing"),    QStringLiteral("0"),
            QStringLiteral("-id3v2_version"), QStringLiteral("0")};
}

bool TAudioTestFixture::MakeStreamFile(const QString& Name, double Seconds, const QStringList& OutputOptions,
                                       const QString& Source)
{
    const QString folder = FServer->Root() + QStringLiteral("/streams/");
    QDir().mkpath(folder);
    // For example, 0.5 seconds of the default tone becomes the input
    // "sine=frequency=440:duration=0.5".
    QStringList arguments{QStringLiteral("-y"),
                          QStringLiteral("-loglevel"),
                          QStringLiteral("error"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          Source + QStringLiteral(":duration=%1").arg(Seconds)};
    arguments << OutputOptions << folder + Name;
    // With -loglevel error ffmpeg prints nothing on success, so success means empty output and the
    // file existing.
    return RunTool(QStringLiteral("ffmpeg"), arguments).isEmpty() && QFile::exists(folder + Name);
}

QString TAudioTestFixture::StreamURL(const QString& Name, const QString& Query) const
{
    // An empty Query adds no "?".
    return FServer->URL(QStringLiteral("/stream/") + Name +
                        (Query.isEmpty() ? QString() : QLatin1Char('?') + Query));
}

void TAudioTestFixture::WritePlaylist(int Id, const std::vector<std::pair<QString, QString>>& Streams,
                                      const QString& Agent)
{
    // For two streams the text is "NumberOfEntries=2" followed by File1 and Bitrate1, then File2
    // and Bitrate2. An AgentN line follows each entry only when Agent is given.
    QString text = QStringLiteral("[playlist]\nNumberOfEntries=%1\n").arg(Streams.size());
    for (std::size_t i = 0; i < Streams.size(); ++i) {
        text +=
            QStringLiteral("File%1=%2\nBitrate%1=%3\n").arg(i + 1).arg(Streams[i].first, Streams[i].second);
        if (!Agent.isEmpty())
            text += QStringLiteral("Agent%1=%2\n").arg(i + 1).arg(Agent);
    }
    ASSERT_TRUE(FServer->WriteFile(QStringLiteral("pls/%1").arg(Id), text.toUtf8()));
}

bool TAudioTestFixture::WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Limit)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the limit, so one that already holds succeeds at once.
    // Processing events is what delivers the posted playback messages to FWindow.
    while (!Condition()) {
        if (clock.elapsed() > Limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

int TAudioTestFixture::CountEvents(const QString& Prefix) const
{
    return static_cast<int>(std::count_if(FEvents.begin(), FEvents.end(), [&](const TReceivedEvent& event) {
        return event.Text.startsWith(Prefix);
    }));
}

bool TAudioTestFixture::WaitForEvent(const QString& Prefix, int Count, std::chrono::milliseconds Limit)
{
    // This counts by prefix, so "reStopped" also matches "reStopped 0".
    return WaitUntil([&] { return CountEvents(Prefix) >= Count; }, Limit);
}

qint64 TAudioTestFixture::EventTime(const QString& Prefix) const
{
    for (const TReceivedEvent& event : FEvents) {
        if (event.Text.startsWith(Prefix))
            return event.Milliseconds;
    }
    return -1;
}

QStringList TAudioTestFixture::StreamEvents() const
{
    QStringList texts;
    for (const TReceivedEvent& event : FEvents) {
        if (event.Msg != WM_RADIO_STREAM_EVENT)
            continue;
        // Buffering is recognized by its code, not its text, and a run of it shows as one line:
        // reBuffering, reBuffering, rePlaying gives reBuffering, rePlaying.
        const bool buffering = event.Code == reBuffering;
        if (buffering && !texts.isEmpty() && texts.last() == QLatin1String("reBuffering"))
            continue;
        texts.append(buffering ? QStringLiteral("reBuffering") : event.Text);
    }
    return texts;
}

QStringList TAudioTestFixture::FileEvents() const
{
    QStringList texts;
    for (const TReceivedEvent& event : FEvents) {
        if (event.Msg == WM_AUDIO_FILE_EVENT)
            texts.append(event.Text);
    }
    return texts;
}

QString TAudioTestFixture::MusicFolder() const
{
    return FEnvironment->Root() + QStringLiteral("/Music/");
}

QStringList TAudioTestFixture::SavedFiles() const
{
    QStringList files;
    QDirIterator iterator(MusicFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (iterator.hasNext()) {
        const QString file = iterator.next();
        // Cue sheets are skipped, and sorting makes the list independent of directory order.
        if (!file.endsWith(QStringLiteral(".cue")))
            files.append(file);
    }
    files.sort();
    return files;
}

QString TAudioTestFixture::DecodeErrors(const QString& File)
{
    // Empty output means ffmpeg decoded the whole file without error.
    return RunTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), File,
                    QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
}

double TAudioTestFixture::FramesSeconds(const QString& File)
{
    const QStringList values =
        RunTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_name,sample_rate,nb_read_packets"),
                                            QStringLiteral("-of"), QStringLiteral("csv=p=0"), File})
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Any output that does not split into exactly three values gives -1.
    if (values.size() != 3)
        return -1;
    // The values are read as codec, sample rate and packet count. Each packet is taken as one
    // frame of 1024 samples for AAC or 1152 otherwise, so 100 MP3 packets at 44100 Hz give about
    // 2.61 s.
    const double samplesPerFrame = values[0] == QLatin1String("aac") ? 1024 : 1152;
    return values[2].toDouble() * samplesPerFrame / values[1].toDouble();
}

QJsonObject TAudioTestFixture::ProbeTags(const QString& File)
{
    const QString json = RunTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                             QStringLiteral("-show_entries"), QStringLiteral("format_tags"),
                                                             QStringLiteral("-of"), QStringLiteral("json"), File});
    // A failed parse or missing keys give an empty object.
    return QJsonDocument::fromJson(json.toUtf8()).object()[QStringLiteral("format")][QStringLiteral("tags")].toObject();
}
