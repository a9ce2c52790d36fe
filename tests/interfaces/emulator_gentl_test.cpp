// The emulator as a GenTL consumer of our own producer, through the SDK functions: what it lists,
// a device opened through it with the producer's node map, frames from the producer's stream,
// and producers that cannot be used.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness/scratch.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace {

// Goes from a producer path to pixels in fixed steps: listing interfaces gives the record that
// lists devices, a device record gives a handle, and the opened handle serves the node, memory and
// stream calls. The fixture wraps these steps and resets the emulator around each of its tests.
// Most expected values rest on the first camera's starting state, a width of 640 and a height of
// 480 in Mono8. Streamed frames are checked by recomputing the pattern from the frame number each
// one reports, so skipped frames do no harm. The test without the fixture runs a copied SDK in a
// process of its own.
std::string Text(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

// An ASSERT that fails returns from the test body at once, so the DestroyHandle at a test's end
// may not run. The reset therefore stands on both sides of a test and does not rely on the one
// before having finished.
class EmulatorGenTL : public ::testing::Test {
  protected:
    void SetUp() override { KxEmu_Reset(); }
    void TearDown() override { KxEmu_Reset(); }

    // The records are copied out of the list's pointers, so callers can keep and alter them as
    // plain values. The helpers that return a value use EXPECT because GoogleTest's ASSERT macros
    // work only in functions returning void.
    std::vector<KX_GENTL_IF_INFO> Interfaces(const char* path = KX_PRODUCER_PATH) {
        KX_GENTL_IF_INFO_LIST list{};
        EXPECT_EQ(KX_CC_EnumInterfacesByGenTL(&list, path), KXCC_OK);
        std::vector<KX_GENTL_IF_INFO> out;
        for (uint32_t i = 0; i < list.nInterfaceNum; ++i) out.push_back(*list.pIFInfo[i]);
        return out;
    }
    // The record passed in must keep both the ctiIndex and the interfaceID of a listing: the first
    // selects the loaded producer, the second the interface within it.
    std::vector<KX_GENTL_DEV_INFO> Devices(const KX_GENTL_IF_INFO& info) {
        KX_GENTL_DEV_INFO_LIST list{};
        EXPECT_EQ(KX_CC_EnumDevicesByGenTL(&info, &list), KXCC_OK);
        std::vector<KX_GENTL_DEV_INFO> out;
        for (uint32_t i = 0; i < list.nDeviceNum; ++i) out.push_back(*list.pDeviceInfo[i]);
        return out;
    }
    // A handle of the producer's first camera, opened.
    void* OpenFirstCamera(unsigned mode = KXCC_ACCESS_EXCLUSIVE) {
        // at() throws when nothing was listed, which fails the test instead of indexing an empty
        // vector.
        std::vector<KX_GENTL_DEV_INFO> cameras = Devices(Interfaces().at(0));
        void* h = nullptr;
        EXPECT_EQ(KX_CC_CreateHandleByGenTL(&h, &cameras.at(0)), KXCC_OK);
        EXPECT_EQ(KX_CC_OpenDevice(h, mode, 0), KXCC_OK);
        return h;
    }
    static int64_t Int(void* h, const char* name) {
        KXCC_INTVALUE v{};
        EXPECT_EQ(KX_CC_GetIntValueEx(h, name, &v), KXCC_OK) << name;
        return v.curValue;
    }
    // The producer's pattern: v = x + 2y + 3(n mod 4) of frame n, one Mono8 byte per pixel.
    static bool IsPattern(const uint8_t* frame, uint32_t width, uint32_t height, uint32_t n) {
        // Rows are packed without padding, so pixel (x, y) is at y * width + x. For pixel (1, 1)
        // of frame 5 the value is 1 + 2 + 3 * (5 mod 4) = 6. The cast makes larger sums wrap at
        // 256, as a byte does.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (frame[y * width + x] != static_cast<uint8_t>(x + 2 * y + 3 * (n % 4))) return false;
        return true;
    }
};

// Order is checked along with content, because OpenFirstCamera takes position 0 of both lists and
// the other tests count on that being KxEmu-GEV-0-Cam0.
TEST_F(EmulatorGenTL, TheProducersInterfacesAndDevicesAreListed) {
    std::vector<KX_GENTL_IF_INFO> ifs = Interfaces();
    ASSERT_EQ(ifs.size(), 3u);
    const char* const ids[] = {"KxEmu-GEV-0", "KxEmu-U3V-0", "KxEmu-CXP-0"};
    const char* const types[] = {"GEV", "U3V", "CXP"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Text(ifs[i].interfaceID, 64), ids[i]);
        EXPECT_EQ(Text(ifs[i].TLType, 64), types[i]);
        EXPECT_FALSE(Text(ifs[i].displayName, 64).empty());
        // The index stands for the loaded producer and not for an interface, so all three share
        // it.
        EXPECT_EQ(ifs[i].ctiIndex, ifs[0].ctiIndex);
    }
    EXPECT_EQ(Interfaces()[0].ctiIndex, ifs[0].ctiIndex) << "a loaded producer is not loaded again";

    std::vector<KX_GENTL_DEV_INFO> gev = Devices(ifs[0]);
    // An ASSERT, since both entries are indexed below.
    ASSERT_EQ(gev.size(), 2u);
    EXPECT_EQ(Text(gev[0].deviceID, 64), "KxEmu-GEV-0-Cam0");
    EXPECT_EQ(Text(gev[0].interfaceID, 64), "KxEmu-GEV-0");
    EXPECT_EQ(Text(gev[0].vendorName, 64), "KxVision");
    EXPECT_EQ(Text(gev[0].modelName, 64), "KX-GT100M");
    EXPECT_EQ(Text(gev[0].serialNumber, 64), "GT0001");
    EXPECT_EQ(Text(gev[0].TLType, 64), "GEV");
    EXPECT_EQ(Text(gev[1].userDefinedName, 64), "gentl-right");
    EXPECT_EQ(gev[1].ctiIndex, ifs[0].ctiIndex);
    EXPECT_EQ(Devices(ifs[1]).size(), 1u);
    EXPECT_TRUE(Devices(ifs[2]).empty()) << "an interface without cameras lists none";
}

