// Handle creation and the accessibility test: which SDK function each overload reaches, the record
// the SDK receives, the new Handle, and how refusals and SDK failures reach Java.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "devices/device_support.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;
using namespace kxtest::devices;

constexpr const char* kGigESig = "L" KX_DEFINES "KX_GIGE_DEVICE_INFO;";
constexpr const char* kAccessibleSig = "(" KX_INFO_SIG "I)I";

// One row for each way Java can create a handle. sdk names the function that must be called, and
// other the one whose call count must not move.
struct Overload {
    const char* label;
    int withLog;  // -1: the overload without the boolean
    const char* sdk;
    const char* other;
};
// The first two rows expect the same function: leaving the boolean out means the same as passing
// true.
const Overload kOverloads[] = {
    {"(info)", -1, "KX_CC_CreateHandle", "KX_CC_CreateHandleWithoutLog"},
    {"(info, true)", 1, "KX_CC_CreateHandle", "KX_CC_CreateHandleWithoutLog"},
    {"(info, false)", 0, "KX_CC_CreateHandleWithoutLog", "KX_CC_CreateHandle"},
};

// SDK handles and the Java long each must become: zero-extended, never sign-extended.
const struct {
    uintptr_t sdk;
    jlong java;
} kHandles[] = {
    {0xCAFE0010u, 0x00000000CAFE0010ll},
    {0xFFFFFFFFu, 0x00000000FFFFFFFFll},
#if UINTPTR_MAX > 0xFFFFFFFFu
    {static_cast<uintptr_t>(0xFEDCBA9876543210ull), static_cast<jlong>(0xFEDCBA9876543210ull)},
#endif
};

// What the SDK received on its last call, and what it answers.
struct Sdk {
    int calls = 0;
    std::string function;
    bool handleWasNull = false;
    KX_CC_DEVICE_INFO record{};
    unsigned int mode = 0;
    int status = 0;         // of the CreateHandle functions; the handle is written on success only
    int accessible = 0;     // the answer of KX_CC_IsDeviceAccessible
    uintptr_t handle = 0;
};
// Holds both what was received and what will be answered, so assigning a fresh Sdk() also resets
// the answers. Tests therefore reset it first and set status, handle or accessible afterwards.
Sdk g_sdk;

// Shared by both creation overrides, with the name telling them apart. The incoming *h is examined
// before it is written, since afterwards its first value is lost. On failure *h is left alone, so
// a handle that Java received in that case could not have come from here.
int Create(const char* function, void** h, const KX_CC_DEVICE_INFO* info) {
    ++g_sdk.calls;
    g_sdk.function = function;
    if (h == nullptr || info == nullptr) return KXCC_E_PARAMETER;
    g_sdk.handleWasNull = *h == nullptr;
    g_sdk.record = *info;
    if (g_sdk.status == 0) *h = reinterpret_cast<void*>(g_sdk.handle);
    return g_sdk.status;
}

class DeviceHandles : public DeviceFixture {
protected:
    struct Outcome {
        jobject handle;
        jthrowable thrown;
    };

    void SetUp() override {
        DeviceFixture::SetUp();
        g_sdk = Sdk();
    }

    // The lambdas capture nothing and work through g_sdk, so they are installed once per test and
    // follow each change of the answers.
    static void InstallOverrides() {
        KxEmu_Override_KX_CC_CreateHandle([](void** h, const KX_CC_DEVICE_INFO* info) {
            return Create("KX_CC_CreateHandle", h, info);
        });
        KxEmu_Override_KX_CC_CreateHandleWithoutLog([](void** h, const KX_CC_DEVICE_INFO* info) {
            return Create("KX_CC_CreateHandleWithoutLog", h, info);
        });
        KxEmu_Override_KX_CC_IsDeviceAccessible([](const KX_CC_DEVICE_INFO* info, unsigned int mode) {
            ++g_sdk.calls;
            g_sdk.function = "KX_CC_IsDeviceAccessible";
            // The call is already counted at this point, so a null record that reached the SDK
            // would still be noticed by the tests.
            if (info == nullptr) return KXCC_E_PARAMETER;
            g_sdk.record = *info;
            g_sdk.mode = mode;
            return g_sdk.accessible;
        });
    }

