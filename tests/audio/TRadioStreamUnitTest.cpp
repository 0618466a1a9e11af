#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <id3v2tag.h>
#include <mpegfile.h>
#include <textidentificationframe.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "TAudioTestFixture.h"
#include "audio/TAudioEngineUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "audio/TRadioStreamUnit.h"
#include "core/LumetraUtils.h"
#include "core/TLumetraPathManagerUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "platform/id3v1/TID3v1Tag.h"
#include "support/TCaseName.h"
#include "support/TTestFiles.h"

namespace {

using namespace std::chrono_literals;

// One frame duration of MPEG-1 layer III at 44100 Hz.
constexpr double KMp3Frame = 1152.0 / 44100.0;

TID3v1Tag ReadTag(const QString& Path)
{
    TID3v1Tag tag;
    EXPECT_TRUE(tag.FromBytes(ReadTestFile(Path)));
    return tag;
}

// What a music library reads from a saved file's ID3v2 tag, through TagLib.
struct TLibraryTags
{
    int Version = 0;
    bool Utf8 = false; // every text frame
    QString Title;
    QString Artist;
    QString Album;
    QString Date;
    QString Comment;
};

QString FromTagString(const TagLib::String& Text)
{
    return QString::fromStdString(Text.to8Bit(true));
}

// An ADTS file is read as an MPEG file: TagLib finds the tag before the audio all the same.
TLibraryTags ReadLibraryTags(const QString& Path)
{
    TagLib::MPEG::File file(QFile::encodeName(Path).constData(), false);
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    if (tag == nullptr || tag->isEmpty())
        return {};
    TLibraryTags tags{static_cast<int>(tag->header()->majorVersion()), true, FromTagString(tag->title()),
                      FromTagString(tag->artist()), FromTagString(tag->album()), {}, FromTagString(tag->comment())};
    for (TagLib::ID3v2::Frame* frame : tag->frameList()) {
        if (const auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
            tags.Utf8 = tags.Utf8 && text->textEncoding() == TagLib::String::UTF8;
            if (frame->frameID() == "TDRC")
                tags.Date = FromTagString(text->toString());
        }
    }
    return tags;
}

// The audio of a saved file: what lies between its ID3v2 tag and its ID3v1 tag.
QByteArray SavedAudio(const QString& Path)
{
    QByteArray bytes = ReadTestFile(Path);
    if (bytes.startsWith("ID3") && bytes.size() >= 10) {
        qsizetype size = 10;
        for (int i = 6; i < 10; ++i)
            size += qsizetype{static_cast<unsigned char>(bytes[i]) & 0x7Fu} << (7 * (9 - i));
        bytes.remove(0, size);
    }
    if (bytes.size() >= TID3v1Tag::KTagSize && bytes.right(TID3v1Tag::KTagSize).startsWith("TAG"))
        bytes.chop(TID3v1Tag::KTagSize);
    return bytes;
}

// The next byte of the stream that the decoder of the playing channel reads.
std::uint64_t DecoderPosition()
{
    return GetAudioEngine().GetFilePosition(TRadioStreamThread::Channel(), TFilePosition::Current);
}

class TRadioStreamTest : public TAudioTestFixture
{
protected:
    // The duration of the frames in bytes [From, To) of a stream file, as ffprobe counts them.
    double SourceSeconds(const QString& Name, qint64 From, qint64 To) const
    {
        const QByteArray bytes =
            ReadTestFile(FServer->Root() + QStringLiteral("/streams/") + Name).mid(From, To - From);
        const QString slice =
            FFolder.filePath(QStringLiteral("slice") + QFileInfo(Name).suffix().prepend('.'));
        EXPECT_TRUE(WriteTestFile(slice, bytes));
        return FramesSeconds(slice);
    }

    void ExpectSavedTrack(const QString& Path, double Seconds, double Tolerance = KMp3Frame * 1.01)
    {
        SCOPED_TRACE(Path.toStdString());
        ASSERT_TRUE(QFile::exists(Path));
        EXPECT_EQ(DecodeErrors(Path), QString());
        EXPECT_NEAR(FramesSeconds(Path), Seconds, Tolerance);
    }

    void PlayAndRecord(const QString& URL, std::uint8_t Mode)
    {
        TRadioStreamThread::Play(URL, false);
        ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
        TRadioStreamThread::SetRecordMode(Mode);
    }

