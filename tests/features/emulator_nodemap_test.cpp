// The emulator's feature node map, through the SDK functions themselves: typed values and their
// refusals, access modes that follow the handle's state, acquisition from the nodes, feature
// files, the description XML and node metadata.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness/camera.h"
#include "harness/scratch.h"
#include "kxemu/control.h"

namespace {

// Positions in the emulator's device list as KxEmu_Reset leaves it, not transport type bits.
constexpr unsigned kGigE = 0, kUsb3 = 2;

// `h` starts as a handle of device 0, kGigE.
class NodeMap : public kxtest::CameraTest {
  protected:
    // Like the other readers here, it reports a failed call and goes on, because gtest's ASSERT
    // macros cannot be used in a function that returns a value. A failed read then usually gives 0
    // from the zeroed record.
    int64_t Int(const char* name) {
        KXCC_INTVALUE v{};
        EXPECT_EQ(KX_CC_GetIntValueEx(h, name, &v), 0) << name;
        return v.curValue;
    }
    uint32_t Enum(const char* name) {
        KXCC_ENUMVALUE v{};
        EXPECT_EQ(KX_CC_GetEnumValue(h, name, &v), 0) << name;
        return v.curValue;
    }
    float Float(const char* name) {
        KXCC_FLOATVALUE v{};
        EXPECT_EQ(KX_CC_GetFloatValue(h, name, &v), 0) << name;
        return v.curValue;
    }
    bool Bool(const char* name) {
        // Starts at 7, which is neither boolean value. Anything but exactly 1 counts as false, so
        // a getter that reports success without writing cannot pass for true.
        unsigned char v = 7;
        EXPECT_EQ(KX_CC_GetBoolValue(h, name, &v), 0) << name;
        return v == 1;
    }
    std::string Text(const char* name) {
        KXCC_STRINGVALUE v{};
        EXPECT_EQ(KX_CC_GetStringValue(h, name, &v), 0) << name;
        return v.curValue;
    }
    unsigned Access(const char* name) {
        // Starts at 99, so a call that succeeds without writing a mode shows up in the comparison.
        unsigned mode = 99;
        EXPECT_EQ(KX_XML_GetNodeAccessMode(h, name, &mode), 0) << name;
        return mode;
    }
    // The engine's view of the same state, used to show that a node is backed by it and does not
    // just keep its own copy.
    KXEMU_IMAGE_SETTINGS Image() {
        KXEMU_IMAGE_SETTINGS s{};
        EXPECT_EQ(KxEmu_GetImageSettings(h, &s), 0);
        return s;
    }
    // Asks twice: a null buffer of size 0 yields the length along with the "too small" status,
    // then a buffer of that length takes the text. The length counts the final zero, where the
    // returned string ends.
    std::string Xml() {
        unsigned length = 0;
        EXPECT_EQ(KX_XML_GetGenICamXML(h, nullptr, 0, &length), KXCC_E_BUFFER_TOO_SMALL);
        std::vector<unsigned char> buf(length);
        EXPECT_EQ(KX_XML_GetGenICamXML(h, buf.data(), length, &length), 0);
        return std::string(reinterpret_cast<char*>(buf.data()));
    }
};

TEST_F(NodeMap, EachTypeReadsBackAndBacksTheImageSettings) {
    struct Case {
        const char* name;
        std::function<int()> set;
        // Returns the SDK's status, so that setters by value, by name and by type fit one table.
        std::function<bool()> readBack;                          // through the node's getter
        std::function<bool(const KXEMU_IMAGE_SETTINGS&)> image;  // the same state seen by the engine
    } cases[] = {
        {"Width", [&] { return KX_CC_SetIntValueEx(h, "Width", 1024); }, [&] { return Int("Width") == 1024; },
         [](auto& s) { return s.width == 1024u; }},
        {"Height", [&] { return KX_CC_SetIntValueEx(h, "Height", 766); },
         [&] { return Int("Height") == 766; }, [](auto& s) { return s.height == 766u; }},
        {"OffsetY", [&] { return KX_CC_SetIntValueEx(h, "OffsetY", 10); },
         [&] { return Int("OffsetY") == 10; }, [](auto& s) { return s.offsetY == 10u; }},
        {"PixelFormat", [&] { return KX_CC_SetEnumValue(h, "PixelFormat", KXCC_PIXEL_RGB8); },
         [&] { return Enum("PixelFormat") == KXCC_PIXEL_RGB8; },
         [](auto& s) { return s.pixelFormat == KXCC_PIXEL_RGB8; }},
        {"PixelFormat by name", [&] { return KX_CC_SetEnumValueByString(h, "PixelFormat", "YUV422_8"); },
         [&] { return Enum("PixelFormat") == KXCC_PIXEL_YUV422_8; },
         [](auto& s) { return s.pixelFormat == KXCC_PIXEL_YUV422_8; }},
        {"TriggerMode", [&] { return KX_CC_SetEnumValueByString(h, "TriggerMode", "On"); },
         [&] { return Enum("TriggerMode") == 1; }, [](auto& s) { return s.triggerMode == 1; }},
        {"ExposureTime", [&] { return KX_CC_SetFloatValue(h, "ExposureTime", 2500.5f); },
         [&] { return Float("ExposureTime") == 2500.5f; }, [](auto& s) { return s.exposureTime == 2500.5f; }},
        {"Gain", [&] { return KX_CC_SetFloatValue(h, "Gain", 24.0f); },
         [&] { return Float("Gain") == 24.0f; }, [](auto& s) { return s.gain == 24.0f; }},
        {"AcquisitionFrameRate", [&] { return KX_CC_SetFloatValue(h, "AcquisitionFrameRate", 12.5f); },
         [&] { return Float("AcquisitionFrameRate") == 12.5f; }, [](auto& s) { return s.frameRate == 0; }},
        {"AcquisitionFrameRateEnable", [&] { return KX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", 1); },
         [&] { return Bool("AcquisitionFrameRateEnable"); }, [](auto& s) { return s.frameRate == 12.5; }},
        {"ChunkModeActive", [&] { return KX_CC_SetBoolValue(h, "ChunkModeActive", 1); },
         [&] { return Bool("ChunkModeActive") && Bool("ChunkEnable"); },
         [](auto& s) { return s.chunkMode == 1; }},
        {"DeviceUserID", [&] { return KX_CC_SetStringValue(h, "DeviceUserID", "sixteen-chars-ok"); },
         [&] { return Text("DeviceUserID") == "sixteen-chars-ok"; }, [](auto&) { return true; }},
        {"GevSCPSPacketSize", [&] { return KX_CC_SetIntValueEx(h, "GevSCPSPacketSize", 8164); },
         [&] { return Int("GevSCPSPacketSize") == 8164; }, [](auto&) { return true; }},
    };
    // The cases run on one handle and build on each other, so their order matters.
    // AcquisitionFrameRate is set to 12.5 while its switch is off, and the engine still reports 0;
    // the next case turns the switch on, and the engine reports 12.5. The final width, height and
    // pixel format are also used after the loop.
    for (const Case& c : cases) {
        ASSERT_EQ(c.set(), 0) << c.name;
        EXPECT_TRUE(c.readBack()) << c.name;
        EXPECT_TRUE(c.image(Image())) << c.name;
    }
    // The engine's settings reach the nodes the other way too.
    KXEMU_IMAGE_SETTINGS s = Image();
    s.width = 320;
    // A rate of 0 is how the engine expresses "no limit set by the node": it turns the enable node
    // off without losing the node's own 12.5.
    s.frameRate = 0;
    ASSERT_EQ(KxEmu_SetImageSettings(h, &s), 0);
    EXPECT_EQ(Int("Width"), 320);
    EXPECT_FALSE(Bool("AcquisitionFrameRateEnable"));
    EXPECT_EQ(Float("AcquisitionFrameRate"), 12.5f) << "kept for the next enable";
    // 320 comes from the engine settings, 766 and the format from the cases above: 320 * 766 * 2 =
    // 490240 bytes.
    EXPECT_EQ(Int("PayloadSize"), 320 * 766 * 2) << "YUV422_8 takes two bytes a pixel";

    // The device record's user name is the node's.
    KX_CC_DEVICE_INFO info{};
    ASSERT_EQ(KX_CC_GetDeviceInfo(h, &info), 0);
    // Reads exactly 16 bytes instead of up to a zero. The name set above has exactly 16
    // characters, so it fills them; a shorter one would bring zero bytes into the comparison.
    EXPECT_EQ(std::string(info.gigEInfo.userDefinedName, 16), "sixteen-chars-ok");
}

TEST_F(NodeMap, RecordsCarryLimitsEntriesAndLengths) {
    KXCC_INTVALUE width{};
    ASSERT_EQ(KX_CC_GetIntValueEx(h, "Width", &width), 0);
    EXPECT_EQ(width.min, 16);
    EXPECT_EQ(width.max, 4096);
    EXPECT_EQ(width.inc, 4);
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "OffsetX", 1002), 0);
    ASSERT_EQ(KX_CC_GetIntValueEx(h, "Width", &width), 0);
    // 4096 - 1002 leaves 3094, which is not a multiple of 4 and is rounded down to 3092. Rounding
    // up would let the image reach past the sensor.
    EXPECT_EQ(width.max, 3092) << "the sensor width less the offset, on the increment";

