// The data stream module: announced buffers, their input and output queues, the acquisition thread
// that fills them with the test pattern, and the new-buffer event the consumer waits on.
//
// Frame n (the first after DSStartAcquisition is 1), pixel (x, y): v = x + 2y + 3(n mod 4), with x
// counted from the right under ReverseX and y from the bottom under ReverseY; Mono8 is v & 0xFF,
// RGB8 the bytes v, v + 85, v + 170.
#include <algorithm>
#include <chrono>

#include "model.h"

namespace kxprod {
namespace {

using Clock = std::chrono::steady_clock;

// What an event of a buffer never announced names: an address no buffer of any stream has.
char g_neverAnnounced;

// Looks the handle up under the system mutex and keeps that mutex for the whole of f, so calls and
// the acquisition thread take turns on the stream. f also receives the lock because stopping or
// closing must give it up for a while; after that, ds is only good if f holds a shared pointer to
// the stream.
template <typename F>
GC_ERROR OnStream(DS_HANDLE h, F&& f) {
    return Guarded([&]() -> GC_ERROR {
        System& s = TheSystem();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!s.initialized) return Fail(GC_ERR_NOT_INITIALIZED, "GCInitLib was not called");
        DataStream* ds = FindStream(s, h);
        if (ds == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open data stream");
        return f(*ds, lock);
    });
}

// Compares addresses and does not read through h, so a stale or made-up handle gives null instead
// of a bad read.
Buffer* FindBuffer(DataStream& ds, void* h) {
    for (auto& b : ds.buffers)
        if (b.get() == h) return b.get();
    return nullptr;
}

// A buffer that is not in the queue leaves it unchanged, so callers need not check first.
void Remove(std::deque<Buffer*>& queue, Buffer* b) {
    queue.erase(std::remove(queue.begin(), queue.end(), b), queue.end());
}

// Takes out the waiting events that name a buffer in gone. The fired count stays, since it tells
// how many were raised, not how many wait. Callers that pass ds.output must do so before they
// empty it.
void DropEvents(DataStream& ds, const std::deque<Buffer*>& gone) {
    if (!ds.event) return;
    auto& q = ds.event->queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const EVENT_NEW_BUFFER_DATA& e) {
                               return std::find(gone.begin(), gone.end(), e.BufferHandle) != gone.end();
                           }),
            q.end());
}

// The buffer is in the output queue, and the new-buffer event tells of it.
void Output(DataStream& ds, Buffer* b) {
    ds.output.push_back(b);
    // Without a registered event the buffer waits in the output queue unannounced. An event
    // registered later starts with an empty queue and does not tell of it.
    if (!ds.event) return;
    ds.event->queue.push_back(EVENT_NEW_BUFFER_DATA{b, b->user});
    ++ds.event->fired;
    ds.event->changed.notify_all();
}

// Writes one frame into b and records what was written. Runs under the system mutex, so no call
// sees a half-filled buffer. Example: frame 5 has phase 3 * (5 % 4) = 3, so pixel (10, 20) is 10 +
// 40 + 3 = 53, and in RGB8 the bytes 53, 138, 223.
void Fill(Buffer& b, const Camera& c, uint64_t frame) {
    uint32_t w = c.U32(kWidth), h = c.U32(kHeight), bpp = c.BytesPerPixel();
    uint32_t reverse = c.U32(kReverse);
    // The cast comes first so that the product is formed in size_t; in 32 bits, 65536 * 65536
    // would wrap to 0.
    size_t payload = static_cast<size_t>(w) * h * bpp;
    // A buffer smaller than the frame gets the part that fits and is marked incomplete. With 4 x 2
    // pixels of 3 bytes the payload is 24; a buffer of 10 bytes gets filled = 10.
    b.filled = std::min(payload, b.size);
    b.incomplete = payload > b.size;
    // The geometry is copied into the buffer, so later queries describe the frame as it was filled
    // even when the camera's settings have changed since.
    b.width = w;
    b.height = h;
    b.pixelFormat = c.U32(kPixelFormat);
    b.frameId = frame;
    // Nanoseconds of the steady clock: good for the time between frames, not for the time of day.
    b.timestamp = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
    b.newData = true;
    // Runs through 0, 3, 6, 9 and repeats every four frames, so neighbouring frames differ.
    uint32_t phase = static_cast<uint32_t>(3 * (frame % 4));
    size_t at = 0;
    // Each of the three loops tests at against filled, because a short buffer can end in the
    // middle of a row or even of a pixel.
    for (uint32_t y = 0; y < h && at < b.filled; ++y) {
        // Bit 1 of the reverse value mirrors rows and bit 0 mirrors columns. Since y < h, h - 1 -
        // y cannot go below zero.
        uint32_t ry = (reverse & 2) ? h - 1 - y : y;
        for (uint32_t x = 0; x < w && at < b.filled; ++x) {
            uint32_t rx = (reverse & 1) ? w - 1 - x : x;
            // The memory is written in plain order; only the coordinates that go into the value
            // are mirrored.
            uint32_t v = rx + 2 * ry + phase;
            for (uint32_t k = 0; k < bpp && at < b.filled; ++k)
                b.base[at++] = static_cast<uint8_t>(v + 85 * k);
        }
    }
}

