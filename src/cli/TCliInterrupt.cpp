#include "cli/TCliInterrupt.h"

#include <atomic>

namespace {

// Set by the SIGINT handler, read and cleared by the main thread.
std::atomic<bool> GInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int)
{
    GInterrupted = true;
}

} // namespace

TCliInterrupt::TCliInterrupt()
{
    GInterrupted = false;
    struct sigaction action = {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &FPrevious);
}

TCliInterrupt::~TCliInterrupt()
{
    sigaction(SIGINT, &FPrevious, nullptr);
}

bool TCliInterrupt::Take()
{
    return GInterrupted.exchange(false);
}
