// The SDK's Aravis backend against Aravis's in-process fake camera: enumeration, handles and
// access, node values through the binding, node metadata, the camera's own description, and the
// module's register access. The fake camera is a camera no one here wrote: what it answers is
// its own GenICam description's.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "aravis/aravis_support.h"
#include "kxcc.h"

namespace {

using namespace kxtest;
using namespace kxtest::aravis;

#define KX_INFO "L" KX_DEFINES "KX_CC_DEVICE_INFO;"
constexpr const char* kEnumSig = "(I)Ljava/util/ArrayList;";
constexpr const char* kCreateSig = "(" KX_INFO ")" KX_HANDLE_SIG;
constexpr const char* kOpenSig = "(" KX_HANDLE_SIG "IS)I";
constexpr const char* kDestroySig = "(" KX_HANDLE_SIG ")I";
// Opens a parameter list and leaves it unclosed on purpose: the caller adds the value's type and
// the return type, as in KX_NODE "J)I" for a handle, a node name and a long.
#define KX_NODE "(" KX_HANDLE_SIG "Ljava/lang/String;"

constexpr jint kGigE = KXCC_TLAYER_GIGE;
// The number PixelFormat reads as once its entry Mono16 is selected by name. The metadata test
// goes the other way, from this number back to the name.
constexpr int64_t kMono16 = 0x01100007;

// Helpers shared by the fixtures below. Calls go either through the Java binding, with the handle
// object, or straight to the C API, with the pointer Sdk takes out of that object; both act on the
// same opened device, so a test may write one way and read back the other. A handle from OpenFirst
// belongs to the test, which destroys it.
class AravisFakeCamera : public AravisTest {
  protected:
    jobject Enumerate(jint mask = kGigE) { return CallObject("KX_CC_EnumDevices", kEnumSig, mask); }

    // A Handle of the first device listed, opened in `mode`; null (and a failure) when refused.
    jobject OpenFirst(jint mode = KXCC_ACCESS_EXCLUSIVE, jint expected = 0) {
        jobject list = Enumerate();
        if (list == nullptr || ListSize(list) < 1) {
            ADD_FAILURE() << "the fake camera is not listed";
            return nullptr;
        }
        // Index 0 is taken without looking at the model. The first test asserts that the fake
        // camera is the single device listed, and OpenFirst relies on that.
        jobject handle = CallObject("KX_CC_CreateHandle", kCreateSig, ListGet(list, 0));
        if (handle == nullptr) {
            ADD_FAILURE() << "no handle for the fake camera";
            return nullptr;
        }
        // The status is compared but not acted on: the handle is returned whatever the open
        // answered. A test that expects a refusal passes its code as `expected`; null comes back
        // only when no device was listed or no handle could be made.
        EXPECT_EQ(CallStatus("KX_CC_OpenDevice", kOpenSig, handle, mode, jshort{0}), expected);
        return handle;
    }

    void* Sdk(jobject handle) {
        // The Java object keeps the native handle as a long. Going through uintptr_t makes the
        // integer pointer-sized before it is turned into a pointer.
        return reinterpret_cast<void*>(static_cast<uintptr_t>(Long(handle, "handle")));
    }

    jint SetInt(jobject h, const char* node, jlong v) {
        return CallStatus("KX_CC_SetIntValue", KX_NODE "J)I", h, Str(node), v);
    }
    jint SetFloat(jobject h, const char* node, jfloat v) {
        // The descriptor says F, yet the value goes as a double: C promotes a float passed through
        // variadic arguments to double, and JNI's variadic calls read an F parameter that way.
        return CallStatus("KX_CC_SetFloatValue", KX_NODE "F)I", h, Str(node), static_cast<jdouble>(v));
    }
    jint SetEnum(jobject h, const char* node, const char* symbolic) {
        return CallStatus("KX_CC_SetEnumValueByString", KX_NODE "Ljava/lang/String;)I", h, Str(node),
                          Str(symbolic));
    }
    // The record a getter filled: `record` of class `cls`, through the overload taking it.
    jobject Get(jobject h, const char* node, const char* cls, jint expected = 0) {
        // The record's class is part of the descriptor, which is what selects the overload:
        // KXCC_INTVALUE gives a handle, a String and an L...KXCC_INTVALUE; parameter, returning
        // int.
        std::string sig = std::string(KX_NODE "L" KX_DEFINES) + cls + ";)I";
        jobject record = NewObject((std::string(KX_DEFINES) + cls).c_str());
        // Any class other than the two compared here falls through to KX_CC_GetEnumValue, so a
        // further kind of record needs a branch of its own.
        const char* method = std::strcmp(cls, "KXCC_INTVALUE") == 0     ? "KX_CC_GetIntValue"
                             : std::strcmp(cls, "KXCC_FLOATVALUE") == 0 ? "KX_CC_GetFloatValue"
                                                                        : "KX_CC_GetEnumValue";
        // The getter fills the record in place and returns a status. The record is returned after
        // a refusal too, so a test that passes an error as `expected` should not read its fields.
        EXPECT_EQ(CallStatus(method, sig.c_str(), h, Str(node), record), expected) << node;
        return record;
    }
    jfloat Float(jobject record, const char* field) {
        return env->GetFloatField(record, FieldId(record, field, "F"));
    }
};

TEST_F(AravisFakeCamera, IsListedAsAGigECameraFromWhatAravisReports) {
    jobject list = Enumerate();
    ASSERT_NE(list, nullptr);
    // Exactly one, not at least one: the tests that open index 0 depend on no other device being
    // listed before the fake camera.
    ASSERT_EQ(ListSize(list), 1);
    jobject info = ListGet(list, 0);
    EXPECT_EQ(Int(info, "transportLayerType"), kGigE);
    jobject gige = Obj(info, "gigEInfo", "L" KX_DEFINES "KX_GIGE_DEVICE_INFO;");
    EXPECT_EQ(Text(gige, "manufacturerName"), "Aravis");
    EXPECT_EQ(Text(gige, "modelName"), "Fake");
    EXPECT_EQ(Text(gige, "serialNumber"), "1");
    EXPECT_EQ(Text(gige, "currentIp"), "0.0.0.0");
    EXPECT_EQ(ListSize(Enumerate(KXCC_TLAYER_USB3)), 0) << "the transport mask filters it as any GigE camera";
}

// The fake camera, as USB3 cameras, tells its version and names only once opened; the record
// then holds them, and so do later enumerations.
TEST_F(AravisFakeCamera, OpeningFillsTheRecordFromItsVersionAndNameNodes) {
    // Monitor access is enough, since the record is filled by the opening itself and needs no
    // write to the camera.
    jobject h = OpenFirst(KXCC_ACCESS_MONITOR);
    ASSERT_NE(h, nullptr);
    KXCC_STRINGVALUE version{}, info{};
    ASSERT_EQ(KX_CC_GetStringValue(Sdk(h), "DeviceVersion", &version), 0);
    ASSERT_EQ(KX_CC_GetStringValue(Sdk(h), "DeviceManufacturerInfo", &info), 0);
    // Guards the comparison below: with an empty version, an opening that copied nothing into the
    // record would still pass.
    ASSERT_STRNE(version.curValue, "");
    KX_CC_DEVICE_INFO record{};
    ASSERT_EQ(KX_CC_GetDeviceInfo(Sdk(h), &record), 0);
    EXPECT_STREQ(record.gigEInfo.deviceVersion, version.curValue);
    EXPECT_STREQ(record.gigEInfo.manufacturerSpecificInfo, info.curValue);
    EXPECT_STREQ(record.gigEInfo.userDefinedName, "") << "it has no DeviceUserID";
    EXPECT_STREQ(record.gigEInfo.serialNumber, "1") << "what discovery filled stays";
    // A fresh enumeration while the handle is still open: the version must come from what the SDK
    // remembers of the opening, as discovery alone does not know it.
    jobject gige = Obj(ListGet(Enumerate(), 0), "gigEInfo", "L" KX_DEFINES "KX_GIGE_DEVICE_INFO;");
    EXPECT_EQ(Text(gige, "deviceVersion"), version.curValue) << "listed as the opening told it";
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, h), 0);
}

TEST_F(AravisFakeCamera, ListingSwitchAddsItBesideTheVirtualCamerasOrNot) {
    KxEmu_SetAravisListing(0);
    // The baseline count. It has to be above zero, or the list below would not show the fake
    // camera standing beside others.
    const jint virtualOnly = ListSize(Enumerate());
    ASSERT_GT(virtualOnly, 0);
    KxEmu_SetAravisListing(KXEMU_ARAVIS_FAKE);
    jobject list = Enumerate();
    ASSERT_EQ(ListSize(list), virtualOnly + 1);
    // Indices start at 0, so with virtualOnly devices before it the added camera sits at index
    // virtualOnly: after 3 virtual cameras it is element 3 of 4.
    jobject last = Obj(ListGet(list, virtualOnly), "gigEInfo", "L" KX_DEFINES "KX_GIGE_DEVICE_INFO;");
    EXPECT_EQ(Text(last, "modelName"), "Fake");
    KxEmu_SetAravisListing(0);
    EXPECT_EQ(ListSize(Enumerate()), virtualOnly) << "switched off, its device leaves the list";
}