// The steps build on each other: the width of 800 set early on is what the register read and the
// feature file expect much later. Moving or dropping that write changes what those checks mean.
TEST_F(EmulatorGenTL, AnOpenDeviceServesTheProducersNodesThroughItsPort) {
    void* h = OpenFirstCamera();
    EXPECT_EQ(Int(h, "Width"), 640);
    KXCC_STRINGVALUE model{};
    ASSERT_EQ(KX_CC_GetStringValue(h, "DeviceModelName", &model), KXCC_OK);
    EXPECT_STREQ(model.curValue, "KX-GT100M");
    EXPECT_EQ(model.maxLength, 32);

    KXCC_INTVALUE width{};
    ASSERT_EQ(KX_CC_GetIntValueEx(h, "Width", &width), KXCC_OK);
    EXPECT_EQ(width.min, 16);
    EXPECT_EQ(width.max, 1280);
    EXPECT_EQ(width.inc, 8);
    // Valid widths count from the minimum in steps of the increment: 800 = 16 + 98 * 8 is
    // accepted. 804 lies within the range but is 788 above the minimum, which is not a multiple of
    // 8, so it is refused below.
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 800), KXCC_OK);
    EXPECT_EQ(Int(h, "Width"), 800);
    // The height is still 480 and Mono8 takes one byte per pixel, giving 384000. This has to come
    // before the switch to RGB8.
    EXPECT_EQ(Int(h, "PayloadSize"), 800 * 480) << "the producer's own register follows";
    EXPECT_EQ(KX_CC_SetIntValueEx(h, "Width", 804), KXCC_E_PARAMETER) << "off its increment";
    EXPECT_EQ(KX_CC_SetIntValueEx(h, "PayloadSize", 1), KXCC_E_ACCESS_MODE);

    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "PixelFormat", "RGB8"), KXCC_OK);
    KXCC_ENUMVALUE format{};
    ASSERT_EQ(KX_CC_GetEnumValue(h, "PixelFormat", &format), KXCC_OK);
    EXPECT_EQ(format.curValue, static_cast<uint32_t>(KXCC_PIXEL_RGB8));
    EXPECT_EQ(format.nSupportedNum, 2u);
    // A value that matches no entry is answered as not found, unlike an integer off its increment,
    // which is a parameter error.
    EXPECT_EQ(KX_CC_SetEnumValue(h, "PixelFormat", 12345), KXCC_E_NOT_FOUND);

    unsigned char reversed = 0;
    ASSERT_EQ(KX_CC_SetBoolValue(h, "ReverseY", 1), KXCC_OK);
    ASSERT_EQ(KX_CC_GetBoolValue(h, "ReverseY", &reversed), KXCC_OK);
    EXPECT_EQ(reversed, 1);
    // Both flags share a register, so writing ReverseY must change its own bit and keep the rest.
    // The same variable still holds 1 from the read before, so a 0 here has to come from the node.
    ASSERT_EQ(KX_CC_GetBoolValue(h, "ReverseX", &reversed), KXCC_OK);
    EXPECT_EQ(reversed, 0) << "its neighbour bit in the same register";

    KXCC_FLOATVALUE rate{};
    ASSERT_EQ(KX_CC_SetFloatValue(h, "AcquisitionFrameRate", 120.0f), KXCC_OK);
    ASSERT_EQ(KX_CC_GetFloatValue(h, "AcquisitionFrameRate", &rate), KXCC_OK);
    EXPECT_EQ(rate.curValue, 120.0f);
    EXPECT_EQ(rate.max, 1000.0f);
    KXCC_FLOATVALUE temperature{};
    ASSERT_EQ(KX_CC_GetFloatValue(h, "DeviceTemperature", &temperature), KXCC_OK);
    EXPECT_EQ(temperature.curValue, 42.5f);
    EXPECT_EQ(KX_CC_SetFloatValue(h, "DeviceTemperature", 1.0f), KXCC_E_ACCESS_MODE);

    ASSERT_EQ(KX_CC_SetStringValue(h, "DeviceUserID", "bench-7"), KXCC_OK);
    KXCC_STRINGVALUE user{};
    ASSERT_EQ(KX_CC_GetStringValue(h, "DeviceUserID", &user), KXCC_OK);
    EXPECT_STREQ(user.curValue, "bench-7");
    // The text is 17 characters long, more than the node takes, and it must be refused rather than
    // cut short.
    EXPECT_EQ(KX_CC_SetStringValue(h, "DeviceUserID", "seventeen bytes!!"), KXCC_E_PARAMETER);

    unsigned int type = 0, access = 0;
    ASSERT_EQ(KX_XML_GetNodeInterfaceType(h, "TriggerSoftware", &type), KXCC_OK);
    EXPECT_EQ(type, static_cast<unsigned>(KXCC_XML_ICOMMAND));
    ASSERT_EQ(KX_XML_GetNodeAccessMode(h, "TriggerSoftware", &access), KXCC_OK);
    EXPECT_EQ(access, static_cast<unsigned>(KXCC_XML_ACCESS_WO));
    // Entries of an enumeration are nodes too, reached under the name EnumEntry_, then the
    // enumeration, then the entry.
    ASSERT_EQ(KX_XML_GetNodeInterfaceType(h, "EnumEntry_PixelFormat_Mono8", &type), KXCC_OK);
    EXPECT_EQ(type, static_cast<unsigned>(KXCC_XML_IENUMENTRY));
    EXPECT_EQ(KX_CC_GetIntValueEx(h, "NoSuchNode", &width), KXCC_E_NOT_FOUND);

    unsigned int length = 0;
    // Asking with no buffer is the way to learn the size: the call reports a buffer that is too
    // small but still writes the needed length, which sizes the vector for the second call.
    ASSERT_EQ(KX_XML_GetGenICamXML(h, nullptr, 0, &length), KXCC_E_BUFFER_TOO_SMALL);
    std::vector<unsigned char> xml(length);
    ASSERT_EQ(KX_XML_GetGenICamXML(h, xml.data(), length, &length), KXCC_OK);
    EXPECT_NE(std::string(reinterpret_cast<char*>(xml.data())).find("ModelName=\"KxEmuCamera\""),
              std::string::npos)
        << "the producer's own description";
    uint32_t reg = 0;
    ASSERT_EQ(KX_CC_ReadMemory(h, &reg, 0x100, 4), KXCC_OK);
    EXPECT_EQ(reg, 800u) << "memory is the producer's port";
    // Feature files save and restore the device's own nodes, as on every other camera.
    kxtest::ScratchFolder folder("/tmp/kx_gentl_features_");
    ASSERT_FALSE(folder.path().empty());
    const std::string file = folder.path() + "/features.txt";
    ASSERT_EQ(KX_CC_FeatureSave(h, file.c_str()), KXCC_OK);
    // The width is moved away from the saved 800 first. Without this the check after the load
    // would pass even if the load did nothing.
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 640), KXCC_OK);
    ASSERT_EQ(KX_CC_FeatureLoad(h, file.c_str()), KXCC_OK);
    EXPECT_EQ(Int(h, "Width"), 800);

    KX_CC_DEVICE_INFO record{};
    ASSERT_EQ(KX_CC_GetDeviceInfo(h, &record), KXCC_OK);
    // The GenTL type "GEV" becomes the SDK's GigE layer here, and the serial number is read from
    // the GigE part of the record, whose field is 16 bytes wide and not 64.
    EXPECT_EQ(record.transportLayerType, KXCC_TLAYER_GIGE);
    EXPECT_EQ(Text(record.gigEInfo.serialNumber, 16), "GT0001");
    EXPECT_EQ(KX_CC_DestroyHandle(h), KXCC_OK);
}

