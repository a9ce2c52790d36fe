// The acquisition engine of one handle: a producer thread, a bounded pool of frame nodes, the
// queue the grab strategy keeps, and the buffers lent to the caller.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kxcc.h"
#include "kxemu/control.h"

namespace kxemu {

// Test pattern of frame n at (x, y): v = x + 2y + 3(n mod 4), laid out per pixel format
// (see KxEmu_PatternByte). Four prepared images per format serve every frame without a copy.
constexpr unsigned kPatternPhases = 4;

// Pixel formats the engine generates and converts.
bool IsSupportedFormat(int64_t format);
uint32_t BytesPerFrame(int64_t format, uint32_t width, uint32_t height);
void FillPattern(int64_t format, uint32_t width, uint32_t height, unsigned phase, uint8_t* out);
// Converts one frame to 3 bytes per pixel, RGB or BGR order; out has 3 * width * height bytes.
void ConvertTo24(int64_t format, uint32_t width, uint32_t height, const uint8_t* in, bool bgr, uint8_t* out);

struct FrameNode {
    const uint8_t* data = nullptr;  // a prepared image, shared with nodes of the same phase
    std::vector<uint8_t> own;        // a lent frame's own copy, so that each lent buffer has its own address
    KX_FRAME_OUT_INFO info{};
    KX_CHUNK_DATA_CONTENT chunks[2]{};
    uint8_t chunkPayload[12]{};  // the timestamp chunk (8 bytes) then the frame-counter chunk (4)
    unsigned chunkCount = 0;
    bool lent = false;
    bool described = false;  // a fetch answered "too small" for it; it stays the next frame
};

// What the producer thread does with a frame besides queueing it: the handle's callbacks.
struct StreamHooks {
    virtual ~StreamHooks() = default;
    // Hands the frame to an image callback; false when none is registered (the frame is queued).
    virtual bool DeliverImage(FrameNode& node) = 0;
    // Runs after every frame the camera makes, delivered, queued or dropped: its device events.
    virtual void AfterFrame(const KX_FRAME_OUT_INFO& frame) = 0;
    virtual void ThreadEnds() = 0;
};

class Stream {
public:
    Stream(const KXEMU_IMAGE_SETTINGS& settings, uint32_t nodes, int strategy, uint32_t queueSize);
    ~Stream();

    void Start(StreamHooks* hooks);
    // Stops the producer and waits for it, unless called on the producer thread itself.
    void Stop();

    // The frame at the head of the queue, waiting up to timeoutMs; null on time-out or stop.
    // With `pop` false it stays queued. Under the upcoming-image strategy, frames queued before
    // the call are discarded first, except one that a too-small fetch already described.
    FrameNode* Wait(unsigned int timeoutMs, bool pop, std::unique_lock<std::mutex>& lock);
    void PopHead();  // after Wait(..., false) returned the head
    void Release(FrameNode* node);  // back to the free list; the caller holds `mutex`
    FrameNode* FindLent(const uint8_t* address);
    bool HasLent();

    void Trigger();
    void Clear();
    uint32_t QueuedCount();
    KXEMU_STREAM_STATS Stats();
    void SetStrategy(int strategy, uint32_t queueSize);

    std::mutex mutex;
    // The chunks of the last frame copied out by a fetch, valid until the next fetch.
    KX_CHUNK_DATA_CONTENT lastChunks[2]{};
    uint8_t lastChunkPayload[12]{};

private:
    void Run();
    void Produce(FrameNode& node);
    FrameNode* TakeFreeNode();
    void Enqueue(FrameNode* node);  // by the grab strategy; the caller holds `mutex`
    uint32_t QueueLimit() const;
    // The device events of a frame made, queued or dropped, raised outside the lock.
    void RaiseEvents(KX_FRAME_OUT_INFO& frame, std::unique_lock<std::mutex>& lock);

    KXEMU_IMAGE_SETTINGS settings_;
    std::vector<std::unique_ptr<FrameNode>> nodes_;
    std::vector<FrameNode*> free_;
    std::deque<FrameNode*> queue_;
    std::vector<std::vector<uint8_t>> prepared_;
    int strategy_;
    uint32_t queueSize_;
    StreamHooks* hooks_ = nullptr;
    std::condition_variable changed_;
    std::thread producer_;
    bool running_ = false;
    unsigned triggers_ = 0;
    uint32_t frameNum_ = 0;
    uint64_t produced_ = 0, dropped_ = 0;
    uint64_t startNs_ = 0;
};

}  // namespace kxemu
