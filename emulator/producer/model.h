// The producer's model: a system of three interfaces with emulated cameras behind two of them, each
// camera a register space described by a GenICam XML and a data stream of test-pattern frames.
// One lock guards it all; a handle the consumer passes is looked up among the live objects before
// it is used, so a stale or made-up one is answered with GC_ERR_INVALID_HANDLE.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "gentl/gentl.h"
#include "kxemu/producer.h"

namespace kxprod {

struct CameraEntry {
    const char* id;
    const char* vendor;
    const char* model;
    const char* serial;
    const char* version;
    const char* userName;
};

struct InterfaceEntry {
    const char* id;
    const char* displayName;
    const char* tlType;
    std::vector<CameraEntry> cameras;
};

// The system's interfaces, in the order TLGetInterfaceID lists them.
const std::vector<InterfaceEntry>& Interfaces();

// ---- The remote device: its registers (layout in description.cpp) ----

constexpr uint64_t kXmlAddress = 0x10000;
constexpr char kDeviceXmlName[] = "KxEmuCamera.xml";  // schema 1.1, file version 1.0.0
constexpr size_t kRegisterBytes = 0x200;

enum Register : uint32_t {
    kVendorName = 0x000,    // 32 bytes
    kModelName = 0x020,     // 32
    kSerialNumber = 0x040,  // 16
    kVersion = 0x050,       // 32
    kUserId = 0x070,        // 16
    kWidth = 0x100,
    kHeight = 0x104,
    kPixelFormat = 0x108,
    kPayloadSize = 0x10C,
    kFrameRate = 0x110,  // double
    kExposure = 0x118,   // double
    kReverse = 0x120,    // bit 0 X, bit 1 Y
    kTriggerMode = 0x124,
    kTriggerSoftware = 0x128,
    kAcquisitionStart = 0x12C,
    kAcquisitionStop = 0x130,
    kTemperature = 0x134,  // float
};

constexpr uint32_t kMono8 = 0x01080001, kRgb8 = 0x02180014;

struct Camera {
    explicit Camera(const CameraEntry& s);
    const CameraEntry& entry;
    std::array<uint8_t, kRegisterBytes> regs{};
    bool acquiring = false;  // between AcquisitionStart and AcquisitionStop

