#include <csignal>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include "TAudioTestFixture.h"
#include "support/TOutputLines.h"
#include "catalogue/TLumetraDBValueConverterUnit.h"

namespace {

using namespace std::chrono_literals;

class TCliPlayCommandTest : public TAudioTestFixture
{
protected:
    void SetUp() override
    {
        TAudioTestFixture::SetUp();
        ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 6));
    }

    void Start(const QStringList& Arguments)
    {
        FProcess.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + QStringLiteral("/kolvena-cli"),
                       QStringList{QStringLiteral("play")} + Arguments);
        ASSERT_TRUE(FProcess.waitForStarted());
    }

    // Waits until the program ended (at most Limit); its exit code.
    int Finish(std::chrono::milliseconds Limit = 30s)
    {
        EXPECT_TRUE(FProcess.waitForFinished(static_cast<int>(Limit.count())));
        return FProcess.exitCode();
    }

    bool WaitForLine(const QString& Text) { return FOutput.WaitFor(Text, 20s); }
    const QStringList& Lines() { return FOutput.Lines(); }

    QProcess FProcess;
    TOutputLines FOutput{FProcess};
};

TEST_F(TCliPlayCommandTest, PlaysAndRecordsAStationForTheGivenSecondsWithTimestamps)
{
    const QString id = TLumetraDBValueConverter::EncodeID(7);
    WritePlaylist(
        7,
        {{QStringLiteral("{base}/stream/tone.mp3?title=0:A%20-%20One&title=32000:B%20-%20Two&name=Cli%20FM"),
          QStringLiteral("128")}});
    Start({QStringLiteral("--id"), id, QStringLiteral("--bitrate"), QStringLiteral("128"),
           QStringLiteral("--record"), QStringLiteral("2"), QStringLiteral("--seconds"), QStringLiteral("3"),
           QStringLiteral("--timestamps")});
    EXPECT_EQ(Finish(), 0) << FProcess.readAllStandardError().toStdString();
    QStringList texts;
    qint64 last = 0;
    for (const QString& line : Lines()) {
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^(\\d+) (.*)$")).match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_GE(match.captured(1).toLongLong(), last);
        last = match.captured(1).toLongLong();
        texts.append(match.captured(2));
    }
    EXPECT_GE(last, 2900);
    const QString track = MusicFolder() + QStringLiteral("Cli FM/A - One.mp3");
    EXPECT_EQ(texts.first(), QStringLiteral("reQueryPlay pqStationEncodedID ") + id);
    EXPECT_TRUE(texts.contains(QStringLiteral("reRecordingStart 2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("reTitleChanged B - Two")));
    EXPECT_TRUE(texts.contains(QStringLiteral("saved ") + track));
    EXPECT_EQ(texts.mid(texts.size() - 3, 1).first().left(6), QStringLiteral("saved "));
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"reRecordingEnd 0", "reStopped 0"}));
    EXPECT_EQ(SavedFiles().size(), 2);
    EXPECT_EQ(DecodeErrors(track), QString());
}

TEST_F(TCliPlayCommandTest, CtrlCStopsCleanlyAndSavesTheRecording)
{
    Start({QStringLiteral("--url"),
           StreamURL(QStringLiteral("tone.mp3"),
                     QStringLiteral("title=0:A%20-%20One&title=32000:B%20-%20Two&name=Live")),
           QStringLiteral("--record"), QStringLiteral("3")});
    ASSERT_TRUE(WaitForLine(QStringLiteral("reRecordingStart 3")));
    QElapsedTimer recording;
    recording.start();
    // The title at two seconds of the stream tells that the decoder has gone on since the recording began
    // (the first title, which the server's burst brings at once, is the one shown when playback starts).
    ASSERT_TRUE(WaitForLine(QStringLiteral("reTitleChanged B - Two")));
    ::kill(static_cast<pid_t>(FProcess.processId()), SIGINT);
    EXPECT_EQ(Finish(), 0);
    const double seconds = recording.elapsed() / 1000.0;
    EXPECT_EQ(Lines().mid(Lines().size() - 2), (QStringList{"reRecordingEnd 0", "reStopped 0"}));
    ASSERT_EQ(SavedFiles().size(), 1);
    EXPECT_TRUE(SavedFiles().first().contains(QStringLiteral("/Live/Live @ ")));
    EXPECT_EQ(DecodeErrors(SavedFiles().first()), QString());
    // "Now" is where the decoder reads, which runs up to three quarters of a second ahead of the sound;
    // a busy machine only slows the program down, so the file never holds much more than the time passed.
    EXPECT_GT(FramesSeconds(SavedFiles().first()), 0.0);
    EXPECT_LT(FramesSeconds(SavedFiles().first()), seconds + 1.5);
}

