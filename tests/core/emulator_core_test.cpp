// The emulated camera behind the plain calls, driven through the Java natives: settings per
// transport, the open/grab state machine, access modes and stale handles.
#include <cstdint>

#include "harness/jvm.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;

// JNI descriptors for the natives called below. They take the Java handle first and return an int,
// and CallStatus needs the one that fits the method's Java declaration exactly.
const char* const kNoArgs = "(" KX_HANDLE_SIG ")I";
const char* const kIntArg = "(" KX_HANDLE_SIG "I)I";
// The access mode is an int and the key a short, which is why Open passes jshort{0} and not a
// plain 0.
const char* const kModeKey = "(" KX_HANDLE_SIG "IS)I";
const char* const kIntegerOut = "(" KX_HANDLE_SIG "Ljava/lang/Integer;)I";

// The default device list, by index.
enum class Transport { GigE, Usb3, CameraLink, CoaXPress };
// Must mirror the emulator's own default list, because a position here is passed to
// KxEmu_CreateHandleForDevice. Two GigE entries give the access mode test a second device.
const Transport kDevices[] = {Transport::GigE, Transport::GigE, Transport::Usb3, Transport::CameraLink,
                              Transport::CoaXPress};
// Gives the first device with the transport: GigE is 0 although device 1 is GigE too, and Usb3 is
// 2.
unsigned int DeviceOf(Transport t) {
    for (unsigned int i = 0; i < sizeof kDevices / sizeof kDevices[0]; ++i)
        if (kDevices[i] == t) return i;
    // Not reached for the present enumerators, which all appear in kDevices. A new transport
    // missing from the table would end up here and be tested on device 0.
    return 0;
}

// A setting with a value the camera takes (not its default) and one it refuses.
const struct Setting {
    const char* setter;
    const char* getter;
    Transport transport;
    // value must differ from the camera's default, which the read-back test checks at run time.
    // outOfRange must draw KXCC_E_PARAMETER; for the baud rate it is two rate constants combined,
    // not a number beyond the last one.
    jint value, outOfRange;
} kSettings[] = {
    {"KX_GIGE_SetGvspTimeout", "KX_GIGE_GetGvspTimeout", Transport::GigE, 1234, 0x7FFFFFFF},
    {"KX_GIGE_SetGvcpTimeout", "KX_GIGE_GetGvcpTimeout", Transport::GigE, 750, 0},
    {"KX_GIGE_SetResendMaxRetryTimes", "KX_GIGE_GetResendMaxRetryTimes", Transport::GigE, 7, 0x7FFFFFFF},
    {"KX_GIGE_SetResendTimeInterval", "KX_GIGE_GetResendTimeInterval", Transport::GigE, 25, 0x7FFFFFFF},
    {"KX_GIGE_SetRetryGvcpTimes", "KX_GIGE_GetRetryGvcpTimes", Transport::GigE, 5, -1},
    {"KX_USB_SetSyncTimeOut", "KX_USB_GetSyncTimeOut", Transport::Usb3, 2500, 0},
    {"KX_USB_SetTransferSize", "KX_USB_GetTransferSize", Transport::Usb3, 0x40000, -1},
    {"KX_USB_SetTransferWays", "KX_USB_GetTransferWays", Transport::Usb3, 4, -1},
    {"KX_CAML_SetDeviceBaudrate", "KX_CAML_GetDeviceBaudrate", Transport::CameraLink, KXCC_BAUDRATE_115200,
     KXCC_BAUDRATE_9600 | KXCC_BAUDRATE_19200},
};

