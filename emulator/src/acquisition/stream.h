// One grab of a handle: a producer thread, a bounded pool of frame nodes, the queue the grab
// strategy keeps, and the buffers lent to the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/cache_line.h"
#include "core/device_clock.h"
#include "core/handle.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace kxemu {

struct alignas(kCacheLine) FrameNode {
    const uint8_t* data = nullptr;  // a prepared image, shared with nodes of the same phase
    void* sourceBuffer = nullptr;   // a source's buffer that `data` lies in, held until the node is free
    std::vector<uint8_t> own;       // a lent frame's own copy, so that each lent buffer has its own address
    std::vector<uint8_t> stamped;   // a frame that differs from its prepared image (its number drawn in)
    std::vector<uint8_t> coded;     // a frame coded by the camera's compression
    KX_FRAME_OUT_INFO info{};
    KX_CHUNK_DATA_CONTENT chunks[2]{};
    uint8_t chunkPayload[12]{};  // the timestamp chunk (8 bytes) then the frame-counter chunk (4)
    unsigned chunkCount = 0;
    bool lent = false;
    bool described = false;  // a fetch answered "too small" for it; it stays the next frame
};

class HandleCallbacks;

void SetInlineFetch(bool on);  // KxEmu_SetInlineFetch

// What the host received of a stream: every frame made, those the grab strategy discarded, their
// bytes, and the packets of them lost on the way (KXEMU_IMAGE_SETTINGS.lostPacket a frame) with
// the frames they were lost from; packets resent, and the frames lost otherwise than by the grab
// strategy (a source's that arrived incomplete or found no buffer).
struct ReceiveTotals {
    uint64_t frames = 0, dropped = 0, bytes = 0, lostPackets = 0, damagedFrames = 0, resendRequests = 0;
    uint64_t resentPackets = 0, lostFrames = 0;
    ReceiveTotals& operator+=(const ReceiveTotals& o);
};

// What a source measured of its own transfer since it started: frames that arrived incomplete
// (never handed over), frames that found no buffer or never arrived, bytes received, packets lost for good, asked
// again and resent; and events of its producer that came to no frame (a buffer the grab never
// announced, an empty buffer, one of no width or height or stating more than it holds).
struct SourceCounts {
    uint64_t incomplete = 0, underruns = 0, bytes = 0, lostPackets = 0, resendRequests = 0, resentPackets = 0;
    uint64_t rejected = 0;
};

// A frame as a source hands it over: bytes lent from a buffer of the source's own (`buffer` set),
// which the node that takes them holds until it is free again and then gives back, or bytes the
// source copied into `copy`.
struct SourceFrame {
    const uint8_t* data = nullptr;
    void* buffer = nullptr;  // the source's, for Return; null when the bytes are in `copy`
    std::vector<uint8_t> copy;
    KX_FRAME_OUT_INFO info{};
};

// Where a grab's frames come from when the emulator does not make the test pattern itself: a
// device behind a GenTL producer or a backend module. Next and Finish run on the grab's own
// thread, Interrupt, Return and Measure on any.
class FrameSource {
  public:
    virtual ~FrameSource() = default;
    // The next frame, waiting until one arrives; false once the source is interrupted or has ended.
    virtual bool Next(SourceFrame& frame) = 0;
    // Gives back the buffer of a lent frame, also after Finish.
    virtual void Return(void* /*buffer*/) {}
    // What the source measured of its transfer, also after Finish; false for a source that
    // measures nothing, whose stream the engine counts as the virtual cameras' streams.
    virtual bool Measure(SourceCounts* /*counts*/) { return false; }
    // Makes a waiting Next, and every later one, return false.
    virtual void Interrupt() = 0;
    // Ends the source's acquisition, after its last Next.
    virtual void Finish() = 0;
};

