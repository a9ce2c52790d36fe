#include "acquisition/stream.h"

#include <chrono>
#include <cstring>

#include "acquisition/pattern.h"
#include "callbacks/handle_callbacks.h"
#include "core/threads.h"
#include "imaging/hb_codec.h"

namespace kxemu {
namespace {

// The values a coded frame carries, those of its frame record.
KX_CC_FRAME_SPEC_INFO FrameValuesOf(const KX_FRAME_OUT_INFO& i) {
    return KX_CC_FRAME_SPEC_INFO{i.secondCount,       i.cycleCount, i.cycleOffset, i.gain,    i.exposureTime,
                                 i.averageBrightness, i.red,        i.green,       i.blue,    i.frameCounter,
                                 i.triggerIndex,      i.input,      i.output,      i.offsetX, i.offsetY,
                                 i.chunkWidth,        i.chunkHeight};
}

uint64_t NowNs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

std::atomic<bool> inlineFetch{false};

}  // namespace

void SetInlineFetch(bool on) {
    inlineFetch = on;
}

ReceiveTotals& ReceiveTotals::operator+=(const ReceiveTotals& o) {
    frames += o.frames;
    dropped += o.dropped;
    bytes += o.bytes;
    lostPackets += o.lostPackets;
    damagedFrames += o.damagedFrames;
    resendRequests += o.resendRequests;
    resentPackets += o.resentPackets;
    lostFrames += o.lostFrames;
    return *this;
}

Stream::Stream(const KXEMU_IMAGE_SETTINGS& settings, uint32_t nodes, int strategy, uint32_t queueSize,
               std::shared_ptr<FrameSource> source)
    : settings_(settings), source_(std::move(source)), strategy_(strategy), queueSize_(queueSize) {
    for (uint32_t i = 0; i < nodes; ++i) {
        nodes_.push_back(std::make_unique<FrameNode>());
        free_.push_back(nodes_.back().get());
    }
    if (source_) return;  // its frames come whole
    uint32_t size = BytesPerFrame(settings.pixelFormat, settings.width, settings.height);
    for (unsigned p = 0; p < kPatternPhases; ++p) {
        prepared_.emplace_back(size);
        if (settings.pattern == KXEMU_PATTERN_BARS)
            FillBars(settings.pixelFormat, settings.width, settings.height, prepared_.back().data());
        else
            FillPattern(settings.pixelFormat, settings.width, settings.height, p, prepared_.back().data());
    }
}

// Buffers still held by lent nodes go back with the last share of the grab: the handle is gone.
Stream::~Stream() {
    for (auto& n : nodes_) GiveBack(*n);
}

void Stream::Start(std::shared_ptr<HandleCallbacks> callbacks, void* handle) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        callbacks_ = std::move(callbacks);
        running_ = true;
        // Only the emulator's own frames can be made on the fetching thread; a source's arrive
        // when its device sends them.
        inline_ = inlineFetch && !source_ && settings_.frameRate <= 0 && !settings_.triggerMode;
    }
    if (inline_) return;  // each fetch makes its frame on the calling thread
    StartThread(
        handle, [self = shared_from_this()] { self->Run(); },
        [weak = weak_from_this()] {
            if (std::shared_ptr<Stream> self = weak.lock()) self->Stop();
        });
}

void Stream::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        running_ = false;
    }
    changed_.notify_all();
    if (source_) source_->Interrupt();
}

FrameNode* Stream::TakeFreeNode() {
    if (!free_.empty()) {
        FrameNode* n = free_.back();
        free_.pop_back();
        return n;
    }
    // Full pool: the one-by-one strategy keeps what is queued and drops the new frame; the
    // latest-image strategies drop the oldest queued frame for it.
    if (strategy_ == KXCC_GRAB_ONE_BY_ONE || queue_.empty()) return nullptr;
    FrameNode* oldest = queue_.front();
    queue_.pop_front();
    ++dropped_;
    GiveBack(*oldest);
    return oldest;
}