    KXCC_ENUMVALUE formats{};
    ASSERT_EQ(KX_CC_GetEnumValue(h, "PixelFormat", &formats), 0);
    // Paired by index with `names`, so the two lists must stay in step. It also fixes the order in
    // which the node reports its entries.
    const uint32_t expected[] = {KXCC_PIXEL_MONO8,  KXCC_PIXEL_MONO10,    KXCC_PIXEL_MONO12,
                                 KXCC_PIXEL_MONO16, KXCC_PIXEL_BAYER_RG8, KXCC_PIXEL_BAYER_GB8,
                                 KXCC_PIXEL_RGB8,   KXCC_PIXEL_BGR8,      KXCC_PIXEL_YUV422_8};
    const char* names[] = {"Mono8",    "Mono10", "Mono12", "Mono16",  "BayerRG8",
                           "BayerGB8", "RGB8",   "BGR8",   "YUV422_8"};
    ASSERT_EQ(formats.nSupportedNum, 9u);
    EXPECT_EQ(formats.curValue, uint32_t(KXCC_PIXEL_MONO8));
    for (unsigned i = 0; i < 9; ++i) {
        EXPECT_EQ(formats.supportValue[i], expected[i]);
        KXCC_ENUMENTRY entry{};
        // The record goes both ways: the value is put in, and the call fills in the symbolic name
        // for it.
        entry.Value = expected[i];
        ASSERT_EQ(KX_CC_GetEnumEntrySymbolic(h, "PixelFormat", &entry), 0);
        EXPECT_STREQ(entry.Symbolic, names[i]);
    }
    // The first slot past the reported entries is expected to be zero, not left over from
    // something else.
    EXPECT_EQ(formats.supportValue[9], 0u);