TEST_F(AravisFakeCamera, NodeValuesWrittenThroughTheBindingReadBack) {
    jobject h = OpenFirst();
    ASSERT_NE(h, nullptr);
    struct IntCase {
        const char* node;
        jlong value;
    };
    // Both values differ from the 512 the fake camera starts with, so reading them back shows that
    // the write arrived and not just that the node can be read.
    for (const IntCase& c : {IntCase{"Width", 256}, IntCase{"Height", 128}}) {
        EXPECT_EQ(SetInt(h, c.node, c.value), 0) << c.node;
        jobject v = Get(h, c.node, "KXCC_INTVALUE");
        EXPECT_EQ(Long(v, "curValue"), c.value) << c.node;
        EXPECT_EQ(Long(v, "min"), 1) << c.node;
        EXPECT_EQ(Long(v, "inc"), 1) << c.node;
        EXPECT_GE(Long(v, "max"), 512) << c.node;
    }
    // Written by name and read back as a number, which ties the symbolic entry to the value the
    // camera keeps for it.
    EXPECT_EQ(SetEnum(h, "PixelFormat", "Mono16"), 0);
    jobject format = Get(h, "PixelFormat", "KXCC_ENUMVALUE");
    EXPECT_EQ(Int(format, "curValue"), kMono16);
    EXPECT_EQ(Int(format, "nSupportedNum"), 7) << "the fake camera's seven formats";

    struct FloatCase {
        const char* node;
        jfloat value, min;
    };
    // The fake camera names them ExposureTimeAbs and GainRaw, an integer.
    for (const FloatCase& c : {FloatCase{"ExposureTime", 2500.0f, 10.0f}, FloatCase{"Gain", 5.0f, 0.0f}}) {
        EXPECT_EQ(SetFloat(h, c.node, c.value), 0) << c.node;
        jobject v = Get(h, c.node, "KXCC_FLOATVALUE");
        // Exact comparison works here because 2500 and 5 have exact float representations. Gain
        // also passes through an integer node and back, which a whole number survives unchanged.
        EXPECT_EQ(Float(v, "curValue"), c.value) << c.node;
        EXPECT_EQ(Float(v, "min"), c.min) << c.node;
    }
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, h), 0);
}

TEST_F(AravisFakeCamera, RefusalsAnswerAsTheVirtualCamerasDo) {
    jobject h = OpenFirst();
    ASSERT_NE(h, nullptr);
    // The minimum is 1, so 0 is the nearest value outside the range; 1 << 20 is 1048576, far over
    // the top. Both are judged against the camera's own limits.
    EXPECT_EQ(SetInt(h, "Width", 0), KXCC_E_PARAMETER) << "below its minimum";
    EXPECT_EQ(SetInt(h, "Width", 1 << 20), KXCC_E_PARAMETER) << "above its maximum";
    // The exposure's minimum is 10, so 1 is out of range and answers with the same code as an
    // integer outside its limits.
    EXPECT_EQ(SetFloat(h, "ExposureTime", 1.0f), KXCC_E_PARAMETER);
    EXPECT_EQ(SetInt(h, "NoSuchNode", 1), KXCC_E_NOT_FOUND);
    EXPECT_EQ(SetEnum(h, "PixelFormat", "NoSuchFormat"), KXCC_E_NOT_FOUND);
    // The kind of node is what is refused: 1.0 would lie inside Width's range, so this must not
    // come back as a parameter error.
    EXPECT_EQ(SetFloat(h, "Width", 1.0f), KXCC_E_NOT_SUPPORTED) << "an integer node";
    EXPECT_EQ(SetInt(h, "SensorWidth", 640), KXCC_E_ACCESS_MODE) << "read-only";
    // The mismatch the other way round: reading an enumeration through the integer getter is
    // refused as well, although its value is a number.
    Get(h, "PixelFormat", "KXCC_INTVALUE", KXCC_E_NOT_SUPPORTED);
    void* sdk = Sdk(h);
    EXPECT_EQ(KX_GIGE_ForceIpEx(sdk, 0x7F000002u, 0xFF000000u, 0), KXCC_E_NOT_SUPPORTED)
        << "Aravis has no call";
    EXPECT_EQ(KX_CC_EventNotificationOn(sdk, "ExposureEnd"), KXCC_E_NOT_SUPPORTED);
    // The close comes after the other refusals because they need an open device. The handle
    // outlives it: calls on it answer with a call-order error, and it still has to be destroyed.
    EXPECT_EQ(KX_CC_CloseDevice(sdk), 0);
    EXPECT_EQ(KX_CC_SetIntValueEx(sdk, "Width", 64), KXCC_E_CALL_ORDER) << "closed";
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, h), 0);
}

// Transport settings with no counterpart in Aravis answer not-supported instead of the values a
// virtual camera would keep; the GigE Vision ones Aravis serves say so for a camera that is not
// one (the in-process fake camera only looks like one).
TEST_F(AravisFakeCamera, TransportCallsAravisCannotServeAnswerNotSupported) {
    jobject h = OpenFirst(KXCC_ACCESS_CONTROL);
    ASSERT_NE(h, nullptr);
    void* sdk = Sdk(h);
    // One variable for all the getters in the table. It is looked at once, after the last of them,
    // so a nonzero value written by any getter that was not overwritten since would show.
    unsigned value = 0;
    // The calls run while this table is being initialised, from top to bottom, as the entries of a
    // braced list are evaluated in order. The loop below merely compares the statuses already
    // stored, with the name for the failure message.
    const struct {
        const char* name;
        int status;
    } kCases[] = {
        {"KX_GIGE_SetGvspTimeout", KX_GIGE_SetGvspTimeout(sdk, 300)},
        {"KX_GIGE_GetGvspTimeout", KX_GIGE_GetGvspTimeout(sdk, &value)},
        {"KX_GIGE_SetResend", KX_GIGE_SetResend(sdk, 1, 10, 50)},
        {"KX_GIGE_SetResendMaxRetryTimes", KX_GIGE_SetResendMaxRetryTimes(sdk, 3)},
        {"KX_GIGE_GetResendMaxRetryTimes", KX_GIGE_GetResendMaxRetryTimes(sdk, &value)},
        {"KX_GIGE_SetResendTimeInterval", KX_GIGE_SetResendTimeInterval(sdk, 10)},
        {"KX_GIGE_GetResendTimeInterval", KX_GIGE_GetResendTimeInterval(sdk, &value)},
        {"KX_GIGE_SetGvcpTimeout", KX_GIGE_SetGvcpTimeout(sdk, 500)},
        {"KX_GIGE_GetGvcpTimeout", KX_GIGE_GetGvcpTimeout(sdk, &value)},
        {"KX_GIGE_SetRetryGvcpTimes", KX_GIGE_SetRetryGvcpTimes(sdk, 3)},
        {"KX_GIGE_GetRetryGvcpTimes", KX_GIGE_GetRetryGvcpTimes(sdk, &value)},
        {"KX_GIGE_SetNetTransMode", KX_GIGE_SetNetTransMode(sdk, 1)},
        {"KX_USB_SetSyncTimeOut", KX_USB_SetSyncTimeOut(sdk, 100)},
        {"KX_USB_GetTransferSize", KX_USB_GetTransferSize(sdk, &value)},
        {"KX_USB_SetTransferWays", KX_USB_SetTransferWays(sdk, 2)},
        {"KX_CAML_SetDeviceBaudrate", KX_CAML_SetDeviceBaudrate(sdk, 115200)},
        {"KX_CC_GetUpgradeProcess", KX_CC_GetUpgradeProcess(sdk, &value)},
        {"KX_GIGE_ForceIpEx", KX_GIGE_ForceIpEx(sdk, 0x7F000002u, 0xFF000000u, 0)},
        {"KX_CC_GetOptimalPacketSize", KX_CC_GetOptimalPacketSize(sdk)},
        {"KX_GIGE_SetIpConfig", KX_GIGE_SetIpConfig(sdk, KXCC_IPCFG_DHCP)},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.status, KXCC_E_NOT_SUPPORTED) << c.name;
    EXPECT_EQ(value, 0u) << "no getter wrote a value";
    // The argument is judged before the support: a single mode was answered with not-supported in
    // the table, while this combination is a parameter error on the same camera.
    EXPECT_EQ(KX_GIGE_SetIpConfig(sdk, 3), KXCC_E_PARAMETER) << "two modes at once";
    // Opened beside the controlling handle, which is still open. The same call with the same valid
    // mode now answers access-denied, so the handle's access is judged before the camera's
    // support.
    jobject monitor = OpenFirst(KXCC_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(KX_GIGE_SetIpConfig(Sdk(monitor), KXCC_IPCFG_DHCP), KXCC_E_ACCESS_DENIED)
        << "a monitor changes nothing";
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, monitor), 0);
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, h), 0);
}