void Stream::Produce(FrameNode& node) {
    node.chunkCount = 0;
    node.described = false;
    if (source_) {
        if (arrived_.buffer != nullptr) {
            node.data = arrived_.data;
            node.sourceBuffer = arrived_.buffer;
            arrived_.buffer = nullptr;
        } else {
            node.own.swap(arrived_.copy);  // the node's old bytes take the next frame
            node.data = node.own.data();
            copied_ += node.own.size();
        }
        node.info = arrived_.info;
        node.info.hostTimeStamp = static_cast<int64_t>(NowNs(CLOCK_REALTIME) / 1000000u);
        frameNum_ = node.info.frameNum;
        ++produced_;
        return;
    }
    uint32_t n = ++frameNum_;
    ++produced_;
    const KXEMU_IMAGE_SETTINGS& s = settings_;
    node.data = prepared_[n % kPatternPhases].data();
    KX_FRAME_OUT_INFO& info = node.info;
    std::memset(&info, 0, sizeof info);
    info.width = static_cast<uint16_t>(s.width);
    info.height = static_cast<uint16_t>(s.height);
    info.ExtendWidth = s.width;
    info.ExtendHeight = s.height;
    info.pixelType = s.pixelFormat;
    info.frameNum = n;
    uint64_t device = DeviceClockNs();
    info.devTimeStampHigh = static_cast<uint32_t>(device >> 32);
    info.devTimeStampLow = static_cast<uint32_t>(device);
    info.hostTimeStamp = static_cast<int64_t>(NowNs(CLOCK_REALTIME) / 1000000u);
    info.frameLen = static_cast<uint32_t>(prepared_[0].size());
    info.secondCount = static_cast<uint32_t>(device / 1000000000u);
    info.cycleCount = static_cast<uint32_t>(device % 1000000000u / 125000u);  // 8 kHz cycles
    info.gain = s.gain;
    info.exposureTime = s.exposureTime;
    info.averageBrightness = 128;
    info.frameCounter = n;
    info.offsetX = static_cast<uint16_t>(s.offsetX);
    info.offsetY = static_cast<uint16_t>(s.offsetY);
    info.lostPacket = s.lostPacket;
    if (s.chunkMode) {
        std::memcpy(node.chunkPayload, &device, 8);
        std::memcpy(node.chunkPayload + 8, &n, 4);
        node.chunks[0] = {};
        node.chunks[0].pChunkData = node.chunkPayload;
        node.chunks[0].nChunkID = KXEMU_CHUNK_TIMESTAMP;
        node.chunks[0].nChunkLen = 8;
        node.chunks[1] = {};
        node.chunks[1].pChunkData = node.chunkPayload + 8;
        node.chunks[1].nChunkID = KXEMU_CHUNK_FRAME_COUNTER;
        node.chunks[1].nChunkLen = 4;
        node.chunkCount = 2;
        info.UnparsedChunkNum = 2;
        info.chuckInfos = node.chunks;
        info.chunkWidth = info.width;
        info.chunkHeight = info.height;
    }
    if (s.pattern == KXEMU_PATTERN_BARS) {
        node.stamped.assign(node.data, node.data + info.frameLen);
        StampFrameNumber(s.pixelFormat, s.width, s.height, n, node.stamped.data());
        node.data = node.stamped.data();
    }
    if (s.compression == KXEMU_COMPRESSION_HB) {
        const uint32_t format = static_cast<uint32_t>(s.pixelFormat);
        HbEncode(node.data, format, s.width, s.height, FrameValuesOf(info), &node.coded);
        node.data = node.coded.data();
        info.frameLen = static_cast<uint32_t>(node.coded.size());
        info.pixelType = static_cast<int32_t>(HbFormatOf(format));
    }
}

