// Our GenTL producer through its C interface alone, as any consumer meets it: every function of
// the version it claims exported; a table of the standard's calls made wrongly (stale and made-up
// handles, unknown IDs and indexes, rooms too small, calls out of order, buffers it holds, memory
// announced twice, sizes it cannot allocate), each answered with the standard's status and
// leaving the producer as it was; the standard's calls made rightly, answered as it says; and
// allocation failures answered as GC_ERR_OUT_OF_MEMORY.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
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

// One pointer for each function in the two GENTL lists. The member must bear the exported symbol's
// own name, because the same lists are expanded again in SetUp to look each one up and in the
// export test to name the absent ones; a function added to a list is thus loaded and checked with
// no change here.
struct Gc {
// For TLOpen this makes "PTLOpen TLOpen = nullptr;". The parameter list goes unused, as the
// pointer type already carries it. The null default lets TearDown run even when the library never
// loaded.
#define KX_TEST_GENTL_POINTER(name, params) P##name name = nullptr;
    GENTL_FUNCTIONS(KX_TEST_GENTL_POINTER)
    GENTL_LATER_FUNCTIONS(KX_TEST_GENTL_POINTER)
#undef KX_TEST_GENTL_POINTER
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own: a compiler without __has_feature could not parse it
// on the same line as the defined() check.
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
    // Opens the module tree from the top down, since each open needs the handle above it. A failed
    // ASSERT ends the set-up and googletest skips the test body, but TearDown still runs, so it
    // has to cope with a half-built fixture.
    void SetUp() override {
        KxEmu_Reset();  // the SDK lets go of the producer it may have loaded: it is initialised once
        // RTLD_NOW makes an unresolved symbol fail here with a dlerror text instead of in the
        // middle of a test; RTLD_LOCAL keeps the producer's symbols out of the global scope, so
        // the tests reach them through dlsym alone.
        lib_ = dlopen(KX_PRODUCER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
// A symbol that is not found leaves its pointer null without failing here; the export test gathers
// those names.
#define KX_TEST_GENTL_FIND(name, params) gc.name = reinterpret_cast<P##name>(dlsym(lib_, #name));
        GENTL_FUNCTIONS(KX_TEST_GENTL_FIND)
        GENTL_LATER_FUNCTIONS(KX_TEST_GENTL_FIND)
#undef KX_TEST_GENTL_FIND
        ASSERT_EQ(gc.GCInitLib(), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.TLOpen(&tl), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.TLOpenInterface(tl, "KxEmu-GEV-0", &iface), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.IFOpenDevice(iface, "KxEmu-GEV-0-Cam0", DEVICE_ACCESS_EXCLUSIVE, &dev), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.DevOpenDataStream(dev, "Stream0", &ds), GC_ERR_SUCCESS);
        // 640 * 480 = 307200 bytes, which is exactly what the acquisition test later expects one
        // frame to fill.
        ASSERT_EQ(gc.DSAllocAndAnnounceBuffer(ds, 640 * 480, nullptr, &buffer), GC_ERR_SUCCESS);
        // From here the buffer is in the input pool, and several refusals below rest on that:
        // queueing it again is GC_ERR_RESOURCE_IN_USE and revoking it GC_ERR_BUSY.
        ASSERT_EQ(gc.DSQueueBuffer(ds, buffer), GC_ERR_SUCCESS);
        ASSERT_EQ(gc.GCRegisterEvent(ds, EVENT_NEW_BUFFER, &event), GC_ERR_SUCCESS);
    }
    // The library is closed before it is unloaded, as dlclose may unmap the code that GCCloseLib
    // runs. The status is ignored because a set-up that failed early may never have initialised
    // the producer.
    void TearDown() override {
        if (gc.GCCloseLib != nullptr) gc.GCCloseLib();  // closes every module still open
        if (lib_ != nullptr) dlclose(lib_);
    }

    // Answers of the stream and the buffer that no misuse may change.
    std::vector<uint64_t> State() {
        std::vector<uint64_t> out;
        for (STREAM_INFO_CMD cmd :
             {STREAM_INFO_NUM_ANNOUNCED, STREAM_INFO_NUM_QUEUED, STREAM_INFO_IS_GRABBING}) {
            // Zeroed for each command, because an answer may be narrower than 8 bytes and would
            // otherwise leave stale upper bytes in the value compared.
            uint64_t v = 0;
            size_t n = sizeof v;
            INFO_DATATYPE t;
            // EXPECT and not ASSERT, here and in the other helpers that return a value: a fatal
            // googletest assertion can only be used in a function returning void.
            EXPECT_EQ(gc.DSGetInfo(ds, cmd, &t, &v, &n), GC_ERR_SUCCESS);
            // The commands answer in different widths: a count is a size_t, the grabbing flag a
            // single byte. A one-byte answer is cut to its low byte, where a little-endian machine
            // stores it.
            out.push_back(n == 1 ? (v & 0xFF) : v);
        }
        return out;
    }

    // The remote device's port of the open camera.
    PORT_HANDLE Port() {
        // The handle belongs to the device and is not closed by the caller; it turns stale when
        // the device is closed.
        PORT_HANDLE port = nullptr;
        EXPECT_EQ(gc.DevGetPort(dev, &port), GC_ERR_SUCCESS);
        return port;
    }
    template <typename T>
    T BufferInfo(BUFFER_HANDLE b, BUFFER_INFO_CMD cmd) {
        // T has to be the type the producer answers this command with, such as void* for
        // BUFFER_INFO_BASE or bool8_t for BUFFER_INFO_NEW_DATA. The size written back is not
        // compared with it.
        T v{};
        size_t n = sizeof v;
        INFO_DATATYPE t;
        EXPECT_EQ(gc.DSGetBufferInfo(ds, b, cmd, &t, &v, &n), GC_ERR_SUCCESS);
        return v;
    }
    // Starts the stream and the camera's acquisition.
    void Start() {
        // The stream is started before the camera, so that it is already taking frames when the
        // first one is sent. An ASSERT that fails here leaves only Start, not the test that called
        // it.
        ASSERT_EQ(gc.DSStartAcquisition(ds, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE), GC_ERR_SUCCESS);
        uint32_t one = 1;
        // The size is passed by pointer because the port call takes the room from it and writes
        // the bytes done back.
        size_t four = 4;
        ASSERT_EQ(gc.GCWritePort(Port(), 0x12C, &one, &four), GC_ERR_SUCCESS);  // AcquisitionStart
    }

    Gc gc;
    TL_HANDLE tl = nullptr;
    IF_HANDLE iface = nullptr;
    DEV_HANDLE dev = nullptr;
    DS_HANDLE ds = nullptr;
    BUFFER_HANDLE buffer = nullptr;
    EVENT_HANDLE event = nullptr;

  private:
    // Stays null when dlopen fails, which tells TearDown there is nothing to unload.
    void* lib_ = nullptr;
};

// The rows run in order on a single fixture, with the stream never started. Their lambdas capture
// the locals by reference and share them, so a row that passes a size sets it first: an earlier
// call may have written another value there. Each row should be wrong in one respect only, or the
// status would not tell which check answered.
TEST_F(ProducerApi, EachMisuseIsAnsweredWithItsStatusAndChangesNothing) {
    char madeUp = 0;
    // A readable address that the producer never gave out as a handle, so a correct answer depends
    // on the producer knowing its own handles.
    void* bogus = &madeUp;
    char text[64];
    // Used by a single row, which is why it is not set again before the call.
    size_t small = 3;
    uint64_t value = 0;
    size_t room = sizeof value;
    INFO_DATATYPE type;
    // Shared by the rows that try to announce a buffer and compared with null after each row, so a
    // refused call that still hands out a handle is caught at once.
    BUFFER_HANDLE none = nullptr;
    DS_HANDLE otherStream = nullptr;
    DEV_HANDLE otherDevice = nullptr;
    IF_HANDLE otherIface = nullptr;
    TL_HANDLE otherTl = nullptr;
    EVENT_HANDLE otherEvent = nullptr;
    EVENT_NEW_BUFFER_DATA data{};
    // One byte short of the event's data. The call is expected to write the needed size back,
    // which is checked after the loop.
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
             // Eight bytes from 0x1FC end at 0x204, so the whole range has to be judged and not
             // just where it starts.
             room = 8;
             return gc.GCReadPort(port, 0x1FC, &value, &room);
         },
         GC_ERR_INVALID_ADDRESS},
        {"GCReadPort wrapping around the address space",
         [&] {
             PORT_HANDLE port = nullptr;
             gc.DevGetPort(dev, &port);
             room = 8;
             // UINT64_MAX - 3 plus 8 wraps round to 4, so a check that only compared the computed
             // end with the registers' size would let this through.
             return gc.GCReadPort(port, UINT64_MAX - 3, &value, &room);
         },
         GC_ERR_INVALID_ADDRESS},
        {"GCReadPort of the device handle, not its port",
         [&] {
             // Address and size are those of a register the port does have, which leaves the kind
             // of handle as the only mistake.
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
             // The shift is done in 64 bits and then cast, so the line also compiles cleanly where
             // size_t has 32 bits; there the other branch asks for 0xF0000000 bytes, 3.75 GiB.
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
             // The timeout of 0 makes this a poll. The buffer is queued but nothing has been
             // started, so there is no event to fetch.
             room = sizeof data;
             return gc.EventGetData(event, &data, &room, 0);
         },
         GC_ERR_TIMEOUT},
        {"GCUnregisterEvent of an unknown type", [&] { return gc.GCUnregisterEvent(ds, 42); },
         GC_ERR_NOT_AVAILABLE},
        {"DSRevokeBuffer of a buffer in the input pool, stopped",
         [&] { return gc.DSRevokeBuffer(ds, buffer, nullptr, nullptr); }, GC_ERR_BUSY},
        {"DSAnnounceBuffer of a buffer's own memory",
         [&] {
             return gc.DSAnnounceBuffer(ds, BufferInfo<void*>(buffer, BUFFER_INFO_BASE), 64, nullptr, &none);
         },
         GC_ERR_RESOURCE_IN_USE},
        {"DSAnnounceBuffer of memory inside a buffer",
         [&] {
             // 640 * 479 = 306560 bytes into a buffer of 307200, so only 640 of the 4096 bytes
             // overlap and the rest lie past its end. A partial overlap has to be refused as well
             // as a range wholly inside.
             auto inside = static_cast<uint8_t*>(BufferInfo<void*>(buffer, BUFFER_INFO_BASE)) + 640 * 479;
             return gc.DSAnnounceBuffer(ds, inside, 4096, nullptr, &none);
         },
         GC_ERR_RESOURCE_IN_USE},
        {"DSAnnounceBuffer wrapping around the address space",
         [&] {
             // The address is 16 bytes below the top, so adding 32 wraps to 16. The end then lies
             // below the start, and an overlap test on those two values would mean nothing.
             return gc.DSAnnounceBuffer(ds, reinterpret_cast<void*>(UINTPTR_MAX - 15), 32, nullptr, &none);
         },
         GC_ERR_INVALID_PARAMETER},
        {"GCGetNumPortURLs of the device handle",
         [&] {
             uint32_t n;
             return gc.GCGetNumPortURLs(dev, &n);
         },
         GC_ERR_INVALID_HANDLE},
        {"GCGetPortURLInfo beyond the list",
         [&] {
             room = sizeof text;
             return gc.GCGetPortURLInfo(Port(), 1, URL_INFO_URL, &type, text, &room);
         },
         GC_ERR_INVALID_INDEX},
        {"GCGetPortURLInfo of an unknown command",
         [&] {
             room = sizeof text;
             return gc.GCGetPortURLInfo(Port(), 0, 77, &type, text, &room);
         },
         GC_ERR_INVALID_PARAMETER},
        {"GCReadPortStacked with its second entry beyond the registers",
         [&] {
             uint32_t a = 0, b = 0;
             // The first entry is a good register; the second runs from 0x1FE to 0x202. Entries
             // are handled in order, so the first is done before the second is refused.
             PORT_REGISTER_STACK_ENTRY e[] = {{0x100, &a, 4}, {0x1FE, &b, 4}};
             size_t n = 2;
             GC_ERROR status = gc.GCReadPortStacked(Port(), e, &n);
             // The count goes in as the entries given and comes out as the entries completed. It
             // is checked inside the lambda because the loop sees only the status.
             EXPECT_EQ(n, 1u) << "the entries done";
             return status;
         },
         GC_ERR_INVALID_ADDRESS},
        {"GCWritePortStacked of an entry without a buffer",
         [&] {
             // 0x100 is a register that can be written, as the stacked write in a later test
             // shows, so the null buffer is the only fault.
             PORT_REGISTER_STACK_ENTRY e[] = {{0x100, nullptr, 4}};
             size_t n = 1;
             return gc.GCWritePortStacked(Port(), e, &n);
         },
         GC_ERR_INVALID_PARAMETER},
        {"GCWritePortStacked without entries",
         [&] {
             size_t n = 1;
             return gc.GCWritePortStacked(Port(), nullptr, &n);
         },
         GC_ERR_INVALID_PARAMETER},
        {"IFGetParentTL of the device handle", [&] { return gc.IFGetParentTL(dev, &otherTl); },
         GC_ERR_INVALID_HANDLE},
        {"DevGetParentIF without a handle pointer", [&] { return gc.DevGetParentIF(dev, nullptr); },
         GC_ERR_INVALID_PARAMETER},
        {"DSGetParentDev of a made-up handle", [&] { return gc.DSGetParentDev(bogus, &otherDevice); },
         GC_ERR_INVALID_HANDLE},
        {"DSGetBufferChunkData of a buffer without chunks",
         [&] {
             SINGLE_CHUNK_DATA chunk[2];
             size_t n = 2;
             return gc.DSGetBufferChunkData(ds, buffer, chunk, &n);
         },
         GC_ERR_NOT_IMPLEMENTED},
        {"DSGetNumBufferParts of a made-up buffer",
         [&] {
             uint32_t n;
             return gc.DSGetNumBufferParts(ds, bogus, &n);
         },
         GC_ERR_INVALID_HANDLE},
        {"DSGetBufferPartInfo of a single-part buffer",
         [&] {
             room = sizeof value;
             return gc.DSGetBufferPartInfo(ds, buffer, 0, BUFFER_PART_INFO_WIDTH, &type, &value, &room);
         },
         GC_ERR_NOT_IMPLEMENTED},
    };
    // Taken after the table is built but before any row has run, as building it only stores the
    // lambdas.
    const std::vector<uint64_t> before = State();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.make(), c.status);
        // The last error is read straight after the call under test and before State() makes calls
        // of its own on this thread.
        GC_ERROR last = GC_ERR_SUCCESS;
        size_t n = sizeof text;
        ASSERT_EQ(gc.GCGetLastError(&last, text, &n), GC_ERR_SUCCESS);
        EXPECT_EQ(last, c.status) << "the thread's last error";
        // The size counts the terminating zero, so an empty text would give 1.
        EXPECT_GT(n, 1u) << "with a text";
        EXPECT_EQ(State(), before);
        EXPECT_EQ(none, nullptr) << "no buffer handle came out of a refusal";
    }
    // It went in as sizeof data - 1, so this equality holds only if the refused call wrote the
    // size back.
    EXPECT_EQ(tooSmall, sizeof data) << "EventGetData told the size it needs";
}