    KXCC_FLOATVALUE exposure{};
    ASSERT_EQ(KX_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
    EXPECT_EQ(exposure.min, 10.0f);
    EXPECT_EQ(exposure.max, 1e6f);
    KXCC_STRINGVALUE text{};
    ASSERT_EQ(KX_CC_GetStringValue(h, "DeviceUserID", &text), 0);
    EXPECT_EQ(text.maxLength, 16);
    EXPECT_STREQ(text.curValue, "line-GE0001");
    EXPECT_EQ(Text("DeviceSerialNumber"), "GE0001");
    EXPECT_EQ(Text("DeviceModelName"), "KX-GE500M");
    EXPECT_EQ(Text("DeviceVendorName"), "KxVision");
    EXPECT_EQ(Text("DeviceVersion"), "V2.4.1 build 1108");
}

TEST_F(NodeMap, RefusalsCarryTheirCodesAndChangeNothing) {
    KXCC_INTVALUE iv{};
    KXCC_FLOATVALUE fv{};
    KXCC_ENUMENTRY unknownEntry{};
    // The same value as in the "unknown entry value" case, so setting and naming are both tried
    // with an entry that does not exist.
    unknownEntry.Value = 0x12345;
    unsigned char b = 0;
    struct Case {
        const char* what;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"below the minimum", [&] { return KX_CC_SetIntValueEx(h, "Width", 12); }, KXCC_E_PARAMETER},
        {"above the maximum", [&] { return KX_CC_SetIntValueEx(h, "Width", 4100); }, KXCC_E_PARAMETER},
        {"off the increment", [&] { return KX_CC_SetIntValueEx(h, "Width", 642); }, KXCC_E_PARAMETER},
        {"odd offset", [&] { return KX_CC_SetIntValueEx(h, "OffsetX", 3); }, KXCC_E_PARAMETER},
        {"float below", [&] { return KX_CC_SetFloatValue(h, "ExposureTime", 9.5f); }, KXCC_E_PARAMETER},
        {"float NaN", [&] { return KX_CC_SetFloatValue(h, "Gain", NAN); }, KXCC_E_PARAMETER},
        {"boolean 2", [&] { return KX_CC_SetBoolValue(h, "ChunkModeActive", 2); }, KXCC_E_PARAMETER},
        {"string too long", [&] { return KX_CC_SetStringValue(h, "DeviceUserID", "seventeen-chars-x"); },
         KXCC_E_PARAMETER},
        {"unknown entry value", [&] { return KX_CC_SetEnumValue(h, "PixelFormat", 0x12345); },
         KXCC_E_NOT_FOUND},
        {"unknown entry name", [&] { return KX_CC_SetEnumValueByString(h, "PixelFormat", "Mono9"); },
         KXCC_E_NOT_FOUND},
        {"unknown entry symbolic",
         [&] { return KX_CC_GetEnumEntrySymbolic(h, "PixelFormat", &unknownEntry); }, KXCC_E_NOT_FOUND},
        {"unknown node", [&] { return KX_CC_SetIntValueEx(h, "Widht", 640); }, KXCC_E_NOT_FOUND},
        {"names are exact", [&] { return KX_CC_GetIntValueEx(h, "width", &iv); }, KXCC_E_NOT_FOUND},
        {"float read of an integer", [&] { return KX_CC_GetFloatValue(h, "Width", &fv); },
         KXCC_E_NOT_SUPPORTED},
        {"integer write of a float", [&] { return KX_CC_SetIntValueEx(h, "Gain", 1); }, KXCC_E_NOT_SUPPORTED},
        {"boolean of an enumeration", [&] { return KX_CC_GetBoolValue(h, "TriggerMode", &b); },
         KXCC_E_NOT_SUPPORTED},
        {"command of an integer", [&] { return KX_CC_SetCommandValue(h, "Width"); }, KXCC_E_NOT_SUPPORTED},
        {"value of a category", [&] { return KX_CC_GetIntValueEx(h, "Root", &iv); }, KXCC_E_NOT_SUPPORTED},
        {"read-only string", [&] { return KX_CC_SetStringValue(h, "DeviceSerialNumber", "X"); },
         KXCC_E_ACCESS_MODE},
        {"read-only integer", [&] { return KX_CC_SetIntValueEx(h, "PayloadSize", 100); }, KXCC_E_ACCESS_MODE},
        {"command not available", [&] { return KX_CC_SetCommandValue(h, "TriggerSoftware"); },
         KXCC_E_ACCESS_MODE},
        {"null name", [&] { return KX_CC_SetIntValueEx(h, nullptr, 640); }, KXCC_E_PARAMETER},
        {"null record", [&] { return KX_CC_GetIntValueEx(h, "Width", nullptr); }, KXCC_E_PARAMETER},
        {"null value", [&] { return KX_CC_SetStringValue(h, "DeviceUserID", nullptr); }, KXCC_E_PARAMETER},
        {"unknown handle", [&] { return KX_CC_SetIntValueEx(reinterpret_cast<void*>(0x10), "Width", 640); },
         KXCC_E_INVALID_HANDLE},
    };
    // The failures fall into groups: a value out of range or off its step, a name that is not
    // found, a node of another type, and a node that cannot be accessed now. For Width, 12 is
    // under the minimum of 16, 4100 over 4096, and 642 lies two past 640 where the step is 4.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    // These are the defaults of a fresh handle. The cases above tried to change them, so a refusal
    // that still wrote something would show here.
    EXPECT_EQ(Int("Width"), 640);
    EXPECT_EQ(Int("OffsetX"), 0);
    EXPECT_EQ(Float("ExposureTime"), 10000.0f);
    EXPECT_EQ(Text("DeviceUserID"), "line-GE0001");

    // Node calls need an open device; some nodes exist on GigE devices only.
    void* closed = KxEmu_CreateHandleForDevice(kGigE);
    // This handle was created but not opened, which is answered as a wrong order of calls and not
    // as an invalid handle.
    EXPECT_EQ(KX_CC_GetIntValueEx(closed, "Width", &iv), KXCC_E_CALL_ORDER);
    // From here on `h` is a USB3 camera, where the packet size node is not found while Width still
    // is.
    ASSERT_TRUE(Open(kUsb3));
    EXPECT_EQ(KX_CC_GetIntValueEx(h, "GevSCPSPacketSize", &iv), KXCC_E_NOT_FOUND);
    EXPECT_EQ(KX_CC_GetIntValueEx(h, "Width", &iv), 0);
}

TEST_F(NodeMap, AccessModesFollowTheHandlesState) {
    const unsigned RO = KXCC_XML_ACCESS_RO, RW = KXCC_XML_ACCESS_RW, WO = KXCC_XML_ACCESS_WO,
                   NA = KXCC_XML_ACCESS_NA;
    // With the trigger mode on and its source at the default, TriggerSoftware becomes available
    // once grabbing starts. Without this line it would be unavailable in both columns.
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "TriggerMode", "On"), 0);
    struct Case {
        const char* name;
        // Expected access before grabbing and during it. The nodes that shape the image become
        // read-only, while TriggerSource and DeviceUserID stay writable. The start and stop
        // commands swap places, so just one of them can be run at a time.
        unsigned idle, grabbing;
    } cases[] = {
        {"Width", RW, RO},
        {"PixelFormat", RW, RO},
        {"ExposureTime", RW, RO},
        {"TriggerSource", RW, RW},
        {"DeviceUserID", RW, RW},
        {"DeviceSerialNumber", RO, RO},
        {"AcquisitionStart", WO, NA},
        {"AcquisitionStop", NA, WO},
        {"TriggerSoftware", NA, WO},
    };
    for (const Case& c : cases) EXPECT_EQ(Access(c.name), c.idle) << c.name;
    // AcquisitionStart grabs like KX_CC_StartGrabbing.
    ASSERT_EQ(KX_CC_SetCommandValue(h, "AcquisitionStart"), 0);
    // Shows that the node and the function drive the same state: the function refuses because the
    // node has already started the stream.
    EXPECT_EQ(KX_CC_StartGrabbing(h), KXCC_E_CALL_ORDER) << "already grabbing";
    for (const Case& c : cases) EXPECT_EQ(Access(c.name), c.grabbing) << c.name;
    EXPECT_EQ(KX_CC_SetIntValueEx(h, "Width", 800), KXCC_E_ACCESS_MODE);
    // Refused by access mode, not by call order as the function is, since the command node is not
    // available during grabbing.
    EXPECT_EQ(KX_CC_SetCommandValue(h, "AcquisitionStart"), KXCC_E_ACCESS_MODE);
    KXCC_INTVALUE width{};
    EXPECT_EQ(KX_CC_GetIntValueEx(h, "Width", &width), 0) << "still readable";
    ASSERT_EQ(KX_CC_SetCommandValue(h, "AcquisitionStop"), 0);
    // The same link in the other direction: the stop command has already ended the stream the
    // function would end.
    EXPECT_EQ(KX_CC_StopGrabbing(h), KXCC_E_CALL_ORDER) << "stopped already";
    // The lock on the image nodes ends with the stream.
    EXPECT_EQ(Access("Width"), RW);

    // An automatic function in continuous mode owns its value; "Once" finishes at once.
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "ExposureAuto", "Continuous"), 0);
    // ExposureTime turns read-only although nothing is being grabbed, so this lock is separate
    // from the one tested above.
    EXPECT_EQ(Access("ExposureTime"), RO);
    EXPECT_EQ(KX_CC_SetFloatValue(h, "ExposureTime", 500.0f), KXCC_E_ACCESS_MODE);
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "GainAuto", "Once"), 0);
    // 0 is the value the node falls back to after "Once", so Gain can be written again at once, as
    // the next line checks.
    EXPECT_EQ(Enum("GainAuto"), 0u);
    EXPECT_EQ(Access("Gain"), RW);

    // A monitoring handle reads only.
    kxtest::ScopedCamera monitoring;
    // Uses device 1, since `h` already holds device 0 open.
    ASSERT_TRUE(monitoring.Open(1, KXCC_ACCESS_MONITOR));
    void* monitor = monitoring.Handle();
    unsigned mode = 0;
    EXPECT_EQ(KX_XML_GetNodeAccessMode(monitor, "Width", &mode), 0);
    // On a normal idle handle Width is writable; here the way the device was opened takes that
    // away, and commands become unavailable as well.
    EXPECT_EQ(mode, RO);
    EXPECT_EQ(KX_CC_SetIntValueEx(monitor, "Width", 800), KXCC_E_ACCESS_MODE);
    EXPECT_EQ(KX_XML_GetNodeAccessMode(monitor, "AcquisitionStart", &mode), 0);
    EXPECT_EQ(mode, NA);
}