    QTemporaryDir FFolder;
};

// Three tracks of two seconds each in a six-second 128 kbit/s tone.
const QString KThreeTracks =
    QStringLiteral("title=0:A%20-%20One&title=32000:B%20-%20Two&title=64000:C%20-%20Three&"
                   "loop=0&name=Test%20FM");

TEST_F(TRadioStreamTest, ModeTwoSavesEveryFinishedTrackBetweenItsTitleChanges)
{
    ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 6));
    PlayAndRecord(StreamURL(QStringLiteral("tone.mp3"), KThreeTracks), 2);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged C - Three")));
    TRadioStreamThread::Stop();
    const QString folder = MusicFolder() + QStringLiteral("Test FM/");
    EXPECT_EQ(SavedFiles(),
              (QStringList{folder + "A - One.mp3", folder + "B - Two.mp3", folder + "C - Three.mp3"}));
    EXPECT_EQ(FSaved, SavedFiles());
    ExpectSavedTrack(folder + "A - One.mp3", SourceSeconds(QStringLiteral("tone.mp3"), 0, 32000));
    ExpectSavedTrack(folder + "B - Two.mp3", SourceSeconds(QStringLiteral("tone.mp3"), 32000, 64000));
    EXPECT_EQ(DecodeErrors(folder + "C - Three.mp3"), QString());
    const TID3v1Tag tag = ReadTag(folder + "B - Two.mp3");
    EXPECT_EQ(tag.Artist, QStringLiteral("B"));
    EXPECT_EQ(tag.Title, QStringLiteral("Two"));
    EXPECT_EQ(tag.Comment, QStringLiteral("Track saved by Kolvena"));
    // The stream's first title is known before it plays.
    EXPECT_EQ(StreamEvents().mid(StreamEvents().indexOf("rePlaying 0") - 1, 4),
              (QStringList{"reTitleChanged A - One", "rePlaying 0", "reRecordingStart 2",
                           "reTitleChanged B - Two"}));
    EXPECT_EQ(StreamEvents().mid(StreamEvents().size() - 2),
              (QStringList{"reRecordingEnd 0", "reStopped 0"}));
}

// A cleaner that empties the cache folder while a station plays takes the recording buffer's folder
// with it: the buffer is made again there, and the recording goes on.
TEST_F(TRadioStreamTest, RecordsOnWhenTheBuffersFolderIsRemovedWhilePlaying)
{
    ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 6));
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3"), KThreeTracks), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("rePlaying")));
    ASSERT_TRUE(QDir(TLumetraPathManager::GetLocalDataFolderPath()).removeRecursively());
    TRadioStreamThread::SetRecordMode(2);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged C - Three")));
    TRadioStreamThread::Stop();
    const QString folder = MusicFolder() + QStringLiteral("Test FM/");
    EXPECT_EQ(SavedFiles(),
              (QStringList{folder + "A - One.mp3", folder + "B - Two.mp3", folder + "C - Three.mp3"}));
    ExpectSavedTrack(folder + "B - Two.mp3", SourceSeconds(QStringLiteral("tone.mp3"), 32000, 64000));
}

TEST_F(TRadioStreamTest, ModeOneSavesTheCurrentTrackFromItsBeginningAndEndsByItself)
{
    ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 6));
    // The second title in windows-1251, as Russian stations send it.
    const QString query = QStringLiteral(
        "title=0:A%20-%20One&title=32000:%D0%98%D1%81%D0%BF%D0%BE%D0%BB%D0%BD%D0%B8%D1%82%D0%B5"
        "%D0%BB%D1%8C%20-%20%D0%9F%D0%B5%D1%81%D0%BD%D1%8F&title=64000:C%20-%20Three&"
        "charset=cp1251&loop=0&name=Test%20FM");
    TRadioStreamThread::Play(StreamURL(QStringLiteral("tone.mp3"), query), false);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged Исполнитель - Песня")));
    TRadioStreamThread::SetRecordMode(1);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reRecordingEnd")));
    const QString track = MusicFolder() + QStringLiteral("Test FM/Исполнитель - Песня.mp3");
    EXPECT_EQ(SavedFiles(), QStringList{track});
    ExpectSavedTrack(track, SourceSeconds(QStringLiteral("tone.mp3"), 32000, 64000));
    EXPECT_EQ(ReadTag(track).Artist, QStringLiteral("Исполнитель"));
    EXPECT_EQ(TRadioStreamThread::RecordMode(), 0);
    TRadioStreamThread::Stop();
    EXPECT_EQ(SavedFiles(), QStringList{track});
    const QStringList events = StreamEvents();
    EXPECT_EQ(events.mid(events.indexOf("reRecordingStart 1") + 1),
              (QStringList{"reRecordingEnd 0", "reTitleChanged C - Three", "reStopped 0"}));
}

TEST_F(TRadioStreamTest, ModeThreeSavesTheStreamFromNowAsOneFileWhenStopped)
{
    ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 6));
    PlayAndRecord(StreamURL(QStringLiteral("tone.mp3"), KThreeTracks), 0);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged A - One")));
    // Recording "from now" counts from the decoder's position: the file holds the stream between the
    // positions at the start and at the stop, however the machine's load stretched the wall clock.
    const std::uint64_t start = DecoderPosition();
    TRadioStreamThread::SetRecordMode(3);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged B - Two")));
    const std::uint64_t stop = DecoderPosition();
    TRadioStreamThread::Stop();
    ASSERT_LT(start, stop);
    // The recording, and its cue sheet beside it.
    const QStringList files = SavedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QFile::exists(files[0].chopped(4) + QStringLiteral(".cue")));
    EXPECT_TRUE(QFileInfo(files[0]).fileName().contains(QRegularExpression(QStringLiteral(
        "^Test FM @ \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d\\.\\d\\d\\.\\d\\d - \\d\\d\\.\\d\\d\\.\\d\\d\\.mp3$"))))
        << files[0].toStdString();
    // The decoder may read on between taking a position and the call that follows.
    ExpectSavedTrack(files[0], SourceSeconds(QStringLiteral("tone.mp3"), static_cast<qint64>(start),
                                             static_cast<qint64>(stop)),
                     0.25);
    EXPECT_EQ(ReadTag(files[0]).Artist, QString());
    EXPECT_EQ(ReadTag(files[0]).Comment, QStringLiteral("Track saved by Kolvena"));
}