    uint32_t U32(uint32_t at) const;
    double F64(uint32_t at) const;
    void SetU32(uint32_t at, uint32_t v);
    uint32_t BytesPerPixel() const { return U32(kPixelFormat) == kRgb8 ? 3 : 1; }
    uint32_t Payload() const { return U32(kWidth) * U32(kHeight) * BytesPerPixel(); }
};

// Reads of the register space and the description behind it; writes with the camera's checks.
GC_ERROR ReadRemote(const Camera& c, uint64_t address, void* buffer, size_t size);
GC_ERROR WriteRemote(Camera& c, uint64_t address, const void* buffer, size_t size, bool* commands);
const std::string& DeviceXml();
std::string DeviceXmlUrl();

// ---- Modules ----

struct DataStream;

// The largest buffer DSAllocAndAnnounceBuffer takes: far beyond any frame of these cameras, and
// well inside the address space of a 32-bit consumer.
constexpr size_t kMaxOwnBuffer = sizeof(void*) >= 8 ? size_t(1) << 30 : size_t(256) << 20;

struct FreeMemory {
    void operator()(uint8_t* p) const { std::free(p); }
};

struct Buffer {
    uint8_t* base = nullptr;
    size_t size = 0;
    void* user = nullptr;
    std::unique_ptr<uint8_t, FreeMemory> own;  // for DSAllocAndAnnounceBuffer
    bool queued = false, acquiring = false, newData = false, incomplete = false;
    size_t filled = 0;
    uint32_t width = 0, height = 0, pixelFormat = 0;
    uint64_t frameId = 0, timestamp = 0;
};

struct Event {
    DataStream* stream = nullptr;
    std::deque<EVENT_NEW_BUFFER_DATA> queue;
    bool killed = false;  // a kill ends the next wait, or the one in progress
    uint64_t fired = 0;
    uint32_t unknownSent = 0;  // events of unknown buffers answered before the next real one
    std::condition_variable changed;
};

struct Device;

struct DataStream {
    Device* device = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers;  // announced
    std::deque<Buffer*> input, output;
    std::shared_ptr<Event> event;  // a waiter holds it until it has left the wait
    bool started = false;
    uint64_t toAcquire = 0, delivered = 0, underrun = 0, frameId = 0;
    unsigned triggers = 0;
    std::thread thread;
    bool joining = false;  // a stop waits for the thread with the lock let go
    std::condition_variable changed;
};

struct Interface;

struct Device {
    Interface* iface = nullptr;
    Camera* camera = nullptr;
    DEVICE_ACCESS_FLAGS access = DEVICE_ACCESS_NONE;
    char port = 0;                       // its address is the remote device's port handle
    std::shared_ptr<DataStream> stream;  // its acquisition thread holds it too
};

struct Interface {
    const InterfaceEntry* entry = nullptr;
    std::map<std::string, std::unique_ptr<Device>> open;  // by device ID
};

struct System {
    std::mutex mutex;
    bool initialized = false;
    bool open = false;
    char tl = 0;                                                   // its address is the TL handle
    std::map<std::string, std::unique_ptr<Interface>> interfaces;  // open ones, by ID
    std::map<std::string, std::unique_ptr<Camera>> cameras;        // by device ID, while initialized
    std::condition_variable joined;                                // a stream's thread has been joined
};

System& TheSystem();

// Lookups of live objects by handle; null for anything else. The caller holds the lock.
Interface* FindInterface(System& s, void* h);
Device* FindDevice(System& s, void* h);
Device* FindPortDevice(System& s, void* h);
DataStream* FindStream(System& s, void* h);
Event* FindEvent(System& s, void* h);
Camera& CameraOf(System& s, const CameraEntry& entry);

// Ends a stream's acquisition: its thread is joined with the lock let go in between, so that
// anything may have changed when it returns; the caller holds the stream.
void StopStream(std::shared_ptr<DataStream> ds, std::unique_lock<std::mutex>& lock);
// Closes what a module holds, deepest first, with the lock held (and let go while threads end);
// each looks again for what it closes once it has the lock back.
void CloseStream(Device& d, std::unique_lock<std::mutex>& lock);
void CloseDevice(System& s, Device* d, std::unique_lock<std::mutex>& lock);
void CloseInterface(System& s, const std::string& id, std::unique_lock<std::mutex>& lock);

// ---- Answers of the info and ID queries: *size is the buffer's room and comes back as the
// bytes the answer takes; a null buffer asks for that only. ----

GC_ERROR Answer(INFO_DATATYPE* type, void* buffer, size_t* size, INFO_DATATYPE t, const void* value,
                size_t n);
GC_ERROR AnswerText(INFO_DATATYPE* type, void* buffer, size_t* size, const std::string& text);
template <typename T>
GC_ERROR AnswerValue(INFO_DATATYPE* type, void* buffer, size_t* size, INFO_DATATYPE t, T v) {
    return Answer(type, buffer, size, t, &v, sizeof v);
}

// The calling thread's last error, for GCGetLastError; every entry point answers through it.
// `text` is a literal: recording it takes no memory.
GC_ERROR Fail(GC_ERROR code, const char* text);

// `f()`, with any C++ exception it throws answered as the standard's status: no exception leaves
// the producer's C interface.
template <typename F>
GC_ERROR Guarded(F&& f) noexcept {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return Fail(GC_ERR_OUT_OF_MEMORY, "out of memory");
    } catch (const std::system_error&) {
        return Fail(GC_ERR_RESOURCE_EXHAUSTED, "no thread or lock to be had");
    } catch (...) {
        return Fail(GC_ERR_ERROR, "internal error");
    }
}

// The answers a test chose (kxemu/producer.h); none chosen by default.
KXPROD_ANSWERS Chosen();
void CountUnknownEvent();
void CountEventWait();

}  // namespace kxprod