TEST_F(NodeMap, GrabbingDeliversWhatTheNodesSay) {
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 64), 0);
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Height", 16), 0);
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "PixelFormat", "Mono16"), 0);
    ASSERT_EQ(KX_CC_SetFloatValue(h, "ExposureTime", 1500.0f), 0);
    ASSERT_EQ(KX_CC_SetBoolValue(h, "ChunkModeActive", 1), 0);
    // Read after the chunk mode is switched on and still 64 * 16 * 2 = 2048, two bytes for each
    // Mono16 pixel. The chunk data is not part of this size.
    int64_t payload = Int("PayloadSize");
    EXPECT_EQ(payload, 64 * 16 * 2);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    // Sized by the node's value alone, so a PayloadSize that was too small would make the call
    // below fail.
    std::vector<unsigned char> buf(payload);
    KX_FRAME_OUT_INFO info{};
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 5000), 0);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 16);
    EXPECT_EQ(info.pixelType, KXCC_PIXEL_MONO16);
    // The frame is as long as the node promised, and the chunks are reported by their number, not
    // by a longer frame.
    EXPECT_EQ(info.frameLen, uint32_t(payload));
    EXPECT_EQ(info.exposureTime, 1500.0f);
    EXPECT_EQ(info.UnparsedChunkNum, 2u);
}

TEST_F(NodeMap, TriggerSoftwareMakesOneFrameInTriggerMode) {
    // A small image in the default Mono8 format, one byte a pixel, hence the buffer of 32 * 8 =
    // 256 bytes.
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 32), 0);
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Height", 8), 0);
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "TriggerMode", "On"), 0);
    ASSERT_EQ(KX_CC_SetCommandValue(h, "AcquisitionStart"), 0);
    std::vector<unsigned char> buf(32 * 8);
    KX_FRAME_OUT_INFO info{};
    // A timeout of 0 does not wait, so the check for "no frame" costs no time. Trigger mode must
    // have been set before the start for the stream to stay silent.
    EXPECT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 0), KXCC_E_NO_DATA)
        << "no trigger yet";
    ASSERT_EQ(KX_CC_SetCommandValue(h, "TriggerSoftware"), 0);
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 5000), 0);
    // The first frame of the stream has number 1, so no earlier frame was made and dropped.
    EXPECT_EQ(info.frameNum, 1u);
    KXEMU_STREAM_STATS stats{};
    ASSERT_EQ(KxEmu_GetStreamStats(h, &stats), 0);
    // One trigger gives one frame; a stream that ran on by itself after the trigger could have
    // counted more.
    EXPECT_EQ(stats.produced, 1u);
    // From a hardware line, software cannot trigger.
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "TriggerSource", "Line0"), 0);
    // The source was changed while grabbing, which its access mode allows, and the command's
    // availability follows at once.
    EXPECT_EQ(KX_CC_SetCommandValue(h, "TriggerSoftware"), KXCC_E_ACCESS_MODE);
}

// `user` is the test's vector, registered together with this callback, so the vector must live as
// long as events can be raised. Nothing guards it, and the test reads it only after it has stopped
// the stream.
void CountEvent(KX_EVENT_OUT_INFO* event, void* user) {
    auto* seen = static_cast<std::vector<unsigned>*>(user);
    seen->push_back(event->eventID);
}