    Outcome CreateHandle(const Overload& o, jobject info) {
        // A negative withLog selects the signature without the boolean; otherwise "Z" is added and
        // 0 or 1 becomes the Java value. The exception is taken after the call, which leaves none
        // pending for the checks that follow.
        jobject h = o.withLog < 0
                        ? CallObject("KX_CC_CreateHandle", "(" KX_INFO_SIG ")" KX_HANDLE_SIG, info)
                        : CallObject("KX_CC_CreateHandle", "(" KX_INFO_SIG "Z)" KX_HANDLE_SIG, info,
                                     static_cast<jboolean>(o.withLog ? JNI_TRUE : JNI_FALSE));
        return {h, TakeException()};
    }
    jint IsDeviceAccessible(jobject info, jint mode) {
        jint r = CallInt("KX_CC_IsDeviceAccessible", kAccessibleSig, info, mode);
        // EXPECT and not ASSERT, because the helper has to return a value; the test goes on with
        // the answer it got.
        EXPECT_EQ(TakeException(), nullptr) << "KX_CC_IsDeviceAccessible never throws";
        return r;
    }

    void SetInt(jobject obj, const char* name, jint v) {
        jclass cls = env->GetObjectClass(obj);
        env->SetIntField(obj, env->GetFieldID(cls, name, "I"), v);
        env->DeleteLocalRef(cls);
    }
    jobject Gige(jobject info) { return Obj(info, "gigEInfo", kGigESig); }
    // nested may be null, which is how the header-only test takes away the object that the
    // constructor put there.
    void SetGige(jobject info, jobject nested) {
        jclass cls = env->GetObjectClass(info);
        env->SetObjectField(info, env->GetFieldID(cls, "gigEInfo", kGigESig), nested);
        env->DeleteLocalRef(cls);
    }

    // A GigE camera as Java describes it, and the record the SDK must receive for it.
    jobject GigEInfo(uint32_t type = 0x1) {
        jobject info = NewObject(kInfoClass);
        SetInt(info, "macAddrHigh", 0xA0B1);
        SetInt(info, "macAddrLow", static_cast<jint>(0x80C0FFEEu));
        SetInt(info, "transportLayerType", static_cast<jint>(type));
        SetInt(info, "devTypeInfo", 0x01020001);
        jobject gige = Gige(info);
        SetText(gige, "serialNumber", "GE-REC");
        SetText(gige, "currentIp", "10.0.0.1");
        SetInt(gige, "Reserved1", -1);
        env->DeleteLocalRef(gige);
        return info;
    }
    static KX_CC_DEVICE_INFO GigEHeader(uint32_t type = 0x1) {
        KX_CC_DEVICE_INFO r;
        // The record is later compared byte by byte over its whole size, so bytes that no field
        // covers must be zero as well.
        std::memset(&r, 0, sizeof r);
        r.macAddrHigh = 0xA0B1;
        r.macAddrLow = 0x80C0FFEEu;
        r.transportLayerType = type;
        r.devTypeInfo = 0x01020001;
        return r;
    }
    static KX_CC_DEVICE_INFO GigERecord() {
        KX_CC_DEVICE_INFO r = GigEHeader();
        std::memcpy(r.gigEInfo.serialNumber, "GE-REC", 6);
        r.gigEInfo.currentIp = 0x0A000001u;
        r.gigEInfo.Reserved1 = 0xFFFFFFFFu;
        return r;
    }

    // Comparing the whole record also catches bytes written where nothing should be, which a check
    // of single fields would miss. It stops at the first difference, since the offset is enough to
    // find the field and a shifted record would otherwise report hundreds of bytes.
    static void ExpectReceived(const KX_CC_DEVICE_INFO& want) {
        const auto* got = reinterpret_cast<const uint8_t*>(&g_sdk.record);
        const auto* expected = reinterpret_cast<const uint8_t*>(&want);
        for (size_t i = 0; i < sizeof want; ++i)
            if (got[i] != expected[i]) {
                ADD_FAILURE() << "the SDK's record differs first at byte " << i;
                return;
            }
    }
};

TEST_F(DeviceHandles, NullDeviceInfoThrowsWithoutReachingTheSdk) {
    InstallOverrides();
    for (const Overload& o : kOverloads) {
        LocalFrame frame(env);
        SCOPED_TRACE(o.label);
        Outcome r = CreateHandle(o, nullptr);
        EXPECT_EQ(r.handle, nullptr);
        ExpectThrown(r.thrown, ERR_PARAMETER, "device info is null");
    }
    EXPECT_EQ(g_sdk.calls, 0);
    // The emulator's own counts are checked beside g_sdk.calls, and for both functions, so a call
    // to the wrong one would not go unnoticed.
    EXPECT_EQ(KxEmu_CallCount("KX_CC_CreateHandle"), 0u);
    EXPECT_EQ(KxEmu_CallCount("KX_CC_CreateHandleWithoutLog"), 0u);
}