bool Stream::Pace(std::chrono::steady_clock::time_point& next, std::unique_lock<std::mutex>& lock) {
    using Clock = std::chrono::steady_clock;
    if (source_) {
        lock.unlock();
        bool arrived = source_->Next(arrived_);
        lock.lock();
        if (arrived && !running_) GiveBack(arrived_);
        return arrived && running_;
    }
    if (settings_.triggerMode) {
        if (!AwaitTrigger(lock)) return false;
    } else if (settings_.frameRate > 0) {
        next += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / settings_.frameRate));
        if (changed_.wait_until(lock, next, [&] { return !running_; })) return false;
    }
    return true;
}

void Stream::Run() {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex);
    while (running_) {
        if (!Pace(next, lock)) break;
        if (callbacks_ != nullptr) {
            // Callback delivery: one node, handed over outside the lock. Without a callback the
            // frame goes to the queue below instead.
            FrameNode* node = nullptr;
            if (!free_.empty()) {
                node = free_.back();
                free_.pop_back();
                Produce(*node);
                lock.unlock();
                bool delivered = callbacks_->DeliverImage(const_cast<uint8_t*>(node->data), &node->info);
                callbacks_->RaiseFrameEvents(node->info, running_);
                lock.lock();
                if (delivered) {
                    Recycle(node);
                    continue;
                }
                Enqueue(node);
                continue;
            }
        }
        KX_FRAME_OUT_INFO made{};
        FrameNode* node = TakeFreeNode();
        if (node == nullptr) {
            if (settings_.frameRate > 0 || settings_.triggerMode || source_) {
                ++produced_;  // made and dropped: the pool is full
                ++dropped_;
                frameNum_ = source_ ? arrived_.info.frameNum : frameNum_ + 1;
                GiveBack(arrived_);
                RaiseEvents(made, lock);
                continue;
            }
            // Free run without a rate: wait for the consumer instead of spinning on drops.
            changed_.wait(lock, [&] { return !running_ || !free_.empty(); });
            continue;
        }
        Produce(*node);
        made = node->info;
        Enqueue(node);
        RaiseEvents(made, lock);
        if (!source_ && settings_.frameRate <= 0 && !settings_.triggerMode &&
            strategy_ != KXCC_GRAB_ONE_BY_ONE && queue_.size() >= QueueLimit()) {
            // Latest-image strategies without a rate: pace the replacement of unread frames.
            changed_.wait_for(lock, std::chrono::microseconds(500), [&] { return !running_; });
        }
    }
    // The queue is read only while grabbing: its frames' buffers go back before the source ends.
    while (!queue_.empty()) {
        Recycle(queue_.front());
        queue_.pop_front();
    }
    lock.unlock();
    if (source_) source_->Finish();
    LeaveJvm();
}

bool Stream::AwaitTrigger(std::unique_lock<std::mutex>& lock) {
    while (running_) {
        for (auto due = scheduled_.begin(); due != scheduled_.end() && *due <= SteadyClock::now();) {
            due = scheduled_.erase(due);
            ++triggers_;
        }
        if (triggers_ > 0) {
            --triggers_;
            return true;
        }
        if (scheduled_.empty())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, *scheduled_.begin());
    }
    return false;
}

void Stream::RaiseEvents(KX_FRAME_OUT_INFO& frame, std::unique_lock<std::mutex>& lock) {
    if (callbacks_ == nullptr) return;
    if (frame.frameNum == 0) {  // a dropped frame: only its number and time are known
        frame.frameNum = frameNum_;
        uint64_t device = DeviceClockNs();
        frame.devTimeStampHigh = static_cast<uint32_t>(device >> 32);
        frame.devTimeStampLow = static_cast<uint32_t>(device);
        frame.exposureTime = settings_.exposureTime;
    }
    lock.unlock();
    callbacks_->RaiseFrameEvents(frame, running_);
    lock.lock();
}

uint32_t Stream::QueueLimit() const {
    if (strategy_ == KXCC_GRAB_LATEST_IMAGES_ONLY) return 1;
    return strategy_ == KXCC_GRAB_LATEST_IMAGES ? queueSize_ : UINT32_MAX;
}

void Stream::Enqueue(FrameNode* node) {
    queue_.push_back(node);
    while (queue_.size() > QueueLimit()) {
        Recycle(queue_.front());
        queue_.pop_front();
        ++dropped_;
    }
    changed_.notify_all();
}