TEST_F(NodeMap, EventNotificationIsTheSelectedEventsSwitch) {
    KXCC_ENUMVALUE events{};
    ASSERT_EQ(KX_CC_GetEnumValue(h, "EventSelector", &events), 0);
    ASSERT_GE(events.nSupportedNum, 4u);
    for (unsigned i = 0; i < events.nSupportedNum; ++i) {
        KXCC_ENUMENTRY entry{};
        entry.Value = events.supportValue[i];
        ASSERT_EQ(KX_CC_GetEnumEntrySymbolic(h, "EventSelector", &entry), 0);
        // EventNotification shows the switch of whichever event is selected, so the selector has
        // to be set before each look at it.
        ASSERT_EQ(KX_CC_SetEnumValue(h, "EventSelector", entry.Value), 0);
        EXPECT_EQ(Enum("EventNotification"), 0u) << entry.Symbolic;
        // The switch is thrown through the SDK function and read back through the node, to show
        // that both use the same one.
        ASSERT_EQ(KX_CC_EventNotificationOn(h, entry.Symbolic), 0)
            << "an event the SDK knows: " << entry.Symbolic;
        EXPECT_EQ(Enum("EventNotification"), 1u) << entry.Symbolic;
        // Switched off again through the node. This leaves all the listed events off, so that
        // below only FrameStart is raised.
        ASSERT_EQ(KX_CC_SetEnumValueByString(h, "EventNotification", "Off"), 0);
        EXPECT_EQ(Enum("EventNotification"), 0u) << entry.Symbolic;
    }
    // Switched on through the node, the event is raised with the selector's value as its ID.
    std::vector<unsigned> seen;
    ASSERT_EQ(KX_CC_RegisterEventCallBackEx(h, "FrameStart", CountEvent, &seen), 0);
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "EventSelector", "FrameStart"), 0);
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "EventNotification", "On"), 0);
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 16), 0);
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Height", 8), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    // Room for the 16 by 8 image in Mono8, 128 bytes.
    unsigned char buf[16 * 8];
    KX_FRAME_OUT_INFO info{};
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, buf, sizeof buf, &info, 5000), 0);
    // Stopped before `seen` is read, because the callback adds to it without a lock.
    ASSERT_EQ(KX_CC_StopGrabbing(h), 0);
    ASSERT_FALSE(seen.empty());
    // The selector still stands on FrameStart, so its current value is the ID that the callback
    // should have received.
    EXPECT_EQ(seen[0], Enum("EventSelector"));
}

TEST_F(NodeMap, MetadataOfEachKindOfNode) {
    struct Case {
        const char* name;
        // The access modes are those of an idle handle with the trigger mode off, which is why
        // TriggerSoftware is not available here. An enumeration's entry is a node too, named after
        // its enumeration and itself, as in EnumEntry_PixelFormat_YUV422_8.
        unsigned type, access;
    } cases[] = {
        {"Width", KXCC_XML_IINTEGER, KXCC_XML_ACCESS_RW},
        {"ExposureTime", KXCC_XML_IFLOAT, KXCC_XML_ACCESS_RW},
        {"PixelFormat", KXCC_XML_IENUMERATION, KXCC_XML_ACCESS_RW},
        {"ChunkModeActive", KXCC_XML_IBOOLEAN, KXCC_XML_ACCESS_RW},
        {"DeviceUserID", KXCC_XML_ISTRING, KXCC_XML_ACCESS_RW},
        {"DeviceVendorName", KXCC_XML_ISTRING, KXCC_XML_ACCESS_RO},
        {"TriggerSoftware", KXCC_XML_ICOMMAND, KXCC_XML_ACCESS_NA},
        {"AcquisitionStart", KXCC_XML_ICOMMAND, KXCC_XML_ACCESS_WO},
        {"Root", KXCC_XML_ICATEGORY, KXCC_XML_ACCESS_RO},
        {"ImageFormatControl", KXCC_XML_ICATEGORY, KXCC_XML_ACCESS_RO},
        {"EnumEntry_PixelFormat_YUV422_8", KXCC_XML_IENUMENTRY, KXCC_XML_ACCESS_RO},
    };
    for (const Case& c : cases) {
        unsigned type = 99;
        EXPECT_EQ(KX_XML_GetNodeInterfaceType(h, c.name, &type), 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(Access(c.name), c.access) << c.name;
    }
    unsigned out = 0;
    EXPECT_EQ(KX_XML_GetNodeInterfaceType(h, "NoSuchNode", &out), KXCC_E_NOT_FOUND);
    // The enumeration exists but this entry does not, so the entry's part of the name is looked up
    // as well.
    EXPECT_EQ(KX_XML_GetNodeAccessMode(h, "EnumEntry_PixelFormat_Mono9", &out), KXCC_E_NOT_FOUND);
    EXPECT_EQ(KX_XML_GetNodeAccessMode(h, "Width", nullptr), KXCC_E_PARAMETER);
}

// Start and end tags pair up, and the document has one root.
bool TagsBalance(const std::string& xml) {
    // The names of the elements not closed yet, innermost last.
    std::vector<std::string> open;
    size_t roots = 0;
    // Goes from one '<' to the next and takes the text up to the following '>' as the tag. A raw
    // '>' inside an attribute would cut the tag short, so the check depends on such characters
    // being escaped.
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        size_t end = xml.find('>', at);
        if (end == std::string::npos) return false;
        std::string tag = xml.substr(at + 1, end - at - 1);
        // The XML declaration has no end tag and is not an element, so it neither opens anything
        // nor counts as a root.
        if (tag[0] == '?') continue;
        if (tag[0] == '/') {
            // An end tag must name the innermost open element: after <a><b>, </a> fails because
            // "b" is on top.
            if (open.empty() || open.back() != tag.substr(1)) return false;
            open.pop_back();
            continue;
        }
        // An element met while nothing is open is a root. Counting it before the test for a
        // self-closing tag includes an empty one.
        if (open.empty()) ++roots;
        // A self-closing tag opens nothing. For others the name ends at the first space, so
        // Integer Name="Width" is kept as Integer; without a space find gives npos and the whole
        // tag is the name.
        if (tag.back() != '/') open.push_back(tag.substr(0, tag.find(' ')));
    }
    return open.empty() && roots == 1;
}