TEST_F(TRadioStreamTest, AReconnectionWhileRecordingKeepsTheTrackWholeAndDecodable)
{
    ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 5));
    TRadioStreamThread::SetReconnectInterval(50ms);
    // The first connection ends in the middle of a frame, 24100 bytes into the first track, after filling
    // the network buffer that 32 kbit/s announce (20000 bytes).
    ASSERT_TRUE(FServer->SetFaultRules(
        {QJsonObject{{"prefix", "/stream/"}, {"params", QJsonObject{{"cut", 24100}}}, {"times", 1}}}));
    PlayAndRecord(
        StreamURL(QStringLiteral("tone.mp3"), QStringLiteral("title=0:A%20-%20One&title=48000:B%20-%20Two&"
                                                             "loop=0&name=Test%20FM&pace=none&br=32")),
        2);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reLinkState 1")));
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged B - Two")));
    TRadioStreamThread::Stop();
    const QString track = MusicFolder() + QStringLiteral("Test FM/A - One.mp3");
    ASSERT_EQ(SavedFiles().first(), track);
    ExpectSavedTrack(track,
                     SourceSeconds(QStringLiteral("tone.mp3"), 0, 24100) +
                         SourceSeconds(QStringLiteral("tone.mp3"), 0, 48000),
                     2.01 * KMp3Frame);
}

TEST_F(TRadioStreamTest, AnAacStreamIsSavedAsAacFrameByFrame)
{
    ASSERT_TRUE(MakeStreamFile(QStringLiteral("tone.aac"), 4,
                               {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                                QStringLiteral("96k"), QStringLiteral("-f"), QStringLiteral("adts")}));
    PlayAndRecord(
        StreamURL(QStringLiteral("tone.aac"), QStringLiteral("metaint=8000&title=0:A%20-%20One&"
                                                             "title=24000:B%20-%20Two&loop=0&name=AAC%20FM")),
        2);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged B - Two")));
    TRadioStreamThread::Stop();
    const QString folder = MusicFolder() + QStringLiteral("AAC FM/");
    ASSERT_EQ(SavedFiles(), (QStringList{folder + "A - One.aac", folder + "B - Two.aac"}));
    ExpectSavedTrack(folder + "A - One.aac", SourceSeconds(QStringLiteral("tone.aac"), 0, 24000),
                     1.01 * 1024 / 44100);
    EXPECT_EQ(DecodeErrors(folder + "B - Two.aac"), QString());
}

// The stream types saved byte for byte, as noise (no two frames alike), with the titles changing at
// TitleBytes and twice that: "A - One", then two Cyrillic titles sent in windows-1251.
struct TRawFormat
{
    QString Name;
    QStringList Options;
    qint64 TitleBytes;
    double FrameSeconds;
};

const std::vector<TRawFormat>& RawFormats()
{
    static const std::vector<TRawFormat> formats{
        {QStringLiteral("noise.mp3"), TAudioTestFixture::Mp3Options(), 32000, KMp3Frame},
        {QStringLiteral("noise.aac"),
         {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k"),
          QStringLiteral("-f"), QStringLiteral("adts")},
         24000,
         1024.0 / 44100}};
    return formats;
}

QString CyrillicTitlesQuery(qint64 TitleBytes)
{
    // "Исполнитель - Песня" and "Группа - Вторая", percent-encoded UTF-8; the server sends them in cp1251.
    return QStringLiteral("metaint=8000&title=0:A%20-%20One&"
                          "title=%1:%D0%98%D1%81%D0%BF%D0%BE%D0%BB%D0%BD%D0%B8%D1%82%D0%B5%D0%BB%D1%8C%20-%20"
                          "%D0%9F%D0%B5%D1%81%D0%BD%D1%8F&"
                          "title=%2:%D0%93%D1%80%D1%83%D0%BF%D0%BF%D0%B0%20-%20%D0%92%D1%82%D0%BE%D1%80%D0%B0%D1%8F&"
                          "charset=cp1251&loop=0&name=Test%20FM")
        .arg(TitleBytes)
        .arg(2 * TitleBytes);
}

