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

#include "platform/audioengine/TAudioTypes.h"

extern char** environ;

namespace {

constexpr std::size_t MaximumQueuedBytes = 8 * 1024 * 1024; // about 47 seconds of sound
constexpr auto StopWaitLimit = std::chrono::seconds(10);
constexpr timeval SendWaitLimit{10, 0}; // a command that reads nothing for this long is given up

void AppendLittleEndian(std::string& Bytes, std::uint32_t Value, int Size)
{
    for (int i = 0; i < Size; ++i) {
        Bytes += static_cast<char>((Value >> (8 * i)) & 0xFF);
    }
}

std::string WaveHeader()
{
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

} // namespace

std::unique_ptr<TEncoder> TEncoder::Start(const std::vector<std::string>& Command)
{
    if (Command.empty() || Command.front().empty()) {
        return nullptr;
    }
    // A socket rather than a pipe, so that writing after the command has gone fails with an error
    // instead of a SIGPIPE that would end the whole program.
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return nullptr;
    }
    shutdown(sockets[0], SHUT_RD);
    setsockopt(sockets[0], SOL_SOCKET, SO_SNDTIMEO, &SendWaitLimit, sizeof SendWaitLimit);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> arguments;
    for (const std::string& item : Command) {
        arguments.push_back(const_cast<char*>(item.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t process = 0;
    const int status =
        posix_spawnp(&process, Command.front().c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (status != 0) {
        close(sockets[0]);
        return nullptr;
    }
    return std::unique_ptr<TEncoder>(new TEncoder(process, sockets[0]));
}

TEncoder::TEncoder(pid_t Process, int Input) : FProcess(Process), FInput(Input)
{
    FQueue = WaveHeader();
    FWriter = std::thread(&TEncoder::WriteLoop, this);
}

TEncoder::~TEncoder()
{
    Stop();
}

void TEncoder::Feed(const float* Samples, std::size_t Frames)
{
    const std::size_t count = Frames * EngineChannels;
    {
        std::lock_guard lock(FLock);
        if (FStopping || FQueue.size() + count * 2 > MaximumQueuedBytes) {
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const float clipped = std::clamp(Samples[i], -1.0f, 1.0f);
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
    bool writable = true;
    while (true) {
        {
            std::unique_lock lock(FLock);
            FQueued.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            if (FQueue.empty()) {
                break;
            }
            chunk.swap(FQueue);
            FQueue.clear();
        }
        writable = writable && WriteAll(chunk.data(), chunk.size());
    }
    close(FInput);
}

bool TEncoder::WriteAll(const char* Data, std::size_t Size)
{
    while (Size > 0) {
        const ssize_t written = send(FInput, Data, Size, MSG_NOSIGNAL);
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
    FExitedWell = WaitForProcess();
    return FExitedWell;
}

bool TEncoder::WaitForProcess()
{
    const auto deadline = std::chrono::steady_clock::now() + StopWaitLimit;
    int status = 0;
    while (waitpid(FProcess, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(FProcess, SIGKILL);
            waitpid(FProcess, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