TEST_F(AravisFakeCamera, NodeMetadataAndPlainTypesComeFromItsNodeMap) {
    jobject h = OpenFirst();
    ASSERT_NE(h, nullptr);
    void* sdk = Sdk(h);
    struct Meta {
        const char* node;
        unsigned type, access;
    };
    const Meta kMeta[] = {
        {"Width", KXCC_XML_IINTEGER, KXCC_XML_ACCESS_RW},
        {"SensorWidth", KXCC_XML_IINTEGER, KXCC_XML_ACCESS_RO},
        {"PixelFormat", KXCC_XML_IENUMERATION, KXCC_XML_ACCESS_RW},
        {"ExposureTime", KXCC_XML_IFLOAT, KXCC_XML_ACCESS_RW},
        {"TestBoolean", KXCC_XML_IBOOLEAN, KXCC_XML_ACCESS_RW},
        {"DeviceVendorName", KXCC_XML_ISTRING, KXCC_XML_ACCESS_RO},
        {"AcquisitionStart", KXCC_XML_ICOMMAND, KXCC_XML_ACCESS_WO},
        {"Root", KXCC_XML_ICATEGORY, KXCC_XML_ACCESS_RO},
    };
    for (const Meta& m : kMeta) {
        // Preset to a value that stands out, so that a call which returned 0 without writing its
        // result would fail the comparison with the table.
        unsigned type = 99, access = 99;
        EXPECT_EQ(KX_XML_GetNodeInterfaceType(sdk, m.node, &type), 0) << m.node;
        EXPECT_EQ(KX_XML_GetNodeAccessMode(sdk, m.node, &access), 0) << m.node;
        EXPECT_EQ(type, m.type) << m.node;
        EXPECT_EQ(access, m.access) << m.node;
    }
    // Left without a value, since the status is the one thing checked for a node that does not
    // exist.
    unsigned unused;
    EXPECT_EQ(KX_XML_GetNodeAccessMode(sdk, "NoSuchNode", &unused), KXCC_E_NOT_FOUND);

    // Starts at 0 and the node is set to 1, so the read has to write the flag for the check to
    // pass.
    unsigned char flag = 0;
    EXPECT_EQ(KX_CC_SetBoolValue(sdk, "TestBoolean", 1), 0);
    EXPECT_EQ(KX_CC_GetBoolValue(sdk, "TestBoolean", &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(KX_CC_SetStringValue(sdk, "TestStringReg", "written here"), 0);
    KXCC_STRINGVALUE text{};
    EXPECT_EQ(KX_CC_GetStringValue(sdk, "TestStringReg", &text), 0);
    EXPECT_STREQ(text.curValue, "written here");
    EXPECT_EQ(text.maxLength, 32);
    // One character more than the 32 reported as maxLength. Text that is too long is refused as a
    // bad parameter and not cut to fit.
    EXPECT_EQ(KX_CC_SetStringValue(sdk, "TestStringReg", std::string(33, 'x').c_str()), KXCC_E_PARAMETER);
    KXCC_STRINGVALUE vendor{};
    EXPECT_EQ(KX_CC_GetStringValue(sdk, "DeviceVendorName", &vendor), 0);
    EXPECT_STREQ(vendor.curValue, "Aravis");
    KXCC_ENUMENTRY entry{};
    // The entry is both input and output: the caller sets Value, and the call fills Symbolic with
    // the name belonging to it.
    entry.Value = static_cast<uint32_t>(kMono16);
    EXPECT_EQ(KX_CC_GetEnumEntrySymbolic(sdk, "PixelFormat", &entry), 0);
    EXPECT_STREQ(entry.Symbolic, "Mono16");
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, h), 0);
}

TEST_F(AravisFakeCamera, DescriptionIsTheOneTheCameraServes) {
    jobject h = OpenFirst();
    ASSERT_NE(h, nullptr);
    jobject xml = CallObject("KX_XML_GetGenICamXMLEx", "(" KX_HANDLE_SIG ")Ljava/lang/String;", h);
    ASSERT_NE(xml, nullptr);
    // The text obtained through the binding is the reference for the C call below, which has to
    // report the size of the same description.
    std::string text = Utf(static_cast<jstring>(xml));
    EXPECT_NE(text.find("ModelName=\"Fake\""), std::string::npos);
    EXPECT_NE(text.find("<Integer Name=\"Width\""), std::string::npos);
    unsigned length = 0;
    unsigned char small[8] = {'k', 'e', 'p', 't'};
    // A failed call still reports the size needed, so a caller can ask with a short buffer,
    // allocate, and ask again. The length includes the terminating zero: a description of 1000
    // characters reports 1001.
    EXPECT_EQ(KX_XML_GetGenICamXML(Sdk(h), small, sizeof small, &length), KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, text.size() + 1);
    EXPECT_EQ(small[0], 'k') << "a buffer too small is left as it was";
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, h), 0);
}

TEST_F(AravisFakeCamera, AccessModesFollowTheSdksRules) {
    jobject controller = OpenFirst(KXCC_ACCESS_CONTROL);
    ASSERT_NE(controller, nullptr);
    jobject monitor = OpenFirst(KXCC_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    // The controller opened above still holds the camera, so a second one is refused, while the
    // monitor was let in beside it. Each opening gets a fake camera of its own, so the refusal is
    // the SDK's rule and not the camera's.
    OpenFirst(KXCC_ACCESS_CONTROL, KXCC_E_ACCESS_DENIED);
    EXPECT_EQ(SetInt(monitor, "Width", 64), KXCC_E_ACCESS_MODE) << "a monitor reads only";
    unsigned access = 0;
    // The same node is read-write on a handle with control, as the metadata test shows. The access
    // mode reported therefore depends on the handle as well as on the description.
    EXPECT_EQ(KX_XML_GetNodeAccessMode(Sdk(monitor), "Width", &access), 0);
    EXPECT_EQ(access, unsigned(KXCC_XML_ACCESS_RO));
    EXPECT_EQ(Long(Get(monitor, "Width", "KXCC_INTVALUE"), "curValue"), 512) << "the fake camera's own width";
    EXPECT_EQ(KX_CC_IsDeviceConnected(Sdk(monitor)), 1);
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, monitor), 0);
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, controller), 0);
}

// Aravis's fake camera draws (x + y + n) modulo 255 at each pixel of its frame n, at its default
// exposure and gain: true when `pixels` of width x height hold that pattern.
bool IsFakePattern(const uint8_t* pixels, uint32_t width, uint32_t height) {
    // Pixel (0, 0) is n modulo 255, so the first byte stands in for the unknown frame number. With
    // pixels[0] = 250, the pixel at x = 3, y = 4 must be 257 % 255 = 2. A first byte of 255 fails
    // at once, as 255 % 255 is 0. Rows are taken as packed, with no padding after `width` bytes.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (pixels[y * width + x] != (pixels[0] + x + y) % 255) return false;
    return true;
}

// A frame is 64 x 32 = 2048 bytes at one byte per pixel, small enough to check each pixel.
// WriteWidthRegister depends on the width too: its double, 128, must still fit in one byte.
constexpr jint kFrameWidth = 64, kFrameHeight = 32;
constexpr const char* kGrabSig = "(" KX_HANDLE_SIG ")I";
// The parameters are the handle, a byte array ([B), the frame info object to fill and the timeout
// in milliseconds as an int.
constexpr const char* kFetchSig = "(" KX_HANDLE_SIG "[BL" KX_DEFINES "KX_FRAME_OUT_INFO;I)I";
constexpr jint kWaitMs = 10000;  // long, so that a slow machine never times out

// Opens the camera exclusively and makes its frames small and frequent before each test. The tests
// start and stop the grab themselves, as several of them set the pool size, a callback or a node
// first.
class AravisFakeCameraGrab : public AravisFakeCamera {
  protected:
    void SetUp() override {
        AravisFakeCamera::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one would go on and
        // open a camera that is not there.
        if (IsSkipped()) return;
        handle = OpenFirst();
        ASSERT_NE(handle, nullptr);
        sdk = Sdk(handle);
        ASSERT_EQ(SetInt(handle, "Width", kFrameWidth), 0);
        ASSERT_EQ(SetInt(handle, "Height", kFrameHeight), 0);
        // A hundred frames a second is one about every 10 ms, so waiting for a handful of frames
        // stays short.
        ASSERT_EQ(SetFloat(handle, "AcquisitionFrameRate", 100.0f), 0);
    }
    void TearDown() override {
        // Null when the set-up was skipped or the camera could not be opened; then there is
        // nothing to destroy. The handle goes before the base class takes down what it set up.
        if (handle != nullptr) {
            EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, handle), 0);
        }
        AravisFakeCamera::TearDown();
    }
    jint Fetch(jbyteArray buffer, jobject info) {
        return CallStatus("KX_CC_GetOneFrameTimeout", kFetchSig, handle, buffer, info, kWaitMs);
    }
    // Waits until the grab's `count` reached `atLeast`; its counts then.
    KXEMU_STREAM_STATS AwaitCount(uint64_t KXEMU_STREAM_STATS::*count, uint64_t atLeast) {
        KXEMU_STREAM_STATS stats{};
        // Polls every 10 ms; the pause sits in the loop's step, so the first look comes without a
        // delay. Running out of time is no failure here: the last counts are returned, and the
        // caller has to check that they reached what it asked for.
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
             std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            EXPECT_EQ(KxEmu_GetStreamStats(sdk, &stats), 0);
            if (stats.*count >= atLeast) break;
        }
        return stats;
    }
    // Sets the camera's Width register (big-endian at 0x100) past the SDK's node map, so that the
    // frames outgrow the stream's buffers while it streams.
    void WriteWidthRegister(uint8_t width) {
        // Just the lowest byte is filled, which limits the width to 255. The most significant byte
        // comes first, so 128 is written as 0, 0, 0, 128.
        const uint8_t bytes[4] = {0, 0, 0, width};
        ASSERT_EQ(KX_CC_WriteMemory(sdk, bytes, 0x100, 4), 0);
    }

    jobject handle = nullptr;
    void* sdk = nullptr;
};