TEST_F(NodeMap, DescriptionNamesEveryNodeAndMeasuresItself) {
    // Holds the characters that XML must escape, so the description is checked with text that
    // would break it if copied as it is.
    ASSERT_EQ(KX_CC_SetStringValue(h, "DeviceUserID", "<a & \"b\">"), 0);
    unsigned length = 0;
    ASSERT_EQ(KX_XML_GetGenICamXML(h, nullptr, 0, &length), KXCC_E_BUFFER_TOO_SMALL);
    ASSERT_GT(length, 1000u);
    // Filled with 0xAA, so that a partial write into the short buffer can be seen.
    std::vector<unsigned char> buf(length, 0xAA);
    unsigned shortLength = 0;
    // One byte too few, the nearest miss: the text would fit but its final zero would not. The
    // full length is reported all the same.
    EXPECT_EQ(KX_XML_GetGenICamXML(h, buf.data(), length - 1, &shortLength), KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(shortLength, length);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0xAA), long(length)) << "a short buffer stays untouched";
    ASSERT_EQ(KX_XML_GetGenICamXML(h, buf.data(), length, &shortLength), 0);
    EXPECT_EQ(buf[length - 1], 0);
    std::string xml(reinterpret_cast<char*>(buf.data()));
    // The reported length is the text plus its final zero. A zero byte within the text would end
    // the string early and fail this too.
    EXPECT_EQ(xml.size() + 1, length);
    EXPECT_TRUE(TagsBalance(xml));
    EXPECT_NE(xml.find("<RegisterDescription ModelName=\"KX-GE500M\" VendorName=\"KxVision\""),
              std::string::npos);
    EXPECT_NE(xml.find("&lt;a &amp; &quot;b&quot;&gt;"), std::string::npos);
    const char* nodes[] = {"Root",
                           "DeviceControl",
                           "ImageFormatControl",
                           "AcquisitionControl",
                           "AnalogControl",
                           "ChunkDataControl",
                           "EventControl",
                           "TransportLayerControl",
                           "DeviceVendorName",
                           "DeviceModelName",
                           "DeviceSerialNumber",
                           "DeviceVersion",
                           "DeviceUserID",
                           "Width",
                           "Height",
                           "OffsetX",
                           "OffsetY",
                           "PixelFormat",
                           "TestPattern",
                           "ImageCompressionMode",
                           "AcquisitionMode",
                           "AcquisitionStart",
                           "AcquisitionStop",
                           "AcquisitionFrameRate",
                           "AcquisitionFrameRateEnable",
                           "TriggerMode",
                           "TriggerSource",
                           "TriggerSoftware",
                           "ExposureTime",
                           "ExposureAuto",
                           "Gain",
                           "GainAuto",
                           "ChunkModeActive",
                           "ChunkSelector",
                           "ChunkEnable",
                           "EventSelector",
                           "EventNotification",
                           "PayloadSize",
                           "GevSCPSPacketSize",
                           "EnumEntry_PixelFormat_BayerRG8"};
    // The closing quote is part of the search, so "Gain" is not satisfied by GainAuto, nor
    // "AcquisitionFrameRate" by its enable node.
    for (const char* n : nodes)
        EXPECT_NE(xml.find(std::string("Name=\"") + n + "\""), std::string::npos) << n;
    // Shows that the categories refer to their features, in addition to the nodes being defined.
    EXPECT_NE(xml.find("<pFeature>Width</pFeature>"), std::string::npos);

    ASSERT_TRUE(Open(kUsb3));
    xml = Xml();
    EXPECT_TRUE(TagsBalance(xml));
    EXPECT_EQ(xml.find("GevSCPSPacketSize"), std::string::npos) << "GigE only";
    // A null buffer is accepted only with size 0, as the question for the length. With a size of
    // 10 it is a bad argument.
    EXPECT_EQ(KX_XML_GetGenICamXML(h, nullptr, 10, &length), KXCC_E_PARAMETER);
    EXPECT_EQ(KX_XML_GetGenICamXML(h, buf.data(), length, nullptr), KXCC_E_PARAMETER);
}

// Feature files in a directory of the test's own, removed afterwards.
class NodeMapFiles : public NodeMap {
  protected:
    // The base class opens the camera first. If no folder could be made, the assertion ends the
    // set-up and the test body does not run.
    void SetUp() override {
        NodeMap::SetUp();
        scratch = kxtest::ScratchFolder("/tmp/kx_nodemap_");
        ASSERT_FALSE(scratch.path().empty()) << "no scratch folder";
        dir = scratch.path();
    }
    void TearDown() override {
        // Removal is checked, so files left behind fail the test that made them.
        EXPECT_TRUE(scratch.Remove());
        NodeMap::TearDown();
    }
    std::string Path(const char* name) { return dir + "/" + name; }
    std::string Write(const char* name, const std::string& content) {
        std::string p = Path(name);
        // Binary mode keeps "\r\n" and zero bytes as given. The stream is a temporary, so the file
        // is flushed and closed at the end of this statement, before its path is used.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    static std::string Read(const std::string& p) {
        std::ostringstream s;
        // A file that cannot be opened reads as an empty text, so callers that expect no lines
        // should also check the status of the save.
        s << std::ifstream(p, std::ios::binary).rdbuf();
        return s.str();
    }
    // The file's value lines, without comments and blank lines.
    static std::vector<std::string> ValueLines(const std::string& p) {
        std::vector<std::string> lines;
        std::istringstream in(Read(p));
        // Only a '#' in the first column marks a comment here; one inside a value, as in the user
        // name test, stays in the line.
        for (std::string l; std::getline(in, l);)
            if (!l.empty() && l[0] != '#') lines.push_back(l);
        return lines;
    }
    // Every value of the nodes a feature file keeps, as text.
    std::string Snapshot() {
        std::ostringstream s;
        // Nine significant digits are enough to tell any two floats apart, so a value such as
        // 29.97f that came back slightly different would change the snapshot.
        s << std::setprecision(9);
        for (const char* n : {"Width", "Height", "OffsetX", "OffsetY", "GevSCPSPacketSize"})
            s << Int(n) << ' ';
        for (const char* n : {"PixelFormat", "TestPattern", "AcquisitionMode", "TriggerMode", "TriggerSource",
                              "ExposureAuto", "GainAuto", "ChunkSelector", "EventSelector"})
            s << Enum(n) << ' ';
        for (const char* n : {"AcquisitionFrameRate", "ExposureTime", "Gain"}) s << Float(n) << ' ';
        for (const char* n : {"AcquisitionFrameRateEnable", "ChunkModeActive"}) s << Bool(n) << ' ';
        s << Text("DeviceUserID") << '|';
        // Each event has its own switch, visible only while the event is selected. The loop
        // therefore moves the selector, and its value is kept here and put back after the loop, so
        // that taking a snapshot changes nothing.
        unsigned selector = Enum("EventSelector");
        for (const char* e : {"ExposureStart", "ExposureEnd", "FrameStart", "FrameEnd"}) {
            EXPECT_EQ(KX_CC_SetEnumValueByString(h, "EventSelector", e), 0);
            s << Enum("EventNotification");
        }
        EXPECT_EQ(KX_CC_SetEnumValue(h, "EventSelector", selector), 0);
        return s.str();
    }

    kxtest::ScratchFolder scratch;
    std::string dir;
};