// Drives the emulator through the Java natives. Camera makes an SDK handle directly and wraps it
// in a Java handle, and Open, Call, Set and Get then go through CallStatus. The emulator's state
// outlives a single call, so table-driven tests use FreshCameras before they build the handles for
// a row.
class EmulatedCamera : public JniTest {
protected:
    // Each table row starts from the default devices with no handle holding any of them.
    void FreshCameras() { KxEmu_Reset(); }
    jobject Camera(unsigned int device) {
        void* h = KxEmu_CreateHandleForDevice(device);
        // Does not stop the test: a null handle is still wrapped, and the calls that follow then
        // answer KXCC_E_INVALID_HANDLE.
        EXPECT_NE(h, nullptr) << "no device " << device;
        return NewHandle(h);
    }
    jint Open(jobject h, jint mode = KXCC_ACCESS_EXCLUSIVE) {
        return CallStatus("KX_CC_OpenDevice", kModeKey, h, mode, jshort{0});
    }
    jint Call(const char* method, jobject h) { return CallStatus(method, kNoArgs, h); }
    jint Set(const Setting& s, jobject h, jint v) { return CallStatus(s.setter, kIntArg, h, v); }
    // The getter's status; its value lands in *value.
    jint Get(const Setting& s, jobject h, jint* value) {
        // The box must be unshared, as a cached Integer would be refused before the SDK is
        // reached. -7 is not among the values in kSettings, so a getter that stored nothing cannot
        // pass for a successful read.
        jobject box = NewInteger(-7);
        jint status = CallStatus(s.getter, kIntegerOut, h, box);
        *value = Int(box, "value");
        return status;
    }
};

TEST_F(EmulatedCamera, SettingsReadBackWhileTheDeviceIsOpen) {
    for (const Setting& s : kSettings) {
        LocalFrame frame(env);
        SCOPED_TRACE(s.setter);
        // The previous row leaves its camera handle behind, and several rows use the same device
        // and setting, so without the reset they would not start from defaults.
        FreshCameras();
        jobject h = Camera(DeviceOf(s.transport));
        jint v = 0;
        EXPECT_EQ(Set(s, h, s.value), KXCC_E_CALL_ORDER) << "before open";
        EXPECT_EQ(Get(s, h, &v), KXCC_E_CALL_ORDER) << "before open";

        // An assertion, because everything up to the close depends on an open device.
        ASSERT_EQ(Open(h), KXCC_OK);
        ASSERT_EQ(Get(s, h, &v), KXCC_OK);
        EXPECT_NE(v, s.value) << "the test value is the default: the read-back proves nothing";
        EXPECT_EQ(Set(s, h, s.value), KXCC_OK);
        EXPECT_EQ(Get(s, h, &v), KXCC_OK);
        EXPECT_EQ(v, s.value);

        // The value set just before stays in force, so the read that follows can tell a refusal
        // from a clamped or partly applied write.
        EXPECT_EQ(Set(s, h, s.outOfRange), KXCC_E_PARAMETER);
        EXPECT_EQ(Get(s, h, &v), KXCC_OK);
        EXPECT_EQ(v, s.value) << "a refused value changed the setting";

        ASSERT_EQ(Call("KX_CC_CloseDevice", h), KXCC_OK);
        // Closing brings back the answer given before the open, on the same handle.
        EXPECT_EQ(Set(s, h, s.value), KXCC_E_CALL_ORDER) << "after close";
        EXPECT_EQ(Get(s, h, &v), KXCC_E_CALL_ORDER) << "after close";
    }
}

TEST_F(EmulatedCamera, TransportSettingsAreNotSupportedOnOtherTransports) {
    for (const Setting& s : kSettings) {
        for (unsigned int device = 0; device < sizeof kDevices / sizeof kDevices[0]; ++device) {
            // A GigE setting runs on devices 2, 3 and 4, and a USB setting on 0, 1, 3 and 4.
            if (kDevices[device] == s.transport) continue;
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << s.setter << " on device " << device);
            FreshCameras();
            jobject h = Camera(device);
            // Opened first so that the answer is about the transport. On a closed device even a
            // supported setting gives KXCC_E_CALL_ORDER.
            ASSERT_EQ(Open(h), KXCC_OK);
            jint v = 0;
            EXPECT_EQ(Set(s, h, s.value), KXCC_E_NOT_SUPPORTED);
            EXPECT_EQ(Get(s, h, &v), KXCC_E_NOT_SUPPORTED);
        }
    }
}