TEST_F(DeviceHandles, SdkFailureThrowsItsStatusAndNoHandle) {
    InstallOverrides();
    // Two SDK codes and the plain values 1 and -1: whatever is not zero counts as failure, and the
    // exception must carry the number unchanged.
    const jint statuses[] = {KXCC_E_NOT_FOUND, KXCC_E_ACCESS_DENIED, 1, -1};
    for (const Overload& o : kOverloads)
        for (jint status : statuses) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << o.label << " status " << status);
            g_sdk = Sdk();
            g_sdk.status = status;
            Outcome r = CreateHandle(o, GigEInfo());
            EXPECT_EQ(r.handle, nullptr);
            ExpectThrown(r.thrown, status, "CreateHandle fail");
            EXPECT_EQ(g_sdk.function, o.sdk);
        }
}

TEST_F(DeviceHandles, EachOverloadReachesItsSdkFunctionAndWrapsTheHandleZeroExtended) {
    InstallOverrides();
    for (const Overload& o : kOverloads)
        for (const auto& h : kHandles) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << o.label << " handle 0x" << std::hex << h.sdk);
            // The counts are not reset between rounds and grow through the nine or so
            // combinations, so just the difference across this one call says anything.
            unsigned int before = KxEmu_CallCount(o.sdk), otherBefore = KxEmu_CallCount(o.other);
            g_sdk = Sdk();
            g_sdk.handle = h.sdk;
            Outcome r = CreateHandle(o, GigEInfo());
            ASSERT_EQ(r.thrown, nullptr);
            EXPECT_EQ(KxEmu_CallCount(o.sdk), before + 1);
            EXPECT_EQ(KxEmu_CallCount(o.other), otherBefore);
            EXPECT_EQ(g_sdk.function, o.sdk);
            EXPECT_TRUE(g_sdk.handleWasNull) << "the handle variable must be null before the call";
            // The record is checked together with the handle, because both overloads must fill it
            // in the same way whichever SDK function they end in.
            ExpectReceived(GigERecord());

            ASSERT_NE(r.handle, nullptr);
            ASSERT_TRUE(env->IsInstanceOf(r.handle, FindClass(kxtest::kHandleClass)));
            // The Java object holds the SDK handle as a long. The three fields checked below must
            // be zero in a new Handle, since creation registers nothing.
            EXPECT_EQ(Long(r.handle, "handle"), h.java);
            for (const char* untouched : {"imageCallParam", "exceptionCallParam", "eventCallParam"})
                EXPECT_EQ(Long(r.handle, untouched), 0) << untouched;
        }
}

// A record the library cannot fill past its header still reaches the SDK, which decides.
TEST_F(DeviceHandles, HeaderOnlyRecordsStillReachTheSdk) {
    InstallOverrides();
    const struct {
        const char* label;
        uint32_t type;
        bool nullNested;
    } cases[] = {{"transport type 2", 0x2, false}, {"null gigEInfo", 0x1, true}};
    for (const auto& c : cases) {
        for (const Overload& o : kOverloads)
            for (int status : {0, KXCC_E_NOT_SUPPORTED}) {
                LocalFrame frame(env);
                SCOPED_TRACE(testing::Message() << c.label << " " << o.label << " status " << status);
                jobject info = GigEInfo(c.type);
                if (c.nullNested) SetGige(info, nullptr);
                g_sdk = Sdk();
                g_sdk.status = status;
                g_sdk.handle = kHandles[0].sdk;
                Outcome r = CreateHandle(o, info);
                ASSERT_EQ(g_sdk.calls, 1);
                ExpectReceived(GigEHeader(c.type));
                // Success and failure are both tried to show that the library adds no verdict of
                // its own: an incomplete record gives a Handle if the SDK returns 0, and the SDK's
                // status if it does not.
                if (status == 0) {
                    EXPECT_EQ(r.thrown, nullptr);
                    ASSERT_NE(r.handle, nullptr);
                    EXPECT_EQ(Long(r.handle, "handle"), kHandles[0].java);
                } else {
                    EXPECT_EQ(r.handle, nullptr);
                    ExpectThrown(r.thrown, status, "CreateHandle fail");
                }
            }
        // The accessibility test has no overloads, so it runs once per case, after the loops over
        // the creation calls. It gets a new info, since the earlier ones went away with their
        // frames.
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        jobject info = GigEInfo(c.type);
        if (c.nullNested) SetGige(info, nullptr);
        g_sdk = Sdk();
        g_sdk.accessible = 1;
        EXPECT_EQ(IsDeviceAccessible(info, KXCC_ACCESS_CONTROL), 1);
        ASSERT_EQ(g_sdk.calls, 1);
        ExpectReceived(GigEHeader(c.type));
    }
}

