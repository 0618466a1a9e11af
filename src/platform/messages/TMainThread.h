#pragma once

#include <functional>

class QObject;

// The one way work other than a window message crosses from another thread into a receiver's thread
// (for the program: the user-interface thread, which is the application's main thread): the download
// helpers' handlers, the stream playback's worker and the engine's sync procedures all go through it.
// Window messages (TMessageWindow) have their own delivery, which also outlives their receivers.

// Runs Call on Receiver's thread and returns when it has run: at once when the caller is on that thread,
// otherwise as a blocking queued call that the thread's event loop runs, so that thread must not be
// waiting for the caller meanwhile. If Receiver is destroyed before the call runs, the call is dropped
// and the caller released.
void RunOnThreadOf(QObject* Receiver, const std::function<void()>& Call);
// Queues Call for Receiver's event loop and returns at once; dropped if Receiver is destroyed first.
void PostToThreadOf(QObject* Receiver, std::function<void()> Call);

// The same for the main thread (the application object). Without an application object the call runs
// at once on the calling thread.
void RunOnMainThread(const std::function<void()>& Call);
void PostToMainThread(std::function<void()> Call);
