#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "TAudioTestFixture.h"
#include "support/TOutputLines.h"

// kolvena-cli plays and records from a real Icecast 2 server on 127.0.0.1, fed by ffmpeg as its source,
// with title changes made through the server's admin interface.

namespace {

using namespace std::chrono_literals;

quint16 FreePort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

class TIcecastEndToEndTest : public TAudioTestFixture
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/icecast2")))
            GTEST_SKIP() << "icecast2 is not installed (scripts/deps.sh installs it)";
        TAudioTestFixture::SetUp();
        ASSERT_TRUE(MakeMp3(QStringLiteral("tone.mp3"), 4));
        StartIcecast();
    }

    void TearDown() override
    {
        for (QProcess* process : {&FCli, &FSource, &FIcecast}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
        }
        TAudioTestFixture::TearDown();
    }

    // Icecast refuses to run as root: it then drops to the icecast2 user, which must reach its logs.
    void StartIcecast()
    {
        ASSERT_TRUE(FFolder.isValid());
        QFile::setPermissions(FFolder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup);
        QString security;
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam("icecast2");
            ASSERT_NE(user, nullptr);
            ASSERT_EQ(::chown(QFile::encodeName(FFolder.path()).constData(), user->pw_uid, user->pw_gid), 0);
            security = QStringLiteral("<security><chroot>0</chroot><changeowner><user>icecast2</user>"
                                      "<group>icecast</group></changeowner></security>");
        }
        FPort = FreePort();
        const QString configuration =
            QStringLiteral(
                "<icecast><limits><sources>2</sources></limits>"
                "<authentication><source-password>src</source-password><admin-user>admin</admin-user>"
                "<admin-password>adm</admin-password></authentication><hostname>127.0.0.1</hostname>"
                "<listen-socket><port>%1</port><bind-address>127.0.0.1</bind-address></listen-socket>"
                "<paths><basedir>/usr/share/icecast2</basedir><logdir>%2</logdir>"
                "<webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>"
                "</paths><logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
                "<loglevel>2</loglevel></logging>%3</icecast>")
                .arg(FPort)
                .arg(FFolder.path(), security);
        QFile file(FFolder.filePath(QStringLiteral("icecast.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(configuration.toUtf8());
        file.close();
        FIcecast.start(QStringLiteral("icecast2"), {QStringLiteral("-c"), file.fileName()});
        ASSERT_TRUE(FIcecast.waitForStarted());
        ASSERT_TRUE(
            WaitUntil([&] { return Admin(QStringLiteral("/admin/stats")).contains("icestats"); }, 10s));
    }

    // Feeds streams/<File> in real time, repeated, to the mount "live.<Format>".
    void StartSource(const QString& File = QStringLiteral("tone.mp3"), const QString& Format = QStringLiteral("mp3"),
                     const QString& ContentType = QStringLiteral("audio/mpeg"))
    {
        FMount = QStringLiteral("live.") + Format;
        FSource.start(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                       QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"),
                       FServer->Root() + QStringLiteral("/streams/") + File, QStringLiteral("-c"),
                       QStringLiteral("copy"), QStringLiteral("-f"), Format, QStringLiteral("-content_type"),
                       ContentType, QStringLiteral("-ice_name"), QStringLiteral("Ice FM"),
                       QStringLiteral("icecast://source:src@127.0.0.1:%1/%2").arg(FPort).arg(FMount)});
        ASSERT_TRUE(FSource.waitForStarted());
        ASSERT_TRUE(WaitUntil([&] { return Admin(QStringLiteral("/admin/stats")).contains(FMount.toUtf8()); }, 10s));
    }

    QString MountURL() const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(FPort).arg(FMount); }

    QByteArray Admin(const QString& PathAndQuery)
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-u"), QStringLiteral("admin:adm"),
                    QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(PathAndQuery)});
        curl.waitForFinished(5000);
        return curl.readAllStandardOutput();
    }

    // What the server has received from the source on the mount so far, from its statistics.
    qint64 SourceBytesRead()
    {
        const QByteArray stats = Admin(QStringLiteral("/admin/stats?mount=/") + FMount);
        const QByteArray open = "<total_bytes_read>";
        const qsizetype start = stats.indexOf(open);
        const qsizetype end = stats.indexOf("</total_bytes_read>", start);
        return start < 0 || end < 0 ? 0
                                    : stats.mid(start + open.size(), end - start - open.size()).toLongLong();
    }

    void SetTitle(const QString& Title)
    {
        ASSERT_TRUE(Admin(QStringLiteral("/admin/metadata?mount=/%1&mode=updinfo&song=").arg(FMount) +
                          QString::fromLatin1(QUrl::toPercentEncoding(Title)))
                        .contains("successful"));
    }

    bool WaitForLine(const QString& Text) { return FOutput.WaitFor(Text, 30s); }

    QTemporaryDir FFolder{QStringLiteral("/tmp/kolvena-icecast-XXXXXX")};
    quint16 FPort = 0;
    QString FMount;
    QProcess FIcecast;
    QProcess FSource;
    QProcess FCli;
    TOutputLines FOutput{FCli};
};