TEST_F(EmulatorGenTL, FramesOfTheProducersStreamReachTheFetches) {
    void* h = OpenFirstCamera();
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 64), KXCC_OK);
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Height", 32), KXCC_OK);
    ASSERT_EQ(KX_CC_SetFloatValue(h, "AcquisitionFrameRate", 200.0f), KXCC_OK);
    ASSERT_EQ(KX_CC_StartGrabbing(h), KXCC_OK);
    EXPECT_EQ(KX_CC_SetIntValueEx(h, "Width", 128), KXCC_E_ACCESS_MODE) << "locked while the device streams";
    std::vector<uint8_t> frame(64 * 32);
    uint32_t last = 0;
    for (int i = 0; i < 3; ++i) {
        KX_FRAME_OUT_INFO info{};
        ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, frame.data(), frame.size(), &info, 5000), KXCC_OK);
        EXPECT_EQ(info.width, 64);
        EXPECT_EQ(info.height, 32);
        EXPECT_EQ(info.pixelType, KXCC_PIXEL_MONO8);
        EXPECT_EQ(info.frameLen, 64u * 32u);
        // Numbers only have to rise, so a frame missed between two fetches is allowed, while a
        // repeated one fails. With last starting at 0, the first frame must be numbered 1 or
        // higher.
        EXPECT_GT(info.frameNum, last);
        last = info.frameNum;
        EXPECT_TRUE(IsPattern(frame.data(), 64, 32, info.frameNum)) << "frame " << info.frameNum;
    }
    // This fetch lends the SDK's buffer instead of filling the caller's, so the pixels are checked
    // before FreeImageBuffer gives it back.
    KX_FRAME_OUT lent{};
    ASSERT_EQ(KX_CC_GetImageBuffer(h, &lent, 5000), KXCC_OK);
    EXPECT_TRUE(IsPattern(lent.bufAddr, 64, 32, lent.kxFrameOutInfo.frameNum));
    EXPECT_EQ(KX_CC_FreeImageBuffer(h, &lent), KXCC_OK);
    std::vector<uint8_t> rgb(64 * 32 * 3);
    KX_FRAME_OUT_INFO info{};
    ASSERT_EQ(KX_CC_GetImageForRGB(h, rgb.data(), rgb.size(), &info, 5000), KXCC_OK);
    // Pixel (1, 1) is number 1 * 64 + 1 = 65, and at three bytes each its first channel is at 195.
    // Conversion from Mono8 puts the grey value there unchanged.
    EXPECT_EQ(rgb[3 * 65], static_cast<uint8_t>(1 + 2 + 3 * (info.frameNum % 4))) << "grey of pixel (1, 1)";
    ASSERT_EQ(KX_CC_StopGrabbing(h), KXCC_OK);
    // The same write was refused during the grab, so this shows that stopping lifts the lock. It
    // also sets up the size mismatch below.
    EXPECT_EQ(KX_CC_SetIntValueEx(h, "Width", 128), KXCC_OK);
    ASSERT_EQ(KX_CC_StartGrabbing(h), KXCC_OK) << "a second grab opens the stream again";
    // The frame now needs 128 * 32 = 4096 bytes, and the vector still has 2048. The info is filled
    // in even so, which lets a caller see the size it needs.
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, frame.data(), frame.size(), &info, 5000), KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(info.width, 128);
    EXPECT_EQ(KX_CC_DestroyHandle(h), KXCC_OK);
}