void Stream::Recycle(FrameNode* node) {
    GiveBack(*node);
    free_.push_back(node);
    changed_.notify_all();
}

void Stream::GiveBack(FrameNode& node) {
    if (node.sourceBuffer == nullptr) return;
    source_->Return(node.sourceBuffer);
    node.sourceBuffer = nullptr;
    node.data = nullptr;
}

void Stream::GiveBack(SourceFrame& frame) {
    if (frame.buffer == nullptr) return;
    source_->Return(frame.buffer);
    frame.buffer = nullptr;
}

FrameNode* Stream::Wait(unsigned int timeoutMs, bool pop, std::unique_lock<std::mutex>& lock) {
    if (strategy_ == KXCC_GRAB_UPCOMING_IMAGE) {
        // Only a frame that arrives after the call counts.
        while (!queue_.empty() && !queue_.front()->described) {
            Recycle(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
    }
    if (inline_ && running_ && queue_.empty())
        if (FrameNode* made = TakeFreeNode()) {
            Produce(*made);
            Enqueue(made);
        }
    auto ready = [&] { return !running_ || !queue_.empty(); };
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    if (queue_.empty()) return nullptr;
    FrameNode* node = queue_.front();
    if (pop) queue_.pop_front();
    return node;
}

void Stream::PopHead() {
    if (!queue_.empty()) queue_.pop_front();
}

void Stream::Release(FrameNode* node) {
    node->lent = false;
    node->described = false;
    Recycle(node);
}

void Stream::CountCopy(uint64_t bytes) {
    copied_ += bytes;
}

FrameNode* Stream::FindLent(const uint8_t* address) {
    for (auto& n : nodes_)
        if (n->lent && n->data == address) return n.get();
    return nullptr;
}

bool Stream::HasLent() {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& n : nodes_)
        if (n->lent) return true;
    return false;
}

void Stream::Trigger() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++triggers_;
    }
    changed_.notify_all();
}

void Stream::TriggerAt(SteadyClock::time_point when) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        scheduled_.insert(when);
    }
    changed_.notify_all();
}

void Stream::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    while (!queue_.empty()) {
        Recycle(queue_.front());
        queue_.pop_front();
    }
    changed_.notify_all();
}

uint32_t Stream::QueuedCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<uint32_t>(queue_.size());
}

KXEMU_STREAM_STATS Stream::Stats() {
    std::lock_guard<std::mutex> lock(mutex);
    SourceCounts m;
    if (source_) source_->Measure(&m);
    return KXEMU_STREAM_STATS{produced_, dropped_, copied_, m.incomplete, m.underruns, m.rejected};
}

ReceiveTotals Stream::Totals(bool resend) {
    std::lock_guard<std::mutex> lock(mutex);
    ReceiveTotals t;
    t.dropped = dropped_;
    SourceCounts m;
    if (source_ && source_->Measure(&m)) {
        t.frames = produced_ + m.incomplete;  // received, complete or not
        t.bytes = m.bytes;
        t.lostPackets = m.lostPackets;
        t.damagedFrames = m.incomplete;
        t.resendRequests = m.resendRequests;
        t.resentPackets = m.resentPackets;
        t.lostFrames = m.incomplete + m.underruns + m.rejected;
        return t;
    }
    t.frames = produced_;
    t.bytes = prepared_.empty()
                  ? 0
                  : produced_ * prepared_[0].size();  // a producer's frames are not counted in bytes
    t.lostPackets = produced_ * settings_.lostPacket;
    t.damagedFrames = settings_.lostPacket > 0 ? produced_ : 0;
    t.resendRequests = resend ? t.lostPackets : 0;
    return t;
}

void Stream::SetStrategy(int strategy, uint32_t queueSize) {
    std::lock_guard<std::mutex> lock(mutex);
    strategy_ = strategy;
    queueSize_ = queueSize;
    changed_.notify_all();
}

}  // namespace kxemu