TEST_F(TIcecastEndToEndTest, PlaysAndRecordsEachTrackBetweenTitleChanges)
{
    StartSource();
    SetTitle(QStringLiteral("A - One"));
    FCli.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + QStringLiteral("/kolvena-cli"),
               {QStringLiteral("play"), QStringLiteral("--url"), MountURL(), QStringLiteral("--record"),
                QStringLiteral("2")});
    ASSERT_TRUE(WaitForLine(QStringLiteral("reTitleChanged A - One")));
    SetTitle(QStringLiteral("B - Two"));
    QElapsedTimer track;
    track.start();
    WaitUntil([] { return false; }, 2000ms);
    SetTitle(QStringLiteral("C - Three"));
    const double seconds = track.elapsed() / 1000.0;
    // The listener hears a change late by the server's burst, and Icecast sends it at the next interval.
    ASSERT_TRUE(WaitForLine(QStringLiteral("reTitleChanged C - Three")));
    ::kill(static_cast<pid_t>(FCli.processId()), SIGINT);
    ASSERT_TRUE(FCli.waitForFinished(10000));
    EXPECT_EQ(FCli.exitCode(), 0);
    const QString folder = MusicFolder() + QStringLiteral("Ice FM/");
    const QString two = folder + QStringLiteral("B - Two.mp3");
    ASSERT_TRUE(SavedFiles().contains(two)) << SavedFiles().join(QLatin1Char(' ')).toStdString();
    for (const QString& file : SavedFiles())
        EXPECT_EQ(DecodeErrors(file), QString()) << file.toStdString();
    // Icecast puts a change into the next metadata block, up to one second (16000 bytes) later, and a
    // source slowed down by a busy machine sends less, or catches up afterwards.
    EXPECT_GT(FramesSeconds(two), 0.5);
    EXPECT_LT(FramesSeconds(two), seconds + 2.5);
}

// An Ogg Vorbis stream (about 96 kbit/s: noise, so that the encoder spends its whole rate) announces no
// bitrate; its buffer is judged by the rate its headers give, so the server's burst fills it at once, as
// it does for MP3.
TEST_F(TIcecastEndToEndTest, StartsAnOggVorbisStreamOnTheServersBurst)
{
    ASSERT_TRUE(MakeStreamFile(QStringLiteral("tone.ogg"), 30,
                               {QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-b:a"),
                                QStringLiteral("96k")},
                               QStringLiteral("anoisesrc=amplitude=0.2:sample_rate=44100")));
    StartSource(QStringLiteral("tone.ogg"), QStringLiteral("ogg"), QStringLiteral("application/ogg"));
    // A full burst (64 KiB, over five seconds of this stream) waits for every listener once the source has
    // sent more than that; a busy machine slows the source down, so the test asks the server.
    ASSERT_TRUE(WaitUntil([&] { return SourceBytesRead() > 80000; }, 30s));
    FCli.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + QStringLiteral("/kolvena-cli"),
               {QStringLiteral("play"), QStringLiteral("--url"), MountURL()});
    ASSERT_TRUE(WaitForLine(QStringLiteral("rePlaying 0"))) << FOutput.Lines().join(QLatin1Char(' ')).toStdString();
    const QStringList lines = FOutput.Lines();
    QStringList buffering;
    for (const QString& line : lines.mid(0, lines.indexOf(QStringLiteral("rePlaying 0")))) {
        if (line.startsWith(QLatin1String("reBuffering")))
            buffering.append(line);
    }
    // The buffer is looked at every 10 ms, and a climb of a few per cent a second would report every
    // per cent. The burst fills it at the first look, or at the second when the first came before the
    // burst arrived on a busy machine.
    ASSERT_LE(buffering.size(), 2) << buffering.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(buffering.last().mid(12).toInt(), 75) << buffering.join(QLatin1Char(' ')).toStdString();
    ::kill(static_cast<pid_t>(FCli.processId()), SIGINT);
    ASSERT_TRUE(FCli.waitForFinished(10000));
    EXPECT_EQ(FCli.exitCode(), 0);
}

} // namespace