TEST_F(AravisFakeCameraGrab, FetchedFramesHaveItsGeometryAndPattern) {
    ASSERT_EQ(CallStatus("KX_CC_StartGrabbing", kGrabSig, handle), 0);
    // Exactly one frame long, so a fetch that reported or wrote more than 2048 bytes would not
    // fit.
    jbyteArray buffer = env->NewByteArray(kFrameWidth * kFrameHeight);
    jobject info = NewObject(KX_DEFINES "KX_FRAME_OUT_INFO");
    // Starting from 0 also requires the first frame's number to be above 0.
    jint last = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Fetch(buffer, info), 0);
        EXPECT_EQ(Short(info, "width"), kFrameWidth);
        EXPECT_EQ(Short(info, "height"), kFrameHeight);
        EXPECT_EQ(Int(info, "frameLen"), kFrameWidth * kFrameHeight);
        EXPECT_GT(Int(info, "frameNum"), last) << "numbered in order";
        last = Int(info, "frameNum");
        std::vector<uint8_t> pixels = Bytes(buffer);
        EXPECT_TRUE(IsFakePattern(pixels.data(), kFrameWidth, kFrameHeight)) << "frame " << last;
    }
    // The info object still has to be filled when the fetch fails for size, so that a caller can
    // learn from frameLen how large a buffer to bring: here 2048 instead of 16.
    jbyteArray small = env->NewByteArray(16);
    EXPECT_EQ(Fetch(small, info), KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(Int(info, "frameLen"), kFrameWidth * kFrameHeight) << "the waiting frame, described";

    // Lent buffers are each their own until they are given back.
    KX_FRAME_OUT first{}, second{};
    ASSERT_EQ(KX_CC_GetImageBuffer(sdk, &first, kWaitMs), 0);
    ASSERT_EQ(KX_CC_GetImageBuffer(sdk, &second, kWaitMs), 0);
    EXPECT_NE(first.bufAddr, second.bufAddr);
    EXPECT_TRUE(IsFakePattern(second.bufAddr, kFrameWidth, kFrameHeight));
    EXPECT_EQ(KX_CC_FreeImageBuffer(sdk, &first), 0);
    // The structure still holds the address, but the loan has ended: giving back the same buffer
    // twice is refused as a bad parameter.
    EXPECT_EQ(KX_CC_FreeImageBuffer(sdk, &first), KXCC_E_PARAMETER) << "given back already";
    // Stopped on purpose with `second` still lent, to show that the loan is not tied to the
    // running grab. The fetch after it must be refused as out of order instead of waiting out its
    // timeout.
    ASSERT_EQ(CallStatus("KX_CC_StopGrabbing", kGrabSig, handle), 0);
    EXPECT_EQ(KX_CC_FreeImageBuffer(sdk, &second), 0) << "a buffer lent before the stop comes back after it";
    EXPECT_EQ(Fetch(buffer, info), KXCC_E_CALL_ORDER);
}

// The SDK's image functions take a frame of an Aravis camera, on its handle, as any other.
TEST_F(AravisFakeCameraGrab, TheImageFunctionsWorkOnItsFrames) {
    ASSERT_EQ(CallStatus("KX_CC_StartGrabbing", kGrabSig, handle), 0);
    KX_FRAME_OUT lent{};
    ASSERT_EQ(KX_CC_GetImageBuffer(sdk, &lent, kWaitMs), 0);
    const uint32_t w = kFrameWidth, h = kFrameHeight, size = w * h;
    // Copied before the buffer is given back, because the camera may fill it again afterwards. The
    // image functions below work on this copy, with the grab already stopped.
    std::vector<uint8_t> frame(lent.bufAddr, lent.bufAddr + size);
    ASSERT_EQ(KX_CC_FreeImageBuffer(sdk, &lent), 0);
    ASSERT_EQ(CallStatus("KX_CC_StopGrabbing", kGrabSig, handle), 0);
    // Makes sure of the input first, so that a failure further down points to an image function
    // and not to a damaged frame.
    ASSERT_TRUE(IsFakePattern(frame.data(), w, h));

    // Three bytes for each grey pixel: 3 x 2048 = 6144.
    std::vector<uint8_t> rgb(3 * size);
    KX_CC_PIXEL_CONVERT_PARAM convert{};
    convert.nWidth = static_cast<uint16_t>(w);
    convert.nHeight = static_cast<uint16_t>(h);
    convert.enSrcPixelType = KXCC_PIXEL_MONO8;
    convert.pSrcData = frame.data();
    convert.nSrcDataLen = size;
    convert.enDstPixelType = KXCC_PIXEL_RGB8;
    convert.pDstBuffer = rgb.data();
    convert.nDstBufferSize = static_cast<uint32_t>(rgb.size());
    ASSERT_EQ(KX_CC_ConvertPixelType(sdk, &convert), 0);
    EXPECT_EQ(convert.nDstLen, 3 * size);
    // Samples the first pixel, the one at x = 1, y = 1 (index 64 + 1 = 65) and the last (index
    // 2047). Grey becomes three equal channels, so the order of red and blue plays no part.
    for (uint32_t i : {0u, w + 1, size - 1})
        EXPECT_TRUE(rgb[3 * i] == frame[i] && rgb[3 * i + 1] == frame[i] && rgb[3 * i + 2] == frame[i]) << i;

    std::vector<uint8_t> turned(size);
    KX_CC_ROTATE_IMAGE_PARAM rotate{};
    rotate.enPixelType = KXCC_PIXEL_MONO8;
    rotate.nWidth = w;
    rotate.nHeight = h;
    rotate.pSrcData = frame.data();
    rotate.nSrcDataLen = size;
    rotate.pDstBuf = turned.data();
    rotate.nDstBufSize = size;
    rotate.enRotationAngle = KXCC_ROTATE_180;
    ASSERT_EQ(KX_CC_RotateImage(sdk, &rotate), 0);
    // Turning by 180 degrees sends pixel i to size - 1 - i, so the result is the frame read
    // backwards.
    EXPECT_TRUE(std::equal(frame.rbegin(), frame.rend(), turned.begin()))
        << "a half turn reverses the pixels";

    // The pixels plus 4096 bytes of room for what the file format puts in front of them. A BMP
    // file begins with the letters BM and must come out longer than its pixel data.
    std::vector<uint8_t> bmp(size + 4096);
    KX_SAVE_IMAGE_PARAM save{};
    save.pData = frame.data();
    save.nDataLen = size;
    save.enPixelType = KXCC_PIXEL_MONO8;
    save.nWidth = static_cast<uint16_t>(w);
    save.nHeight = static_cast<uint16_t>(h);
    save.pImageBuffer = bmp.data();
    save.nBufferSize = static_cast<uint32_t>(bmp.size());
    save.enImageType = KXCC_IMAGE_BMP;
    ASSERT_EQ(KX_CC_SaveImageEx2(sdk, &save), 0);
    EXPECT_TRUE(save.nImageLen > size && bmp[0] == 'B' && bmp[1] == 'M');

    char path[] = "/tmp/kx-aravis-record-XXXXXX";
    // mkstemp replaces the X characters in `path`, which is why it is a writable array, and
    // creates the file so that no other process gets the same name. Just the name is needed, so
    // the descriptor is closed and the recorder is given the path.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    KX_CC_RECORD_PARAM record{};
    record.enPixelType = KXCC_PIXEL_MONO8;
    record.nWidth = static_cast<uint16_t>(w);
    record.nHeight = static_cast<uint16_t>(h);
    record.fFrameRate = 10.0f;
    record.enRecordFmtType = KXCC_RECORD_AVI;
    record.strFilePath = path;
    ASSERT_EQ(KX_CC_StartRecord(sdk, &record), 0);
    KX_CC_INPUT_FRAME_INFO input{};
    input.pData = frame.data();
    input.nDataLen = size;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(KX_CC_InputOneFrame(sdk, &input), 0);
    EXPECT_EQ(KX_CC_StopRecord(sdk), 0);
    // Read after the record is stopped. An AVI file starts with RIFF, a four-byte size and then
    // "AVI " at offset 8. If the file is shorter, the unread bytes keep their zeros and the
    // comparisons fail.
    std::ifstream avi(path, std::ios::binary);
    std::string head(12, '\0');
    avi.read(&head[0], 12);
    EXPECT_EQ(head.substr(0, 4), "RIFF");
    EXPECT_EQ(head.substr(8, 4), "AVI ");
    unlink(path);
}

TEST_F(AravisFakeCameraGrab, FramesReachTheImageCallbackOnTheEnginesThread) {
    // Shared between the test and the thread that runs the callback, hence the mutex around both
    // counters. Wrong frames are counted and checked later on the test's own thread.
    struct Seen {
        std::mutex mutex;
        std::condition_variable more;
        int frames = 0, wrong = 0;
    } seen;
    // Captures nothing, so that it converts to the plain function pointer the C API takes; the
    // state travels through `user` instead.
    auto callback = [](unsigned char* data, KX_FRAME_OUT_INFO* info, void* user) {
        auto& s = *static_cast<Seen*>(user);
        std::lock_guard<std::mutex> lock(s.mutex);
        if (info->width != kFrameWidth || info->height != kFrameHeight ||
            !IsFakePattern(data, kFrameWidth, kFrameHeight))
            ++s.wrong;
        ++s.frames;
        s.more.notify_all();
    };
    ASSERT_EQ(KX_CC_RegisterImageCallBackEx(sdk, callback, &seen), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
    {
        std::unique_lock<std::mutex> lock(seen.mutex);
        // A timeout is not reported here: the wait simply ends, and the count checked after the
        // stop tells whether five frames came.
        seen.more.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return seen.frames >= 5; });
    }
    ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);
    std::lock_guard<std::mutex> lock(seen.mutex);
    EXPECT_GE(seen.frames, 5);
    EXPECT_EQ(seen.wrong, 0);
}