// Declared ahead because Acquire calls it before its definition.
void Deliver(DataStream& ds, std::unique_lock<std::mutex>& lock, Clock::time_point& next);

// Waits for the next frame's time, or trigger; false when the stream stops meanwhile.
bool AwaitFrame(DataStream& ds, std::unique_lock<std::mutex>& lock, Clock::time_point& next) {
    const Camera& c = *ds.device->camera;
    // With the camera idle there is no schedule to keep. The thread sleeps until notified, and
    // next restarts from the wake-up, so the first frame comes one period after it.
    if (!c.acquiring) {
        ds.changed.wait(lock);
        next = Clock::now();
        return false;
    }
    if (c.U32(kTriggerMode) != 0) {
        // No trigger is pending: wait, then return so that the camera's state and trigger mode are
        // read afresh, as either may have changed while the lock was released.
        if (ds.triggers == 0) {
            ds.changed.wait(lock);
            return false;
        }
        // One trigger pays for one frame. Triggers that came in faster than frames were made stay
        // counted and are served one after the other.
        --ds.triggers;
        return true;
    }
    // The period is added to the previous due time, not to the present, so small delays do not add
    // up. At 20 frames a second each step is 50 ms.
    next +=
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / c.F64(kFrameRate)));
    // A lag of up to a second is caught up, since waiting for a time already past returns at once.
    // Beyond that the schedule starts again from the present.
    if (next < Clock::now() - std::chrono::seconds(1)) next = Clock::now();  // fell behind: no burst
    // The lock is released during the wait, so the consumer's calls go on. The predicate looks at
    // started alone, so a notification from queueing a buffer does not bring the frame early.
    ds.changed.wait_until(lock, next, [&] { return !ds.started; });
    // The camera may have stopped during the wait, so both flags are tested again.
    return ds.started && c.acquiring;
}

// Body of the acquisition thread. The shared pointer, taken by value, keeps the stream alive until
// the thread ends. DSStartAcquisition holds the mutex while it creates the thread, so the first
// step here waits until that call is done.
void Acquire(std::shared_ptr<DataStream> stream) noexcept {
    DataStream& ds = *stream;
    std::unique_lock<std::mutex> lock(TheSystem().mutex);
    Clock::time_point next = Clock::now();
    try {
        // The mutex is held throughout, except in the waits of AwaitFrame.
        Deliver(ds, lock, next);
    } catch (...) {  // no memory for an event: the acquisition ends, as a stop would end it
        // Nothing may leave this noexcept function, or the process would be terminated. The thread
        // object stays joinable until StopStream joins it.
        ds.started = false;
    }
}

// Makes one frame per round until started is false: wait, number the frame, take the oldest input
// buffer, fill it and put it out.
void Deliver(DataStream& ds, std::unique_lock<std::mutex>& lock, Clock::time_point& next) {
    while (ds.started) {
        if (!AwaitFrame(ds, lock, next)) continue;
        // Counted before looking for a buffer, so a lost frame leaves a gap: if frame 3 finds no
        // buffer, the consumer sees 1, 2, 4.
        ++ds.frameId;
        if (ds.input.empty()) {
            // A lost frame does not count as delivered, so an acquisition of 10 frames goes on
            // until 10 buffers have been filled.
            ++ds.underrun;
            continue;
        }
        Buffer* b = ds.input.front();
        ds.input.pop_front();
        // The flag mirrors membership in the input queue, and the two must change together:
        // DSQueueBuffer and DSRevokeBuffer go by the flag and do not search the queue.
        b->queued = false;
        Fill(*b, *ds.device->camera, ds.frameId);
        Output(ds, b);
        ++ds.delivered;
        // With the count reached the loop ends by itself. Nobody has joined the thread at that
        // point; the next StopStream does.
        if (ds.toAcquire != GENTL_INFINITE && ds.delivered >= ds.toAcquire) ds.started = false;
    }
}

// True when the memory at `base` shares a byte with a buffer the stream has announced.
bool Overlaps(const DataStream& ds, const uint8_t* base, size_t size) {
    // Compared as integers, because the order of pointers into unrelated memory is not defined by
    // the language.
    auto at = reinterpret_cast<uintptr_t>(base);
    for (const auto& b : ds.buffers) {
        auto other = reinterpret_cast<uintptr_t>(b->base);
        // The ranges exclude their ends, so adjoining buffers do not overlap. Next to 100 bytes at
        // 1000, a buffer at 1100 passes and one at 1099 is refused. The sums do not wrap, as
        // DSAnnounceBuffer checks the range beforehand.
        if (at < other + b->size && other < at + size) return true;
    }
    return false;
}

// The stream takes ownership and the consumer gets the object's address as the handle. The list
// holds pointers, so the address stays the same as the list grows.
GC_ERROR Announce(DataStream& ds, std::unique_ptr<Buffer> b, BUFFER_HANDLE* handle) {
    // Taken before the move, which leaves b empty.
    Buffer* announced = b.get();
    ds.buffers.push_back(std::move(b));
    *handle = announced;
    return GC_ERR_SUCCESS;
}