TEST_F(NodeMapFiles, SaveChangeLoadRestoresEveryWritableNode) {
    // The order matters in two places. Width must be 800 before OffsetX can be 3296, the largest
    // offset that leaves 800 of 4096. And the selector is moved to ExposureStart after FrameEnd
    // was switched on, so the file has to restore the switch of an event that is not selected.
    const std::vector<std::function<int()>> changes = {
        [&] { return KX_CC_SetIntValueEx(h, "Width", 800); },
        [&] { return KX_CC_SetIntValueEx(h, "OffsetX", 3296); },  // at most 4096 - 800
        [&] { return KX_CC_SetIntValueEx(h, "Height", 600); },
        [&] { return KX_CC_SetEnumValueByString(h, "PixelFormat", "BGR8"); },
        [&] { return KX_CC_SetEnumValueByString(h, "AcquisitionMode", "MultiFrame"); },
        [&] { return KX_CC_SetFloatValue(h, "ExposureTime", 1234.5678f); },
        [&] { return KX_CC_SetFloatValue(h, "Gain", 0.1f); },
        [&] { return KX_CC_SetFloatValue(h, "AcquisitionFrameRate", 29.97f); },
        [&] { return KX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", 1); },
        [&] { return KX_CC_SetBoolValue(h, "ChunkModeActive", 1); },
        [&] { return KX_CC_SetStringValue(h, "DeviceUserID", "a \"q\" \\ #=\t"); },
        [&] { return KX_CC_SetEnumValueByString(h, "EventSelector", "FrameEnd"); },
        [&] { return KX_CC_SetEnumValueByString(h, "EventNotification", "On"); },
        [&] { return KX_CC_SetEnumValueByString(h, "EventSelector", "ExposureStart"); },
        [&] { return KX_CC_SetIntValueEx(h, "GevSCPSPacketSize", 9000); },
    };
    for (size_t i = 0; i < changes.size(); ++i) ASSERT_EQ(changes[i](), 0) << i;
    // Taken before saving, so it is also the state that the file must hold.
    std::string saved = Snapshot();
    std::string file = Path("features.txt");
    ASSERT_EQ(KX_CC_FeatureSave(h, file.c_str()), 0);
    std::vector<std::string> lines = ValueLines(file);
    // In a string, quotes, backslashes and tabs are written as escapes, while '#' and '=' stay as
    // they are. The switch of an event is written with the event's name in brackets, whichever one
    // is selected.
    for (const char* expected :
         {"Width = 800", "PixelFormat = BGR8", "ChunkModeActive = true", "EventNotification[FrameEnd] = On",
          "DeviceUserID = \"a \\\"q\\\" \\\\ #=\\t\""})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

    // Back to the defaults of a fresh handle, then the file restores it all.
    KxEmu_Reset();
    // The reset ends the old handle's use, so the camera is opened anew and starts from its
    // defaults.
    ASSERT_TRUE(Open(kGigE));
    // If the defaults equalled the saved state, a load that did nothing would pass.
    ASSERT_NE(Snapshot(), saved);
    KXCC_FEATURE_LOAD_RESULT result{};
    ASSERT_EQ(KX_CC_FeatureLoadEx(h, file.c_str(), &result), 0);
    EXPECT_EQ(result.nFailedNum, 0u);
    EXPECT_EQ(Snapshot(), saved);
    KxEmu_Reset();
    ASSERT_TRUE(Open(kGigE));
    // The same restoration through the function without a result record, again from the defaults.
    ASSERT_EQ(KX_CC_FeatureLoad(h, file.c_str()), 0);
    EXPECT_EQ(Snapshot(), saved);
}

TEST_F(NodeMapFiles, LoadReportsWhatItCouldNotRestoreAndGoesOn) {
    struct Line {
        const char* text;
        // The name expected in the report, with its brackets where the line has a selector.
        const char* reported;  // null: restored
        int status;
    } lines[] = {
        {"Width = 800", nullptr, 0},
        {"DeviceSerialNumber = \"X\"", "DeviceSerialNumber", KXCC_E_ACCESS_MODE},
        {"Gain = 99", "Gain", KXCC_E_PARAMETER},
        {"NoSuchNode = 1", "NoSuchNode", KXCC_E_NOT_FOUND},
        {"PixelFormat = Mono9", "PixelFormat", KXCC_E_NOT_FOUND},
        {"OffsetY = abc", "OffsetY", KXCC_E_PARAMETER},
        {"EventNotification[NoEvent] = On", "EventNotification[NoEvent]", KXCC_E_NOT_FOUND},
        {"  ExposureTime=250  ", nullptr, 0},
        {"Height = 600", nullptr, 0},
    };
    // A comment, a blank line and Windows line ends, as a file edited by hand may have them. None
    // of these may be reported or disturb the values.
    std::string content = "# hand-written\r\n\n";
    for (const Line& l : lines) content += std::string(l.text) + "\r\n";
    std::string file = Write("partial.txt", content);
    KXCC_FEATURE_LOAD_RESULT result{};
    ASSERT_EQ(KX_CC_FeatureLoadEx(h, file.c_str(), &result), 0);
    // Counts the failed lines passed so far. The reports must come in the order of the lines,
    // without entries for the restored ones in between.
    unsigned k = 0;
    for (const Line& l : lines) {
        if (l.reported == nullptr) continue;
        // Stops before a slot is read that the call did not fill.
        ASSERT_LT(k, result.nEntryNum);
        EXPECT_STREQ(result.entries[k].Name, l.reported);
        EXPECT_EQ(result.entries[k].nStatus, l.status) << l.reported;
        ++k;
    }
    EXPECT_EQ(result.nEntryNum, k);
    EXPECT_EQ(result.nFailedNum, k);
    EXPECT_EQ(Int("Width"), 800);
    EXPECT_EQ(Int("Height"), 600);
    EXPECT_EQ(Float("ExposureTime"), 250.0f);

    // Without a result record, the first node's reason is the status; the rest is restored all the same.
    KxEmu_Reset();
    ASSERT_TRUE(Open(kGigE));
    // The first line that fails is the one for DeviceSerialNumber, a read-only node, so its reason
    // is returned and not that of Gain after it.
    EXPECT_EQ(KX_CC_FeatureLoad(h, file.c_str()), KXCC_E_ACCESS_MODE);
    // Height is on the last line of the file, after all the failing ones, so its value proves that
    // the load did not stop early.
    EXPECT_EQ(Int("Height"), 600);
}

TEST_F(NodeMapFiles, LoadOrderFollowsTheLimits) {
    // OffsetX = 3000 fits only once Width is 1000; the line comes first all the same.
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 2000), 0);
    std::string file = Write("order.txt", "OffsetX = 3000\nWidth = 1000\n");
    KXCC_FEATURE_LOAD_RESULT result{};
    ASSERT_EQ(KX_CC_FeatureLoadEx(h, file.c_str(), &result), 0);
    EXPECT_EQ(result.nFailedNum, 0u);
    EXPECT_EQ(Int("OffsetX"), 3000);
    EXPECT_EQ(Int("Width"), 1000);
}