// A server's title and station name with line breaks and terminal escapes: the terminal sees none of
// them, and neither do the names of the saved file and its folder.
TEST_F(TCliPlayCommandTest, PrintsAndSavesNoControlCharactersOfTheServer)
{
    Start({QStringLiteral("--url"),
           StreamURL(QStringLiteral("tone.mp3"),
                     QStringLiteral("title=0:A%0Ab%1B%5B2J%20-%20One%07&name=Bad%09FM%1B%5D0;x%07%7F")),
           QStringLiteral("--record"), QStringLiteral("3"), QStringLiteral("--seconds"),
           QStringLiteral("2")});
    EXPECT_TRUE(FProcess.waitForFinished(20000));
    const QByteArray output = FProcess.readAllStandardOutput();
    EXPECT_EQ(FProcess.exitCode(), 0);
    const QString text = QString::fromUtf8(output);
    EXPECT_TRUE(text.contains(QStringLiteral("\nreTitleChanged Ab[2J - One\n"))) << output.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x00-\\x09\\x0b-\\x1f\\x7f]"))))
        << output.toStdString();
    ASSERT_EQ(SavedFiles().size(), 1);
    EXPECT_TRUE(SavedFiles().first().startsWith(MusicFolder() + QStringLiteral("BadFM]0;x/BadFM]0;x @ ")))
        << SavedFiles().first().toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("saved ") + SavedFiles().first() + QLatin1Char('\n')));
}

TEST_F(TCliPlayCommandTest, PlaysAFileToItsEnd)
{
    ASSERT_TRUE(MakeMp3(QStringLiteral("short.mp3"), 0.5));
    const QString file = FServer->Root() + QStringLiteral("/streams/short.mp3");
    Start({QStringLiteral("--file"), file, QStringLiteral("--volume"), QStringLiteral("0.5")});
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("fePlaying ") + file, "feFinished", "feStopped"}));
}

TEST_F(TCliPlayCommandTest, ReportsFailuresAndUsageErrors)
{
    Start({QStringLiteral("--url"), FServer->URL(QStringLiteral("/stream/missing.mp3"))});
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(Lines().mid(Lines().size() - 2), (QStringList{"reError seStationUnavailable", "reStopped 0"}));

    const QStringList usageErrors[] = {
        {},
        {QStringLiteral("--id"), QStringLiteral("0A")},
        {QStringLiteral("--url"), QStringLiteral("http://x"), QStringLiteral("--file"), QStringLiteral("f")},
        {QStringLiteral("--url"), QStringLiteral("http://x"), QStringLiteral("--record"),
         QStringLiteral("4")},
        {QStringLiteral("--url"), QStringLiteral("http://x"), QStringLiteral("--seconds")}};
    for (const QStringList& arguments : usageErrors) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        FProcess.close();
        Start(arguments);
        EXPECT_EQ(Finish(), 2);
    }
}

// On a machine without sound (this one, when the test runs in CI): one line says so, the sound
// libraries' own messages stay out, and a recording goes on without sound.
TEST_F(TCliPlayCommandTest, WithoutASoundDeviceSaysSoInOneLineAndRecordsSilently)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KOLVENA_AUDIO_OUTPUT"), QStringLiteral("default"));
    FProcess.setProcessEnvironment(environment);
    const QString stream = StreamURL(QStringLiteral("tone.mp3"), QStringLiteral("title=0:A%20-%20One&name=Quiet"));
    Start({QStringLiteral("--url"), stream, QStringLiteral("--seconds"), QStringLiteral("2")});
    const int listening = Finish();
    if (listening == 0)
        GTEST_SKIP() << "this machine has a sound device";
    EXPECT_EQ(listening, 1);
    EXPECT_EQ(QString::fromUtf8(FProcess.readAllStandardError()),
              QStringLiteral("kolvena-cli: no sound device was found\n"));
    EXPECT_TRUE(Lines().isEmpty());

    FProcess.close();
    Start({QStringLiteral("--url"), stream, QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--record"),
           QStringLiteral("3")});
    EXPECT_EQ(Finish(), 0);
    // Beside the line that a machine without a session bus adds.
    const QStringList errors =
        QString::fromUtf8(FProcess.readAllStandardError())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .filter(QRegularExpression(QStringLiteral("^(?!kolvena\\.desktop: no session bus)")));
    EXPECT_EQ(errors, QStringList{QStringLiteral(
                          "kolvena-cli: warning: no sound device was found; recording without sound")});
    EXPECT_TRUE(Lines().contains(QStringLiteral("rePlaying 0")));
    EXPECT_EQ(SavedFiles().size(), 1);
}

} // namespace
