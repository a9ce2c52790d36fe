// A GenTL producer that lies, used through the binding: our own producer with answers the test
// chooses (kxemu/producer.h). Payload sizes beyond what the device can fill are refused when
// grabbing starts, before any buffer is taken; events of buffers never announced, empty or 0 x 0
// buffers and buffers that state more than they hold are dropped and counted, and the grab
// thread does not spin on them; texts without their zero are read within their room.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/interface_support.h"
#include "kxcc.h"
#include "kxemu/control.h"
#include "kxemu/producer.h"

namespace {

using namespace kxtest;
using namespace kxtest::interfaces;

#define KX_IF_SIG "L" KX_DEFINES "KX_GENTL_IF_INFO;"
#define KX_DEV_SIG "L" KX_DEFINES "KX_GENTL_DEV_INFO;"

// The process's peak resident size, in bytes; the kernel's count may lag a little behind.
int64_t PeakResident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmHWM:") == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

class GenTLAnswers : public InterfaceFixture {
  protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        // The SDK loads the same file; this reference only reaches the producer's own controls.
        producer_ = dlopen(KX_PRODUCER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(producer_, nullptr) << dlerror();
        set_ = reinterpret_cast<decltype(set_)>(dlsym(producer_, "KxProd_SetAnswers"));
        counts_ = reinterpret_cast<decltype(counts_)>(dlsym(producer_, "KxProd_GetCounts"));
        ASSERT_NE(set_, nullptr);
        ASSERT_NE(counts_, nullptr);
    }
    void TearDown() override {
        if (set_ != nullptr) set_(nullptr);
        KxEmu_Reset();  // handles and the SDK's hold on the producer go before this reference
        if (producer_ != nullptr) dlclose(producer_);
        InterfaceFixture::TearDown();
    }

    void Choose(const KXPROD_ANSWERS& a) { ASSERT_EQ(set_(&a), 0); }
    KXPROD_COUNTS Counts() {
        KXPROD_COUNTS c{};
        counts_(&c);
        return c;
    }

    // The producer's first camera, created and opened through the binding; its Java Handle.
    jobject OpenThroughBinding() {
        jobject handle = CreateThroughBinding();
        if (handle != nullptr) {
            EXPECT_EQ(CallStatus("KX_CC_OpenDevice", "(" KX_HANDLE_SIG ")I", handle), KXCC_OK);
        }
        return handle;
    }
    jobject CreateThroughBinding() {
        jobject interfaces = CallObject("KX_CC_EnumInterfacesByGenTL",
                                        "(Ljava/lang/String;)Ljava/util/ArrayList;", Str(KX_PRODUCER_PATH));
        if (TakeException() != nullptr || interfaces == nullptr || ListSize(interfaces) == 0) {
            ADD_FAILURE() << "the producer lists no interface";
            return nullptr;
        }
        jobject devices = CallObject("KX_CC_EnumDevicesByGenTL", "(" KX_IF_SIG ")Ljava/util/ArrayList;",
                                     ListGet(interfaces, 0));
        if (TakeException() != nullptr || devices == nullptr || ListSize(devices) == 0) {
            ADD_FAILURE() << "the interface lists no camera";
            return nullptr;
        }
        jobject handle =
            CallObject("KX_CC_CreateHandleByGenTL", "(" KX_DEV_SIG ")" KX_HANDLE_SIG, ListGet(devices, 0));
        if (TakeException() != nullptr || handle == nullptr) {
            ADD_FAILURE() << "no handle";
            return nullptr;
        }
        return handle;
    }
    jint Start(jobject h) { return CallStatus("KX_CC_StartGrabbing", "(" KX_HANDLE_SIG ")I", h); }
    jint Stop(jobject h) { return CallStatus("KX_CC_StopGrabbing", "(" KX_HANDLE_SIG ")I", h); }
    static void* Sdk(JNIEnv* env, jobject h) {
        jclass cls = env->GetObjectClass(h);
        jlong v = env->GetLongField(h, env->GetFieldID(cls, "handle", "J"));
        env->DeleteLocalRef(cls);
        return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
    }
    KXEMU_STREAM_STATS Stats(jobject h) {
        KXEMU_STREAM_STATS s{};
        EXPECT_EQ(KxEmu_GetStreamStats(Sdk(env, h), &s), KXCC_OK);
        return s;
    }