TEST_F(EmulatedCamera, OpenGrabStopCloseFollowTheStateMachine) {
    enum Action { OpenWith, Close, Start, Stop, Connected };
    // One handle walks through the steps from top to bottom, so a row's expected result depends on
    // the rows above it. Moving or inserting a row can change what later ones should return.
    const struct {
        Action action;
        jint mode;  // for OpenWith
        // A status for the other actions, but 1 or 0 for Connected, since KX_CC_IsDeviceConnected
        // answers yes or no.
        jint expected;
        const char* why;
    } steps[] = {
        {Connected, 0, 0, "not open"},
        {Start, 0, KXCC_E_CALL_ORDER, "start before open"},
        {Stop, 0, KXCC_E_CALL_ORDER, "stop before open"},
        {Close, 0, KXCC_E_CALL_ORDER, "close before open"},
        {OpenWith, 2, KXCC_E_PARAMETER, "no such access mode"},
        {OpenWith, KXCC_ACCESS_EXCLUSIVE, KXCC_OK, "open"},
        {Connected, 0, 1, "open"},
        {OpenWith, KXCC_ACCESS_EXCLUSIVE, KXCC_E_CALL_ORDER, "open twice"},
        {Stop, 0, KXCC_E_CALL_ORDER, "stop when not grabbing"},
        {Start, 0, KXCC_OK, "start"},
        {Start, 0, KXCC_E_CALL_ORDER, "start twice"},
        {Stop, 0, KXCC_OK, "stop"},
        {Start, 0, KXCC_OK, "start again"},
        {Close, 0, KXCC_OK, "close while grabbing ends the grab"},
        {Connected, 0, 0, "closed"},
        {Start, 0, KXCC_E_CALL_ORDER, "start after close"},
        {OpenWith, KXCC_ACCESS_CONTROL, KXCC_OK, "reopen"},
        {Close, 0, KXCC_OK, "close"},
        {Close, 0, KXCC_E_CALL_ORDER, "close twice"},
    };
    // Created outside the loop and its frames, because the state being tested belongs to this one
    // handle.
    jobject h = Camera(0);
    for (const auto& step : steps) {
        LocalFrame frame(env);
        jint got = 0;
        switch (step.action) {
            case OpenWith: got = Open(h, step.mode); break;
            case Close: got = Call("KX_CC_CloseDevice", h); break;
            case Start: got = Call("KX_CC_StartGrabbing", h); break;
            case Stop: got = Call("KX_CC_StopGrabbing", h); break;
            case Connected: got = Call("KX_CC_IsDeviceConnected", h); break;
        }
        // A mismatch does not end the walk, so one wrong transition can make later steps fail as
        // well. The first failure is the one to read.
        EXPECT_EQ(got, step.expected) << step.why;
    }
}

