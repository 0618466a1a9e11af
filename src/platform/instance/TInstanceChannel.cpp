/*
 * Carries one window message per local-socket connection from a later start to the running
 * instance. Encode and Decode fix the 24-byte layout. The listener reacts to the server's
 * newConnection signal on its own thread, checks the code against its list and posts it.
 * PostToRunningInstance blocks through connect, write and answer, each step bounded by
 * StepTimeoutMs.
 */
#include "platform/instance/TInstanceChannel.h"

#include <optional>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include "platform/instance/TNamedMutex.h"
#include "platform/shell/TShellFolders.h"

namespace {

constexpr char Magic[4] = {'K', 'L', 'V', 'N'};
constexpr qint64 MessageSize = 24;
constexpr int StepTimeoutMs = 1000;
constexpr int MaxConnections = 8;
constexpr char Posted = 1;
constexpr char Refused = 0;

QString SocketPath(const QString& mutexName, const QString& windowClass)
{
    return TShellFolders::GetRuntimeFolder() + "/" + mutexName + "." + windowClass;
}

QByteArray Encode(std::uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    QByteArray data(MessageSize, '\0');
    char* out = data.data();
    std::copy(std::begin(Magic), std::end(Magic), out);
    qToLittleEndian<quint32>(msg, out + 4);
    qToLittleEndian<quint64>(wParam, out + 8);
    qToLittleEndian<qint64>(lParam, out + 16);
    return data;
}

std::optional<TMessage> Decode(const QByteArray& data)
{
    // A wrong size or magic yields nullopt, so the listener aborts without posting.
    if (data.size() != MessageSize || !data.startsWith(QByteArray(Magic, sizeof Magic)))
        return std::nullopt;
    const char* in = data.constData();
    TMessage message;
    message.Msg = qFromLittleEndian<quint32>(in + 4);
    message.WParam = static_cast<WPARAM>(qFromLittleEndian<quint64>(in + 8));
    message.LParam = static_cast<LPARAM>(qFromLittleEndian<qint64>(in + 16));
    return message;
}

bool WriteAll(QLocalSocket& socket, const QByteArray& data)
{
    if (socket.write(data) != data.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(StepTimeoutMs))
            return false;
    }
    return true;
}

} // namespace

TInstanceListener::TInstanceListener(HWND window, QList<std::uint32_t> accepted, QObject* parent)
    : QObject(parent), FServer(new QLocalServer(this)), FWindow(window), FAccepted(std::move(accepted))
{
    // Only the same user may connect to the socket.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &TInstanceListener::AcceptConnections);
}

bool TInstanceListener::Listen(const TNamedMutex& mutex, const QString& windowClass)
{
    if (!mutex.IsHeld() || FServer->isListening())
        return false;
    const QString path = SocketPath(mutex.Name(), windowClass);
    // Called only once the mutex is held, so the file removed cannot belong to a live listener.
    QLocalServer::removeServer(path);
    return FServer->listen(path);
}

void TInstanceListener::AcceptConnections()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Sockets from nextPendingConnection are children of the server and leave on deleteLater,
        // so this count includes the new one: the ninth open at once is dropped.
        if (FServer->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size() > MaxConnections) {
            socket->abort();
            continue;
        }
        // Each connection gets one second in all; using the socket as context drops the timer if
        // the socket goes first.
        QTimer::singleShot(StepTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadMessage(socket); });
        // Bytes may already be buffered before readyRead was connected.
        ReadMessage(socket);
    }
}

void TInstanceListener::ReadMessage(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < MessageSize)
        return;
    // A sender that writes past one message breaks the protocol and gets no answer.
    if (socket->bytesAvailable() > MessageSize) {
        socket->abort();
        return;
    }
    const std::optional<TMessage> message = Decode(socket->read(MessageSize));
    if (!message) {
        socket->abort();
        return;
    }
    const bool posted = FAccepted.contains(message->Msg) &&
                        PostMessage(FWindow, message->Msg, message->WParam, message->LParam);
    socket->write(posted ? &Posted : &Refused, 1);
    // Unlike abort, disconnectFromServer writes the pending answer byte before closing.
    socket->disconnectFromServer();
}

bool PostToRunningInstance(const QString& mutexName, const QString& windowClass, std::uint32_t msg,
                           WPARAM wParam, LPARAM lParam)
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath(mutexName, windowClass));
    if (!socket.waitForConnected(StepTimeoutMs) || !WriteAll(socket, Encode(msg, wParam, lParam)))
        return false;
    // The answer may already have arrived during WriteAll's waits.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(StepTimeoutMs))
        return false;
    char answer = Refused;
    return socket.read(&answer, 1) == 1 && answer == Posted;
}
