#include "cli/TCliPlayCommand.h"

#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "audio/TAudioEngineUnit.h"
#include "audio/TAudioFileStreamUnit.h"
#include "audio/TRadioStreamConnectionUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "audio/TRadioStreamUnit.h"
#include "cli/TCliInterrupt.h"
#include "core/LumetraMessages.h"
#include "platform/audioengine/output/TAudioOutput.h"

namespace {

struct TPlayOptions
{
    QString EncodedID;
    QString Bitrate;
    QString URL;
    QString File;
    int Seconds = 0;
    std::uint8_t RecordMode = 0;
    double Volume = 1.0;
    bool Timestamps = false;
};

std::optional<TPlayOptions> ParseOptions(const QStringList& arguments)
{
    TPlayOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == QLatin1String("--timestamps")) {
            options.Timestamps = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments[++i];
        bool ok = true;
        if (name == QLatin1String("--id"))
            options.EncodedID = value;
        else if (name == QLatin1String("--bitrate"))
            options.Bitrate = value;
        else if (name == QLatin1String("--url"))
            options.URL = value;
        else if (name == QLatin1String("--file"))
            options.File = value;
        else if (name == QLatin1String("--seconds"))
            options.Seconds = value.toInt(&ok);
        else if (name == QLatin1String("--record"))
            options.RecordMode = static_cast<std::uint8_t>(value.toUInt(&ok));
        else if (name == QLatin1String("--volume"))
            options.Volume = value.toDouble(&ok);
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    const int sources =
        int(!options.EncodedID.isEmpty()) + int(!options.URL.isEmpty()) + int(!options.File.isEmpty());
    const bool valid = sources == 1 && options.EncodedID.isEmpty() == options.Bitrate.isEmpty() &&
                       options.Seconds >= 0 && options.RecordMode <= 3 && options.Volume >= 0;
    return valid ? std::optional(options) : std::nullopt;
}

// Tests of misbehaving servers shorten the bound of a connection attempt and the reconnection countdown's
// step (milliseconds) so that each case takes seconds; nothing else reads these variables.
void ApplyTestTimings()
{
    bool ok = false;
    const int connectLimit = qEnvironmentVariableIntValue("KOLVENA_TEST_CONNECT_LIMIT_MS", &ok);
    if (ok && connectLimit > 0)
        TRadioStreamConnection::SetConnectLimit(std::chrono::milliseconds(connectLimit));
    const int reconnectStep = qEnvironmentVariableIntValue("KOLVENA_TEST_RECONNECT_STEP_MS", &ok);
    if (ok && reconnectStep > 0)
        TRadioStreamThread::SetReconnectInterval(std::chrono::milliseconds(reconnectStep));
}

// One play request on the main thread's event loop.
class TCliPlayer
{
public:
    TCliPlayer(const TPlayOptions& options, QTextStream& out)
        : FOptions(options), FOut(out), FWindow([this](TMessage& message) { Receive(message); })
    {}

    int Run()
    {
        TRadioStream::Initialize();
        TRadioStream::OnSave = [this](const QString& path) { Print(QStringLiteral("saved ") + path); };
        TRadioStreamThread::Initialize(FWindow.Handle());
        ApplyTestTimings();
        TAudioFileStream::Initialize(FWindow.Handle());
        TRadioStreamThread::SetVolume(FOptions.Volume);
        TAudioFileStream::SetVolume(FOptions.Volume);

        QTimer interruptCheck;
        QObject::connect(&interruptCheck, &QTimer::timeout, [this] {
            if (TCliInterrupt::Take())
                Finish();
        });
        interruptCheck.start(50);

        FClock.start();
        if (FOptions.Seconds > 0)
            QTimer::singleShot(FOptions.Seconds * 1000, Qt::PreciseTimer, [this] { Finish(); });
        if (!FOptions.File.isEmpty())
            TAudioFileStream::Play(FOptions.File);
        else if (!FOptions.URL.isEmpty())
            TRadioStreamThread::Play(FOptions.URL, false);
        else
            TRadioStreamThread::PlayID(FOptions.EncodedID, FOptions.Bitrate);
        if (!FFinished)
            FLoop.exec();

        TRadioStreamThread::Finalize();
        TRadioStream::OnSave = nullptr;
        FinalizeAudioEngine();
        TRadioStream::Finalize();
        return FFailed ? 1 : 0;
    }

private:
    void Receive(TMessage& message)
    {
        if (message.Msg == WM_RADIO_STREAM_EVENT) {
            Print(DescribeEventMessage(message));
            ReactToStreamEvent(message);
        } else if (message.Msg == WM_AUDIO_FILE_EVENT) {
            Print(DescribeEventMessage(message));
            if (message.WParam == feFinished)
                Finish();
        }
    }

    void ReactToStreamEvent(const TMessage& message)
    {
        if (message.WParam == reError)
            FFailed = true;
        else if (message.WParam == rePlaying && FOptions.RecordMode != 0)
            QTimer::singleShot(0, [this] { TRadioStreamThread::SetRecordMode(FOptions.RecordMode); });
        else if (message.WParam == reStopped && !FStopping && !TRadioStreamThread::IsConnecting())
            QTimer::singleShot(0, [this] { Finish(); });
    }

    void Print(const QString& line)
    {
        if (FOptions.Timestamps)
            FOut << FClock.elapsed() << ' ';
        FOut << line << '\n';
        FOut.flush();
    }

    void Finish()
    {
        if (FFinished)
            return;
        FFinished = true;
        FStopping = true;
        TAudioFileStream::Stop();
        TRadioStreamThread::Stop();
        TRadioStreamThread::AbortAndWait();
        FLoop.quit();
    }

    const TPlayOptions FOptions;
    QTextStream& FOut;
    TMessageWindow FWindow;
    QEventLoop FLoop;
    QElapsedTimer FClock;
    bool FFinished = false;
    bool FStopping = false;
    bool FFailed = false;
};

// The output KOLVENA_AUDIO_OUTPUT names. Without a sound device a recording goes on silently (the null
// output) with a warning, as a headless recorder must; plain listening fails. One line either way.
bool OpenOutput(const TPlayOptions& options, QTextStream& err)
{
    const std::string name = AudioOutputNameFromEnvironment();
    try {
        InitializeAudioEngine(name);
        return true;
    } catch (const std::exception& error) {
        if (name != "default") {
            err << "kolvena-cli: " << error.what() << " (" << QString::fromStdString(name) << ")\n";
            return false;
        }
    }
    if (options.RecordMode == 0 || !options.File.isEmpty()) {
        err << "kolvena-cli: no sound device was found\n";
        return false;
    }
    err << "kolvena-cli: warning: no sound device was found; recording without sound\n";
    InitializeAudioEngine("null");
    return true;
}

} // namespace

int RunPlayCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const std::optional<TPlayOptions> options = ParseOptions(arguments);
    if (!options)
        return KUsageError;
    if (!OpenOutput(*options, err))
        return 1;
    const TCliInterrupt interrupt;
    TCliPlayer player(*options, out);
    return player.Run();
}
