// Our GenTL producer through its C interface alone, as any consumer meets it: a table of the
// standard's calls made wrongly (stale and made-up handles, unknown IDs and indexes, rooms too
// small, calls out of order, sizes it cannot allocate), each answered with the standard's status
// and leaving the producer as it was; and allocation failures answered as GC_ERR_OUT_OF_MEMORY.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gentl/gentl.h"
#include "kxemu/control.h"

namespace {

struct Gc {
#define KX_TEST_GENTL_POINTER(name, params) P##name name = nullptr;
    GENTL_FUNCTIONS(KX_TEST_GENTL_POINTER)
#undef KX_TEST_GENTL_POINTER
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The producer loaded and initialised by the test, with one camera open down to its stream: one
// announced and queued buffer, the new-buffer event registered.
class ProducerApi : public ::testing::Test {
  protected:
    void SetUp() override {
        KxEmu_Reset();  // the SDK lets go of the producer it may have loaded: it is initialised once
        lib_ = dlopen(KX_PRODUCER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
#define KX_TEST_GENTL_FIND(name, params) gc.name = reinterpret_cast<P##name>(dlsym(lib_, #name));
        GENTL_FUNCTIONS(KX_TEST_GENTL_FIND)
#undef KX_TEST_GENTL_FIND
        ASSERT_EQ(gc.GCInitLib(), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.TLOpen(&tl), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.TLOpenInterface(tl, "KxEmu-GEV-0", &iface), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.IFOpenDevice(iface, "KxEmu-GEV-0-Cam0", DEVICE_ACCESS_EXCLUSIVE, &dev), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.DevOpenDataStream(dev, "Stream0", &ds), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.DSAllocAndAnnounceBuffer(ds, 640 * 480, nullptr, &buffer), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.DSQueueBuffer(ds, buffer), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.GCRegisterEvent(ds, EVENT_NEW_BUFFER, &event), GC_ERR_SUCCESS);
    }
    void TearDown() override {
        if (gc.GCCloseLib != nullptr) gc.GCCloseLib();  // closes every module still open
        if (lib_ != nullptr) dlclose(lib_);
    }

    // Answers of the stream and the buffer that no misuse may change.
    std::vector<uint64_t> State() {
        std::vector<uint64_t> out;
        for (STREAM_INFO_CMD cmd :
             {STREAM_INFO_NUM_ANNOUNCED, STREAM_INFO_NUM_QUEUED, STREAM_INFO_IS_GRABBING}) {
            uint64_t v = 0;
            size_t n = sizeof v;
            INFO_DATATYPE t;
            EXPECT_EQ(gc.DSGetInfo(ds, cmd, &t, &v, &n), GC_ERR_SUCCESS);
            out.push_back(n == 1 ? (v & 0xFF) : v);
        }
        return out;
    }

    Gc gc;
    TL_HANDLE tl = nullptr;
    IF_HANDLE iface = nullptr;
    DEV_HANDLE dev = nullptr;
    DS_HANDLE ds = nullptr;
    BUFFER_HANDLE buffer = nullptr;
    EVENT_HANDLE event = nullptr;

  private:
    void* lib_ = nullptr;
};

TEST_F(ProducerApi, EachMisuseIsAnsweredWithItsStatusAndChangesNothing) {
    char madeUp = 0;
    void* bogus = &madeUp;
    char text[64];
    size_t small = 3;
    uint64_t value = 0;
    size_t room = sizeof value;
    INFO_DATATYPE type;
    BUFFER_HANDLE none = nullptr;
    DS_HANDLE otherStream = nullptr;
    DEV_HANDLE otherDevice = nullptr;
    IF_HANDLE otherIface = nullptr;
    TL_HANDLE otherTl = nullptr;
    EVENT_HANDLE otherEvent = nullptr;
    EVENT_NEW_BUFFER_DATA data{};
    size_t tooSmall = sizeof data - 1;
    const struct {
        const char* call;
        std::function<GC_ERROR()> make;
        GC_ERROR status;
    } cases[] = {
        {"GCInitLib twice", [&] { return gc.GCInitLib(); }, GC_ERR_RESOURCE_IN_USE},
        {"TLOpen without a handle pointer", [&] { return gc.TLOpen(nullptr); }, GC_ERR_INVALID_PARAMETER},
        {"TLOpen twice", [&] { return gc.TLOpen(&otherTl); }, GC_ERR_RESOURCE_IN_USE},
        {"TLGetNumInterfaces of a made-up handle",
         [&] {
             uint32_t n;
             return gc.TLGetNumInterfaces(bogus, &n);
         },
         GC_ERR_INVALID_HANDLE},
        {"TLGetInterfaceID beyond the list",
         [&] {
             room = sizeof text;
             return gc.TLGetInterfaceID(tl, 99, text, &room);
         },
         GC_ERR_INVALID_INDEX},
        {"TLGetInterfaceID into 3 bytes", [&] { return gc.TLGetInterfaceID(tl, 0, text, &small); },
         GC_ERR_BUFFER_TOO_SMALL},
        {"TLGetInterfaceInfo of an unknown ID",
         [&] {
             room = sizeof text;
             return gc.TLGetInterfaceInfo(tl, "KxEmu-None", INTERFACE_INFO_ID, &type, text, &room);
         },
         GC_ERR_INVALID_ID},
        {"TLOpenInterface of an unknown ID",
         [&] { return gc.TLOpenInterface(tl, "KxEmu-None", &otherIface); }, GC_ERR_INVALID_ID},
        {"TLOpenInterface of a null ID", [&] { return gc.TLOpenInterface(tl, nullptr, &otherIface); },
         GC_ERR_INVALID_ID},
        {"TLOpenInterface twice", [&] { return gc.TLOpenInterface(tl, "KxEmu-GEV-0", &otherIface); },
         GC_ERR_RESOURCE_IN_USE},
        {"IFGetDeviceID beyond the list",
         [&] {
             room = sizeof text;
             return gc.IFGetDeviceID(iface, 7, text, &room);
         },
         GC_ERR_INVALID_INDEX},
        {"IFOpenDevice of an unknown access",
         [&] { return gc.IFOpenDevice(iface, "KxEmu-GEV-0-Cam1", 99, &otherDevice); },
         GC_ERR_INVALID_PARAMETER},
        {"IFOpenDevice of an unknown ID",
         [&] { return gc.IFOpenDevice(iface, "KxEmu-GEV-0-Cam9", DEVICE_ACCESS_EXCLUSIVE, &otherDevice); },
         GC_ERR_INVALID_ID},
        {"IFOpenDevice of an open device",
         [&] { return gc.IFOpenDevice(iface, "KxEmu-GEV-0-Cam0", DEVICE_ACCESS_READONLY, &otherDevice); },
         GC_ERR_ACCESS_DENIED},
        {"IFOpenDevice on the system handle",
         [&] { return gc.IFOpenDevice(tl, "KxEmu-GEV-0-Cam1", DEVICE_ACCESS_EXCLUSIVE, &otherDevice); },
         GC_ERR_INVALID_HANDLE},
        {"DevOpenDataStream of an unknown ID",
         [&] { return gc.DevOpenDataStream(dev, "Stream9", &otherStream); }, GC_ERR_INVALID_ID},
        {"DevOpenDataStream twice", [&] { return gc.DevOpenDataStream(dev, "Stream0", &otherStream); },
         GC_ERR_RESOURCE_IN_USE},
        {"DevGetDataStreamID beyond the list",
         [&] {
             room = sizeof text;
             return gc.DevGetDataStreamID(dev, 1, text, &room);
         },
         GC_ERR_INVALID_INDEX},
        {"GCReadPort beyond the registers",
         [&] {
             PORT_HANDLE port = nullptr;
             gc.DevGetPort(dev, &port);
             room = 8;
             return gc.GCReadPort(port, 0x1FC, &value, &room);
         },
         GC_ERR_INVALID_ADDRESS},
        {"GCReadPort wrapping around the address space",
         [&] {
             PORT_HANDLE port = nullptr;
             gc.DevGetPort(dev, &port);
             room = 8;
             return gc.GCReadPort(port, UINT64_MAX - 3, &value, &room);
         },
         GC_ERR_INVALID_ADDRESS},
        {"GCReadPort of the device handle, not its port",
         [&] {
             room = 4;
             return gc.GCReadPort(dev, 0x100, &value, &room);
         },
         GC_ERR_INVALID_HANDLE},
        {"DSAnnounceBuffer of no memory",
         [&] { return gc.DSAnnounceBuffer(ds, nullptr, 16, nullptr, &none); }, GC_ERR_INVALID_PARAMETER},
        {"DSAllocAndAnnounceBuffer of 0 bytes",
         [&] { return gc.DSAllocAndAnnounceBuffer(ds, 0, nullptr, &none); }, GC_ERR_INVALID_PARAMETER},
        {"DSAllocAndAnnounceBuffer of 1 << 50 bytes, or of 0xF0000000 on 32 bits",
         [&] {
             size_t huge = sizeof(size_t) >= 8 ? static_cast<size_t>(uint64_t(1) << 50) : size_t(0xF0000000u);
             return gc.DSAllocAndAnnounceBuffer(ds, huge, nullptr, &none);
         },
         GC_ERR_OUT_OF_MEMORY},
        {"DSAllocAndAnnounceBuffer of SIZE_MAX bytes",
         [&] { return gc.DSAllocAndAnnounceBuffer(ds, SIZE_MAX, nullptr, &none); }, GC_ERR_OUT_OF_MEMORY},
        {"DSQueueBuffer of a made-up buffer", [&] { return gc.DSQueueBuffer(ds, bogus); },
         GC_ERR_INVALID_HANDLE},
        {"DSQueueBuffer of a queued buffer", [&] { return gc.DSQueueBuffer(ds, buffer); },
         GC_ERR_RESOURCE_IN_USE},
        {"DSQueueBuffer on the device handle", [&] { return gc.DSQueueBuffer(dev, buffer); },
         GC_ERR_INVALID_HANDLE},
        {"DSGetBufferInfo of a made-up buffer",
         [&] {
             room = sizeof value;
             return gc.DSGetBufferInfo(ds, bogus, BUFFER_INFO_SIZE, &type, &value, &room);
         },
         GC_ERR_INVALID_HANDLE},
        {"DSGetBufferInfo into 1 byte",
         [&] {
             room = 1;
             return gc.DSGetBufferInfo(ds, buffer, BUFFER_INFO_SIZE, &type, &value, &room);
         },
         GC_ERR_BUFFER_TOO_SMALL},
        {"DSGetInfo of an unknown command",
         [&] {
             room = sizeof value;
             return gc.DSGetInfo(ds, 9999, &type, &value, &room);
         },
         GC_ERR_INVALID_PARAMETER},
        {"DSGetInfo without a size",
         [&] { return gc.DSGetInfo(ds, STREAM_INFO_NUM_QUEUED, &type, &value, nullptr); },
         GC_ERR_INVALID_PARAMETER},
        {"DSFlushQueue of an unknown operation", [&] { return gc.DSFlushQueue(ds, 77); },
         GC_ERR_INVALID_PARAMETER},
        {"GCRegisterEvent twice", [&] { return gc.GCRegisterEvent(ds, EVENT_NEW_BUFFER, &otherEvent); },
         GC_ERR_RESOURCE_IN_USE},
        {"GCRegisterEvent on the system",
         [&] { return gc.GCRegisterEvent(tl, EVENT_NEW_BUFFER, &otherEvent); }, GC_ERR_NOT_IMPLEMENTED},
        {"GCRegisterEvent on a made-up handle",
         [&] { return gc.GCRegisterEvent(bogus, EVENT_NEW_BUFFER, &otherEvent); }, GC_ERR_INVALID_HANDLE},
        {"EventGetData into a room too small", [&] { return gc.EventGetData(event, &data, &tooSmall, 0); },
         GC_ERR_BUFFER_TOO_SMALL},
        {"EventGetData of a made-up event",
         [&] {
             room = sizeof data;
             return gc.EventGetData(bogus, &data, &room, 0);
         },
         GC_ERR_INVALID_HANDLE},
        {"EventGetData before any frame",
         [&] {
             room = sizeof data;
             return gc.EventGetData(event, &data, &room, 0);
         },
         GC_ERR_TIMEOUT},
        {"GCUnregisterEvent of an unknown type", [&] { return gc.GCUnregisterEvent(ds, 42); },
         GC_ERR_NOT_AVAILABLE},
    };
    const std::vector<uint64_t> before = State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.make(), c.status);
        GC_ERROR last = GC_ERR_SUCCESS;
        size_t n = sizeof text;
        ASSERT_EQ(gc.GCGetLastError(&last, text, &n), GC_ERR_SUCCESS);
        EXPECT_EQ(last, c.status) << "the thread's last error";
        EXPECT_GT(n, 1u) << "with a text";
        EXPECT_EQ(State(), before);
        EXPECT_EQ(none, nullptr) << "no buffer handle came out of a refusal";
    }
}

// Acquisition in order, and the calls the order forbids: a queued buffer is not revoked while
// acquiring, and a stopped, closed stream's handles are stale.
TEST_F(ProducerApi, TheStreamFillsTheQueuedBufferAndItsClosedHandlesAreStale) {
    ASSERT_EQ(gc.DSStartAcquisition(ds, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DSStartAcquisition(ds, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE), GC_ERR_RESOURCE_IN_USE);
    uint32_t one = 1;
    PORT_HANDLE port = nullptr;
    ASSERT_EQ(gc.DevGetPort(dev, &port), GC_ERR_SUCCESS);
    size_t four = 4;
    ASSERT_EQ(gc.GCWritePort(port, 0x12C, &one, &four), GC_ERR_SUCCESS);  // AcquisitionStart
    EVENT_NEW_BUFFER_DATA data{};
    size_t room = sizeof data;
    ASSERT_EQ(gc.EventGetData(event, &data, &room, 10000), GC_ERR_SUCCESS);
    EXPECT_EQ(data.BufferHandle, buffer);
    uint64_t filled = 0;
    size_t n = sizeof filled;
    INFO_DATATYPE type;
    ASSERT_EQ(gc.DSGetBufferInfo(ds, buffer, BUFFER_INFO_SIZE_FILLED, &type, &filled, &n), GC_ERR_SUCCESS);
    EXPECT_EQ(filled, 640u * 480u);
    ASSERT_EQ(gc.DSQueueBuffer(ds, buffer), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DSRevokeBuffer(ds, buffer, nullptr, nullptr), GC_ERR_BUSY) << "queued while acquiring";
    EXPECT_EQ(gc.DSStopAcquisition(ds, ACQ_STOP_FLAGS_KILL), GC_ERR_SUCCESS);
    void* base = &n;
    EXPECT_EQ(gc.DSRevokeBuffer(ds, buffer, &base, nullptr), GC_ERR_SUCCESS);
    EXPECT_EQ(base, nullptr) << "the producer's own memory is not handed out";
    EXPECT_EQ(gc.DSRevokeBuffer(ds, buffer, nullptr, nullptr), GC_ERR_INVALID_HANDLE) << "revoked";
    EXPECT_EQ(gc.DSStartAcquisition(ds, ACQ_START_FLAGS_DEFAULT, 1), GC_ERR_RESOURCE_EXHAUSTED)
        << "no buffer";
    ASSERT_EQ(gc.DSClose(ds), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DSClose(ds), GC_ERR_INVALID_HANDLE);
    room = sizeof data;
    EXPECT_EQ(gc.EventGetData(event, &data, &room, 0), GC_ERR_INVALID_HANDLE) << "its event went with it";
    ASSERT_EQ(gc.DevClose(dev), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DevGetPort(dev, &port), GC_ERR_INVALID_HANDLE);
    size_t eight = 8;
    uint64_t v = 0;
    EXPECT_EQ(gc.GCReadPort(port, 0x100, &v, &eight), GC_ERR_INVALID_HANDLE) << "the closed device's port";
    ASSERT_EQ(gc.GCCloseLib(), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.TLOpen(&tl), GC_ERR_NOT_INITIALIZED);
    EXPECT_EQ(gc.IFClose(iface), GC_ERR_NOT_INITIALIZED);
    EXPECT_EQ(gc.GCCloseLib(), GC_ERR_NOT_INITIALIZED);
    ASSERT_EQ(gc.GCInitLib(), GC_ERR_SUCCESS) << "initialised again";
    EXPECT_EQ(gc.IFClose(iface), GC_ERR_INVALID_HANDLE) << "a handle of the last initialisation";
}

// The producer's own buffer when the process can map no more: its status, and the process lives.
// A child process under an address-space limit asks for 512 MiB (under the sanitizer, which
// reserves far more address space than any limit leaves, the table's sizes above the producer's
// limit stand for it).
TEST_F(ProducerApi, AnAllocationThatFailsIsAnsweredOutOfMemory) {
    if (kSanitized) GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
    size_t mapped = 0;
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 7, "VmSize:") == 0) mapped = std::stoull(line.substr(7)) * 1024;
    }
    ASSERT_GT(mapped, 0u);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{mapped + (64u << 20), mapped + (64u << 20)};
        setrlimit(RLIMIT_AS, &limit);
        BUFFER_HANDLE b = nullptr;
        GC_ERROR status = gc.DSAllocAndAnnounceBuffer(ds, size_t(512) << 20, nullptr, &b);
        _exit(status == GC_ERR_OUT_OF_MEMORY && b == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not GC_ERR_OUT_OF_MEMORY";
}

// A consumer that loads the producer through the descriptor it checked is told the file's own
// path, not the descriptor's name, which means nothing once the descriptor is closed.
TEST(ProducerPath, IsTheFileEvenWhenLoadedThroughADescriptor) {
    int fd = open(KX_PRODUCER_PATH, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    void* lib = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto getInfo = reinterpret_cast<PGCGetInfo>(dlsym(lib, "GCGetInfo"));
    ASSERT_NE(getInfo, nullptr);
    char path[PATH_MAX] = {};
    size_t size = sizeof path;
    INFO_DATATYPE type;
    EXPECT_EQ(getInfo(TL_INFO_PATHNAME, &type, path, &size), GC_ERR_SUCCESS);
    char* real = realpath(KX_PRODUCER_PATH, nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_STREQ(path, real);
    free(real);
    dlclose(lib);
    close(fd);
}

}  // namespace