TEST_F(EmulatedCamera, AccessModesShareADeviceAsTheyPromise) {
    // Exclusive tolerates no other open handle, whichever comes first. Two controls clash, while
    // monitor goes together with control in either order and with another monitor.
    const struct {
        jint first, second, expected;
    } cases[] = {
        {KXCC_ACCESS_EXCLUSIVE, KXCC_ACCESS_EXCLUSIVE, KXCC_E_ACCESS_DENIED},
        {KXCC_ACCESS_EXCLUSIVE, KXCC_ACCESS_CONTROL, KXCC_E_ACCESS_DENIED},
        {KXCC_ACCESS_EXCLUSIVE, KXCC_ACCESS_MONITOR, KXCC_E_ACCESS_DENIED},
        {KXCC_ACCESS_CONTROL, KXCC_ACCESS_CONTROL, KXCC_E_ACCESS_DENIED},
        {KXCC_ACCESS_CONTROL, KXCC_ACCESS_EXCLUSIVE, KXCC_E_ACCESS_DENIED},
        {KXCC_ACCESS_CONTROL, KXCC_ACCESS_MONITOR, KXCC_OK},
        {KXCC_ACCESS_MONITOR, KXCC_ACCESS_EXCLUSIVE, KXCC_E_ACCESS_DENIED},
        {KXCC_ACCESS_MONITOR, KXCC_ACCESS_CONTROL, KXCC_OK},
        {KXCC_ACCESS_MONITOR, KXCC_ACCESS_MONITOR, KXCC_OK},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "mode " << c.first << " then " << c.second);
        FreshCameras();
        // Two handles on device 0 compete, and the one on device 1 shows that the restriction
        // belongs to the device and not to the whole emulator.
        jobject first = Camera(0), second = Camera(0), otherDevice = Camera(1);
        ASSERT_EQ(Open(first, c.first), KXCC_OK);
        EXPECT_EQ(Open(second, c.second), c.expected);
        EXPECT_EQ(Open(otherDevice, c.second), KXCC_OK) << "another device is not held";
        // An allowed pair has no refusal to follow up. The checks below are about a second handle
        // that was turned away.
        if (c.expected == KXCC_OK) continue;
        EXPECT_EQ(Call("KX_CC_CloseDevice", second), KXCC_E_CALL_ORDER) << "a refused open left it open";
        ASSERT_EQ(Call("KX_CC_CloseDevice", first), KXCC_OK);
        // The same handle and mode that were refused now succeed, so the refusal left nothing
        // behind on the handle.
        EXPECT_EQ(Open(second, c.second), KXCC_OK) << "after the holder closed";
    }
}

TEST_F(EmulatedCamera, DestroyingTheHolderFreesTheDevice) {
    // The raw pointer is kept because KX_CC_DestroyHandle is called directly, not through a Java
    // native.
    void* holder = KxEmu_CreateHandleForDevice(0);
    jobject first = NewHandle(holder), second = Camera(0);
    ASSERT_EQ(Open(first), KXCC_OK);
    ASSERT_EQ(Open(second), KXCC_E_ACCESS_DENIED);
    // There is no close before this, so the destroy itself has to release the exclusive hold.
    ASSERT_EQ(KX_CC_DestroyHandle(holder), KXCC_OK);
    EXPECT_EQ(Open(second), KXCC_OK);
}

TEST_F(EmulatedCamera, DestroyedAndUnknownHandlesAreRefused) {
    // No handle is created after the destroy below, so this pointer cannot come to mean a live one
    // during the test.
    void* destroyed = KxEmu_CreateHandleForDevice(0);
    ASSERT_EQ(KX_CC_DestroyHandle(destroyed), KXCC_OK);
    EXPECT_EQ(KX_CC_DestroyHandle(destroyed), KXCC_E_INVALID_HANDLE) << "destroyed twice";
    const struct {
        const char* what;
        void* sdkHandle;
    } stale[] = {
        {"destroyed", destroyed},
        {"never made", reinterpret_cast<void*>(uintptr_t{0x1234})},
        {"zero", nullptr},
    };
    const Setting& gvsp = kSettings[0];
    for (const auto& s : stale) {
        LocalFrame frame(env);
        SCOPED_TRACE(s.what);
        // The Java object exists even in the "zero" row, so the call passes the null check on the
        // handle object and the refusal comes from the SDK.
        jobject h = NewHandle(s.sdkHandle);
        jint v = 0;
        EXPECT_EQ(Open(h), KXCC_E_INVALID_HANDLE);
        EXPECT_EQ(Call("KX_CC_CloseDevice", h), KXCC_E_INVALID_HANDLE);
        EXPECT_EQ(Call("KX_CC_StartGrabbing", h), KXCC_E_INVALID_HANDLE);
        EXPECT_EQ(Set(gvsp, h, gvsp.value), KXCC_E_INVALID_HANDLE);
        EXPECT_EQ(Get(gvsp, h, &v), KXCC_E_INVALID_HANDLE);
        // This call has no way to report a bad handle and answers 0, just as it does for a closed
        // device.
        EXPECT_EQ(Call("KX_CC_IsDeviceConnected", h), 0);
    }
}

}  // namespace