TEST_F(TRadioStreamTest, SavedTracksCarryTagsThatTagLibAndFfprobeRead)
{
    for (const TRawFormat& format : RawFormats()) {
        SCOPED_TRACE(format.Name.toStdString());
        ASSERT_TRUE(MakeStreamFile(format.Name, 6, format.Options, QStringLiteral("anoisesrc=seed=7:amplitude=0.3")));
        FEvents.clear();
        PlayAndRecord(StreamURL(format.Name, CyrillicTitlesQuery(format.TitleBytes)), 2);
        ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged Группа - Вторая")));
        TRadioStreamThread::Stop();
        const QString track = MusicFolder() + QStringLiteral("Test FM/Исполнитель - Песня") +
                              QFileInfo(format.Name).suffix().prepend(QLatin1Char('.'));
        ASSERT_TRUE(QFile::exists(track));
        EXPECT_EQ(DecodeErrors(track), QString());

        const TLibraryTags tags = ReadLibraryTags(track);
        EXPECT_EQ(tags.Version, 4);
        EXPECT_TRUE(tags.Utf8);
        EXPECT_EQ(tags.Title, QStringLiteral("Песня"));
        EXPECT_EQ(tags.Artist, QStringLiteral("Исполнитель"));
        EXPECT_EQ(tags.Album, QStringLiteral("Test FM"));
        EXPECT_EQ(tags.Comment, QStringLiteral("Track saved by Kolvena"));
        const QDateTime date = QDateTime::fromString(tags.Date, Qt::ISODate);
        EXPECT_LE(std::abs(date.secsTo(QDateTime::currentDateTime())), 120) << tags.Date.toStdString();

        const QJsonObject probed = ProbeTags(track);
        EXPECT_EQ(probed[QStringLiteral("title")].toString(), QStringLiteral("Песня"));
        EXPECT_EQ(probed[QStringLiteral("artist")].toString(), QStringLiteral("Исполнитель"));
        EXPECT_EQ(probed[QStringLiteral("album")].toString(), QStringLiteral("Test FM"));
        EXPECT_EQ(probed[QStringLiteral("comment")].toString(), QStringLiteral("Track saved by Kolvena"));
        EXPECT_EQ(probed[QStringLiteral("date")].toString(), tags.Date);

        // The short tag at the end is there for the players that read only that one, but not after ADTS
        // frames.
        TID3v1Tag shortTag;
        EXPECT_EQ(shortTag.FromBytes(ReadTestFile(track)), track.endsWith(QStringLiteral(".mp3")));
        EXPECT_EQ(shortTag.Title, track.endsWith(QStringLiteral(".mp3")) ? QStringLiteral("Песня") : QString());
        QDir(MusicFolder()).removeRecursively();
    }
}

TEST_F(TRadioStreamTest, TheLibraryTagNamesTracksWithoutAnArtistAndStretchesToo)
{
    const QDateTime start(QDate(2026, 3, 7), QTime(9, 5, 4));
    const struct
    {
        QByteArray MetaTags;
        QString Title; // empty: the file's name
        QString Artist;
    } cases[] = {
        {"Artist - Song - Live", QStringLiteral("Song - Live"), QStringLiteral("Artist")},
        {"Just a title", QStringLiteral("Just a title"), {}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.MetaTags.toStdString());
        const QString path =
            TRadioStream::SaveFile(QStringLiteral("Станция"), c.MetaTags, start, QStringLiteral(".mp3"), Mp3Frame())
                .Path;
        const TLibraryTags tags = ReadLibraryTags(path);
        if (c.Title.isEmpty()) {
            EXPECT_TRUE(tags.Title.startsWith(QStringLiteral("Станция @ 07.03.2026 09.05.04 - ")))
                << tags.Title.toStdString();
        } else {
            EXPECT_EQ(tags.Title, c.Title);
        }
        EXPECT_EQ(tags.Artist, c.Artist);
        EXPECT_EQ(tags.Album, QStringLiteral("Станция"));
        EXPECT_EQ(tags.Date, QStringLiteral("2026-03-07T09:05:04"));
        EXPECT_EQ(SavedAudio(path), Mp3Frame());
    }
}

// INDEX 01 times of a cue sheet, in seconds, with the TITLE and PERFORMER of each track.
struct TCueTrackRead
{
    QString Title;
    QString Performer;
    double Seconds = -1;
};

std::vector<TCueTrackRead> ReadCueTracks(const QString& Path, QString* FileLine)
{
    std::vector<TCueTrackRead> tracks;
    const QStringList lines = QString::fromUtf8(ReadTestFile(Path)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString text = line.trimmed();
        if (text.startsWith(QStringLiteral("FILE ")))
            *FileLine = text;
        else if (text.startsWith(QStringLiteral("TRACK ")))
            tracks.emplace_back();
        else if (!tracks.empty() && text.startsWith(QStringLiteral("TITLE ")))
            tracks.back().Title = text.mid(7).chopped(1);
        else if (!tracks.empty() && text.startsWith(QStringLiteral("PERFORMER ")))
            tracks.back().Performer = text.mid(11).chopped(1);
        else if (!tracks.empty() && text.startsWith(QStringLiteral("INDEX 01 "))) {
            const QStringList parts = text.mid(9).split(QLatin1Char(':'));
            if (parts.size() == 3)
                tracks.back().Seconds = parts[0].toInt() * 60 + parts[1].toInt() + parts[2].toInt() / 75.0;
        }
    }
    return tracks;
}

