/*
 * Tests PostToRunningInstance and TInstanceListener against a helper process that holds the mutex
 * and prints each message it receives. Raw-socket tests send 24-byte frames: a 4-byte marker, the
 * message in 4 little-endian bytes and 16 zero bytes. A frame that is taken gets a single byte 1
 * in reply, and any other input gets no reply and no printed line.
 */
#include "platform/instance/TInstanceChannel.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLocalSocket>

#include "TFirstInstanceProcess.h"
#include "platform/instance/TNamedMutex.h"
#include "support/TScopedUserEnvironment.h"

namespace {

const QString MutexName = "KolvenaH6ANI5388Z";
const QString WindowClass = TFirstInstanceProcess::WindowClass;
// WM_USER is 0x400, so this message prints as 1027 in the helper's lines.
constexpr std::uint32_t WM_SHOW_MAIN_FORM = WM_USER + 3;

// Builds a frame with the message low byte first: 1027 becomes 0x03 0x04 0x00 0x00 after the
// marker, for 4+4+16 = 24 bytes.
QByteArray Frame(const QByteArray& magic, std::uint32_t msg)
{
    QByteArray data = magic;
    for (int shift = 0; shift < 32; shift += 8)
        data.append(static_cast<char>((msg >> shift) & 0xFF));
    return data + QByteArray(16, '\0');
}

class TInstanceChannel : public testing::Test
{
protected:
    // The socket file the listener creates, named from the runtime directory, the mutex name and
    // the window class.
    QString SocketPath() const { return FEnvironment.RuntimeDir() + "/" + MutexName + "." + WindowClass; }

    // Sends raw bytes as a later start would and returns the answer, empty when there is none.
    QByteArray SendRaw(const QByteArray& data) const
    {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        // EXPECT instead of ASSERT, because ASSERT cannot return from a function that returns a
        // value.
        EXPECT_TRUE(socket.waitForConnected(1000));
        socket.write(data);
        socket.waitForBytesWritten(1000);
        // Waits up to 1.5 seconds, so an empty result means the listener sent nothing back.
        socket.waitForReadyRead(1500);
        return socket.readAll();
    }

    TScopedUserEnvironment FEnvironment;
    TFirstInstanceProcess FFirstInstance{MutexName};
};

TEST_F(TInstanceChannel, PostReachesTheFirstInstanceWithItsParameters)
{
    ASSERT_TRUE(FFirstInstance.Start());
    EXPECT_TRUE(PostToRunningInstance(MutexName, WindowClass, WM_SHOW_MAIN_FORM, 0, 0));
    EXPECT_TRUE(FFirstInstance.WaitForLine("received 1027 0 0"));
    EXPECT_TRUE(PostToRunningInstance(MutexName, WindowClass, WM_SHOW_MAIN_FORM, 0x1122334455667788, -5));
    // 0x1122334455667788 is 1234605616436508552 in decimal, and the negative LParam keeps its
    // sign.
    EXPECT_TRUE(FFirstInstance.WaitForLine("received 1027 1234605616436508552 -5"));
}

TEST_F(TInstanceChannel, PostFailsWhenNoInstanceListens)
{
    EXPECT_FALSE(PostToRunningInstance(MutexName, WindowClass, WM_SHOW_MAIN_FORM, 0, 0));
}

TEST_F(TInstanceChannel, RefusesMessagesItDoesNotAccept)
{
    ASSERT_TRUE(FFirstInstance.Start());
    // WM_USER + 1 is not in the listener's accepted list, so the post fails and the helper prints
    // nothing for it.
    EXPECT_FALSE(PostToRunningInstance(MutexName, WindowClass, WM_USER + 1, 0, 0x7fff0000));
    EXPECT_TRUE(PostToRunningInstance(MutexName, WindowClass, WM_SHOW_MAIN_FORM, 0, 0));
    ASSERT_TRUE(FFirstInstance.WaitForLine("received 1027 0 0"));
    EXPECT_EQ(FFirstInstance.Lines(), QStringList({"ready", "received 1027 0 0"}));
}

TEST_F(TInstanceChannel, IgnoresMalformedMessages)
{
    ASSERT_TRUE(FFirstInstance.Start());
    const QByteArray valid = Frame("KLVN", WM_SHOW_MAIN_FORM);
    // "short" is 23 bytes and "long" is 25, one either side of a valid frame.
    const struct
    {
        const char* Name;
        QByteArray Data;
    } cases[] = {
        {"short", valid.left(23)},
        {"long", valid + "x"},
        {"wrong magic", Frame("KLVX", WM_SHOW_MAIN_FORM)},
        {"text", QByteArray("show the main window please!\n")},
    };
    for (const auto& malformed : cases)
        EXPECT_TRUE(SendRaw(malformed.Data).isEmpty()) << malformed.Name;

    EXPECT_EQ(SendRaw(valid), QByteArray(1, '\1'));
    ASSERT_TRUE(FFirstInstance.WaitForLine("received 1027 0 0"));
    // None of the malformed inputs produced a line.
    EXPECT_EQ(FFirstInstance.Lines(), QStringList({"ready", "received 1027 0 0"}));
}

TEST_F(TInstanceChannel, ASilentClientDoesNotHoldUpOthers)
{
    ASSERT_TRUE(FFirstInstance.Start());
    // Connects and sends nothing; the post must still get through, and the listener drops the idle
    // client within two seconds.
    QLocalSocket silent;
    silent.connectToServer(SocketPath());
    ASSERT_TRUE(silent.waitForConnected(1000));

    EXPECT_TRUE(PostToRunningInstance(MutexName, WindowClass, WM_SHOW_MAIN_FORM, 0, 0));
    EXPECT_TRUE(silent.waitForDisconnected(2000));
}

TEST_F(TInstanceChannel, StaleSocketOfACrashedInstanceDoesNotBlockTheNext)
{
    ASSERT_TRUE(FFirstInstance.Start());
    FFirstInstance.Kill();
    // A killed helper leaves its socket file behind, yet the post fails instead of hanging on it.
    ASSERT_TRUE(QFileInfo::exists(SocketPath()));
    EXPECT_FALSE(PostToRunningInstance(MutexName, WindowClass, WM_SHOW_MAIN_FORM, 0, 0));

    // A new holder of the same mutex can listen despite the stale socket file.
    TFirstInstanceProcess next(MutexName);
    ASSERT_TRUE(next.Start());
    EXPECT_TRUE(PostToRunningInstance(MutexName, WindowClass, WM_SHOW_MAIN_FORM, 0, 0));
    EXPECT_TRUE(next.WaitForLine("received 1027 0 0"));
}

TEST_F(TInstanceChannel, OnlyTheMutexHolderMayListen)
{
    ASSERT_TRUE(FFirstInstance.Start());
    TNamedMutex notHeld;
    // The helper holds the mutex, so this Create fails and Listen must refuse the unheld mutex.
    ASSERT_FALSE(notHeld.Create(MutexName));
    TInstanceListener intruder(1, {WM_SHOW_MAIN_FORM});
    EXPECT_FALSE(intruder.Listen(notHeld, WindowClass));

    EXPECT_TRUE(PostToRunningInstance(MutexName, WindowClass, WM_SHOW_MAIN_FORM, 0, 0));
    EXPECT_TRUE(FFirstInstance.WaitForLine("received 1027 0 0"));
}

} // namespace
