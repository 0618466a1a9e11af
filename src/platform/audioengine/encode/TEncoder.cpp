/*
 * Runs an encoder command with posix_spawnp, with its standard input on a socket. Feed converts
 * floats to 16-bit PCM bytes in FQueue under FLock. The writer thread, started in the constructor,
 * drains FQueue and puts a WAV header first. It either sends straight to the command or, for a
 * deferred encoder, appends to an unlinked spool file and catches up from it once Spawn has run.
 * Spawn may run from Run or from the writer when the spool fills, so FSpawnLock serializes it.
 * Stop sets FStopping, joins the writer, which closes the input, then waits for the process.
 */
#include "platform/audioengine/encode/TEncoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "platform/audioengine/TAudioTypes.h"

extern char** environ;

namespace {

constexpr std::size_t MaximumQueuedBytes = 8 * 1024 * 1024; // about 47 seconds of sound
constexpr auto StopWaitLimit = std::chrono::seconds(10);
constexpr timeval SendWaitLimit{10, 0}; // a command that reads nothing for this long is given up
constexpr std::size_t SpoolChunk = 1024 * 1024;

void AppendLittleEndian(std::string& Bytes, std::uint32_t Value, int Size)
{
    for (int i = 0; i < Size; ++i) {
        Bytes += static_cast<char>((Value >> (8 * i)) & 0xFF);
    }
}

std::string WaveHeader()
{
    // The length is unknown, so the sizes are set to the 32-bit maximum. The data size is
    // 0xFFFFFFFF - 36, and the RIFF size adds the 36 header bytes that follow it, giving
    // 0xFFFFFFFF.
    constexpr std::uint32_t unknownLength = 0xFFFFFFFF - 36;
    constexpr std::uint32_t bytesPerFrame = EngineChannels * 2;
    std::string header = "RIFF";
    AppendLittleEndian(header, unknownLength + 36, 4);
    header += "WAVEfmt ";
    AppendLittleEndian(header, 16, 4);
    AppendLittleEndian(header, 1, 2); // PCM
    AppendLittleEndian(header, EngineChannels, 2);
    AppendLittleEndian(header, EngineSampleRate, 4);
    AppendLittleEndian(header, EngineSampleRate * bytesPerFrame, 4);
    AppendLittleEndian(header, bytesPerFrame, 2);
    AppendLittleEndian(header, 16, 2);
    header += "data";
    AppendLittleEndian(header, unknownLength, 4);
    return header;
}

// True when Program names an executable file, directly or through PATH, as posix_spawnp finds it.
bool IsRunnable(const std::string& Program)
{
    // A name containing a slash is checked as a path, since posix_spawnp does not search PATH for
    // it.
    if (Program.find('/') != std::string::npos) {
        return access(Program.c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry stands for the current folder.
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + Program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<TEncoder> TEncoder::Start(const std::vector<std::string>& Command)
{
    if (Command.empty() || Command.front().empty()) {
        return nullptr;
    }
    std::unique_ptr<TEncoder> encoder(new TEncoder(Command, -1, 0));
    return encoder->Spawn() ? std::move(encoder) : nullptr;
}

std::unique_ptr<TEncoder> TEncoder::StartDeferred(const std::vector<std::string>& Command,
                                                  const std::string& SpoolFolder, std::uint64_t SpoolLimit)
{
    if (Command.empty() || Command.front().empty() || !IsRunnable(Command.front())) {
        return nullptr;
    }
    std::string name = SpoolFolder + "/encoder-XXXXXX";
    // mkostemp fills in the XXXXXX. Unlinking at once leaves the file reachable only through the
    // descriptor, so it disappears when CloseSpool closes it.
    const int spool = mkostemp(name.data(), O_CLOEXEC);
    if (spool < 0) {
        return nullptr;
    }
    unlink(name.c_str());
    return std::unique_ptr<TEncoder>(new TEncoder(Command, spool, SpoolLimit));
}

TEncoder::TEncoder(std::vector<std::string> Command, int Spool, std::uint64_t SpoolLimit)
    : FCommand(std::move(Command)), FSpoolLimit(SpoolLimit), FSpool(Spool)
{
    // The thread starts in the body, after every member has been initialized, because WriteLoop
    // reads them at once.
    FWriter = std::thread(&TEncoder::WriteLoop, this);
}

TEncoder::~TEncoder()
{
    Stop();
}

bool TEncoder::Run()
{
    return Spawn();
}

bool TEncoder::Spawn()
{
    std::lock_guard spawnLock(FSpawnLock);
    // At most one attempt is made: later calls only report whether the input is open, and a failed
    // attempt is not retried.
    if (FInput >= 0 || FSpawnFailed) {
        return FInput >= 0;
    }
    FSpawnFailed = true;
    // A socket rather than a pipe, so that writing after the command has gone fails with an error
    // instead of a SIGPIPE that would end the whole program.
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return false;
    }
    // Only sending goes through sockets[0]. SO_SNDTIMEO bounds each send, so a command that stops
    // reading makes WriteAll fail after SendWaitLimit instead of stalling the writer.
    shutdown(sockets[0], SHUT_RD);
    setsockopt(sockets[0], SOL_SOCKET, SO_SNDTIMEO, &SendWaitLimit, sizeof SendWaitLimit);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> arguments;
    for (const std::string& item : FCommand) {
        arguments.push_back(const_cast<char*>(item.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t process = 0;
    const int status =
        posix_spawnp(&process, FCommand.front().c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's end here, so the command sees end of input once FInput is
    // closed.
    close(sockets[1]);
    if (status != 0) {
        close(sockets[0]);
        return false;
    }
    FSpawnFailed = false;
    FProcess = process;
    {
        std::lock_guard lock(FLock);
        // Set under FLock so the writer's wait predicate sees it; the notify then wakes a deferred
        // writer to start sending its spool.
        FInput = sockets[0];
    }
    FQueued.notify_one();
    return true;
}

void TEncoder::Feed(const float* Samples, std::size_t Frames)
{
    const std::size_t count = Frames * EngineChannels;
    {
        std::lock_guard lock(FLock);
        // A whole block is dropped when it would push the queue past MaximumQueuedBytes (two bytes
        // per sample), or once Stop has begun.
        if (FStopping || FQueue.size() + count * 2 > MaximumQueuedBytes) {
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const float clipped = std::clamp(Samples[i], -1.0f, 1.0f);
            // The sample is clamped, then scaled by 32767 with rounding to nearest even: 1.0 gives
            // 32767, -1.0 gives -32767, 0.5 gives 16384. The value is written as two's complement
            // bits, low byte first.
            AppendLittleEndian(
                FQueue, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(clipped * 32767.0f))),
                2);
        }
    }
    FQueued.notify_one();
}

void TEncoder::WriteLoop()
{
    std::string chunk;
    bool headerSent = false;
    bool writable = true;
    while (true) {
        bool stopping = false;
        int input = -1;
        {
            std::unique_lock lock(FLock);
            // A running command with spooled sound still to get does not wait for new sound.
            FQueued.wait(lock,
                         [this] { return FStopping || !FQueue.empty() || (FSpool >= 0 && FInput >= 0); });
            // The swap takes every queued byte at once and leaves FQueue empty, so Feed can append
            // while the writer works without the lock.
            chunk.swap(FQueue);
            FQueue.clear();
            stopping = FStopping;
            input = FInput;
        }
        // The header goes out once, before any spooled or queued sound reaches the command.
        if (input >= 0 && !headerSent) {
            const std::string header = WaveHeader();
            writable = WriteAll(input, header.data(), header.size());
            headerSent = true;
        }
        if (FSpool >= 0) {
            // The new sound is always spooled first and sent from the spool in order. If appending
            // fails, the spool is closed and later chunks go straight to the command.
            if (!AppendToSpool(chunk)) {
                CloseSpool();
            } else if (input >= 0) {
                writable = SendFromSpool(input, writable);
            } else if (FSpoolSize >= FSpoolLimit) {
                if (!Spawn()) {
                    CloseSpool();
                }
            } else if (stopping) {
                break; // never ran: nobody wants the sound
            }
        } else if (input >= 0) {
            // Once a send fails, writable stays false and later chunks are only drained and
            // discarded until Stop.
            writable = writable && WriteAll(input, chunk.data(), chunk.size());
        }
        // While the spool is open the loop goes on, so a stop still sends the whole spool before
        // the input is closed.
        if (stopping && chunk.empty() && FSpool < 0) {
            break;
        }
    }
    CloseSpool();
    // Closing the input gives the command its end of input, which Stop then waits on.
    if (FInput >= 0) {
        close(FInput);
    }
}

bool TEncoder::AppendToSpool(const std::string& Bytes)
{
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t written =
            pwrite(FSpool, Bytes.data() + done, Bytes.size() - done, static_cast<off_t>(FSpoolSize));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
        FSpoolSize += static_cast<std::uint64_t>(written);
    }
    return true;
}

bool TEncoder::SendFromSpool(int Input, bool Writable)
{
    // At most SpoolChunk bytes are sent per pass, so new queued sound is taken between passes.
    // When sending has already failed, nothing is read and the spool is closed below.
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(SpoolChunk, FSpoolSize - FSpoolRead));
    std::string chunk(size, '\0');
    const ssize_t read =
        Writable ? pread(FSpool, chunk.data(), chunk.size(), static_cast<off_t>(FSpoolRead)) : 0;
    if (read > 0) {
        FSpoolRead += static_cast<std::uint64_t>(read);
        Writable = WriteAll(Input, chunk.data(), static_cast<std::size_t>(read));
    }
    // Everything spooled is sent (or can no longer be): the sound goes straight to the command from now.
    if (read <= 0 || FSpoolRead >= FSpoolSize) {
        CloseSpool();
    }
    return Writable && read >= 0;
}

void TEncoder::CloseSpool()
{
    if (FSpool >= 0) {
        close(FSpool);
        FSpool = -1;
    }
}

bool TEncoder::WriteAll(int Input, const char* Data, std::size_t Size)
{
    while (Size > 0) {
        // MSG_NOSIGNAL also rules out SIGPIPE. A send that hits the SO_SNDTIMEO limit returns an
        // error and ends the write.
        const ssize_t written = send(Input, Data, Size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        Data += written;
        Size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool TEncoder::Stop()
{
    // A second call only returns the first call's result.
    if (FStopped) {
        return FExitedWell;
    }
    FStopped = true;
    {
        std::lock_guard lock(FLock);
        FStopping = true;
    }
    FQueued.notify_one();
    FWriter.join();
    // FProcess is read under the same lock Spawn writes it under; the joined writer can no longer
    // spawn.
    std::lock_guard spawnLock(FSpawnLock);
    FExitedWell = FProcess != 0 && WaitForProcess();
    return FExitedWell;
}

bool TEncoder::WaitForProcess()
{
    const auto deadline = std::chrono::steady_clock::now() + StopWaitLimit;
    int status = 0;
    // Polls every 10 ms up to StopWaitLimit. After that the command is killed and reaped, so no
    // zombie is left, and the result is false.
    while (waitpid(FProcess, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(FProcess, SIGKILL);
            waitpid(FProcess, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Success only for a normal exit with status 0; death by a signal counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