TEST_F(AravisFakeCameraGrab, AFullPoolDropsWhatComesAndCountsIt) {
    // Set before the start: with room for one frame and nobody fetching, the first frame fills the
    // pool and the following ones find no place.
    ASSERT_EQ(KX_CC_SetImageNodeNum(sdk, 1), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
    KXEMU_STREAM_STATS stats = AwaitCount(&KXEMU_STREAM_STATS::produced, 4);
    ASSERT_GE(stats.produced, 4u);
    // Both counts come from one snapshot, so they can be compared exactly: with 4 produced, 1 is
    // held and 3 are dropped.
    EXPECT_EQ(stats.dropped, stats.produced - 1) << "one node, holding the first frame";
    KX_FRAME_OUT_INFO kept{}, next{};
    std::vector<uint8_t> buffer(kFrameWidth * kFrameHeight);
    // Fetching the kept frame frees its node, so the second fetch returns the next frame to arrive
    // and not one of those dropped in between.
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(sdk, buffer.data(), buffer.size(), &kept, kWaitMs), 0);
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(sdk, buffer.data(), buffer.size(), &next, kWaitMs), 0);
    ASSERT_GT(next.frameNum, kept.frameNum);
    // One by one keeps the oldest: the camera's ids of the frames dropped after it are a gap.
    EXPECT_GE(next.frameNum - kept.frameNum - 1, 3u);
    ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);
    KX_NETTRANS_INFO net{};
    EXPECT_EQ(KX_GIGE_GetNetTransInfo(sdk, &net), 0);
    // At least, not equal: the count covers the whole grab, including frames dropped after the
    // second fetch.
    EXPECT_GE(uint32_t(net.throwFrameCount), next.frameNum - kept.frameNum - 1);
}

// A frame's number is the camera's own frame id, read on past the wrap of GigE Vision's 16-bit
// block ids (the fake camera's ids start at 65401 and go from 65535 to 1): the numbers increase
// by one from frame to frame but where the counts say frames were dropped or lost.
TEST_F(AravisFakeCameraGrab, FrameNumbersAreTheCamerasIdsOnPastTheirWrap) {
    struct Seen {
        std::mutex mutex;
        std::condition_variable more;
        std::vector<uint32_t> numbers;
    } seen;
    auto callback = [](unsigned char*, KX_FRAME_OUT_INFO* info, void* user) {
        auto& s = *static_cast<Seen*>(user);
        std::lock_guard<std::mutex> lock(s.mutex);
        s.numbers.push_back(info->frameNum);
        s.more.notify_all();
    };
    // From 65401 to past 65556 takes more than 150 frames. That is about a sixth of a second at
    // this rate, but over a second and a half at the fixture's 100 frames a second.
    ASSERT_EQ(SetFloat(handle, "AcquisitionFrameRate", 1000.0f), 0);
    ASSERT_EQ(KX_CC_RegisterImageCallBackEx(sdk, callback, &seen), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
    {
        std::unique_lock<std::mutex> lock(seen.mutex);
        seen.more.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                           [&] { return !seen.numbers.empty() && seen.numbers.back() > 0x10000u + 20; });
    }
    ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);
    // Takes the callback away, since `seen`, whose address it was given, lives in this test's
    // stack frame.
    ASSERT_EQ(KX_CC_RegisterImageCallBackEx(sdk, nullptr, nullptr), 0);
    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_GE(seen.numbers.size(), 2u);
    EXPECT_GT(seen.numbers.back(), 0x10000u) << "on past the wrap";
    uint64_t gaps = 0;
    // Needs two numbers, hence the size check above. Going from 65537 to 65540 adds a gap of 2,
    // while 65535 followed by 65536 adds none: the id 1 after the wrap has to be read as 65536, or
    // this step would count as a gap or fail the order.
    for (size_t i = 1; i < seen.numbers.size(); ++i) {
        ASSERT_GT(seen.numbers[i], seen.numbers[i - 1]) << "frame " << i;
        gaps += seen.numbers[i] - seen.numbers[i - 1] - 1;
    }
    KX_NETTRANS_INFO net{};
    ASSERT_EQ(KX_GIGE_GetNetTransInfo(sdk, &net), 0);
    // Frames dropped before the first delivered one or after the last leave no gap in the list, so
    // the count may be the larger of the two.
    EXPECT_LE(gaps, uint64_t(net.throwFrameCount)) << "every gap is a frame counted as not delivered";
}

TEST_F(AravisFakeCameraGrab, EachGrabStreamsAgainWithTheSizeSetBetween) {
    jobject info = NewObject(KX_DEFINES "KX_FRAME_OUT_INFO");
    // The second round goes from 64 to 16 pixels wide with no reopening. Its buffer holds 16 x 32
    // = 512 bytes, so a frame still of the old 2048 bytes would be refused as too large.
    for (jint width : {kFrameWidth, 16}) {
        ASSERT_EQ(SetInt(handle, "Width", width), 0);
        ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
        jbyteArray buffer = env->NewByteArray(width * kFrameHeight);
        EXPECT_EQ(Fetch(buffer, info), 0) << "width " << width;
        EXPECT_EQ(Short(info, "width"), width);
        ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);
    }
}

TEST_F(AravisFakeCameraGrab, AcquisitionCommandsStartAndStopTheEnginesGrab) {
    // No call to KX_CC_StartGrabbing: writing the command node must itself start the SDK's grab,
    // or the fetch would answer with a call-order error, as it does after AcquisitionStop.
    ASSERT_EQ(KX_CC_SetCommandValue(sdk, "AcquisitionStart"), 0);
    jbyteArray buffer = env->NewByteArray(kFrameWidth * kFrameHeight);
    jobject info = NewObject(KX_DEFINES "KX_FRAME_OUT_INFO");
    EXPECT_EQ(Fetch(buffer, info), 0);
    ASSERT_EQ(KX_CC_SetCommandValue(sdk, "AcquisitionStop"), 0);
    EXPECT_EQ(Fetch(buffer, info), KXCC_E_CALL_ORDER);
}

// How a grab hands frames on, and how many times the SDK copies each: Aravis's buffer is lent
// to callbacks and lent buffers as it is; a fetch copies it once, into the caller's buffer.
TEST_F(AravisFakeCameraGrab, CallbacksAndLentBuffersReadAravissBufferAFetchCopiesItOnce) {
    constexpr uint64_t kFrames = 3, kFrameBytes = kFrameWidth * kFrameHeight;
    struct Counted {
        std::mutex mutex;
        std::condition_variable more;
        uint64_t frames = 0;
    };
    using Grab = void (*)(void* sdk, Counted& counted);
    const struct {
        const char* name;
        Grab grab;
        uint64_t copiesPerFrame;
    } kCases[] = {
        {"image callback",
         [](void* sdk, Counted& c) {
             auto callback = [](unsigned char*, KX_FRAME_OUT_INFO*, void* user) {
                 auto& c = *static_cast<Counted*>(user);
                 std::lock_guard<std::mutex> lock(c.mutex);
                 ++c.frames;
                 c.more.notify_all();
             };
             ASSERT_EQ(KX_CC_RegisterImageCallBackEx(sdk, callback, &c), 0);
             ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
             std::unique_lock<std::mutex> lock(c.mutex);
             c.more.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return c.frames >= kFrames; });
             // Unlocked by hand before the stop, so that a callback waiting for the mutex can
             // finish.
             lock.unlock();
             ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);
             // The callback must be gone before the next case: it points at counters that live for
             // one turn of the loop, and the following cases take frames by polling.
             ASSERT_EQ(KX_CC_RegisterImageCallBackEx(sdk, nullptr, nullptr), 0);
         },
         0},
        {"lent buffer",
         [](void* sdk, Counted& c) {
             ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
             for (; c.frames < kFrames; ++c.frames) {
                 KX_FRAME_OUT frame{};
                 ASSERT_EQ(KX_CC_GetImageBuffer(sdk, &frame, kWaitMs), 0);
                 EXPECT_TRUE(IsFakePattern(frame.bufAddr, kFrameWidth, kFrameHeight));
                 // Given back within the same turn, so at most one buffer is out at a time.
                 ASSERT_EQ(KX_CC_FreeImageBuffer(sdk, &frame), 0);
             }
             ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);
         },
         0},
        {"synchronous fetch",
         [](void* sdk, Counted& c) {
             ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
             std::vector<uint8_t> buffer(2 * kFrameBytes);  // larger than the frame: only the frame counts
             for (; c.frames < kFrames; ++c.frames) {
                 KX_FRAME_OUT_INFO info{};
                 ASSERT_EQ(KX_CC_GetOneFrameTimeout(sdk, buffer.data(), buffer.size(), &info, kWaitMs), 0);
                 EXPECT_TRUE(IsFakePattern(buffer.data(), kFrameWidth, kFrameHeight));
             }
             ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);
         },
         1},
    };
    for (const auto& c : kCases) {
        Counted counted;
        c.grab(sdk, counted);
        // A failed ASSERT inside a lambda returns from that lambda alone. This check ends the
        // test, so that the counts of a broken grab are not judged.
        if (HasFatalFailure()) return;
        KXEMU_STREAM_STATS stats{};
        ASSERT_EQ(KxEmu_GetStreamStats(sdk, &stats), 0);
        ASSERT_GE(counted.frames, kFrames) << c.name;
        // Three fetched frames make 1 x 3 x 2048 = 6144 bytes, while the other two ways must show
        // 0. The frames are those actually counted, as the callback may have seen more than three
        // before the stop.
        EXPECT_EQ(stats.copiedBytes, c.copiesPerFrame * counted.frames * kFrameBytes) << c.name;
    }
}