// The switch that makes virtual cameras' frames on the fetching thread leaves a producer's
// stream as it is: its frames still come from the producer.
TEST_F(EmulatorGenTL, InlineFetchesStillTakeTheProducersFrames) {
    void* h = OpenFirstCamera();
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 64), KXCC_OK);
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Height", 32), KXCC_OK);
    // Set before the grab starts, so the whole grab runs with the switch on.
    KxEmu_SetInlineFetch(1);
    ASSERT_EQ(KX_CC_StartGrabbing(h), KXCC_OK);
    std::vector<uint8_t> frame(64 * 32);
    for (int i = 0; i < 2; ++i) {
        KX_FRAME_OUT_INFO info{};
        ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, frame.data(), frame.size(), &info, 5000), KXCC_OK);
        EXPECT_EQ(info.frameLen, 64u * 32u);
        EXPECT_TRUE(IsPattern(frame.data(), 64, 32, info.frameNum)) << "frame " << info.frameNum;
    }
    EXPECT_EQ(KX_CC_StopGrabbing(h), KXCC_OK);
    KxEmu_SetInlineFetch(0);
    EXPECT_EQ(KX_CC_DestroyHandle(h), KXCC_OK);
}

// Carries one frame from the callback to the test body. The mutex guards frame and info; count is
// atomic so that the wait loop can poll it without the lock. The callback raises count last, once
// the other two are written.
struct Received {
    std::mutex mutex;
    std::vector<uint8_t> frame;
    KX_FRAME_OUT_INFO info{};
    std::atomic<int> count{0};
};