TEST_F(TRadioStreamTest, AStretchRecordingGetsACueSheetWithATrackAtEveryTitleChange)
{
    for (const TRawFormat& format : RawFormats()) {
        SCOPED_TRACE(format.Name.toStdString());
        ASSERT_TRUE(MakeStreamFile(format.Name, 6, format.Options, QStringLiteral("anoisesrc=seed=7:amplitude=0.3")));
        FEvents.clear();
        PlayAndRecord(StreamURL(format.Name, CyrillicTitlesQuery(format.TitleBytes)), 3);
        ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged Группа - Вторая")));
        TRadioStreamThread::Stop();
        const QStringList files = SavedFiles();
        ASSERT_EQ(files.size(), 1);
        const QString audioPath = files[0];
        const QFileInfo audio(audioPath);
        const QString cuePath = audio.path() + QLatin1Char('/') + audio.completeBaseName() + QStringLiteral(".cue");
        ASSERT_TRUE(QFile::exists(cuePath));
        EXPECT_EQ(ReadLibraryTags(audioPath).Title, audio.completeBaseName());

        // Where the recording began in the source: its audio is a slice of the source's bytes.
        const QByteArray source = ReadTestFile(FServer->Root() + QStringLiteral("/streams/") + format.Name);
        const qsizetype start = source.indexOf(SavedAudio(audioPath).left(2000));
        ASSERT_GE(start, 0);
        ASSERT_LT(start, format.TitleBytes);

        QString fileLine;
        const std::vector<TCueTrackRead> tracks = ReadCueTracks(cuePath, &fileLine);
        EXPECT_EQ(fileLine, QStringLiteral("FILE \"%1\" %2")
                                .arg(audio.fileName(), format.Name.endsWith(QStringLiteral(".mp3"))
                                                           ? QStringLiteral("MP3")
                                                           : QStringLiteral("WAVE")));
        ASSERT_EQ(tracks.size(), 3u);
        EXPECT_EQ(tracks[0].Title, QStringLiteral("One"));
        EXPECT_EQ(tracks[0].Performer, QStringLiteral("A"));
        EXPECT_EQ(tracks[0].Seconds, 0);
        EXPECT_EQ(tracks[1].Title, QStringLiteral("Песня"));
        EXPECT_EQ(tracks[1].Performer, QStringLiteral("Исполнитель"));
        EXPECT_EQ(tracks[2].Title, QStringLiteral("Вторая"));
        // One audio frame, and the cue's own 1/75 s rounding.
        const double tolerance = format.FrameSeconds + 0.5 / 75;
        EXPECT_NEAR(tracks[1].Seconds, SourceSeconds(format.Name, start, format.TitleBytes), tolerance);
        EXPECT_NEAR(tracks[2].Seconds, SourceSeconds(format.Name, start, 2 * format.TitleBytes), tolerance);
        QDir(MusicFolder()).removeRecursively();
    }
}

TEST_F(TRadioStreamTest, TakesWholeFramesOutOfTheBufferAcrossConnections)
{
    TRadioStream::ClearBuffer();
    const std::uint64_t start = TRadioStream::EndPosition();
    const QByteArray junk(100, '\x55');
    QByteArray stream = junk;
    for (int i = 0; i < 5; ++i)
        stream += Mp3Frame(i == 1);
    TRadioStream::Write(stream.constData(), static_cast<int>(stream.size()));
    // A cut past the middle of the third frame gives that frame to the first part.
    const QByteArray first =
        TRadioStream::TakeBuffer(start + 100 + 417 + 418 + 300, CTYPE_STREAM_MP3).ToBytes();
    EXPECT_EQ(first, Mp3Frame() + Mp3Frame(true) + Mp3Frame());
    // A connection that never opened leaves nothing behind.
    TRadioStream::BeginConnection();
    TRadioStream::Write(junk.constData(), static_cast<int>(junk.size()));
    TRadioStream::AbandonConnection();
    TRadioStream::BeginConnection();
    const QByteArray next = Mp3Frame().left(200) + Mp3Frame() + Mp3Frame();
    TRadioStream::Write(next.constData(), static_cast<int>(next.size()));
    // A cut before the middle of a frame leaves it to the second part; the broken frames where the
    // connections meet are dropped.
    const QByteArray second =
        TRadioStream::TakeBuffer(TRadioStream::ConnectionPosition(200 + 100), CTYPE_STREAM_MP3).ToBytes();
    EXPECT_EQ(second, Mp3Frame() + Mp3Frame());
    EXPECT_EQ(TRadioStream::TakeBuffer(TRadioStream::EndPosition(), CTYPE_STREAM_MP3).ToBytes(),
              Mp3Frame() + Mp3Frame());
    EXPECT_EQ(TRadioStream::TakeBuffer(TRadioStream::EndPosition(), CTYPE_STREAM_MP3).ToBytes(),
              QByteArray());
    // Other stream types are cut where asked.
    TRadioStream::Write(junk.constData(), static_cast<int>(junk.size()));
    EXPECT_EQ(TRadioStream::TakeBuffer(TRadioStream::EndPosition() - 30, CTYPE_STREAM_OGG).ToBytes(),
              junk.left(70));
}

// Another player process that opened the buffer under the same name (the command-line player beside the
// window) keeps its bytes when this one empties or takes its buffer: it would lose its recording, and a
// taken buffer that it has mapped would lose its pages.
TEST_F(TRadioStreamTest, EmptyingTheBufferLeavesAFileThatAnotherProcessOpenedAlone)
{
    // The buffer is opened once per process: opened again, it lies in this test's folders.
    TRadioStream::Finalize();
    TRadioStream::Initialize();
    const QByteArray bytes(5000, '\x33');
    TRadioStream::Write(bytes.constData(), static_cast<int>(bytes.size()));
    QFile other(TLumetraPathManager::GetBufferFilePath());
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    TRadioStream::ClearBuffer();
    TRadioStream::Write(bytes.constData(), 100);
    TRadioStream::TakeBuffer(TRadioStream::EndPosition(), CTYPE_STREAM_OGG);
    EXPECT_EQ(other.size(), bytes.size());
    EXPECT_EQ(other.readAll(), bytes);
    TRadioStream::Finalize(); // the next test's set-up opens it in its own folders
}