// A call the producer has nothing for, on a buffer of a stream: GC_ERR_NOT_IMPLEMENTED once both
// handles are good.
GC_ERROR OnBuffer(DS_HANDLE stream, BUFFER_HANDLE buffer, const char* why) {
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (FindBuffer(ds, buffer) == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an announced buffer");
        return Fail(GC_ERR_NOT_IMPLEMENTED, why);
    });
}

// The counterpart of OnStream for event handles. f is also given the system, so that after a wait
// it can check whether the event is still registered.
template <typename F>
GC_ERROR OnEvent(EVENT_HANDLE h, F&& f) {
    return Guarded([&]() -> GC_ERROR {
        System& s = TheSystem();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!s.initialized) return Fail(GC_ERR_NOT_INITIALIZED, "GCInitLib was not called");
        Event* e = FindEvent(s, h);
        if (e == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not a registered event");
        return f(s, *e, lock);
    });
}

}  // namespace

// Ends the acquisition and returns once its thread is gone. The lock must be held on entry and is
// held again on return, but not in between, so callers must check again what they knew before. The
// shared pointer by value keeps the stream alive meanwhile.
void StopStream(std::shared_ptr<DataStream> ds, std::unique_lock<std::mutex>& lock) {
    ds->started = false;
    // The thread may be asleep waiting for a trigger or for the camera; without the notification
    // it would not notice the flag.
    ds->changed.notify_all();
    System& s = TheSystem();
    // Another call may be joining this thread just now. Waiting for it means that this call, too,
    // returns only after the thread has ended.
    s.joined.wait(lock, [&] { return !ds->joining; });
    if (!ds->thread.joinable()) return;
    // Moved out under the lock, so that a second caller finds nothing joinable and does not join
    // the same thread twice.
    std::thread t = std::move(ds->thread);
    ds->joining = true;
    // The thread needs the mutex to see that started is false, so joining with it held would
    // deadlock.
    lock.unlock();
    t.join();
    lock.lock();
    ds->joining = false;
    s.joined.notify_all();
}

// Stops the stream, wakes whoever waits on its event and takes the stream off the device. The
// mutex is released inside StopStream, so d may be gone afterwards and is not used again through
// the reference.
void CloseStream(Device& d, std::unique_lock<std::mutex>& lock) {
    // This copy keeps the stream alive to the end, even if another call closes it during the join.
    std::shared_ptr<DataStream> ds = d.stream;
    if (!ds) return;
    Device* device = &d;
    StopStream(ds, lock);
    if (ds->event) {
        // The waiting call holds its own reference to the event, so it can still read the flag
        // after the stream has let go.
        ds->event->killed = true;  // a wait in progress ends
        ds->event->changed.notify_all();
    }
    // The address is looked up before it is followed, since the device may have been closed during
    // the join. The second test leaves alone a new stream opened in the meantime.
    if (FindDevice(TheSystem(), device) == device && device->stream == ds) device->stream.reset();
}

}  // namespace kxprod

using namespace kxprod;

