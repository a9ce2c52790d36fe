#include "core/threads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace kxemu {
namespace {

// A process that exits while a callback runs gives it this long to return.
constexpr auto kExitGrace = std::chrono::seconds(2);

thread_local bool t_emulatorThread = false;

struct Entry {
    uint64_t serial;
    void* handle;
    std::function<void()> stop;
    std::thread thread;
    bool done = false;  // its body has returned and let go of what it held
};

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
            Entry& e = entries_.emplace_back(Entry{++serial_, handle, std::move(stop), {}});
            e.thread = std::thread([this, serial = e.serial, body = std::move(body)]() mutable {
                t_emulatorThread = true;
                body();
                body = nullptr;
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

    // At process exit: every thread is asked to end and given a moment; those that end are
    // joined. One held in a callback that does not return (its JVM is gone) is left behind, and
    // touches nothing that exit frees.
    void Exit() {
        std::vector<std::function<void()>> stops;
        std::unique_lock<std::mutex> lock(mutex_);
        exiting_ = true;
        std::vector<uint64_t> awaited;
        for (const Entry& e : entries_) {
            if (e.thread.get_id() == std::this_thread::get_id()) continue;
            awaited.push_back(e.serial);
            if (e.stop) stops.push_back(e.stop);
        }
        lock.unlock();
        for (auto& stop : stops) stop();
        lock.lock();
        ended_.wait_for(lock, kExitGrace, [&] { return AllDone(awaited); });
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

void StartThread(void* handle, std::function<void()> body, std::function<void()> stop) {
    Threads::Get().Start(handle, std::move(body), std::move(stop));
}

void AwaitThreads(void* handle) {
    Threads::Get().Await(handle);
}

}  // namespace kxemu