    void* producer_ = nullptr;
    int (*set_)(const KXPROD_ANSWERS*) = nullptr;
    void (*counts_)(KXPROD_COUNTS*) = nullptr;
};

KXPROD_ANSWERS Answers(uint32_t chosen, uint32_t unknownEvents, uint64_t payload, uint64_t width,
                       uint64_t height, uint64_t filled) {
    KXPROD_ANSWERS a{};
    a.chosen = chosen;
    a.unknownEvents = unknownEvents;
    a.payloadSize = payload;
    a.width = width;
    a.height = height;
    a.filled = filled;
    return a;
}

// The producer's cameras start at 640 x 480 Mono8.
constexpr uint64_t kFrame = 640 * 480;

// The device's geometry allows its frame and 64 KiB for each chunk its stream says a buffer may
// carry, counting 64 chunks at most.
TEST_F(GenTLAnswers, APayloadTheDeviceCannotFillIsRefusedBeforeAnyBufferIsTaken) {
    const uint64_t kChunk = 64 << 10;
    const struct {
        const char* label;
        uint64_t payload;
        uint64_t chunks;
        jint status;
    } cases[] = {
        {"2^62", uint64_t(1) << 62, 0, KXCC_E_NOT_SUPPORTED},
        {"0xFFFFFFF0", 0xFFFFFFF0u, 0, KXCC_E_NOT_SUPPORTED},
        {"2^64 - 1", UINT64_MAX, 0, KXCC_E_NOT_SUPPORTED},
        {"2^64 - 1 with 2^64 - 1 chunks", UINT64_MAX, UINT64_MAX, KXCC_E_NOT_SUPPORTED},
        {"one byte beyond the frame", kFrame + 1, 0, KXCC_E_NOT_SUPPORTED},
        {"the frame", kFrame, 0, KXCC_OK},
        {"the frame and two chunks", kFrame + 2 * kChunk, 2, KXCC_OK},
        {"one byte beyond two chunks", kFrame + 2 * kChunk + 1, 2, KXCC_E_NOT_SUPPORTED},
        {"the frame and 64 chunks of 2^40", kFrame + 64 * kChunk, uint64_t(1) << 40, KXCC_OK},
        {"one byte beyond 64 chunks of 2^40", kFrame + 64 * kChunk + 1, uint64_t(1) << 40,
         KXCC_E_NOT_SUPPORTED},
        {"none: the device's PayloadSize", 0, 0, KXCC_OK},
    };
    jobject h = OpenThroughBinding();
    ASSERT_NE(h, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LocalFrame frame(env);
        KXPROD_ANSWERS answers = Answers(KXPROD_PAYLOAD_SIZE | KXPROD_CHUNKS_MAX, 0, c.payload, 0, 0, 0);
        answers.chunksMax = c.chunks;
        Choose(answers);
        int64_t peak = PeakResident();
        EXPECT_EQ(Start(h), c.status);
        EXPECT_LT(PeakResident() - peak, int64_t(64) << 20) << "memory taken for the producer's size";
        if (c.status != KXCC_OK) {
            EXPECT_EQ(Stop(h), KXCC_E_CALL_ORDER) << "not grabbing";
            continue;
        }
        std::vector<uint8_t> image(kFrame);
        KX_FRAME_OUT_INFO info{};
        EXPECT_EQ(KX_CC_GetOneFrameTimeout(Sdk(env, h), image.data(), image.size(), &info, 10000), KXCC_OK);
        EXPECT_EQ(info.frameLen, kFrame);
        EXPECT_EQ(Stop(h), KXCC_OK);
    }
    set_(nullptr);
    EXPECT_EQ(Start(h), KXCC_OK) << "the device grabs again with the producer's own answers";
    EXPECT_EQ(Stop(h), KXCC_OK);
}

// Each case: buffers whose stated frame cannot be delivered. None reaches a fetch; each event
// is counted as rejected, and the memory the stated geometry would take is never taken.
TEST_F(GenTLAnswers, BuffersWithoutADeliverableFrameAreDroppedAndCounted) {
    const struct {
        const char* label;
        KXPROD_ANSWERS answers;
    } cases[] = {
        {"65535 x 65535", Answers(KXPROD_BUFFER_GEOMETRY, 0, 0, 65535, 65535, 0)},
        {"2^40 x 2^40", Answers(KXPROD_BUFFER_GEOMETRY, 0, 0, uint64_t(1) << 40, uint64_t(1) << 40, 0)},
        {"0 x 0", Answers(KXPROD_BUFFER_GEOMETRY, 0, 0, 0, 0, 0)},
        {"640 x 0", Answers(KXPROD_BUFFER_GEOMETRY, 0, 0, 640, 0, 0)},
        {"empty", Answers(KXPROD_SIZE_FILLED, 0, 0, 0, 0, 0)},
    };
    jobject h = OpenThroughBinding();
    ASSERT_NE(h, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Choose(c.answers);
        int64_t peak = PeakResident();
        ASSERT_EQ(Start(h), KXCC_OK);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Stats(h).rejected < 3 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<uint8_t> image(kFrame);
        KX_FRAME_OUT_INFO info{};
        EXPECT_EQ(KX_CC_GetOneFrameTimeout(Sdk(env, h), image.data(), image.size(), &info, 100),
                  KXCC_E_NO_DATA);
        KXEMU_STREAM_STATS stats = Stats(h);
        EXPECT_GE(stats.rejected, 3u);
        EXPECT_EQ(stats.produced, 0u) << "no frame delivered";
        EXPECT_EQ(Stop(h), KXCC_OK);
        EXPECT_LT(PeakResident() - peak, int64_t(64) << 20);
    }
}

// Three events of buffers never announced before each real one: every real frame still arrives,
// and every unknown event the producer handed out is counted.
TEST_F(GenTLAnswers, EventsOfBuffersNeverAnnouncedAreDroppedAndCounted) {
    jobject h = OpenThroughBinding();
    ASSERT_NE(h, nullptr);
    Choose(Answers(KXPROD_UNKNOWN_BUFFERS, 3, 0, 0, 0, 0));
    ASSERT_EQ(Start(h), KXCC_OK);
    std::vector<uint8_t> image(kFrame);
    for (int i = 0; i < 3; ++i) {
        KX_FRAME_OUT_INFO info{};
        ASSERT_EQ(KX_CC_GetOneFrameTimeout(Sdk(env, h), image.data(), image.size(), &info, 10000), KXCC_OK);
        EXPECT_EQ(info.frameLen, kFrame);
        EXPECT_EQ(image[641], static_cast<uint8_t>(1 + 2 + 3 * (info.frameNum % 4)))
            << "the producer's pattern";
    }
    ASSERT_EQ(Stop(h), KXCC_OK);
    KXEMU_STREAM_STATS stats = Stats(h);
    KXPROD_COUNTS sent = Counts();
    EXPECT_GE(sent.unknownEvents, 9u);
    EXPECT_EQ(stats.rejected, sent.unknownEvents) << "each one counted";
    EXPECT_GE(stats.produced, 3u);
}

// A producer that answers nothing but unknown buffers, at once: the grab thread pauses between
// them instead of asking again at once. Spinning asks millions of times a second; the bound
// allows a hundred asks a second and holds however slow the machine is.
TEST_F(GenTLAnswers, AFloodOfUnknownBuffersDoesNotKeepTheGrabThreadSpinning) {
    jobject h = OpenThroughBinding();
    ASSERT_NE(h, nullptr);
    Choose(Answers(KXPROD_UNKNOWN_BUFFERS, KXPROD_UNKNOWN_ONLY, 0, 0, 0, 0));
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Start(h), KXCC_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    KXEMU_STREAM_STATS during = Stats(h);
    ASSERT_EQ(Stop(h), KXCC_OK) << "a stop ends the pause";
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    KXPROD_COUNTS asked = Counts();
    EXPECT_GT(asked.eventWaits, 2u);
    EXPECT_LT(static_cast<double>(asked.eventWaits), 20 + 100 * seconds) << "asks in " << seconds << " s";
    EXPECT_GT(during.rejected, 2u);
    EXPECT_EQ(during.produced, 0u);
}

// Every text the producer answers without its zero, filling the room it is given: the lists,
// the records and the device's description still read as the producer's texts.
TEST_F(GenTLAnswers, TextsWithoutTheirZeroAreReadWithinTheirRoom) {
    Choose(Answers(KXPROD_UNTERMINATED, 0, 0, 0, 0, 0));
    jobject interfaces = CallObject("KX_CC_EnumInterfacesByGenTL",
                                    "(Ljava/lang/String;)Ljava/util/ArrayList;", Str(KX_PRODUCER_PATH));
    ASSERT_EQ(TakeException(), nullptr);
    ASSERT_EQ(ListSize(interfaces), 3);
    jobject gev = ListGet(interfaces, 0);
    EXPECT_EQ(Text(gev, "interfaceID"), "KxEmu-GEV-0");
    EXPECT_EQ(Text(gev, "TLType"), "GEV");
    jobject devices = CallObject("KX_CC_EnumDevicesByGenTL", "(" KX_IF_SIG ")Ljava/util/ArrayList;", gev);
    ASSERT_EQ(TakeException(), nullptr);
    ASSERT_EQ(ListSize(devices), 2);
    jobject camera = ListGet(devices, 0);
    EXPECT_EQ(Text(camera, "deviceID"), "KxEmu-GEV-0-Cam0");
    EXPECT_EQ(Text(camera, "serialNumber"), "GT0001");
    jobject h = CallObject("KX_CC_CreateHandleByGenTL", "(" KX_DEV_SIG ")" KX_HANDLE_SIG, camera);
    ASSERT_EQ(TakeException(), nullptr);
    ASSERT_EQ(CallStatus("KX_CC_OpenDevice", "(" KX_HANDLE_SIG ")I", h), KXCC_OK) << "the port's URL read";
    KXCC_INTVALUE width{};
    EXPECT_EQ(KX_CC_GetIntValueEx(Sdk(env, h), "Width", &width), KXCC_OK);
    EXPECT_EQ(width.curValue, 640);
}

// The description's URL as the producer answers it: a file it names is read only when it is a
// regular file within the limit, and no further; a length in the device beyond it is not read.
TEST_F(GenTLAnswers, ADescriptionTheProducerNamesIsReadOnlyWithinItsLimit) {
    std::string xml;
    {
        jobject h = OpenThroughBinding();
        ASSERT_NE(h, nullptr);
        unsigned int length = 0;
        ASSERT_EQ(KX_XML_GetGenICamXML(Sdk(env, h), nullptr, 0, &length), KXCC_E_BUFFER_TOO_SMALL);
        std::vector<unsigned char> text(length);
        ASSERT_EQ(KX_XML_GetGenICamXML(Sdk(env, h), text.data(), length, &length), KXCC_OK);
        xml.assign(reinterpret_cast<char*>(text.data()),
                   strnlen(reinterpret_cast<char*>(text.data()), length));
        KxEmu_Reset();
    }
    const std::string copy = testing::TempDir() + "kx_gentl_description.xml";
    const std::string large = testing::TempDir() + "kx_gentl_large.xml";
    {
        std::ofstream out(copy, std::ios::binary);
        out << xml;
        std::FILE* f = std::fopen(large.c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), (64 << 20) + 1), 0);  // sparse: costs nothing on the disk
        std::fclose(f);
    }
    const struct {
        const char* label;
        std::string url;
        jint status;
    } cases[] = {
        {"a copy of the description", "File:" + copy, KXCC_OK},
        {"the same as a file URL", "file://" + copy + "?SchemaVersion=1.1.0", KXCC_OK},
        {"a character device without end", "File:/dev/zero", KXCC_E_NOT_SUPPORTED},
        {"a folder", "File:" + testing::TempDir(), KXCC_E_NOT_SUPPORTED},
        {"a file beyond 64 MiB", "File:" + large, KXCC_E_NOT_SUPPORTED},
        {"no such file", "File:/nonexistent/kx/camera.xml", KXCC_E_NOT_FOUND},
        {"2^64 - 1 bytes in the device", "Local:camera.xml;10000;FFFFFFFFFFFFFFFF", KXCC_E_NOT_SUPPORTED},
        {"64 MiB and one byte in the device", "Local:camera.xml;10000;4000001", KXCC_E_NOT_SUPPORTED},
        {"an address without a length", "Local:camera.xml;10000", KXCC_E_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LocalFrame frame(env);
        KXPROD_ANSWERS answers{};
        answers.chosen = KXPROD_PORT_URL;
        std::snprintf(answers.portUrl, sizeof answers.portUrl, "%s", c.url.c_str());
        Choose(answers);
        jobject h = CreateThroughBinding();
        ASSERT_NE(h, nullptr);
        int64_t peak = PeakResident();
        EXPECT_EQ(CallStatus("KX_CC_OpenDevice", "(" KX_HANDLE_SIG ")I", h), c.status);
        EXPECT_LT(PeakResident() - peak, int64_t(64) << 20);
        if (c.status == KXCC_OK) {
            KXCC_INTVALUE width{};
            EXPECT_EQ(KX_CC_GetIntValueEx(Sdk(env, h), "Width", &width), KXCC_OK);
            EXPECT_EQ(width.curValue, 640);
        }
        EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", "(" KX_HANDLE_SIG ")I", h), KXCC_OK);
    }
    std::remove(copy.c_str());
    std::remove(large.c_str());
}

}  // namespace