TEST_F(TRadioStreamTest, ABufferWithALimitKeepsItsNewerHalfWhenItGrowsPastIt)
{
    TRadioStream::ClearBuffer();
    QByteArray bytes;
    for (int i = 0; i < 1200; ++i)
        bytes.append(static_cast<char>(i % 251));
    TRadioStream::Write(bytes.constData(), 600, 1000);
    TRadioStream::Write(bytes.constData() + 600, 600, 1000);
    EXPECT_EQ(TRadioStream::TakeBuffer(TRadioStream::EndPosition(), CTYPE_STREAM_OGG).ToBytes(),
              bytes.right(500));
}

// The network thread writes while the buffer is taken: every byte ends up in one taken part, in order.
TEST_F(TRadioStreamTest, BytesWrittenWhileTheBufferIsTakenFollowItsRest)
{
    TRadioStream::ClearBuffer();
    QByteArray written;
    for (int i = 0; i < 400000; ++i)
        written.append(static_cast<char>((i * 7 + i / 251) % 256));
    TRadioStream::Write(written.constData(), 200000);
    std::atomic<bool> done{false};
    std::thread network([&] {
        for (qsizetype at = 200000; at < written.size(); at += 1000)
            TRadioStream::Write(written.constData() + at, 1000);
        done = true;
    });
    QByteArray taken;
    while (!done)
        taken += TRadioStream::TakeBuffer(TRadioStream::EndPosition() - 500, CTYPE_STREAM_OGG).ToBytes();
    network.join();
    taken += TRadioStream::TakeBuffer(TRadioStream::EndPosition(), CTYPE_STREAM_OGG).ToBytes();
    EXPECT_EQ(taken.size(), written.size());
    EXPECT_TRUE(taken == written);
}

TEST_F(TRadioStreamTest, NamesSavedFilesAfterTheTrackOrTheStationAndTime)
{
    const QDateTime start(QDate(2026, 3, 7), QTime(9, 5, 4));
    const QByteArray audio = Mp3Frame() + Mp3Frame();
    const QString saved = TRadioStream::SaveFile(QStringLiteral("Radio: Best/FM."), "Artist - Song?", start,
                                                 QStringLiteral(".mp3"), audio)
                              .Path;
    EXPECT_EQ(saved, MusicFolder() + QStringLiteral("Radio BestFM/Artist - Song.mp3"));
    const TID3v1Tag tag = ReadTag(saved);
    EXPECT_EQ(tag.Title, QStringLiteral("Song?"));
    EXPECT_EQ(tag.Artist, QStringLiteral("Artist"));
    EXPECT_EQ(SavedAudio(saved), audio);

    EXPECT_EQ(TRadioStream::SaveFile(QStringLiteral("Radio: Best/FM."), "Artist - Song?", start,
                                     QStringLiteral(".mp3"), audio)
                  .Path,
              MusicFolder() + QStringLiteral("Radio BestFM/Artist - Song (2).mp3"));

    const QString plain = TRadioStream::SaveFile(QStringLiteral("Station"), "Just a title", start,
                                                 QStringLiteral(".aac"), audio)
                              .Path;
    EXPECT_TRUE(QFileInfo(plain).fileName().startsWith(QStringLiteral("Station @ 07.03.2026 09.05.04 - ")))
        << plain.toStdString();
    EXPECT_TRUE(plain.endsWith(QStringLiteral(".aac")));
    // An ADTS file has its tag before the audio only.
    EXPECT_FALSE(TID3v1Tag().FromBytes(ReadTestFile(plain)));
    EXPECT_EQ(ReadLibraryTags(plain).Title, QStringLiteral("Just a title"));
    EXPECT_EQ(ReadLibraryTags(plain).Comment, QStringLiteral("Track saved by Kolvena"));
    EXPECT_EQ(SavedAudio(plain), audio);

    const TRecordingSave nothing =
        TRadioStream::SaveFile(QStringLiteral("Station"), "A - B", start, QStringLiteral(".mp3"), {});
    EXPECT_EQ(nothing.Path, QString());
    EXPECT_FALSE(nothing.Failed);
    EXPECT_EQ(SavedFiles().size(), 3);
}

