#pragma once

#include <csignal>

// Ctrl-C for the commands that run until they are interrupted: while a TCliInterrupt lives, SIGINT only
// sets a flag that the main thread polls (Take); the previous handler is restored when it ends.
class TCliInterrupt
{
public:
    TCliInterrupt();
    ~TCliInterrupt();
    TCliInterrupt(const TCliInterrupt&) = delete;
    TCliInterrupt& operator=(const TCliInterrupt&) = delete;

    // Whether Ctrl-C was pressed since the last call; main thread.
    static bool Take();

private:
    struct sigaction FPrevious = {};
};
