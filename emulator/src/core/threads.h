// The emulator's own threads: each grab's producer and a lost device's notifiers, every one
// belonging to a handle. The emulator joins all of them and detaches none: an application thread
// that waits for a handle's threads joins them; a thread that ended without anyone waiting (its
// handle was stopped from inside a callback) is joined by the next start or wait, or at process
// exit. A thread holds shared ownership of what it uses, so nothing it returns into is freed
// under it.
#pragma once

#include <functional>

namespace kxemu {

// Whether the caller runs on one of the emulator's threads, that is inside one of its callbacks.
bool OnEmulatorThread();

// Brackets a call into the application (a callback, or the attach and detach functions it gave),
// on any thread. Once the process has begun to exit, nothing enters: the scope is false and the
// caller calls nothing. The exit does not wait for a thread inside one: a callback into a JVM that
// is exiting does not return, and one that does return finds its thread's stop already asked.
class ApplicationCall {
  public:
    ApplicationCall();
    ~ApplicationCall();
    ApplicationCall(const ApplicationCall&) = delete;
    ApplicationCall& operator=(const ApplicationCall&) = delete;

    explicit operator bool() const { return entered_; }

  private:
    bool entered_ = false;
};

// Runs `body` on a new thread of `handle`. `stop` asks a body that runs until told to end; the
// process exit calls it for every thread still running.
void StartThread(void* handle, std::function<void()> body, std::function<void()> stop = nullptr);

// On an application thread: returns once none of the threads of `handle` (of every handle, for
// null) that run at the call runs any more. On one of the emulator's threads it returns at once:
// the caller may be one of those threads, or be waited for by the thread that waits for them.
void AwaitThreads(void* handle);

}  // namespace kxemu