// Station names and titles as hostile or long-winded servers send them.
TEST_F(TRadioStreamTest, SavesUnderNamesWithoutControlCharactersWithinTheLengthOfALinuxName)
{
    const QDateTime start(QDate(2026, 3, 7), QTime(9, 5, 4));
    const QString longStation = QString::fromUtf8("Радио ").repeated(30); // 360 bytes
    const QByteArray longTitle = QString::fromUtf8("Исполнитель - Очень длинная песня ").repeated(6).toUtf8();
    const struct
    {
        QString Station;
        QByteArray Title;
        QString Folder; // the station folder expected, without the music folder
        QString Name;   // the file name expected; empty: only checked for length and cleanliness
    } cases[] = {
        {QStringLiteral("Bad\nFM\t\x1b[31m\a\x7f"), "Art\nist - So\x1b[2Jng\t", QStringLiteral("BadFM[31m"),
         QStringLiteral("Artist - So[2Jng.mp3")},
        {QStringLiteral("  Spaced FM"), "  Artist - Song", QStringLiteral("Spaced FM"),
         QStringLiteral("Artist - Song.mp3")},
        {longStation, longTitle, {}, {}},
        {longStation, longTitle, {}, {}}, // the second one gets its number within the limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title.toStdString());
        const TRecordingSave save =
            TRadioStream::SaveFile(c.Station, c.Title, start, QStringLiteral(".mp3"), Mp3Frame());
        ASSERT_FALSE(save.Failed);
        ASSERT_TRUE(QFile::exists(save.Path)) << save.Path.toStdString();
        const QString folder = QFileInfo(save.Path).dir().dirName();
        const QString name = QFileInfo(save.Path).fileName();
        if (!c.Folder.isEmpty()) {
            EXPECT_EQ(folder, c.Folder);
        }
        if (!c.Name.isEmpty()) {
            EXPECT_EQ(name, c.Name);
        }
        for (const QString& part : {folder, name}) {
            EXPECT_LE(part.toUtf8().size(), 255);
            EXPECT_FALSE(part.startsWith(QLatin1Char(' ')));
            EXPECT_FALSE(part.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]"))));
        }
        EXPECT_TRUE(name.endsWith(QStringLiteral(".mp3")));
    }
    EXPECT_EQ(SavedFiles().filter(QRegularExpression(QStringLiteral(" \\(2\\)\\.mp3$"))).size(), 1);
    // A file named after the station keeps its times.
    const QString stream =
        TRadioStream::SaveFile(longStation, {}, start, QStringLiteral(".mp3"), Mp3Frame()).Path;
    EXPECT_TRUE(QFileInfo(stream).fileName().contains(QStringLiteral(" @ 07.03.2026 09.05.04 - ")))
        << stream.toStdString();
    EXPECT_LE(QFileInfo(stream).fileName().toUtf8().size(), 255);
}

TEST_F(TRadioStreamTest, AFileThatCannotBeWrittenUnderItsNameIsKeptUnderAFallbackName)
{
    const QDateTime start(QDate(2026, 3, 7), QTime(9, 5, 4));
    const QByteArray audio = Mp3Frame() + Mp3Frame(true);
    // A file where the station's folder should be.
    ASSERT_TRUE(WriteTestFile(MusicFolder() + QStringLiteral("Blocked FM")));
    const TRecordingSave kept =
        TRadioStream::SaveFile(QStringLiteral("Blocked FM"), "A - B", start, QStringLiteral(".mp3"), audio);
    EXPECT_TRUE(kept.Failed);
    EXPECT_TRUE(kept.Path.startsWith(MusicFolder() + QStringLiteral("Recording @ 07.03.2026 09.05.04 - ")))
        << kept.Path.toStdString();
    EXPECT_EQ(SavedAudio(kept.Path), audio);
    EXPECT_EQ(FSaved, QStringList{kept.Path});

    // Without a usable music folder the audio stays beside the recording buffer.
    TLumetraRegistrySettings::SetMusicFolder(MusicFolder() + QStringLiteral("Blocked FM/Music/"));
    const TRecordingSave aside =
        TRadioStream::SaveFile(QStringLiteral("Blocked FM"), "A - B", start, QStringLiteral(".mp3"), audio);
    EXPECT_TRUE(aside.Failed);
    EXPECT_EQ(QFileInfo(aside.Path).path() + QLatin1Char('/'), TLumetraPathManager::GetLocalDataFolderPath());
    EXPECT_TRUE(QFile::exists(aside.Path));
    QFile::remove(aside.Path);
}

TEST_F(TRadioStreamTest, AFailedSaveWhileRecordingIsReportedWithWhereTheAudioWasKept)
{
    ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 6));
    ASSERT_TRUE(WriteTestFile(MusicFolder() + QStringLiteral("Test FM")));
    PlayAndRecord(StreamURL(QStringLiteral("tone.mp3"), KThreeTracks), 2);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged B - Two")));
    TRadioStreamThread::Stop();
    const QStringList events = StreamEvents();
    const QString failed = events.value(events.indexOf("reTitleChanged B - Two") - 1);
    EXPECT_TRUE(failed.startsWith(QStringLiteral("reRecordingSaveFailed ") + MusicFolder() +
                                  QStringLiteral("Recording @ ")))
        << failed.toStdString();
    const QString kept = failed.mid(QStringLiteral("reRecordingSaveFailed ").size());
    ExpectSavedTrack(kept, SourceSeconds(QStringLiteral("tone.mp3"), 0, 32000));
    EXPECT_EQ(CountEvents(QStringLiteral("reRecordingSaveFailed")), 2); // the track cut by the stop too
}

} // namespace