// One grab: frames go to the handle's image callback when one is registered, otherwise into the
// queue for the synchronous fetches; every frame made also raises the handle's device events.
// The producer thread holds the stream, so a stream outlives every return into it.
class alignas(kCacheLine) Stream final : public Grab, public std::enable_shared_from_this<Stream> {
  public:
    // Frames of the test pattern in `settings`, or of `source` when one is given.
    Stream(const KXEMU_IMAGE_SETTINGS& settings, uint32_t nodes, int strategy, uint32_t queueSize,
           std::shared_ptr<FrameSource> source = nullptr);
    ~Stream() override;

    // Starts the producer, a thread of `handle`.
    void Start(std::shared_ptr<HandleCallbacks> callbacks, void* handle);
    void Stop() override;

    // The frame at the head of the queue, waiting up to timeoutMs; null on time-out or stop.
    // With `pop` false it stays queued. Under the upcoming-image strategy, frames queued before
    // the call are discarded first, except one that a too-small fetch already described.
    FrameNode* Wait(unsigned int timeoutMs, bool pop, std::unique_lock<std::mutex>& lock);
    void PopHead();                  // after Wait(..., false) returned the head
    void Release(FrameNode* node);   // back to the free list; the caller holds `mutex`
    void CountCopy(uint64_t bytes);  // frame bytes the SDK copied; the caller holds `mutex`
    FrameNode* FindLent(const uint8_t* address);
    bool HasLent();

    void Trigger();
    // A trigger that counts once the moment has come; one due already counts at once.
    void TriggerAt(SteadyClock::time_point when);
    void Clear() override;
    uint32_t QueuedCount() override;
    KXEMU_STREAM_STATS Stats();
    // With `resend`, the host asked the camera to resend each lost packet.
    ReceiveTotals Totals(bool resend);
    void SetStrategy(int strategy, uint32_t queueSize) override;

    std::mutex mutex;
    // The chunks of the last frame copied out by a fetch, valid until the next fetch.
    KX_CHUNK_DATA_CONTENT lastChunks[2]{};
    uint8_t lastChunkPayload[12]{};

  private:
    void Run();
    // Waits until the next frame is due (or, from a source, has arrived); false to end the grab.
    bool Pace(std::chrono::steady_clock::time_point& next, std::unique_lock<std::mutex>& lock);
    void Produce(FrameNode& node);
    FrameNode* TakeFreeNode();
    // Trigger mode: waits for a trigger, counting the scheduled ones that came due; false when stopped.
    bool AwaitTrigger(std::unique_lock<std::mutex>& lock);
    void Enqueue(FrameNode* node);  // by the grab strategy; the caller holds `mutex`
    void Recycle(FrameNode* node);  // to the free list, its source buffer given back
    void GiveBack(FrameNode& node);
    void GiveBack(SourceFrame& frame);
    uint32_t QueueLimit() const;
    // The device events of a frame made, queued or dropped, raised outside the lock.
    void RaiseEvents(KX_FRAME_OUT_INFO& frame, std::unique_lock<std::mutex>& lock);

    KXEMU_IMAGE_SETTINGS settings_;
    std::shared_ptr<FrameSource> source_;
    SourceFrame arrived_;  // the source's last frame, until a node takes it
    std::vector<std::unique_ptr<FrameNode>> nodes_;
    std::vector<FrameNode*, CacheLineAllocator<FrameNode*>> free_;
    std::deque<FrameNode*, CacheLineAllocator<FrameNode*>> queue_;
    std::vector<std::vector<uint8_t>> prepared_;
    int strategy_;
    uint32_t queueSize_;
    bool inline_ = false;  // the fetches make the frames: no producer thread
    std::shared_ptr<HandleCallbacks> callbacks_;
    std::condition_variable changed_;
    std::atomic<bool> running_{false};  // written under `mutex`; read between callbacks without it
    unsigned triggers_ = 0;
    std::multiset<SteadyClock::time_point> scheduled_;
    uint32_t frameNum_ = 0;
    uint64_t produced_ = 0, dropped_ = 0, copied_ = 0;
};

}  // namespace kxemu