// A lent frame keeps Aravis's buffer from the camera until it is given back, however many
// frames follow; the others keep streaming through the remaining buffers.
TEST_F(AravisFakeCameraGrab, ALentBufferStaysTheFramesWhileTheCameraStreamsOn) {
    ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
    KX_FRAME_OUT held{};
    ASSERT_EQ(KX_CC_GetImageBuffer(sdk, &held, kWaitMs), 0);
    // A copy to compare with later: the lent memory itself is what might change.
    const std::vector<uint8_t> seen(held.bufAddr, held.bufAddr + held.kxFrameOutInfo.frameLen);
    std::vector<uint8_t> buffer(seen.size());
    for (int i = 0; i < 24; ++i) {  // several rounds of every buffer of the pool
        KX_FRAME_OUT_INFO info{};
        ASSERT_EQ(KX_CC_GetOneFrameTimeout(sdk, buffer.data(), buffer.size(), &info, kWaitMs), 0);
        // The held frame is never handed out again: each fetch returns a later one.
        EXPECT_GT(info.frameNum, held.kxFrameOutInfo.frameNum);
    }
    EXPECT_EQ(std::vector<uint8_t>(held.bufAddr, held.bufAddr + seen.size()), seen)
        << "overwritten while lent";
    ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);
    // Compared again after the stop, since tearing down the stream must not take or reuse the
    // memory of a frame still lent. Giving it back comes last, once nothing reads it.
    EXPECT_EQ(std::vector<uint8_t>(held.bufAddr, held.bufAddr + seen.size()), seen) << "a stop keeps it lent";
    EXPECT_EQ(KX_CC_FreeImageBuffer(sdk, &held), 0);
}

// A frame that arrives incomplete (here: larger than the buffers, as the camera's width grew
// under the stream) is not delivered; it counts where the SDK reports lost and damaged frames,
// as Aravis measured it, and the stream goes on once the frames fit again.
TEST_F(AravisFakeCameraGrab, IncompleteFramesAreCountedAsLostAndNotDelivered) {
    constexpr uint32_t kFrameBytes = kFrameWidth * kFrameHeight;
    ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
    // Four frames long, more than the 128 x 32 = 4096 bytes of a widened frame. If one were
    // delivered by mistake, it would show in frameLen and not as a buffer that is too small.
    std::vector<uint8_t> buffer(4 * kFrameBytes);
    KX_FRAME_OUT_INFO info{};
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(sdk, buffer.data(), buffer.size(), &info, kWaitMs), 0);
    // The grab was started for 64-pixel rows, so 128 makes each frame twice what its buffer holds.
    // Waiting for three of them comes before the width is put back, or there might be none to
    // count.
    WriteWidthRegister(2 * kFrameWidth);
    ASSERT_GE(AwaitCount(&KXEMU_STREAM_STATS::incomplete, 3).incomplete, 3u);
    WriteWidthRegister(kFrameWidth);
    // The frames that fit again follow those queued before; any gap in their numbers is counted
    // (the in-process camera gives no id to a frame it could not fill: there is none here).
    uint64_t gaps = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t last = info.frameNum;
        ASSERT_EQ(KX_CC_GetOneFrameTimeout(sdk, buffer.data(), buffer.size(), &info, kWaitMs), 0);
        EXPECT_EQ(info.frameLen, kFrameBytes) << "only whole frames of the buffers' size are delivered";
        EXPECT_TRUE(IsFakePattern(buffer.data(), kFrameWidth, kFrameHeight));
        ASSERT_GT(info.frameNum, last);
        gaps += info.frameNum - last - 1;
    }
    ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);

    KXEMU_STREAM_STATS stats{};
    // Read after the stop, when the counters no longer move. The equalities below compare the
    // answers of three separate calls and would not hold reliably during a grab.
    ASSERT_EQ(KxEmu_GetStreamStats(sdk, &stats), 0);
    EXPECT_GE(stats.incomplete, 3u);
    KX_NETTRANS_INFO net{};
    ASSERT_EQ(KX_GIGE_GetNetTransInfo(sdk, &net), 0);
    KX_MATCH_INFO_NET_DETECT match{};
    // A request names the kind of information, where to put it and how large that place is; the
    // answer is written into `match`.
    KX_ALL_MATCH_INFO request{KXCC_MATCH_TYPE_NET_DETECT, &match, sizeof match};
    ASSERT_EQ(KX_CC_GetAllMatchInfo(sdk, &request), 0);
    EXPECT_EQ(net.netRecvFrameCount, stats.produced + stats.incomplete) << "received, whole or not";
    EXPECT_EQ(match.netRecvFrameCount, net.netRecvFrameCount);
    // The lost frames are the sum of three causes: with 2 dropped, 3 incomplete and 1 underrun it
    // must be 6. The throwFrameCount of the other call has to agree with it.
    EXPECT_EQ(match.lostFrameCount, stats.dropped + stats.incomplete + stats.underruns);
    EXPECT_EQ(uint32_t(net.throwFrameCount), match.lostFrameCount)
        << "the incomplete frames are thrown away too";
    // Not equal: incomplete frames count as lost but leave no gap in the numbers here.
    EXPECT_GE(match.lostFrameCount, gaps);
    // At least the bytes of the whole frames; what arrived of the incomplete ones may come on top.
    EXPECT_GE(uint64_t(net.receiveDataSize), stats.produced * kFrameBytes);
    EXPECT_EQ(match.receiveDataSize, net.receiveDataSize);
    EXPECT_EQ(match.lostPacketCount, 0) << "the in-process camera has no packets";
}

// Frames carry the camera's exposure time and gain (the fake camera sends no chunk data, so its
// node values): as they read when the grab started, then as the last write through the SDK left
// them, from the first frame that arrives after it on.
TEST_F(AravisFakeCameraGrab, FramesCarryTheExposureAndGainTheCameraWasSetTo) {
    const struct {
        const char* node;
        float atStart, written;
        // A pointer to a member lets the same loop check exposureTime for one case and gain for
        // the other.
        float KX_FRAME_OUT_INFO::*field;
    } kCases[] = {{"ExposureTime", 2500.0f, 4000.0f, &KX_FRAME_OUT_INFO::exposureTime},
                  {"Gain", 5.0f, 7.0f, &KX_FRAME_OUT_INFO::gain}};
    constexpr int kFramesBefore = 8;  // at most the pool's nodes and the frame waiting for one
    std::vector<uint8_t> buffer(kFrameWidth * kFrameHeight);
    KX_FRAME_OUT_INFO info{};
    for (const auto& c : kCases) {
        ASSERT_EQ(SetFloat(handle, c.node, c.atStart), 0) << c.node;
        ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
        ASSERT_EQ(KX_CC_GetOneFrameTimeout(sdk, buffer.data(), buffer.size(), &info, kWaitMs), 0);
        EXPECT_EQ(info.*c.field, c.atStart) << c.node;
        ASSERT_EQ(SetFloat(handle, c.node, c.written), 0) << c.node;
        int before = 0;
        // Frames already waiting when the value was written still carry the old one, so they are
        // skipped and counted. `before` is the number of old frames seen: 8 are allowed, and a
        // ninth fails the assertion at the next turn.
        for (;; ++before) {
            ASSERT_LE(before, kFramesBefore) << c.node << ": the write does not reach the frames";
            ASSERT_EQ(KX_CC_GetOneFrameTimeout(sdk, buffer.data(), buffer.size(), &info, kWaitMs), 0);
            // Leaves on any change, not just on the expected value, so that a frame carrying
            // something in between is caught by the comparison after the loop.
            if (info.*c.field != c.atStart) break;
        }
        EXPECT_EQ(info.*c.field, c.written) << c.node;
        ASSERT_EQ(KX_CC_GetOneFrameTimeout(sdk, buffer.data(), buffer.size(), &info, kWaitMs), 0);
        EXPECT_EQ(info.*c.field, c.written) << c.node << ": every later frame";
        ASSERT_EQ(KX_CC_StopGrabbing(sdk), 0);
    }
}

// The camera's register space through the SDK's memory calls: the fake camera keeps Width
// big-endian at 0x100 and Height at 0x104.
TEST_F(AravisFakeCamera, MemoryCallsReachTheCamerasRegisters) {
    jobject h = OpenFirst(KXCC_ACCESS_CONTROL);
    ASSERT_NE(h, nullptr);
    void* sdk = Sdk(h);
    // 300 is 0x012C, so it needs two bytes: the register reads 0, 0, 1, 44, and (1 << 8) | 44 is
    // 300. A swapped byte order would not give that.
    ASSERT_EQ(SetInt(h, "Width", 300), 0);
    uint8_t bytes[4] = {};
    EXPECT_EQ(KX_CC_ReadMemory(sdk, bytes, 0x100, 4), 0);
    EXPECT_EQ((bytes[2] << 8) | bytes[3], 300);
    const uint8_t height[4] = {0, 0, 0, 200};
    // Now the other way round: the register is written directly and the node has to show it, so
    // the node map may not answer with a Height it remembered.
    EXPECT_EQ(KX_CC_WriteMemory(sdk, height, 0x104, 4), 0);
    EXPECT_EQ(Long(Get(h, "Height", "KXCC_INTVALUE"), "curValue"), 200);
    // A negative address is refused as a parameter.
    EXPECT_EQ(KX_CC_ReadMemory(sdk, bytes, -4, 4), KXCC_E_PARAMETER);
    jobject monitor = OpenFirst(KXCC_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    // 512 is 0, 0, 2, 0 in the register: this camera's starting height, not the 200 just written
    // through the other handle.
    EXPECT_EQ(KX_CC_ReadMemory(Sdk(monitor), bytes, 0x104, 4), 0);
    EXPECT_EQ((bytes[2] << 8) | bytes[3], 512)
        << "each opening of the in-process fake camera is a camera of its own";
    EXPECT_EQ(KX_CC_WriteMemory(Sdk(monitor), height, 0x104, 4), KXCC_E_ACCESS_DENIED)
        << "a monitor reads only";
    KX_CC_FILE_ACCESS file{};
    // Both names are set, so the refusal is about the camera and not about an incomplete request.
    file.userFileName = "/dev/null";
    file.devFileName = "UserSet1";
    EXPECT_EQ(KX_CC_FileAccessRead(sdk, &file), KXCC_E_NOT_SUPPORTED) << "the fake camera has no file nodes";
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, monitor), 0);
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, h), 0);
}