extern "C" {

// Opens the device's single stream. The device owns it through a shared pointer, and the handle is
// the stream's address.
GC_API_EXPORT GC_ERROR GC_CALLTYPE DevOpenDataStream(DEV_HANDLE device, const char* id, DS_HANDLE* stream) {
    if (stream == nullptr || id == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no ID or handle pointer");
    return Guarded([&]() -> GC_ERROR {
        System& s = TheSystem();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.initialized) return Fail(GC_ERR_NOT_INITIALIZED, "GCInitLib was not called");
        Device* d = FindDevice(s, device);
        if (d == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an open device");
        if (std::strcmp(id, "Stream0") != 0) return Fail(GC_ERR_INVALID_ID, "no such stream");
        if (d->stream) return Fail(GC_ERR_RESOURCE_IN_USE, "the stream is open already");
        auto opened = std::make_shared<DataStream>();
        // A plain pointer back to the device; the owning reference runs the other way, so the two
        // do not keep each other alive.
        opened->device = d;
        d->stream = std::move(opened);
        *stream = d->stream.get();
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSGetParentDev(DS_HANDLE stream, DEV_HANDLE* device) {
    if (device == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no handle pointer");
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        *device = ds.device;
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSClose(DS_HANDLE stream) {
    return OnStream(stream, [](DataStream& ds, std::unique_lock<std::mutex>& lock) -> GC_ERROR {
        // This can free the stream, so nothing after it may touch ds.
        CloseStream(*ds.device, lock);
        return GC_ERR_SUCCESS;
    });
}

// Announces memory that belongs to the consumer. The own member stays empty, and DSRevokeBuffer
// tells by that whose memory it is.
GC_API_EXPORT GC_ERROR GC_CALLTYPE DSAnnounceBuffer(DS_HANDLE stream, void* base, size_t size, void* user,
                                                    BUFFER_HANDLE* buffer) {
    if (base == nullptr || size == 0 || buffer == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no buffer");
    // Keeps base + size from wrapping, which the comparison in Overlaps relies on.
    if (size > UINTPTR_MAX - reinterpret_cast<uintptr_t>(base))
        return Fail(GC_ERR_INVALID_PARAMETER, "beyond the address space");
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        // Two buffers on the same bytes would be filled over each other.
        if (Overlaps(ds, static_cast<uint8_t*>(base), size))
            return Fail(GC_ERR_RESOURCE_IN_USE, "announced already, whole or in part");
        auto b = std::make_unique<Buffer>();
        b->base = static_cast<uint8_t*>(base);
        b->size = size;
        b->user = user;
        return Announce(ds, std::move(b), buffer);
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSAllocAndAnnounceBuffer(DS_HANDLE stream, size_t size, void* user,
                                                            BUFFER_HANDLE* buffer) {
    if (size == 0 || buffer == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no size or handle pointer");
    // Beyond the limit, or beyond what this process can map, is out of memory as the standard says.
    if (size > kMaxOwnBuffer) return Fail(GC_ERR_OUT_OF_MEMORY, "larger than the producer allocates");
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        auto b = std::make_unique<Buffer>();
        // calloc reports failure as null, which becomes an error code below, and its zeros mean
        // that the buffer reads as 0 until the first frame.
        b->own.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
        if (!b->own) return Fail(GC_ERR_OUT_OF_MEMORY, "no memory for the buffer");
        b->base = b->own.get();
        b->size = size;
        b->user = user;
        return Announce(ds, std::move(b), buffer);
    });
}

// Ends an announcement and frees the producer's record of the buffer, after which the handle is
// invalid.
GC_API_EXPORT GC_ERROR GC_CALLTYPE DSRevokeBuffer(DS_HANDLE stream, BUFFER_HANDLE buffer, void** base,
                                                  void** user) {
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Buffer* b = FindBuffer(ds, buffer);
        if (b == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an announced buffer");
        // Only a buffer the consumer holds may go: one in the input pool or the output queue is
        // the producer's until a flush takes it out.
        if (b->queued) return Fail(GC_ERR_BUSY, "in the input pool");
        if (std::find(ds.output.begin(), ds.output.end(), b) != ds.output.end())
            return Fail(GC_ERR_BUSY, "in the output queue");
        // The address is about to be freed, so no waiting event may name it.
        DropEvents(ds, {b});
        // Base is null for memory the producer allocated, because the erase below frees it; the
        // consumer gets back only a pointer it supplied.
        if (base != nullptr) *base = !b->own ? b->base : nullptr;
        if (user != nullptr) *user = b->user;
        // Closes the gap in the list, so the indices that DSGetBufferID takes move down by one for
        // the buffers behind it.
        ds.buffers.erase(std::find_if(ds.buffers.begin(), ds.buffers.end(),
                                      [&](const std::unique_ptr<Buffer>& p) { return p.get() == b; }));
        return GC_ERR_SUCCESS;
    });
}

// Gives a buffer to the input pool, from the consumer's hands or straight from the output queue.
GC_API_EXPORT GC_ERROR GC_CALLTYPE DSQueueBuffer(DS_HANDLE stream, BUFFER_HANDLE buffer) {
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Buffer* b = FindBuffer(ds, buffer);
        if (b == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an announced buffer");
        // A second entry in the input queue would let the same buffer be filled again while the
        // consumer reads it.
        if (b->queued) return Fail(GC_ERR_RESOURCE_IN_USE, "queued already");
        // A buffer still awaiting delivery gives up its frame: it leaves the output queue with its
        // event, or the consumer would be told of data about to be overwritten.
        Remove(ds.output, b);
        DropEvents(ds, {b});
        b->queued = true;
        b->newData = false;
        ds.input.push_back(b);
        ds.changed.notify_all();
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSGetBufferID(DS_HANDLE stream, uint32_t index, BUFFER_HANDLE* buffer) {
    if (buffer == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no handle pointer");
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        // The index is the position in order of announcement, among the buffers still announced.
        if (index >= ds.buffers.size()) return Fail(GC_ERR_INVALID_INDEX, "no such buffer");
        *buffer = ds.buffers[index].get();
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSFlushQueue(DS_HANDLE stream, ACQ_QUEUE_TYPE operation) {
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        // Skips a buffer already in the input queue, so it keeps its place and is not entered
        // twice.
        auto toInput = [&](Buffer* b) {
            if (b->queued) return;
            Remove(ds.output, b);
            b->queued = true;
            ds.input.push_back(b);
        };
        switch (operation) {
            case ACQ_QUEUE_INPUT_TO_OUTPUT:  // delivered empty, each with its event
                // Output appends to the other queue only, so the input queue can be walked here
                // and cleared afterwards.
                for (Buffer* b : ds.input) {
                    b->queued = false;
                    b->newData = false;
                    Output(ds, b);
                }
                ds.input.clear();
                break;
            case ACQ_QUEUE_OUTPUT_DISCARD:
                // Must come before the clear, because the output queue tells which events to drop.
                // The buffers then sit in neither queue until the consumer queues them again.
                DropEvents(ds, ds.output);
                ds.output.clear();
                break;
            case ACQ_QUEUE_ALL_TO_INPUT:
                DropEvents(ds, ds.output);
                // Buffers join behind those already queued, in order of announcement. With A, B, C
                // announced, C in the input and A in the output queue, the input becomes C, A, B.
                for (auto& b : ds.buffers) toInput(b.get());
                break;
            case ACQ_QUEUE_UNQUEUED_TO_INPUT:
                // Takes only buffers in neither queue; those awaiting delivery stay, with their
                // events.
                for (auto& b : ds.buffers)
                    if (std::find(ds.output.begin(), ds.output.end(), b.get()) == ds.output.end())
                        toInput(b.get());
                break;
            case ACQ_QUEUE_ALL_DISCARD:
                // The flags go first, while the queue still lists the buffers; one left set would
                // make DSQueueBuffer refuse the buffer.
                for (Buffer* b : ds.input) b->queued = false;
                DropEvents(ds, ds.output);
                ds.input.clear();
                ds.output.clear();
                break;
            default:
                return Fail(GC_ERR_INVALID_PARAMETER, "unknown queue operation");
        }
        ds.changed.notify_all();
        return GC_ERR_SUCCESS;
    });
}

// Starts a thread that delivers count frames, or runs until stopped when count is 0. A run that
// ended by its count needs no stop call before the next start.
GC_API_EXPORT GC_ERROR GC_CALLTYPE DSStartAcquisition(DS_HANDLE stream, ACQ_START_FLAGS, uint64_t count) {
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>& lock) -> GC_ERROR {
        if (ds.started) return Fail(GC_ERR_RESOURCE_IN_USE, "acquiring already");
        if (ds.buffers.empty()) return Fail(GC_ERR_RESOURCE_EXHAUSTED, "no buffer announced");
        // StopStream releases the mutex, and another call may close the stream then; this
        // reference keeps ds valid for the check that follows.
        std::shared_ptr<DataStream> held = ds.device->stream;
        StopStream(held, lock);  // a thread that ended after its count is joined first
        if (FindStream(TheSystem(), held.get()) != held.get())
            return Fail(GC_ERR_INVALID_HANDLE, "closed meanwhile");
        ds.started = true;
        ds.toAcquire = count == 0 ? GENTL_INFINITE : count;
        // Numbering starts over, so the first frame is 1. The underrun count is not reset here.
        ds.delivered = 0;
        ds.frameId = 0;
        try {
            ds.thread = std::thread(Acquire, ds.device->stream);
        } catch (const std::system_error&) {
            // Taken back, or the stream would report itself as grabbing with no thread behind it.
            ds.started = false;
            return Fail(GC_ERR_RESOURCE_EXHAUSTED, "no thread for the acquisition");
        }
        return GC_ERR_SUCCESS;
    });
}

// Returns once the thread has ended, so no further frame is written. Buffers stay in their queues,
// and stopping an idle stream succeeds.
GC_API_EXPORT GC_ERROR GC_CALLTYPE DSStopAcquisition(DS_HANDLE stream, ACQ_STOP_FLAGS) {
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>& lock) -> GC_ERROR {
        StopStream(ds.device->stream, lock);
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSGetInfo(DS_HANDLE stream, STREAM_INFO_CMD cmd, INFO_DATATYPE* type,
                                             void* buffer, size_t* size) {
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        switch (cmd) {
            case STREAM_INFO_ID:
                return AnswerText(type, buffer, size, "Stream0");
            case STREAM_INFO_NUM_DELIVERED:
                return AnswerValue<uint64_t>(type, buffer, size, INFO_DATATYPE_UINT64, ds.delivered);
            case STREAM_INFO_NUM_UNDERRUN:
                return AnswerValue<uint64_t>(type, buffer, size, INFO_DATATYPE_UINT64, ds.underrun);
            case STREAM_INFO_NUM_ANNOUNCED:
                return AnswerValue<size_t>(type, buffer, size, INFO_DATATYPE_SIZET, ds.buffers.size());
            case STREAM_INFO_NUM_QUEUED:
                return AnswerValue<size_t>(type, buffer, size, INFO_DATATYPE_SIZET, ds.input.size());
            case STREAM_INFO_NUM_AWAIT_DELIVERY:
                return AnswerValue<size_t>(type, buffer, size, INFO_DATATYPE_SIZET, ds.output.size());
            // Includes the frames lost for want of a buffer: 7 delivered and 3 lost in one
            // acquisition give 10.
            case STREAM_INFO_NUM_STARTED:
                return AnswerValue<uint64_t>(type, buffer, size, INFO_DATATYPE_UINT64, ds.frameId);
            // A chosen answer goes out as UINT64 and the camera's own as SIZET, so the caller must
            // read the type that comes back.
            case STREAM_INFO_PAYLOAD_SIZE: {
                KXPROD_ANSWERS chosen = Chosen();
                if (chosen.chosen & KXPROD_PAYLOAD_SIZE)
                    return AnswerValue<uint64_t>(type, buffer, size, INFO_DATATYPE_UINT64,
                                                 chosen.payloadSize);
                return AnswerValue<size_t>(type, buffer, size, INFO_DATATYPE_SIZET,
                                           ds.device->camera->Payload());
            }
            case STREAM_INFO_IS_GRABBING:
                return AnswerValue<bool8_t>(type, buffer, size, INFO_DATATYPE_BOOL8, ds.started);
            case STREAM_INFO_DEFINES_PAYLOADSIZE:
                return AnswerValue<bool8_t>(type, buffer, size, INFO_DATATYPE_BOOL8, 1);
            case STREAM_INFO_TLTYPE:
                return AnswerText(type, buffer, size, ds.device->iface->entry->tlType);
            case STREAM_INFO_NUM_CHUNKS_MAX: {
                KXPROD_ANSWERS chosen = Chosen();
                if (chosen.chosen & KXPROD_CHUNKS_MAX)
                    return AnswerValue<uint64_t>(type, buffer, size, INFO_DATATYPE_UINT64, chosen.chunksMax);
                return AnswerValue<size_t>(type, buffer, size, INFO_DATATYPE_SIZET, 0);
            }
            // One buffer is enough, in line with DSStartAcquisition, which refuses only an empty
            // list.
            case STREAM_INFO_BUF_ANNOUNCE_MIN:
                return AnswerValue<size_t>(type, buffer, size, INFO_DATATYPE_SIZET, 1);
            // Fill writes byte by byte, so a buffer may begin at any address.
            case STREAM_INFO_BUF_ALIGNMENT:
                return AnswerValue<size_t>(type, buffer, size, INFO_DATATYPE_SIZET, 1);
            default:
                return Fail(GC_ERR_INVALID_PARAMETER, "unknown info command");
        }
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSGetBufferInfo(DS_HANDLE stream, BUFFER_HANDLE buffer,
                                                   BUFFER_INFO_CMD cmd, INFO_DATATYPE* type, void* out,
                                                   size_t* size) {
    return OnStream(stream, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        Buffer* b = FindBuffer(ds, buffer);
        if (b == nullptr) return Fail(GC_ERR_INVALID_HANDLE, "not an announced buffer");
        auto sizeT = [&](size_t v) { return AnswerValue<size_t>(type, out, size, INFO_DATATYPE_SIZET, v); };
        auto flag = [&](bool v) { return AnswerValue<bool8_t>(type, out, size, INFO_DATATYPE_BOOL8, v); };
        auto chosen = [&](uint64_t v) {
            return AnswerValue<uint64_t>(type, out, size, INFO_DATATYPE_UINT64, v);
        };
        // The chosen answers are looked at before the buffer's own values and replace them, with
        // type UINT64 instead of SIZET.
        KXPROD_ANSWERS answers = Chosen();
        if (answers.chosen & KXPROD_BUFFER_GEOMETRY) {
            if (cmd == BUFFER_INFO_WIDTH) return chosen(answers.width);
            if (cmd == BUFFER_INFO_HEIGHT) return chosen(answers.height);
        }
        if ((answers.chosen & KXPROD_SIZE_FILLED) && cmd == BUFFER_INFO_SIZE_FILLED)
            return chosen(answers.filled);
        switch (cmd) {
            case BUFFER_INFO_BASE:
                return AnswerValue<void*>(type, out, size, INFO_DATATYPE_PTR, b->base);
            case BUFFER_INFO_SIZE:
                return sizeT(b->size);
            case BUFFER_INFO_USER_PTR:
                return AnswerValue<void*>(type, out, size, INFO_DATATYPE_PTR, b->user);
            case BUFFER_INFO_TIMESTAMP:
                return AnswerValue<uint64_t>(type, out, size, INFO_DATATYPE_UINT64, b->timestamp);
            case BUFFER_INFO_NEW_DATA:
                return flag(b->newData);
            case BUFFER_INFO_IS_QUEUED:
                return flag(b->queued);
            case BUFFER_INFO_IS_ACQUIRING:
                return flag(false);  // a buffer is filled whole under the lock
            case BUFFER_INFO_IS_INCOMPLETE:
                return flag(b->incomplete);
            case BUFFER_INFO_TLTYPE:
                return AnswerText(type, out, size, ds.device->iface->entry->tlType);
            case BUFFER_INFO_SIZE_FILLED:
                return sizeT(b->filled);
            case BUFFER_INFO_WIDTH:
                return sizeT(b->width);
            case BUFFER_INFO_HEIGHT:
                return sizeT(b->height);
            // Fill starts at the first byte and leaves no gaps between rows, so these are all
            // zero.
            case BUFFER_INFO_XOFFSET:
            case BUFFER_INFO_YOFFSET:
            case BUFFER_INFO_XPADDING:
            case BUFFER_INFO_YPADDING:
            case BUFFER_INFO_IMAGEOFFSET:
                return sizeT(0);
            case BUFFER_INFO_FRAMEID:
                return AnswerValue<uint64_t>(type, out, size, INFO_DATATYPE_UINT64, b->frameId);
            case BUFFER_INFO_IMAGEPRESENT:
                return flag(b->newData);
            case BUFFER_INFO_PAYLOADTYPE:
                return sizeT(PAYLOAD_TYPE_IMAGE);
            case BUFFER_INFO_PIXELFORMAT:
                return AnswerValue<uint64_t>(type, out, size, INFO_DATATYPE_UINT64, b->pixelFormat);
            case BUFFER_INFO_PIXELFORMAT_NAMESPACE:
                return AnswerValue<uint64_t>(type, out, size, INFO_DATATYPE_UINT64,
                                             PIXELFORMAT_NAMESPACE_PFNC_32BIT);
            // Counts whole rows: at width 4 in RGB8 a row takes 12 bytes, so 30 filled bytes make
            // 2. The test for width 0 avoids a division by zero.
            case BUFFER_INFO_DELIVERED_IMAGEHEIGHT:
                return sizeT(b->width == 0 ? 0
                                           : b->filled / (static_cast<size_t>(b->width) *
                                                          (b->pixelFormat == kRgb8 ? 3 : 1)));
            default:
                return Fail(GC_ERR_NOT_AVAILABLE, "not known for this buffer");
        }
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE GCRegisterEvent(EVENTSRC_HANDLE source, EVENT_TYPE type,
                                                   EVENT_HANDLE* event) {
    if (event == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no handle pointer");
    return Guarded([&]() -> GC_ERROR {
        System& s = TheSystem();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.initialized) return Fail(GC_ERR_NOT_INITIALIZED, "GCInitLib was not called");
        DataStream* ds = FindStream(s, source);
        if (ds == nullptr) {
            // Tells a good handle of another module, which raises no events here, from a handle
            // that is nothing at all.
            bool module = (s.open && source == &s.tl) || FindInterface(s, source) || FindDevice(s, source);
            return module ? Fail(GC_ERR_NOT_IMPLEMENTED, "only streams raise events")
                          : Fail(GC_ERR_INVALID_HANDLE, "not a module");
        }
        if (type != EVENT_NEW_BUFFER)
            return Fail(GC_ERR_NOT_IMPLEMENTED, "a stream raises new-buffer events only");
        // A stream has one event object at a time; a second would split the buffers between two
        // queues.
        if (ds->event) return Fail(GC_ERR_RESOURCE_IN_USE, "registered already");
        auto made = std::make_shared<Event>();
        made->stream = ds;
        ds->event = std::move(made);
        *event = ds->event.get();
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE GCUnregisterEvent(EVENTSRC_HANDLE source, EVENT_TYPE type) {
    return OnStream(source, [&](DataStream& ds, std::unique_lock<std::mutex>&) -> GC_ERROR {
        if (type != EVENT_NEW_BUFFER || !ds.event) return Fail(GC_ERR_NOT_AVAILABLE, "not registered");
        // The flag and the notification come before the reset, so a call that waits wakes and
        // returns GC_ERR_ABORT. Buffers in the output queue stay there.
        ds.event->killed = true;
        ds.event->changed.notify_all();
        ds.event.reset();
        return GC_ERR_SUCCESS;
    });
}

// Waits for a new-buffer event, copies it out and hands its buffer to the consumer by taking it
// off the output queue. Time-outs are in milliseconds.
GC_API_EXPORT GC_ERROR GC_CALLTYPE EventGetData(EVENT_HANDLE event, void* buffer, size_t* size,
                                                uint64_t timeout) {
    if (buffer == nullptr || size == nullptr) return Fail(GC_ERR_INVALID_PARAMETER, "no buffer");
    if (*size < sizeof(EVENT_NEW_BUFFER_DATA)) {
        *size = sizeof(EVENT_NEW_BUFFER_DATA);
        return Fail(GC_ERR_BUFFER_TOO_SMALL, "buffer too small");
    }
    return OnEvent(event, [&](System& s, Event& e, std::unique_lock<std::mutex>& lock) -> GC_ERROR {
        std::shared_ptr<Event> held = e.stream->event;  // stays while this waits, even if unregistered
        CountEventWait();
        KXPROD_ANSWERS chosen = Chosen();
        // Makes up an event that names no announced buffer. The real queue is not touched, so the
        // real event still comes later.
        auto unknown = [&] {
            CountUnknownEvent();
            ++held->unknownSent;
            EVENT_NEW_BUFFER_DATA data{&g_neverAnnounced, nullptr};
            std::memcpy(buffer, &data, sizeof data);
            *size = sizeof data;
            return GC_ERR_SUCCESS;
        };
        // In this mode the call returns at once, without waiting for a frame.
        if ((chosen.chosen & KXPROD_UNKNOWN_BUFFERS) && chosen.unknownEvents == KXPROD_UNKNOWN_ONLY)
            return unknown();
        auto ready = [&] { return !held->queue.empty() || held->killed; };
        // Finite time-outs are cut to 86400000 ms, one day, so that a huge value cannot overflow
        // the sum of now and time-out. A time-out of 0 just looks at the queue.
        if (timeout == GENTL_INFINITE)
            held->changed.wait(lock, ready);
        else
            held->changed.wait_for(lock, std::chrono::milliseconds(std::min<uint64_t>(timeout, 86400000u)),
                                   ready);
        // A kill goes before events already queued; they stay for the next call. One made while
        // nobody waits is kept and ends the next wait.
        if (held->killed) {
            held->killed = false;  // a kill ends one wait
            return Fail(GC_ERR_ABORT, "killed");
        }
        if (held->queue.empty()) return Fail(GC_ERR_TIMEOUT, "no new buffer within the time-out");
        // The mutex was released during the wait, so the stream may have been closed and
        // held->stream may point nowhere. This must come before the stream is used below.
        if (FindEvent(s, held.get()) == nullptr) return Fail(GC_ERR_ABORT, "the stream is gone");
        // With unknownEvents at 2, each real event is held back for two made-up ones: unknownSent
        // goes 0, 1, 2, then the real event goes out and the count returns to 0.
        if ((chosen.chosen & KXPROD_UNKNOWN_BUFFERS) && held->unknownSent < chosen.unknownEvents)
            return unknown();
        held->unknownSent = 0;
        EVENT_NEW_BUFFER_DATA data = held->queue.front();
        held->queue.pop_front();
        Remove(held->stream->output, static_cast<Buffer*>(data.BufferHandle));  // the consumer's now
        // Copied bytewise, as the caller's memory need not be aligned for the structure.
        std::memcpy(buffer, &data, sizeof data);
        *size = sizeof data;
        return GC_ERR_SUCCESS;
    });
}

// Answers from the caller's copy of the event data alone. The buffer handle in it is not looked
// up, so an event naming an unknown buffer is answered as well.
GC_API_EXPORT GC_ERROR GC_CALLTYPE EventGetDataInfo(EVENT_HANDLE event, const void* in, size_t inSize,
                                                    EVENT_DATA_INFO_CMD cmd, INFO_DATATYPE* type, void* out,
                                                    size_t* outSize) {
    if (in == nullptr || inSize < sizeof(EVENT_NEW_BUFFER_DATA))
        return Fail(GC_ERR_INVALID_PARAMETER, "no event data");
    return OnEvent(event, [&](System&, Event&, std::unique_lock<std::mutex>&) -> GC_ERROR {
        EVENT_NEW_BUFFER_DATA data;
        std::memcpy(&data, in, sizeof data);
        if (cmd == EVENT_DATA_ID)
            return AnswerValue<void*>(type, out, outSize, INFO_DATATYPE_PTR, data.BufferHandle);
        if (cmd == EVENT_DATA_VALUE)
            return AnswerValue<void*>(type, out, outSize, INFO_DATATYPE_PTR, data.pUserPointer);
        return Fail(GC_ERR_NOT_AVAILABLE, "not known for a new-buffer event");
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE EventGetInfo(EVENT_HANDLE event, EVENT_INFO_CMD cmd, INFO_DATATYPE* type,
                                                void* buffer, size_t* size) {
    return OnEvent(event, [&](System&, Event& e, std::unique_lock<std::mutex>&) -> GC_ERROR {
        switch (cmd) {
            case EVENT_EVENT_TYPE:
                return AnswerValue<int32_t>(type, buffer, size, INFO_DATATYPE_INT32, EVENT_NEW_BUFFER);
            case EVENT_NUM_IN_QUEUE:
                return AnswerValue<size_t>(type, buffer, size, INFO_DATATYPE_SIZET, e.queue.size());
            // Counts every event Output raised since registration; flushing or dropping events
            // does not lower it.
            case EVENT_NUM_FIRED:
                return AnswerValue<uint64_t>(type, buffer, size, INFO_DATATYPE_UINT64, e.fired);
            case EVENT_SIZE_MAX:
            case EVENT_INFO_DATA_SIZE_MAX:
                return AnswerValue<size_t>(type, buffer, size, INFO_DATATYPE_SIZET,
                                           sizeof(EVENT_NEW_BUFFER_DATA));
            default:
                return Fail(GC_ERR_INVALID_PARAMETER, "unknown info command");
        }
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE EventFlush(EVENT_HANDLE event) {
    return OnEvent(event, [](System&, Event& e, std::unique_lock<std::mutex>&) -> GC_ERROR {
        // Only the notices go. Their buffers stay in the output queue until they are queued again
        // or flushed from there.
        e.queue.clear();
        return GC_ERR_SUCCESS;
    });
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE EventKill(EVENT_HANDLE event) {
    return OnEvent(event, [](System&, Event& e, std::unique_lock<std::mutex>&) -> GC_ERROR {
        // Every waiting call is notified, but the first to run clears the flag, so the others go
        // back to waiting.
        e.killed = true;
        e.changed.notify_all();
        return GC_ERR_SUCCESS;
    });
}

// Frames of these cameras come in one part and carry no chunks.

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSGetBufferChunkData(DS_HANDLE stream, BUFFER_HANDLE buffer,
                                                        SINGLE_CHUNK_DATA*, size_t*) {
    // The chunk list and its size are not passed on, so the caller's values stay as they were.
    return OnBuffer(stream, buffer, "the cameras send no chunk data");
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSGetNumBufferParts(DS_HANDLE stream, BUFFER_HANDLE buffer, uint32_t*) {
    return OnBuffer(stream, buffer, "the cameras send single-part frames");
}

GC_API_EXPORT GC_ERROR GC_CALLTYPE DSGetBufferPartInfo(DS_HANDLE stream, BUFFER_HANDLE buffer, uint32_t,
                                                       BUFFER_PART_INFO_CMD, INFO_DATATYPE*, void*, size_t*) {
    return OnBuffer(stream, buffer, "the cameras send single-part frames");
}

}  // extern "C"
