#include "core/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "core/cache_line.h"

namespace kxemu {
namespace {

// A process that exits gives a thread outside a callback this long to end once asked; it ends at
// once unless something it waits for ignores the request.
constexpr auto kExitGrace = std::chrono::seconds(2);

thread_local bool t_emulatorThread = false;

// Set once, when the process begins to exit; read by every call into the application.
std::atomic<bool> g_exiting{false};

struct alignas(kCacheLine) Entry {
    uint64_t serial = 0;
    void* handle = nullptr;
    std::function<void()> stop;
    std::thread thread;
    bool done = false;  // its body has returned and let go of what it held
    std::atomic<int> inApplication{0};  // calls into the application it is inside
};

// The calling emulator thread's count; null on any other thread.
thread_local std::atomic<int>* t_inApplication = nullptr;

class Threads {
  public:
    static Threads& Get() {
        static Threads* instance = new Threads();  // never destroyed: its threads may outlive statics
        return *instance;
    }

    void Start(void* handle, std::function<void()> body, std::function<void()> stop) {
        std::vector<std::thread> ended;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (exiting_) return;  // the process is going; nothing new starts
            Entry& e = entries_.emplace_back();
            e.serial = ++serial_;
            e.handle = handle;
            e.stop = std::move(stop);
            e.thread = std::thread([this, serial = e.serial, flag = &e.inApplication, body = std::move(body)]() mutable {
                t_emulatorThread = true;
                t_inApplication = flag;
                body();
                body = nullptr;
                t_inApplication = nullptr;  // the entry goes once the thread is done
                Finish(serial);
            });
            ended = TakeDone();
        }
        for (std::thread& t : ended) t.join();
    }

    void Await(void* handle) {
        if (t_emulatorThread) return;
        std::unique_lock<std::mutex> lock(mutex_);
        std::vector<uint64_t> awaited;
        for (const Entry& e : entries_)
            if (handle == nullptr || e.handle == handle) awaited.push_back(e.serial);
        ended_.wait(lock, [&] { return AllDone(awaited); });
        std::vector<std::thread> ended = TakeDone();
        lock.unlock();
        for (std::thread& t : ended) t.join();
    }

    // At process exit: every thread is asked to end, and those outside a call into the
    // application are awaited and joined. One inside a callback (its JVM is exiting, and it may
    // never return) is left behind: it holds shares of what it uses, touches nothing that exit
    // frees, and calls into the application no more.
    void Exit() {
        std::vector<std::function<void()>> stops;
        std::unique_lock<std::mutex> lock(mutex_);
        exiting_ = true;
        g_exiting = true;
        std::vector<uint64_t> awaited;
        for (const Entry& e : entries_) {
            if (e.thread.get_id() == std::this_thread::get_id()) continue;
            awaited.push_back(e.serial);
            if (e.stop) stops.push_back(e.stop);
        }
        lock.unlock();
        for (auto& stop : stops) stop();
        lock.lock();
        ended_.wait_for(lock, kExitGrace, [&] { return AllDoneOrInApplication(awaited); });
        std::vector<std::thread> ended = TakeDone();
        lock.unlock();
        for (std::thread& t : ended) t.join();
    }

  private:
    Threads() {
        std::atexit([] { Get().Exit(); });
    }

    void Finish(uint64_t serial) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& e : entries_)
            if (e.serial == serial) e.done = true;
        ended_.notify_all();
    }

    bool AllDone(const std::vector<uint64_t>& serials) const {
        for (const Entry& e : entries_)
            if (!e.done && std::find(serials.begin(), serials.end(), e.serial) != serials.end()) return false;
        return true;
    }

    bool AllDoneOrInApplication(const std::vector<uint64_t>& serials) const {
        for (const Entry& e : entries_)
            if (!e.done && e.inApplication == 0 && std::find(serials.begin(), serials.end(), e.serial) != serials.end())
                return false;
        return true;
    }

    // The threads whose bodies have returned, out of the list, to be joined outside the lock.
    std::vector<std::thread> TakeDone() {
        std::vector<std::thread> out;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (!it->done) {
                ++it;
                continue;
            }
            out.push_back(std::move(it->thread));
            it = entries_.erase(it);
        }
        return out;
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::list<Entry> entries_;
    uint64_t serial_ = 0;
    bool exiting_ = false;
};

}  // namespace

bool OnEmulatorThread() {
    return t_emulatorThread;
}

// The thread's count is raised before the exit is looked at, and the exit is announced before
// the counts are read: either the thread sees the exit and calls nothing, or the exit sees it
// inside. Counted, since a callback may call the SDK, which may call back on the same thread.
ApplicationCall::ApplicationCall() {
    if (t_inApplication != nullptr) t_inApplication->fetch_add(1);
    if (!g_exiting) {
        entered_ = true;
        return;
    }
    if (t_inApplication != nullptr) t_inApplication->fetch_sub(1);
}

ApplicationCall::~ApplicationCall() {
    if (entered_ && t_inApplication != nullptr) t_inApplication->fetch_sub(1);
}

void StartThread(void* handle, std::function<void()> body, std::function<void()> stop) {
    Threads::Get().Start(handle, std::move(body), std::move(stop));
}

void AwaitThreads(void* handle) {
    Threads::Get().Await(handle);
}

}  // namespace kxemu