// Feature files of the camera's node map, in the virtual cameras' format.
class AravisFeatureFile : public AravisFakeCamera {
  protected:
    void SetUp() override {
        AravisFakeCamera::SetUp();
        // A fatal failure in the base SetUp does not stop this function either, so both outcomes
        // are checked before a camera is opened.
        if (IsSkipped() || HasFatalFailure()) return;
        handle = OpenFirst(KXCC_ACCESS_CONTROL);
        ASSERT_NE(handle, nullptr);
        sdk = Sdk(handle);
    }
    void TearDown() override {
        // Runs whether or not the test wrote the file; removing one that is not there fails
        // without effect.
        std::remove(path.c_str());
        if (handle != nullptr) {
            EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, handle), 0);
        }
        AravisFakeCamera::TearDown();
    }
    // Hides the two-argument Text(record, field) used by the tests above, so inside these fixtures
    // Text() means the file's content. It is read anew at each call, and a missing file gives an
    // empty string.
    std::string Text() {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream replaces the old content and is closed at the end of the statement, so
    // the SDK finds the complete text when it opens the file next.
    void Write(const std::string& text) { std::ofstream(path) << text; }
    jint SaveThroughBinding() {
        return CallStatus("KX_CC_FeatureSave", "(" KX_HANDLE_SIG "Ljava/lang/String;)I", handle,
                          Str(path.c_str()));
    }
    int64_t Width() { return Long(Get(handle, "Width", "KXCC_INTVALUE"), "curValue"); }

    // The process id keeps test processes running at the same time from writing to each other's
    // file.
    std::string path = testing::TempDir() + "kx_aravis_features_" + std::to_string(getpid()) + ".txt";
    jobject handle = nullptr;
    void* sdk = nullptr;
};

TEST_F(AravisFeatureFile, SavedValuesAreRestoredByALoad) {
    ASSERT_EQ(SetInt(handle, "Width", 320), 0);
    ASSERT_EQ(SetEnum(handle, "PixelFormat", "Mono16"), 0);
    ASSERT_EQ(SaveThroughBinding(), 0);
    const std::string text = Text();
    // rfind with position 0 can match at the very start alone, so this asks whether the text
    // begins with the header.
    EXPECT_EQ(text.rfind("# Camera features of ", 0), 0u) << text;
    // The line break in front ties the match to the start of a line; without it, a name that
    // merely ends in Width would satisfy the search too.
    EXPECT_NE(text.find("\nWidth = 320\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPixelFormat = Mono16\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("SensorWidth"), std::string::npos) << "read-only: " << text;
    EXPECT_EQ(text.find("AcquisitionStart"), std::string::npos) << "a command: " << text;

    // Both values are moved away from the saved ones first, so that finding them again can only
    // come from the load.
    ASSERT_EQ(SetInt(handle, "Width", 128), 0);
    ASSERT_EQ(SetEnum(handle, "PixelFormat", "Mono8"), 0);
    KXCC_FEATURE_LOAD_RESULT result;
    ASSERT_EQ(KX_CC_FeatureLoadEx(sdk, path.c_str(), &result), 0);
    EXPECT_EQ(result.nFailedNum, 0u) << (result.nEntryNum > 0 ? result.entries[0].Name : "");
    EXPECT_EQ(Width(), 320);
    EXPECT_EQ(Int(Get(handle, "PixelFormat", "KXCC_ENUMVALUE"), "curValue"), kMono16);

    // The same once more through the call that returns a status without a list.
    ASSERT_EQ(SetInt(handle, "Width", 128), 0);
    EXPECT_EQ(KX_CC_FeatureLoad(sdk, path.c_str()), 0);
    EXPECT_EQ(Width(), 320);
}

TEST_F(AravisFeatureFile, ALoadRestoresWhatItCanAndListsTheRestInFileOrder) {
    // The one good line stands between bad ones, so Width = 256 shows that a load goes on after a
    // failure. The last line has a node that exists but a value that is no number.
    Write(
        "# by hand\nNoSuchNode = 5\nWidth = 256\nPixelFormat = NoSuchFormat\nSensorWidth = 64\nHeight = x\n");
    KXCC_FEATURE_LOAD_RESULT result;
    ASSERT_EQ(KX_CC_FeatureLoadEx(sdk, path.c_str(), &result), 0);
    EXPECT_EQ(Width(), 256);
    const struct {
        const char* name;
        int status;
    } expected[] = {{"NoSuchNode", KXCC_E_NOT_FOUND},
                    {"PixelFormat", KXCC_E_NOT_FOUND},
                    {"SensorWidth", KXCC_E_ACCESS_MODE},
                    {"Height", KXCC_E_PARAMETER}};
    // As many entries as failures: the line that worked is not listed. The loop then compares by
    // position, which also checks the order.
    ASSERT_EQ(result.nFailedNum, std::size(expected));
    ASSERT_EQ(result.nEntryNum, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(result.entries[i].Name, expected[i].name) << i;
        EXPECT_EQ(result.entries[i].nStatus, expected[i].status) << expected[i].name;
    }
    // Without a list there is room for one reason, which is that of NoSuchNode, the first line to
    // fail.
    EXPECT_EQ(KX_CC_FeatureLoad(sdk, path.c_str()), KXCC_E_NOT_FOUND) << "the first failure's reason";
    // The first line is valid, yet Width stays at 256 and does not become 300: the file is parsed
    // as a whole before anything is written. The failure count is also 0 again, in the same
    // structure that held 4.
    Write("Width = 300\nnot a line\n");
    EXPECT_EQ(KX_CC_FeatureLoadEx(sdk, path.c_str(), &result), KXCC_E_PARAMETER);
    EXPECT_EQ(result.nFailedNum, 0u);
    EXPECT_EQ(Width(), 256) << "a file that does not parse changes nothing";
    std::remove(path.c_str());
    EXPECT_EQ(KX_CC_FeatureLoad(sdk, path.c_str()), KXCC_E_NOT_FOUND);
}

TEST_F(AravisFeatureFile, ASaveOfListedNodesWritesThoseOrRefusesAsTheVirtualCamerasDo) {
    ASSERT_EQ(SetInt(handle, "Width", 288), 0);
    KXCC_NODE_LIST list{};
    list.nNodeNum = 1;
    std::strcpy(list.nodes[0].Name, "Width");
    ASSERT_EQ(KX_CC_FeatureSaveEx(sdk, path.c_str(), &list), 0);
    const std::string text = Text();
    EXPECT_NE(text.find("\nWidth = 288\n"), std::string::npos) << text;
    // Height is writable and would be part of a full save, so its absence shows that the list was
    // followed.
    EXPECT_EQ(text.find("Height"), std::string::npos) << text;
    const struct {
        const char* name;
        int status;
    } refused[] = {{"NoSuchNode", KXCC_E_NOT_FOUND},
                   {"AcquisitionStart", KXCC_E_NOT_SUPPORTED},
                   {"SensorWidth", KXCC_E_ACCESS_MODE}};
    // The list's single slot is reused with another name each time. The three refusals tell apart
    // a node that is unknown, one that has no value to save and one that could not be restored.
    for (const auto& r : refused) {
        std::strcpy(list.nodes[0].Name, r.name);
        EXPECT_EQ(KX_CC_FeatureSaveEx(sdk, path.c_str(), &list), r.status) << r.name;
    }

    // A monitor saves what a controller could write, and restores nothing.
    jobject monitor = OpenFirst(KXCC_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(KX_CC_FeatureSave(Sdk(monitor), path.c_str()), 0);
    EXPECT_NE(Text().find("\nWidth = "), std::string::npos) << Text();
    Write("Width = 256\n");
    KXCC_FEATURE_LOAD_RESULT result;
    ASSERT_EQ(KX_CC_FeatureLoadEx(Sdk(monitor), path.c_str(), &result), 0);
    // The load itself returns 0 although nothing was restored: the refusal of the single line is
    // in the list, with the status a direct write by a monitor gets.
    ASSERT_EQ(result.nFailedNum, 1u);
    EXPECT_EQ(result.entries[0].nStatus, KXCC_E_ACCESS_MODE);
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, monitor), 0);
}

// Features under a selector. The fake camera's trigger registers follow TriggerSelector through
// pIndex, but its description names no selected features; a copy of it that lists TriggerMode and
// TriggerSource as TriggerSelector's serves the handle, through Aravis's own switch of the fake
// camera's description.
class AravisSelectedFeatures : public AravisFeatureFile {
  protected:
    using SetDescription = void (*)(const char*);

    void SetUp() override {
        AravisFeatureFile::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // RTLD_NOLOAD loads nothing: it answers with the library if it is already in the process
        // and with null if not. The switch must be set in the very copy that serves the camera,
        // since another copy would have its own state.
        void* aravis = dlopen("libaravis-0.8.so.0", RTLD_NOW | RTLD_NOLOAD);  // the module's
        ASSERT_NE(aravis, nullptr) << dlerror();
        setDescription =
            reinterpret_cast<SetDescription>(dlsym(aravis, "arv_set_fake_camera_genicam_filename"));
        // Gives back the reference dlopen added. The library stays loaded through the module that
        // uses it, so the function pointer found above remains valid.
        dlclose(aravis);
        ASSERT_NE(setDescription, nullptr);
        jobject xml = CallObject("KX_XML_GetGenICamXMLEx", "(" KX_HANDLE_SIG ")Ljava/lang/String;", handle);
        ASSERT_NE(xml, nullptr);
        std::string text = Utf(static_cast<jstring>(xml));
        // The inner search finds where TriggerSelector's enumeration starts, and the outer one
        // finds its closing tag from there. If the first finds nothing it gives npos, and a search
        // from npos gives npos again, so one check covers both.
        size_t at = text.find("</Enumeration>", text.find("<Enumeration Name=\"TriggerSelector\""));
        ASSERT_NE(at, std::string::npos) << "the fake camera has no TriggerSelector";
        // Inserted just in front of the closing tag, so the two elements become the last children
        // of TriggerSelector.
        text.insert(at, "<pSelected>TriggerMode</pSelected><pSelected>TriggerSource</pSelected>");
        std::ofstream(xmlPath) << text;
        setDescription(xmlPath.c_str());
        // The old handle goes first, as the camera can have a single controller at a time and the
        // new one asks for control again.
        EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, handle), 0);
        handle = OpenFirst(KXCC_ACCESS_CONTROL);
        ASSERT_NE(handle, nullptr);
        sdk = Sdk(handle);
    }
    void TearDown() override {
        // Null takes the camera back to its built-in description. It stays null here when the
        // set-up ended before finding the function. The switch is undone before the file it names
        // is removed.
        if (setDescription != nullptr) setDescription(nullptr);
        std::remove(xmlPath.c_str());
        AravisFeatureFile::TearDown();
    }

    int64_t EnumValue(const char* node) { return Int(Get(handle, node, "KXCC_ENUMVALUE"), "curValue"); }
    // The selector has to be written first: mode and source go to the registers of whichever entry
    // is selected at that moment. The selector is left at `entry`, which the tests below rely on.
    void SetTriggers(const char* entry, const char* mode, const char* source) {
        ASSERT_EQ(SetEnum(handle, "TriggerSelector", entry), 0) << entry;
        ASSERT_EQ(SetEnum(handle, "TriggerMode", mode), 0) << entry;
        ASSERT_EQ(SetEnum(handle, "TriggerSource", source), 0) << entry;
    }

    static constexpr int64_t kFrameStart = 0, kAcquisitionStart = 1;  // TriggerSelector's entries
    std::string xmlPath = testing::TempDir() + "kx_aravis_selected_" + std::to_string(getpid()) + ".xml";
    SetDescription setDescription = nullptr;
};