namespace {

// A station name and a track title that attack the file system.
struct TNameCase
{
    std::string Name;
    QString Station;
    QByteArray Title;
    // The station's folder under the music folder ("" for the music folder itself) and the file name;
    // std::nullopt: only the rules of ExpectSafeRecording are checked.
    std::optional<QString> Folder;
    std::optional<QString> File;
};

void PrintTo(const TNameCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class TRecordingNameTest : public TRadioStreamTest, public ::testing::WithParamInterface<TNameCase>
{
protected:
    // The recording is inside the music folder, one folder deep at most, under names that are whole
    // UTF-8, visible, short enough for Linux and free of control characters and separators.
    void ExpectSafeRecording(const QString& Path)
    {
        SCOPED_TRACE(Path.toStdString());
        const TNameCase& name = GetParam();
        ASSERT_TRUE(QFileInfo(Path).isFile());
        const QString music = QDir(MusicFolder()).canonicalPath() + QLatin1Char('/');
        const QString canonical = QFileInfo(Path).canonicalFilePath();
        ASSERT_TRUE(canonical.startsWith(music));
        const QStringList parts = canonical.mid(music.size()).split(QLatin1Char('/'));
        ASSERT_LE(parts.size(), 2);
        for (const QString& part : parts) {
            EXPECT_LE(part.toUtf8().size(), MaxFileNameBytes);
            EXPECT_EQ(QString::fromUtf8(part.toUtf8()), part);
            EXPECT_FALSE(part.startsWith(QLatin1Char('.')) || part.startsWith(QLatin1Char(' ')));
            EXPECT_FALSE(part.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f\\\\]"))));
        }
        EXPECT_TRUE(parts.last().endsWith(QStringLiteral(".mp3")));
        if (name.Folder) {
            EXPECT_EQ(parts.size() == 2 ? parts.first() : QString(), *name.Folder);
        }
        if (name.File) {
            EXPECT_EQ(parts.last(), *name.File);
        }
    }

    static QString Encoded(const QByteArray& Text)
    {
        return QString::fromLatin1(QUrl::toPercentEncoding(Text));
    }
};

TEST_P(TRecordingNameTest, SavesInsideTheMusicFolderUnderASafeName)
{
    const TNameCase& name = GetParam();
    const TRecordingSave save = TRadioStream::SaveFile(name.Station, name.Title, QDateTime::currentDateTime(),
                                                       QStringLiteral(".mp3"), Mp3Frame());
    EXPECT_FALSE(save.Failed);
    ExpectSafeRecording(save.Path);
}

// The names as a server sends them: the station in icy-name, the title in the stream's metadata (where a
// NUL ends the text, so that title is lost, and the next one is saved).
TEST_P(TRecordingNameTest, RecordsAStreamInsideTheMusicFolderUnderASafeName)
{
    const TNameCase& name = GetParam();
    ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 6));
    PlayAndRecord(
        StreamURL(QStringLiteral("tone.mp3"),
                  QStringLiteral("name=%1&title=0:%2&title=16000:Next%20-%20Track&title=32000:Last%20-%20One&"
                                 "metaint=8000&loop=0")
                      .arg(Encoded(name.Station.toUtf8()), Encoded(name.Title))),
        2);
    ASSERT_TRUE(WaitForEvent(QStringLiteral("reTitleChanged Last - One")));
    ASSERT_TRUE(WaitUntil([this] { return !FSaved.isEmpty(); }, 10s))
        << SavedFiles().join(QLatin1Char(10)).toStdString();
    TRadioStreamThread::Stop();
    ExpectSafeRecording(FSaved.first());
    EXPECT_EQ(DecodeErrors(FSaved.first()), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, TRecordingNameTest,
    ::testing::Values(
        TNameCase{"Slashes", QStringLiteral("../../etc"), "../../x - ../y", QStringLiteral("etc"),
                  QStringLiteral("x - ..y.mp3")},
        TNameCase{"DotDot", QStringLiteral(".."), ".. - ..", QString(), QStringLiteral("- ...mp3")},
        TNameCase{"Backslashes", QStringLiteral("C:\\Windows\\.."), "a\\b - c\\d", QStringLiteral("CWindows"),
                  QStringLiteral("ab - cd.mp3")},
        TNameCase{"ControlCharacters", QStringLiteral("Bad\tFM\x1b[0m\x7f"), "Art\nist - So\rng\a",
                  QStringLiteral("BadFM[0m"), QStringLiteral("Artist - Song.mp3")},
        TNameCase{"Nul", QStringLiteral("Nul FM"), QByteArray("Safe - Name\0/../../evil", 23),
                  QStringLiteral("Nul FM"), std::nullopt},
        TNameCase{"OnlyDots", QStringLiteral("...."), "... - ....", QString(), QStringLiteral("- .....mp3")},
        TNameCase{"LeadingBlanks", QStringLiteral("   Spaced FM"), "   A - B", QStringLiteral("Spaced FM"),
                  QStringLiteral("A - B.mp3")},
        TNameCase{"LeadingDots", QStringLiteral(". .hidden FM"), ".x - y", QStringLiteral("hidden FM"),
                  QStringLiteral("x - y.mp3")},
        TNameCase{"ATitleOf4000Bytes", QStringLiteral("Long FM"), "A - B" + QByteArray(3995, 'x'),
                  QStringLiteral("Long FM"), std::nullopt},
        TNameCase{"AStationOf4080Bytes", QString(4080, QLatin1Char('N')), "A - B", std::nullopt,
                  QStringLiteral("A - B.mp3")},
        TNameCase{"LongMultiByteNames", QString::fromUtf8("Радио 😀 ").repeated(300),
                  QString::fromUtf8("Исполнитель - ").toUtf8() +
                      QString::fromUtf8("песня 😀 ").repeated(200).toUtf8(),
                  std::nullopt, std::nullopt}),
    TCaseName());

} // namespace