// Every function of the standard up to the version the producer claims, 1.5, is exported.
TEST_F(ProducerApi, ExportsEveryFunctionOfTheVersionItClaims) {
    uint32_t major = 0, minor = 0;
    size_t n = sizeof major;
    INFO_DATATYPE type;
    ASSERT_EQ(gc.TLGetInfo(tl, TL_INFO_GENTL_VER_MAJOR, &type, &major, &n), GC_ERR_SUCCESS);
    n = sizeof minor;
    ASSERT_EQ(gc.TLGetInfo(tl, TL_INFO_GENTL_VER_MINOR, &type, &minor, &n), GC_ERR_SUCCESS);
    // Folds both numbers into one comparison: 1 * 100 + 5 = 105.
    ASSERT_EQ(major * 100 + minor, 105u);
    std::vector<std::string> missing;
// SetUp left a pointer null where dlsym found nothing. The names are collected instead of asserted
// one by one, so a failure lists every absent function at once.
#define KX_TEST_GENTL_EXPORTED(name, params) \
    if (gc.name == nullptr) missing.push_back(#name);
    GENTL_FUNCTIONS(KX_TEST_GENTL_EXPORTED)
    GENTL_LATER_FUNCTIONS(KX_TEST_GENTL_EXPORTED)
#undef KX_TEST_GENTL_EXPORTED
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// The standard's calls made rightly, each answered as the standard says: the module tree's
// parents, the access a device opened here has, the port's description and stacked accesses.
TEST_F(ProducerApi, TheModulesAnswerAsTheStandardSays) {
    TL_HANDLE parentTl = nullptr;
    IF_HANDLE parentIf = nullptr;
    DEV_HANDLE parentDev = nullptr;
    // Climbs from the stream to the system and compares each parent with the handle the fixture
    // got when it opened that module: the same handle must come back, not a new one for the same
    // module.
    ASSERT_EQ(gc.DSGetParentDev(ds, &parentDev), GC_ERR_SUCCESS);
    EXPECT_EQ(parentDev, dev);
    ASSERT_EQ(gc.DevGetParentIF(dev, &parentIf), GC_ERR_SUCCESS);
    EXPECT_EQ(parentIf, iface);
    ASSERT_EQ(gc.IFGetParentTL(iface, &parentTl), GC_ERR_SUCCESS);
    EXPECT_EQ(parentTl, tl);

    // Asks the interface by device ID, which also works for a device that is not open, as the last
    // use after DevClose needs. The status starts at -1 so that an answer never written is not
    // taken for a real one.
    auto accessOf = [&](const char* id) {
        int32_t status = -1;
        size_t n = sizeof status;
        INFO_DATATYPE type;
        EXPECT_EQ(gc.IFGetDeviceInfo(iface, id, DEVICE_INFO_ACCESS_STATUS, &type, &status, &n),
                  GC_ERR_SUCCESS);
        return status;
    };
    DEV_HANDLE readOnly = nullptr;
    ASSERT_EQ(gc.IFOpenDevice(iface, "KxEmu-GEV-0-Cam1", DEVICE_ACCESS_READONLY, &readOnly), GC_ERR_SUCCESS);
    EXPECT_EQ(accessOf("KxEmu-GEV-0-Cam0"), DEVICE_ACCESS_STATUS_OPEN_READWRITE) << "opened here exclusively";
    EXPECT_EQ(accessOf("KxEmu-GEV-0-Cam1"), DEVICE_ACCESS_STATUS_OPEN_READONLY) << "opened here read-only";
    int32_t own = -1;
    size_t n = sizeof own;
    INFO_DATATYPE type;
    // The same question put to the device through its own handle, which has to agree with what the
    // interface says.
    ASSERT_EQ(gc.DevGetInfo(readOnly, DEVICE_INFO_ACCESS_STATUS, &type, &own, &n), GC_ERR_SUCCESS);
    EXPECT_EQ(own, DEVICE_ACCESS_STATUS_OPEN_READONLY);
    ASSERT_EQ(gc.DevClose(readOnly), GC_ERR_SUCCESS);
    EXPECT_EQ(accessOf("KxEmu-GEV-0-Cam1"), DEVICE_ACCESS_STATUS_READWRITE) << "closed: free again";

    PORT_HANDLE port = Port();
    uint32_t urls = 0;
    ASSERT_EQ(gc.GCGetNumPortURLs(port, &urls), GC_ERR_SUCCESS);
    EXPECT_EQ(urls, 1u);
    char url[128] = {}, info[128] = {};
    size_t room = sizeof url;
    ASSERT_EQ(gc.GCGetPortURL(port, url, &room), GC_ERR_SUCCESS);
    room = sizeof info;
    // Index 0 must give the same URL as the older call without an index. The comparison has to
    // come before the file name is read, as that reuses the info array.
    ASSERT_EQ(gc.GCGetPortURLInfo(port, 0, URL_INFO_URL, &type, info, &room), GC_ERR_SUCCESS);
    EXPECT_STREQ(info, url);
    EXPECT_EQ(type, INFO_DATATYPE_STRING);
    uint64_t address = 0, size = 0;
    room = sizeof address;
    ASSERT_EQ(gc.GCGetPortURLInfo(port, 0, URL_INFO_FILE_REGISTER_ADDRESS, &type, &address, &room),
              GC_ERR_SUCCESS);
    room = sizeof size;
    ASSERT_EQ(gc.GCGetPortURLInfo(port, 0, URL_INFO_FILE_SIZE, &type, &size, &room), GC_ERR_SUCCESS);
    room = sizeof info;
    ASSERT_EQ(gc.GCGetPortURLInfo(port, 0, URL_INFO_FILENAME, &type, info, &room), GC_ERR_SUCCESS);
    char expected[128];
    // Rebuilds the URL from its separately answered parts, with address and size in lower-case hex
    // and no 0x. A file a.xml of 42 bytes at 0x1000, for example, would give Local:a.xml;1000;2a.
    std::snprintf(expected, sizeof expected, "Local:%s;%llx;%llx", info,
                  static_cast<unsigned long long>(address), static_cast<unsigned long long>(size));
    EXPECT_STREQ(url, expected) << "the parts are those of the URL";
    int32_t scheme = -1;
    room = sizeof scheme;
    ASSERT_EQ(gc.GCGetPortURLInfo(port, 0, URL_INFO_SCHEME, &type, &scheme, &room), GC_ERR_SUCCESS);
    EXPECT_EQ(scheme, URL_SCHEME_LOCAL);

    // A stacked write then a stacked read, against the same registers one at a time.
    uint32_t width = 320, height = 200, readWidth = 0, readHeight = 0;
    PORT_REGISTER_STACK_ENTRY writes[] = {{0x100, &width, 4}, {0x104, &height, 4}};
    size_t count = 2;
    ASSERT_EQ(gc.GCWritePortStacked(port, writes, &count), GC_ERR_SUCCESS);
    EXPECT_EQ(count, 2u);
    PORT_REGISTER_STACK_ENTRY reads[] = {{0x100, &readWidth, 4}, {0x104, &readHeight, 4}};
    // Set again because the write above used the same variable for the number of entries it
    // completed.
    count = 2;
    ASSERT_EQ(gc.GCReadPortStacked(port, reads, &count), GC_ERR_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(readWidth, width);
    EXPECT_EQ(readHeight, height);
    uint32_t payload = 0;
    room = 4;
    // 320 * 200 = 64000. The payload register is never written here, so it shows that the stacked
    // write had the same effect on the camera as single writes, and did not merely store two
    // values.
    ASSERT_EQ(gc.GCReadPort(port, 0x10C, &payload, &room), GC_ERR_SUCCESS);
    EXPECT_EQ(payload, width * height) << "as a write one at a time leaves it";
}

// The queues as the standard has them: a flush of the input pool to the output queue posts a
// new-buffer event for each buffer, so that each can be fetched; a buffer in either queue is the
// producer's and is not revoked; one fetched, or discarded by a flush, is the consumer's.
TEST_F(ProducerApi, FlushedBuffersAreEachToldOfAndOnlyTheConsumersBuffersAreRevoked) {
    BUFFER_HANDLE second = nullptr;
    // The variable's own address serves as the user pointer: a value no other buffer has, which
    // both the event and the revoke must later hand back.
    ASSERT_EQ(gc.DSAllocAndAnnounceBuffer(ds, 640 * 480, &second, &second), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.DSQueueBuffer(ds, second), GC_ERR_SUCCESS);
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_INPUT_TO_OUTPUT), GC_ERR_SUCCESS);
    // Starts at 99 so that the expected 0 can only come from the producer.
    size_t queued = 99, waiting = 0, n = sizeof queued;
    INFO_DATATYPE type;
    ASSERT_EQ(gc.DSGetInfo(ds, STREAM_INFO_NUM_QUEUED, &type, &queued, &n), GC_ERR_SUCCESS);
    n = sizeof waiting;
    ASSERT_EQ(gc.DSGetInfo(ds, STREAM_INFO_NUM_AWAIT_DELIVERY, &type, &waiting, &n), GC_ERR_SUCCESS);
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(waiting, 2u);
    size_t inQueue = 0;
    n = sizeof inQueue;
    ASSERT_EQ(gc.EventGetInfo(event, EVENT_NUM_IN_QUEUE, &type, &inQueue, &n), GC_ERR_SUCCESS);
    EXPECT_EQ(inQueue, 2u) << "an event for each flushed buffer";
    EXPECT_EQ(gc.DSRevokeBuffer(ds, buffer, nullptr, nullptr), GC_ERR_BUSY) << "in the output queue";

    EVENT_NEW_BUFFER_DATA data{};
    std::vector<BUFFER_HANDLE> told;
    // Both events are already posted by the flush, so a timeout of 0 is enough. The room is set
    // anew each time round because the call writes to it.
    for (int i = 0; i < 2; ++i) {
        size_t room = sizeof data;
        ASSERT_EQ(gc.EventGetData(event, &data, &room, 0), GC_ERR_SUCCESS);
        told.push_back(data.BufferHandle);
        EXPECT_EQ(BufferInfo<bool8_t>(data.BufferHandle, BUFFER_INFO_NEW_DATA), 0) << "delivered empty";
    }
    EXPECT_EQ(told, (std::vector<BUFFER_HANDLE>{buffer, second})) << "in the order they were queued";
    // data still holds the last event fetched, the one for the second buffer.
    EXPECT_EQ(data.pUserPointer, &second) << "with the user pointer it was announced with";
    size_t room = sizeof data;
    EXPECT_EQ(gc.EventGetData(event, &data, &room, 0), GC_ERR_TIMEOUT) << "nothing more";
    void* user = nullptr;
    EXPECT_EQ(gc.DSRevokeBuffer(ds, second, nullptr, &user), GC_ERR_SUCCESS) << "fetched: the consumer's";
    EXPECT_EQ(user, &second);

    // The second buffer is gone, so this is the only one the stream can fill. It has to be queued
    // before Start.
    ASSERT_EQ(gc.DSQueueBuffer(ds, buffer), GC_ERR_SUCCESS);
    Start();
    room = sizeof data;
    // Waits up to 10 seconds, since this frame comes from a running camera and not from a flush.
    ASSERT_EQ(gc.EventGetData(event, &data, &room, 10000), GC_ERR_SUCCESS);
    EXPECT_EQ(BufferInfo<bool8_t>(buffer, BUFFER_INFO_NEW_DATA), 1) << "a frame fills it";
    ASSERT_EQ(gc.DSQueueBuffer(ds, buffer), GC_ERR_SUCCESS);
    // The camera may fill the buffer between these two calls and move it to the output queue. The
    // answer is the same in both places, so the check does not depend on timing.
    EXPECT_EQ(gc.DSRevokeBuffer(ds, buffer, nullptr, nullptr), GC_ERR_BUSY) << "queued while acquiring";
    ASSERT_EQ(gc.DSStopAcquisition(ds, ACQ_STOP_FLAGS_KILL), GC_ERR_SUCCESS);
    // Stopping does not hand queued buffers back. This flush empties both queues without events,
    // and only then can the buffer be revoked.
    ASSERT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_ALL_DISCARD), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DSRevokeBuffer(ds, buffer, nullptr, nullptr), GC_ERR_SUCCESS) << "discarded: the consumer's";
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
    // Acquisition is over, but the buffer was never flushed, so the producer still holds it.
    EXPECT_EQ(gc.DSRevokeBuffer(ds, buffer, nullptr, nullptr), GC_ERR_BUSY) << "still in the input pool";
    EXPECT_EQ(gc.DSFlushQueue(ds, ACQ_QUEUE_ALL_DISCARD), GC_ERR_SUCCESS);
    // Starts as a valid address, so the null expected below must have been written by the revoke.
    void* base = &n;
    EXPECT_EQ(gc.DSRevokeBuffer(ds, buffer, &base, nullptr), GC_ERR_SUCCESS);
    EXPECT_EQ(base, nullptr) << "the producer's own memory is not handed out";
    EXPECT_EQ(gc.DSRevokeBuffer(ds, buffer, nullptr, nullptr), GC_ERR_INVALID_HANDLE) << "revoked";
    // The only buffer was revoked just above, so no buffer is left to acquire into.
    EXPECT_EQ(gc.DSStartAcquisition(ds, ACQ_START_FLAGS_DEFAULT, 1), GC_ERR_RESOURCE_EXHAUSTED)
        << "no buffer";
    ASSERT_EQ(gc.DSClose(ds), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DSClose(ds), GC_ERR_INVALID_HANDLE);
    room = sizeof data;
    // Closing the stream takes its event along with no GCUnregisterEvent call.
    EXPECT_EQ(gc.EventGetData(event, &data, &room, 0), GC_ERR_INVALID_HANDLE) << "its event went with it";
    ASSERT_EQ(gc.DevClose(dev), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.DevGetPort(dev, &port), GC_ERR_INVALID_HANDLE);
    size_t eight = 8;
    uint64_t v = 0;
    // The port was fetched while the device was open; closing the device must make it stale too.
    EXPECT_EQ(gc.GCReadPort(port, 0x100, &v, &eight), GC_ERR_INVALID_HANDLE) << "the closed device's port";
    // The interface and the system are still open here and are left for this call to close.
    ASSERT_EQ(gc.GCCloseLib(), GC_ERR_SUCCESS);
    EXPECT_EQ(gc.TLOpen(&tl), GC_ERR_NOT_INITIALIZED);
    // With the library closed, the answer is about the library and not the handle; the same handle
    // gets GC_ERR_INVALID_HANDLE once the library is initialised again.
    EXPECT_EQ(gc.IFClose(iface), GC_ERR_NOT_INITIALIZED);
    EXPECT_EQ(gc.GCCloseLib(), GC_ERR_NOT_INITIALIZED);
    // This also leaves the library initialised for the GCCloseLib in TearDown.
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
        // The line gives the size in kB, and stoull skips the blanks before the number and stops
        // after it: "VmSize: 20480 kB" becomes 20480 * 1024 = 20971520 bytes.
        for (std::string line; std::getline(status, line);)
            if (line.compare(0, 7, "VmSize:") == 0) mapped = std::stoull(line.substr(7)) * 1024;
    }
    ASSERT_GT(mapped, 0u);
    // The limit is set in a child so that it ends with the child; in the test process it would
    // starve the tests that follow. The child inherits the loaded producer and its open stream.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Leaves 64 MiB above what is mapped now: enough for small allocations on the way to the
        // answer, far too little for the 512 MiB asked for.
        rlimit limit{mapped + (64u << 20), mapped + (64u << 20)};
        setrlimit(RLIMIT_AS, &limit);
        BUFFER_HANDLE b = nullptr;
        GC_ERROR status = gc.DSAllocAndAnnounceBuffer(ds, size_t(512) << 20, nullptr, &b);
        // _exit skips the exit handlers and stream flushes the child inherited from the test
        // process. The exit code is its only report, as a failed assertion in the child would not
        // reach the parent.
        _exit(status == GC_ERR_OUT_OF_MEMORY && b == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checked before the exit code is read, because that code has a meaning only for a child that
    // ended by itself. A crash on the failed allocation shows up here.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not GC_ERR_OUT_OF_MEMORY";
}