TEST_F(AravisSelectedFeatures, ASaveWritesEachEntrysValueAndALoadRestoresThem) {
    // The two entries get opposite values, so a save that wrote one entry's values under both
    // names would be noticed.
    SetTriggers("AcquisitionStart", "Off", "Line0");
    SetTriggers("FrameStart", "On", "Software");
    // Whichever entry a save visits last, the selector is left at the one selected before.
    const struct {
        const char* entry;
        int64_t value;
    } selected[] = {{"AcquisitionStart", kAcquisitionStart}, {"FrameStart", kFrameStart}};
    // The file checked below is from the last turn, with FrameStart selected, which is why its
    // TriggerSelector line names that entry.
    for (const auto& s : selected) {
        ASSERT_EQ(SetEnum(handle, "TriggerSelector", s.entry), 0);
        ASSERT_EQ(SaveThroughBinding(), 0);
        EXPECT_EQ(EnumValue("TriggerSelector"), s.value) << "a save leaves the selector at " << s.entry;
    }
    const std::string text = Text();
    // The bracket names the selector's entry the value belongs to. TriggerActivation was not
    // listed as selected in the changed description, so it has a plain line without a bracket.
    for (const char* line :
         {"\nTriggerSelector = FrameStart\n", "\nTriggerMode[FrameStart] = On\n",
          "\nTriggerMode[AcquisitionStart] = Off\n", "\nTriggerSource[FrameStart] = Software\n",
          "\nTriggerSource[AcquisitionStart] = Line0\n", "\nTriggerActivation = RisingEdge\n", "\nWidth = "})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    // A selected feature must not appear without its entry, since such a line would go to whatever
    // is selected when it is loaded.
    EXPECT_EQ(text.find("\nTriggerMode = "), std::string::npos) << text;

    // Each value is the reverse of the saved one and the selector ends at AcquisitionStart, so the
    // load has to change all five.
    SetTriggers("FrameStart", "Off", "Line0");
    SetTriggers("AcquisitionStart", "On", "Software");
    KXCC_FEATURE_LOAD_RESULT result;
    ASSERT_EQ(KX_CC_FeatureLoadEx(sdk, path.c_str(), &result), 0);
    EXPECT_EQ(result.nFailedNum, 0u) << (result.nEntryNum > 0 ? result.entries[0].Name : "");
    EXPECT_EQ(EnumValue("TriggerSelector"), kFrameStart) << "as the file's own line says";
    const struct {
        const char* entry;
        int64_t mode, source;  // On 1, Off 0; Software 1, Line0 0
    } saved[] = {{"FrameStart", 1, 1}, {"AcquisitionStart", 0, 0}};
    // Turns the selector to each entry in turn, because the mode and source nodes show one entry's
    // values at a time.
    for (const auto& s : saved) {
        ASSERT_EQ(SetEnum(handle, "TriggerSelector", s.entry), 0);
        EXPECT_EQ(EnumValue("TriggerMode"), s.mode) << s.entry;
        EXPECT_EQ(EnumValue("TriggerSource"), s.source) << s.entry;
    }
}

TEST_F(AravisSelectedFeatures, EachLineLeavesTheSelectorAndRefusalsAnswerAsTheVirtualCamerasDo) {
    // Both entries start with the trigger off, and the selector stays at AcquisitionStart, the
    // last one set. The file has no line for the selector, so a load that left it turned would be
    // seen.
    SetTriggers("FrameStart", "Off", "Line0");
    SetTriggers("AcquisitionStart", "Off", "Line0");
    // Just the first line can be restored. The others fail for different causes: an entry the
    // selector lacks, a feature that is not under a selector, a node that does not exist and a
    // value the node does not know.
    Write(
        "TriggerMode[FrameStart] = On\nTriggerMode[NoSuchEntry] = On\nTriggerActivation[FrameStart] = "
        "RisingEdge\n"
        "NoSuchNode[FrameStart] = 1\nTriggerSource[FrameStart] = Sideways\n");
    KXCC_FEATURE_LOAD_RESULT result;
    ASSERT_EQ(KX_CC_FeatureLoadEx(sdk, path.c_str(), &result), 0);
    EXPECT_EQ(EnumValue("TriggerSelector"), kAcquisitionStart) << "each line puts the selector back";
    EXPECT_EQ(EnumValue("TriggerMode"), 0) << "AcquisitionStart's is untouched";
    const struct {
        const char* key;
        int status;
    } expected[] = {{"TriggerMode[NoSuchEntry]", KXCC_E_NOT_FOUND},
                    {"TriggerActivation[FrameStart]", KXCC_E_NOT_FOUND},
                    {"NoSuchNode[FrameStart]", KXCC_E_NOT_FOUND},
                    {"TriggerSource[FrameStart]", KXCC_E_NOT_FOUND}};
    ASSERT_EQ(result.nEntryNum, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(result.entries[i].Name, expected[i].key) << i;
        EXPECT_EQ(result.entries[i].nStatus, expected[i].status) << expected[i].key;
    }
    ASSERT_EQ(SetEnum(handle, "TriggerSelector", "FrameStart"), 0);
    EXPECT_EQ(EnumValue("TriggerMode"), 1) << "FrameStart's was loaded";

    // A monitor does not turn the selector of the camera it watches: it saves the entry selected
    // now. (Each opening of the in-process fake camera makes a camera of its own, at its defaults.)
    jobject monitor = OpenFirst(KXCC_ACCESS_MONITOR);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(KX_CC_FeatureSave(Sdk(monitor), path.c_str()), 0);
    // This camera was just opened and has FrameStart selected with the trigger off, unlike the
    // first handle's, where FrameStart was loaded as on.
    EXPECT_NE(Text().find("\nTriggerMode[FrameStart] = Off\n"), std::string::npos) << Text();
    EXPECT_EQ(Text().find("TriggerMode[AcquisitionStart]"), std::string::npos) << Text();
    Write("TriggerMode[FrameStart] = Off\n");
    ASSERT_EQ(KX_CC_FeatureLoadEx(Sdk(monitor), path.c_str(), &result), 0);
    ASSERT_EQ(result.nFailedNum, 1u);
    EXPECT_EQ(result.entries[0].nStatus, KXCC_E_ACCESS_MODE);
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroySig, monitor), 0);
}

// Needs no fixture, as no camera is opened: the two paths are one that does not exist and one that
// is a real library of the wrong kind. Both answer with the same status, so a caller need not tell
// them apart.
TEST(AravisModuleLoading, AMissingOrForeignModuleIsAStatusNotACrash) {
    EXPECT_EQ(KxEmu_LoadAravis("/nonexistent/libKxAravis.so"), KXCC_E_NOT_FOUND);
    EXPECT_EQ(KxEmu_LoadAravis(KX_EMULATOR_PATH), KXCC_E_NOT_FOUND) << "a library without the module's entry";
}

}  // namespace