TEST_F(NodeMapFiles, MissingOrMalformedFilesChangeNothing) {
    struct Case {
        const char* what;
        // The malformed files begin with a valid Width = 800, so Width staying at 640 shows that a
        // file is checked whole before anything is set. The zero byte case gives its length, 12 +
        // 2 = 14 bytes, because a plain literal would end at the zero.
        std::string content;  // empty: no file at all
        int expected;
    } cases[] = {
        {"missing file", "", KXCC_E_NOT_FOUND},
        {"line without '='", "Width = 800\nthis is no setting\n", KXCC_E_PARAMETER},
        {"unterminated string", "Width = 800\nDeviceUserID = \"open\n", KXCC_E_PARAMETER},
        {"text after the string", "Width = 800\nDeviceUserID = \"a\" b\n", KXCC_E_PARAMETER},
        {"bad escape", "Width = 800\nDeviceUserID = \"\\q\"\n", KXCC_E_PARAMETER},
        {"bad selector", "Width = 800\nEventNotification[FrameEnd = On\n", KXCC_E_PARAMETER},
        {"bad name", "Width = 800\nWi dth = 8\n", KXCC_E_PARAMETER},
        {"empty name", "Width = 800\n = 8\n", KXCC_E_PARAMETER},
        {"zero byte", std::string("Width = 800\n\0\n", 14), KXCC_E_PARAMETER},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "case" + std::to_string(n++);
        // For the missing file only a path is made up; nothing is written there.
        std::string file = c.content.empty() ? dir + "/" + name : Write(name.c_str(), c.content);
        KXCC_FEATURE_LOAD_RESULT result;
        // Filled with 0xAA, so a count of 0 after the call proves that the record was written even
        // though the load failed.
        std::memset(&result, 0xAA, sizeof result);
        EXPECT_EQ(KX_CC_FeatureLoadEx(h, file.c_str(), &result), c.expected) << c.what;
        EXPECT_EQ(result.nEntryNum, 0u) << c.what;
        EXPECT_EQ(KX_CC_FeatureLoad(h, file.c_str()), c.expected) << c.what;
        EXPECT_EQ(Int("Width"), 640) << c.what;
    }
    // Written directly, since an empty content in the table above means that there is no file.
    std::string file = Write("empty.txt", "");
    EXPECT_EQ(KX_CC_FeatureLoad(h, file.c_str()), 0) << "an empty file is a file without settings";
    // Valid arguments for the calls below, so that in each of them the null is the only thing
    // wrong.
    KXCC_FEATURE_LOAD_RESULT result{};
    KXCC_NODE_LIST list{};
    struct Null {
        const char* what;
        std::function<int()> call;
    } nulls[] = {
        {"save without a name", [&] { return KX_CC_FeatureSave(h, nullptr); }},
        {"load without a name", [&] { return KX_CC_FeatureLoad(h, nullptr); }},
        {"save-ex without a list", [&] { return KX_CC_FeatureSaveEx(h, file.c_str(), nullptr); }},
        {"save-ex without a name", [&] { return KX_CC_FeatureSaveEx(h, nullptr, &list); }},
        {"load-ex without a result", [&] { return KX_CC_FeatureLoadEx(h, file.c_str(), nullptr); }},
        {"load-ex without a name", [&] { return KX_CC_FeatureLoadEx(h, nullptr, &result); }},
    };
    for (const Null& c : nulls) EXPECT_EQ(c.call(), KXCC_E_PARAMETER) << c.what;
}

TEST_F(NodeMapFiles, SaveExWritesOnlyTheListedNodes) {
    // Builds a node list from names. The zero fill ends each name that is shorter than its slot,
    // as only the characters are copied. Names must not be longer than a slot, nor more than the
    // list has room for; nothing checks it here.
    auto list = [](std::vector<std::string> names) {
        auto l = std::make_unique<KXCC_NODE_LIST>();
        std::memset(l.get(), 0, sizeof *l);
        for (const std::string& n : names) std::memcpy(l->nodes[l->nNodeNum++].Name, n.data(), n.size());
        return l;
    };
    std::string file = Path("some.txt");
    ASSERT_EQ(
        KX_CC_FeatureSaveEx(h, file.c_str(), list({"ExposureTime", "Width", "EventNotification"}).get()), 0);
    std::vector<std::string> lines = ValueLines(file);
    // Width, ExposureTime and at least two lines for EventNotification, which is saved once for
    // each event though it was listed once.
    ASSERT_GE(lines.size(), 4u);
    // ExposureTime was listed first, yet Width is written first: the list chooses the nodes but
    // does not order them.
    EXPECT_EQ(lines[0], "Width = 640") << "in the node map's order";
    EXPECT_EQ(lines[1], "ExposureTime = 10000");
    EXPECT_EQ(lines[2], "EventNotification[ExposureStart] = Off");

    // Writes to the same file, so the lines of the save before must be gone as well.
    ASSERT_EQ(KX_CC_FeatureSaveEx(h, file.c_str(), list({}).get()), 0);
    EXPECT_TRUE(ValueLines(file).empty()) << "an empty list saves none";

    struct Case {
        const char* what;
        std::vector<std::string> names;
        // The 80 characters of the last case leave no room for a final zero in the slot. They must
        // be read as a name of that length, which no node has, without running on into the next
        // slot.
        int expected;
    } cases[] = {
        {"unknown node", {"Width", "NoSuchNode"}, KXCC_E_NOT_FOUND},
        {"read-only node", {"DeviceSerialNumber"}, KXCC_E_ACCESS_MODE},
        {"command", {"AcquisitionStart"}, KXCC_E_NOT_SUPPORTED},
        {"name filling its slot", {std::string(80, 'W'), "Height"}, KXCC_E_NOT_FOUND},
    };
    for (const Case& c : cases) {
        std::string p = Path(c.what);
        EXPECT_EQ(KX_CC_FeatureSaveEx(h, p.c_str(), list(c.names).get()), c.expected) << c.what;
        // Each case has a path of its own, so a file found there could come only from the refused
        // save. In the first case Width is a valid node and still nothing may be written.
        EXPECT_NE(access(p.c_str(), F_OK), 0) << c.what << ": no file is written";
    }
    auto tooMany = list({"Width"});
    // One more than the list can hold. The count must be refused before it is used to walk the
    // nodes.
    tooMany->nNodeNum = KXCC_NODE_LIST_MAX + 1;
    EXPECT_EQ(KX_CC_FeatureSaveEx(h, file.c_str(), tooMany.get()), KXCC_E_PARAMETER);
    // The node values are fine here, and only the folder is missing, which is reported as an
    // input/output failure.
    EXPECT_EQ(KX_CC_FeatureSave(h, (dir + "/no/such/dir/f.txt").c_str()), KXCC_E_IO);
}

}  // namespace
