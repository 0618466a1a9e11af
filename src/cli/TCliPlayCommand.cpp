/*
 * Implements the play command. It parses and validates the options, opens an audio output, then
 * runs a TCliPlayer on the main thread's event loop until a time limit, Ctrl-C, a desktop quit or
 * the end of playback calls Finish. The player owns a message window whose messages carry radio
 * stream and audio file events. Receive prints each event, decides whether it ends the run and
 * passes it to the desktop integration. The flags FStopping, FReplacing and FStoppedByControl tell
 * a stop the player caused apart from one that should end the program. Run initializes the
 * playback units before the first request and finalizes them after the loop returns.
 */
#include "cli/TCliPlayCommand.h"

#include <memory>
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
#include "desktop/IPlayerControl.h"
#include "desktop/TDesktopIntegration.h"
#include "platform/audioengine/output/TAudioOutput.h"

namespace {

// An empty string means the option was not given. Seconds 0 means no time limit, and RecordMode 0
// means no recording.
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

// Reads name-value pairs in any order, with --timestamps the only name without a value. A repeated
// name overwrites the earlier value. An unknown name, a missing value or a number that does not
// parse rejects the whole list.
std::optional<TPlayOptions> ParseOptions(const QStringList& arguments)
{
    TPlayOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == QLatin1String("--timestamps")) {
            options.Timestamps = true;
            continue;
        }
        // A name in last position has no value; for example, "--url" alone is a usage error.
        if (i + 1 >= arguments.size())
            return std::nullopt;
        // The pre-increment consumes the value, so the loop resumes at the next name.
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
    // Exactly one source must be given, and --bitrate must appear together with --id and only with
    // it. For example, "--id X --bitrate 128" passes, "--url U --bitrate 128" fails because a
    // bitrate is set without an ID, and "--id X" alone fails. Seconds and volume must not be
    // negative, and the recording mode must be 0 to 3.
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
    // An unset or unparsable variable leaves ok false, and zero or negative values are ignored, so
    // the units keep their normal timings.
    const int connectLimit = qEnvironmentVariableIntValue("KOLVENA_TEST_CONNECT_LIMIT_MS", &ok);
    if (ok && connectLimit > 0)
        TRadioStreamConnection::SetConnectLimit(std::chrono::milliseconds(connectLimit));
    const int reconnectStep = qEnvironmentVariableIntValue("KOLVENA_TEST_RECONNECT_STEP_MS", &ok);
    if (ok && reconnectStep > 0)
        TRadioStreamThread::SetReconnectInterval(std::chrono::milliseconds(reconnectStep));
}

// One play request on the main thread's event loop. The desktop's media controls may stop it, play it
// again, play another stream address, change the volume and end the program; a stop they asked for
// does not end it.
class TCliPlayer : public IPlayerControl
{
public:
    // The message window's callback routes every message to Receive. The volume starts at the
    // parsed option.
    TCliPlayer(const TPlayOptions& options, QTextStream& out)
        : FOptions(options), FOut(out), FWindow([this](TMessage& message) { Receive(message); }),
          FVolume(options.Volume)
    {}

    // The thread and file units are bound to the message window so their events reach Receive. The
    // desktop integration is created last because it calls back into this player. The return value
    // is 1 only if a stream error was seen.
    int Run()
    {
        TRadioStream::Initialize();
        TRadioStream::OnSave = [this](const QString& path) { Print(QStringLiteral("saved ") + path); };
        TRadioStreamThread::Initialize(FWindow.Handle());
        ApplyTestTimings();
        TAudioFileStream::Initialize(FWindow.Handle());
        SetVolumeFactor(FOptions.Volume);
        FDesktop = std::make_unique<TDesktopIntegration>(*this);

        QTimer interruptCheck;
        QObject::connect(&interruptCheck, &QTimer::timeout, [this] {
            if (TCliInterrupt::Take())
                Finish();
        });
        interruptCheck.start(50);

        FClock.start();
        // A limit fires once on a precise timer; for example, --seconds 30 finishes after 30000
        // ms.
        if (FOptions.Seconds > 0)
            QTimer::singleShot(FOptions.Seconds * 1000, Qt::PreciseTimer, [this] { Finish(); });
        PlayOptions();
        // If Finish already ran while PlayOptions made its request, exec is skipped, because a
        // quit issued before exec does not stop a loop started afterwards.
        if (!FFinished)
            FLoop.exec();

        // OnSave captures this player, so it is cleared here, before the engine and stream units
        // are finalized and the player goes out of scope.
        TRadioStreamThread::Finalize();
        FDesktop.reset();
        TRadioStream::OnSave = nullptr;
        FinalizeAudioEngine();
        TRadioStream::Finalize();
        return FFailed ? 1 : 0;
    }

    // There is no window to raise and no track list to step through. A quit from the desktop ends
    // the run the same way Ctrl-C does.
    bool CanRaise() const override { return false; }
    void Raise() override {}
    void Quit() override { Finish(); }

    void Resume() override
    {
        // Clears the desktop stop first so later stop events can end the program again, then
        // repeats the current request.
        FStoppedByControl = false;
        PlayOptions();
    }