TEST_F(DeviceHandles, AccessibilityOfNoDeviceIsZeroWithoutTheSdk) {
    InstallOverrides();
    // The override would answer 1, so a 0 can come just from the library refusing the null info.
    g_sdk.accessible = 1;
    EXPECT_EQ(IsDeviceAccessible(nullptr, KXCC_ACCESS_EXCLUSIVE), 0);
    EXPECT_EQ(g_sdk.calls, 0);
    EXPECT_EQ(KxEmu_CallCount("KX_CC_IsDeviceAccessible"), 0u);
}

TEST_F(DeviceHandles, AccessibilityIsTheSdksAnswerForTheModeGiven) {
    InstallOverrides();
    const struct {
        jint mode;
        int answer;
    } cases[] = {{KXCC_ACCESS_EXCLUSIVE, 1}, {KXCC_ACCESS_MONITOR, 0}, {-1, 7}, {0, INT_MIN}, {INT_MAX, -1}};
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " answer " << c.answer);
        g_sdk = Sdk();
        g_sdk.accessible = c.answer;
        EXPECT_EQ(IsDeviceAccessible(GigEInfo(), c.mode), c.answer);
        ASSERT_EQ(g_sdk.calls, 1);
        EXPECT_EQ(g_sdk.mode, static_cast<unsigned int>(c.mode));
        ExpectReceived(GigERecord());
    }
}

// Without overrides: what an enumeration delivers opens, answers accessibility and describes
// itself through its new handle; a device the SDK does not know fails with the SDK's status.
TEST_F(DeviceHandles, EnumeratedDevicesBecomeHandlesOfTheSameDevices) {
    jobject list = CallObject("KX_CC_EnumDevices", "(I)Ljava/util/ArrayList;", static_cast<jint>(0x3FD));
    ASSERT_EQ(TakeException(), nullptr);
    jclass listClass = FindClass("java/util/ArrayList");
    jint n = env->CallIntMethod(list, env->GetMethodID(listClass, "size", "()I"));
    ASSERT_FALSE(env->ExceptionCheck());
    // The loop uses i both as list position and as emulator index, so the two must have the same
    // length, and the field comparison at the end of the loop shows they have the same order.
    ASSERT_EQ(static_cast<unsigned int>(n), KxEmu_DeviceCount());
    for (jint i = 0; i < n; ++i) {
        LocalFrame frame(env);
        SCOPED_TRACE(i);
        jobject info = env->CallObjectMethod(list, env->GetMethodID(listClass, "get", "(I)Ljava/lang/Object;"), i);
        ASSERT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(IsDeviceAccessible(info, KXCC_ACCESS_EXCLUSIVE), 1);
        // The three overloads take turns, for example device 4 uses kOverloads[1], so a full run
        // needs one handle per device and still covers them when three or more devices exist.
        Outcome r = CreateHandle(kOverloads[i % 3], info);
        ASSERT_EQ(r.thrown, nullptr);
        ASSERT_NE(r.handle, nullptr);
        ASSERT_NE(Long(r.handle, "handle"), 0);

        // Closes the circle: the new Handle is asked for its device, and the answer is compared
        // with the emulator's record, not with the info it was made from. An error that changed
        // both Java objects alike would still be found.
        jobject described = NewObject(kInfoClass);
        EXPECT_EQ(CallInt("KX_CC_GetDeviceInfo", "(" KX_HANDLE_SIG KX_INFO_SIG ")I", r.handle, described), 0);
        ASSERT_EQ(TakeException(), nullptr);
        KX_CC_DEVICE_INFO record;
        ASSERT_EQ(KxEmu_GetDeviceRecord(static_cast<unsigned int>(i), &record), 0);
        EXPECT_EQ(Int(described, "transportLayerType"), static_cast<jint>(record.transportLayerType));
        EXPECT_EQ(Int(described, "macAddrLow"), static_cast<jint>(record.macAddrLow));
        EXPECT_EQ(Int(described, "devTypeInfo"), static_cast<jint>(record.devTypeInfo));
    }

    LocalFrame frame(env);
    jobject stranger = GigEInfo();
    // Replaces the 0xA0B1 set by GigEInfo, which leaves a well-formed GigE record with another
    // address. The two members report it differently: accessibility answers 0 without an
    // exception, while creation throws KXCC_E_NOT_FOUND.
    SetInt(stranger, "macAddrHigh", 0x0BAD);
    EXPECT_EQ(IsDeviceAccessible(stranger, KXCC_ACCESS_EXCLUSIVE), 0);
    Outcome r = CreateHandle(kOverloads[0], stranger);
    EXPECT_EQ(r.handle, nullptr);
    ExpectThrown(r.thrown, KXCC_E_NOT_FOUND, "CreateHandle fail");
}

}  // namespace