TEST_F(EmulatorGenTL, FramesOfTheProducersStreamReachTheImageCallback) {
    void* h = OpenFirstCamera();
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 32), KXCC_OK);
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Height", 16), KXCC_OK);
    // With the trigger on, the stream gives no frame until the software trigger is sent, which
    // makes an exact count of one possible.
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "TriggerMode", "On"), KXCC_OK);
    Received got;
    ASSERT_EQ(KX_CC_RegisterImageCallBackEx(
                  h,
                  [](unsigned char* data, KX_FRAME_OUT_INFO* info, void* user) {
                      auto* r = static_cast<Received*>(user);
                      std::lock_guard<std::mutex> lock(r->mutex);
                      // The pixels are copied inside the callback because they are checked only
                      // after the grab has stopped.
                      r->frame.assign(data, data + info->frameLen);
                      r->info = *info;
                      ++r->count;
                  },
                  &got),
              KXCC_OK);
    ASSERT_EQ(KX_CC_StartGrabbing(h), KXCC_OK);
    ASSERT_EQ(KX_CC_SetCommandValue(h, "TriggerSoftware"), KXCC_OK);
    // The deadline only bounds the wait. If it passes, the loop ends without a failure of its own
    // and the count check below reports it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.count == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(KX_CC_StopGrabbing(h), KXCC_OK);
    std::lock_guard<std::mutex> lock(got.mutex);
    EXPECT_EQ(got.count, 1) << "one frame per trigger";
    EXPECT_EQ(got.info.frameNum, 1u);
    ASSERT_EQ(got.frame.size(), 32u * 16u);
    EXPECT_TRUE(IsPattern(got.frame.data(), 32, 16, 1));
    EXPECT_EQ(KX_CC_DestroyHandle(h), KXCC_OK);
}