// A consumer that loads the producer through the descriptor it checked is told the file's own
// path, not the descriptor's name, which means nothing once the descriptor is closed.
TEST(ProducerPath, IsTheFileEvenWhenLoadedThroughADescriptor) {
    int fd = open(KX_PRODUCER_PATH, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // This name leads to the file only while the descriptor is open, so the descriptor is closed
    // last.
    std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    void* lib = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // Looked up by itself, without the fixture: the path is asked for with no GCInitLib call
    // before it.
    auto getInfo = reinterpret_cast<PGCGetInfo>(dlsym(lib, "GCGetInfo"));
    ASSERT_NE(getInfo, nullptr);
    char path[PATH_MAX] = {};
    size_t size = sizeof path;
    INFO_DATATYPE type;
    EXPECT_EQ(getInfo(TL_INFO_PATHNAME, &type, path, &size), GC_ERR_SUCCESS);
    // Resolves symbolic links and relative parts, so the producer must report the resolved path,
    // not merely the configured one. With a null second argument the result is allocated and has
    // to be freed here.
    char* real = realpath(KX_PRODUCER_PATH, nullptr);
    ASSERT_NE(real, nullptr);
    EXPECT_STREQ(path, real);
    free(real);
    dlclose(lib);
    close(fd);
}

}  // namespace