    void StopPlayback() override
    {
        // Set before the stops so that the reStopped and feFinished events they cause are not
        // taken as the end of playback.
        FStoppedByControl = true;
        TAudioFileStream::Stop();
        TRadioStreamThread::Stop();
    }

    bool CanGoNext() const override { return false; }
    void Next() override {}
    void Previous() override {}

    void OpenStreamAddress(const QString& url) override
    {
        // Replaces the source with the URL and clears ID, bitrate and file so PlayOptions takes
        // the URL branch. It keeps the limit, recording mode, timestamps and the current volume.
        FOptions = TPlayOptions{
            {}, {}, url, {}, FOptions.Seconds, FOptions.RecordMode, FVolume, FOptions.Timestamps};
        Resume();
    }

    double VolumeFactor() const override { return FVolume; }

    void SetVolumeFactor(double factor) override
    {
        FVolume = factor;
        TRadioStreamThread::SetVolume(factor);
        TAudioFileStream::SetVolume(factor);
    }

private:
    // Plays what the options name. The stop of what played before, reported while the new request is
    // made, does not end the program.
    void PlayOptions()
    {
        // FReplacing is true only while the request is made, so a reStopped from the previous
        // stream handled in that span does not end the run.
        FReplacing = true;
        if (!FOptions.File.isEmpty())
            TAudioFileStream::Play(FOptions.File);
        else if (!FOptions.URL.isEmpty())
            TRadioStreamThread::Play(FOptions.URL, false);
        else
            TRadioStreamThread::PlayID(FOptions.EncodedID, FOptions.Bitrate);
        FReplacing = false;
    }

    void Receive(TMessage& message)
    {
        if (message.Msg == WM_RADIO_STREAM_EVENT) {
            Print(DescribeEventMessage(message));
            ReactToStreamEvent(message);
        } else if (message.Msg == WM_AUDIO_FILE_EVENT) {
            Print(DescribeEventMessage(message));
            // A file that finishes by itself ends the run; a file stopped from the desktop does
            // not.
            if (message.WParam == feFinished && !FStoppedByControl)
                Finish();
        }
        // Every message is also passed to the desktop integration once Run has created it.
        // Messages that arrive earlier are only printed.
        if (FDesktop)
            FDesktop->HandleMessage(message);
    }

    void ReactToStreamEvent(const TMessage& message)
    {
        // An error only marks the run failed for the exit code. On rePlaying, the recording mode
        // is set on a zero-delay timer after this message is handled. A stop ends the run only
        // when no Finish, replacement, desktop stop or connection attempt accounts for it, and
        // that Finish is deferred to the event loop.
        if (message.WParam == reError)
            FFailed = true;
        else if (message.WParam == rePlaying && FOptions.RecordMode != 0)
            QTimer::singleShot(0, [this] { TRadioStreamThread::SetRecordMode(FOptions.RecordMode); });
        else if (message.WParam == reStopped && !FStopping && !FReplacing && !FStoppedByControl &&
                 !TRadioStreamThread::IsConnecting())
            QTimer::singleShot(0, [this] { Finish(); });
    }

    void Print(const QString& line)
    {
        // With --timestamps, each line starts with the milliseconds since Run started FClock, for
        // example "1532 ". Flushing after every line makes each event visible at once.
        if (FOptions.Timestamps)
            FOut << FClock.elapsed() << ' ';
        FOut << line << '\n';
        FOut.flush();
    }

    void Finish()
    {
        // Only the first call has effect, although the timer, Ctrl-C, the desktop and stream
        // events may all call it. FStopping keeps the reStopped that these stops cause from
        // scheduling another Finish.
        if (FFinished)
            return;
        FFinished = true;
        FStopping = true;
        TAudioFileStream::Stop();
        TRadioStreamThread::Stop();
        TRadioStreamThread::AbortAndWait();
        FLoop.quit();
    }

    // What plays; the desktop's OpenUri replaces it.
    TPlayOptions FOptions;
    QTextStream& FOut;
    TMessageWindow FWindow;
    QEventLoop FLoop;
    QElapsedTimer FClock;
    double FVolume;
    std::unique_ptr<TDesktopIntegration> FDesktop;
    // FFinished records that Finish ran, and FStopping that its stops are under way. FFailed
    // records a stream error, which gives exit code 1. FReplacing covers a request in progress,
    // and FStoppedByControl a desktop stop not yet resumed.
    bool FFinished = false;
    bool FStopping = false;
    bool FFailed = false;
    bool FReplacing = false;
    bool FStoppedByControl = false;
};

// The output KOLVENA_AUDIO_OUTPUT names. Without a sound device a recording goes on silently (the null
// output) with a warning, as a headless recorder must; plain listening fails. One line either way.
bool OpenOutput(const TPlayOptions& options, QTextStream& err)
{
    // Only the default output falls back. A named output that fails to open is reported with its
    // name, and the command fails. With the default output, playing a file or listening without
    // recording fails, while recording a stream (--record 1 to 3) continues on the null output.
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

// A parse error returns KUsageError before any audio is opened. The Ctrl-C handler is installed
// only after the output is open and is restored when the command returns.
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