// A stop inside the image callback returns at once; the grab winds down after the callback, and
// a start right after it finds the producer's stream free again, as for every other camera.
TEST_F(EmulatorGenTL, AGrabStoppedInsideItsCallbackStartsAgainAtOnce) {
    void* h = OpenFirstCamera();
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 16), KXCC_OK);
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Height", 8), KXCC_OK);
    ASSERT_EQ(KX_CC_SetFloatValue(h, "AcquisitionFrameRate", 1000.0f), KXCC_OK);
    // stops counts the grabs that were really stopped, and status keeps an unexpected answer for
    // the check at the end, outside the callback.
    struct Stopper {
        void* handle;
        std::atomic<int> stops{0};
        std::atomic<int> status{KXCC_OK};
    } stopper{h};
    ASSERT_EQ(KX_CC_RegisterImageCallBackEx(
                  h,
                  [](unsigned char*, KX_FRAME_OUT_INFO*, void* user) {
                      auto* s = static_cast<Stopper*>(user);
                      int status = KX_CC_StopGrabbing(s->handle);
                      // A call order error is tolerated and not counted, so a callback that finds
                      // its grab already stopped neither fails the test nor lets a round pass
                      // early.
                      if (status != KXCC_OK && status != KXCC_E_CALL_ORDER) s->status = status;
                      if (status == KXCC_OK) ++s->stops;
                  },
                  &stopper),
              KXCC_OK);
    int refused = 0;
    for (int round = 0; round < 100; ++round) {
        // One deadline covers both the start and the wait for the callback in a round. Only an
        // access denial is retried, and each retry is counted, so the test can report how often a
        // start was refused instead of ending at the first.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = KX_CC_StartGrabbing(h);
        for (; status == KXCC_E_ACCESS_DENIED && std::chrono::steady_clock::now() < end;
             status = KX_CC_StartGrabbing(h))
            ++refused;
        ASSERT_EQ(status, KXCC_OK) << "round " << round;
        while (stopper.stops <= round && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        // Each round must add a stop: round 0 needs at least 1, round 1 at least 2. This proves
        // that every restarted grab delivered a frame.
        ASSERT_GT(stopper.stops, round) << "round " << round << ": no frame reached the callback";
    }
    EXPECT_EQ(refused, 0) << "starts refused while the stopped grab wound down";
    EXPECT_EQ(stopper.status, KXCC_OK);
    EXPECT_EQ(KX_CC_DestroyHandle(h), KXCC_OK);
}

TEST_F(EmulatorGenTL, TheProducerJudgesAccessToItsDevices) {
    void* first = OpenFirstCamera();
    std::vector<KX_GENTL_DEV_INFO> cameras = Devices(Interfaces()[0]);
    void* second = nullptr;
    ASSERT_EQ(KX_CC_CreateHandleByGenTL(&second, &cameras[0]), KXCC_OK);
    // Creating a second handle to the same device is allowed; it is the opening that is refused
    // while the first handle holds it exclusively.
    EXPECT_EQ(KX_CC_OpenDevice(second, KXCC_ACCESS_EXCLUSIVE, 0), KXCC_E_ACCESS_DENIED);
    ASSERT_EQ(KX_CC_StartGrabbing(first), KXCC_OK);
    // No StopGrabbing comes first, so the close itself has to end the stream and release the
    // device for the second handle.
    ASSERT_EQ(KX_CC_CloseDevice(first), KXCC_OK) << "closing while grabbing";
    ASSERT_EQ(KX_CC_OpenDevice(second, KXCC_ACCESS_MONITOR, 0), KXCC_OK) << "closing gave the device back";
    EXPECT_EQ(Int(second, "Width"), 640);
    EXPECT_EQ(KX_CC_SetIntValueEx(second, "Width", 800), KXCC_E_ACCESS_MODE) << "opened read-only";
    // The missing output pointer is reported ahead of the closed state: the same call with a valid
    // pointer gives a call order error below.
    EXPECT_EQ(KX_CC_GetIntValueEx(first, "Width", nullptr), KXCC_E_PARAMETER);
    KXCC_INTVALUE v{};
    EXPECT_EQ(KX_CC_GetIntValueEx(first, "Width", &v), KXCC_E_CALL_ORDER) << "closed";
}

TEST_F(EmulatorGenTL, AProducerThatCannotBeUsedGivesAStatus) {
    const std::string text = testing::TempDir() + "kx_not_a_producer.cti";
    std::FILE* f = std::fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a shared library\n", f);
    std::fclose(f);
    // A missing file is told apart from one that exists but cannot serve as a producer. The last
    // case loads as a library, so it gets past the point where the text file fails.
    const struct {
        const char* label;
        std::string path;
        int status;
    } cases[] = {
        {"no such file", "/nonexistent/kx/none.cti", KXCC_E_NOT_FOUND},
        {"not a library", text, KXCC_E_NOT_SUPPORTED},
        {"a library without the GenTL functions", KX_EMULATOR_PATH, KXCC_E_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KX_GENTL_IF_INFO_LIST list{};
        EXPECT_EQ(KX_CC_EnumInterfacesByGenTL(&list, c.path.c_str()), c.status);
    }
    std::remove(text.c_str());
    EXPECT_EQ(KX_CC_EnumInterfacesByGenTL(nullptr, KX_PRODUCER_PATH), KXCC_E_PARAMETER);

    KX_GENTL_IF_INFO unknown{};
    unknown.ctiIndex = 77;
    KX_GENTL_DEV_INFO_LIST devices{};
    EXPECT_EQ(KX_CC_EnumDevicesByGenTL(&unknown, &devices), KXCC_E_NOT_FOUND) << "no producer of that index";
    // A real record with only its interface name changed: the index still leads to the loaded
    // producer, so the refusal comes from there and not from the index lookup as above.
    KX_GENTL_IF_INFO bogus = Interfaces()[0];
    std::strcpy(bogus.interfaceID, "KxEmu-None");
    EXPECT_EQ(KX_CC_EnumDevicesByGenTL(&bogus, &devices), KXCC_E_NOT_FOUND) << "the producer's own answer";
    KX_GENTL_DEV_INFO device = Devices(Interfaces()[0])[0];
    std::strcpy(device.deviceID, "KxEmu-GEV-0-Cam9");
    void* h = nullptr;
    EXPECT_EQ(KX_CC_CreateHandleByGenTL(&h, &device), KXCC_E_NOT_FOUND);
    // A failed creation must leave no handle behind for the caller to use.
    EXPECT_EQ(h, nullptr);
}

// A GenTL device's node map is the backend module's to interpret: an SDK that cannot load the
// module (Aravis not installed, or the module not beside it) lists no interface, and says why.
TEST(GenTLWithoutBackend, ListingAnswersNotFoundAndSaysWhatIsMissing) {
    kxtest::ScratchFolder folder(testing::TempDir() + "kx_no_backend_");
    ASSERT_FALSE(folder.path().empty());
    const std::string sdk = folder.path() + "/libKxCameraControl.so";
    {
        // Only the SDK library is copied, so the new folder holds no backend module beside it. The
        // inner scope closes both streams, which writes out the rest of the copy before the lister
        // loads it.
        std::ifstream in(KX_EMULATOR_PATH, std::ios::binary);
        std::ofstream out(sdk, std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(out.good());
    }
    // A separate process is used so that nothing this one has already loaded can help. env -u
    // removes both variables so the caller's environment cannot point to a backend, and 2>&1
    // brings error output into the same pipe.
    const std::string command = std::string("env -u KX_ARAVIS -u KX_ARAVIS_MODULE ") + KX_GENTL_LISTER_PATH +
                                " " + sdk + " " + KX_PRODUCER_PATH + " 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, p) != nullptr) output += chunk;
    // The lister exits with 0 even when the listing fails; the status it got is in its output,
    // printed in hexadecimal.
    ASSERT_EQ(pclose(p), 0) << output;
    char expected[32];
    std::snprintf(expected, sizeof expected, "status 0x%x", static_cast<unsigned>(KXCC_E_NOT_FOUND));
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_NE(output.find("libaravis-0.8-0"), std::string::npos) << "the reason: " << output;
}

TEST_F(EmulatorGenTL, AnUnloadedProducerLivesOnForItsOpenDevices) {
    void* h = OpenFirstCamera();
    // Taken before the unload, so that a record with a stale index is at hand for the check below.
    KX_GENTL_IF_INFO gev = Interfaces()[0];
    ASSERT_EQ(KX_CC_UnloadGenTLLibrary(KX_PRODUCER_PATH), KXCC_OK);
    EXPECT_EQ(KX_CC_UnloadGenTLLibrary(KX_PRODUCER_PATH), KXCC_E_NOT_FOUND);
    KX_GENTL_DEV_INFO_LIST devices{};
    EXPECT_EQ(KX_CC_EnumDevicesByGenTL(&gev, &devices), KXCC_E_NOT_FOUND) << "its index is gone";
    EXPECT_EQ(Int(h, "Width"), 640) << "the open device still answers";
    EXPECT_EQ(KX_CC_DestroyHandle(h), KXCC_OK);
    // Listing by path loads the producer anew, so an unload is not final.
    EXPECT_EQ(Interfaces().size(), 3u) << "loaded again";
}

}  // namespace
