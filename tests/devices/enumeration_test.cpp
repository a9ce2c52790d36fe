// Device enumeration and the device-information query: the Java list and its order, what the SDK
// receives, how refusals and SDK failures reach Java, and 256 devices in one call.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devices/device_support.h"
#include "kxemu/control.h"
#include "natives.h"

// The native entry itself, called without the JVM in between so that whatever local references it
// leaves stay in the caller's frame, where they can be counted.

namespace {

using namespace kxtest;
using namespace kxtest::devices;

// The sum of the transport bits NestedOf knows, 0x1 and 0x4 to 0x200. Bit 0x2 is left out; the
// tests use that type for a record that has no nested object.
constexpr jint kAllTransports = 0x3FD;

// Takes a Handle and the record to fill, and returns the status as an int. So these tests look at
// a return code and expect no pending exception, where the enumeration members throw.
constexpr const char* kGetInfoSig = "(" KX_HANDLE_SIG KX_INFO_SIG ")I";

// Handles with the top bit of 32 set and, where pointers are wider, bits above 32.
#if UINTPTR_MAX > 0xFFFFFFFFu
const uintptr_t kSdkHandles[] = {0xCAFE0010u, static_cast<uintptr_t>(0xFEDCBA9876543210ull)};
#else
const uintptr_t kSdkHandles[] = {0xCAFE0010u, 0xFFFFFFF0u};
#endif

// The nested object that holds the serial number of a transport, or none.
struct Nested {
    // Name of the field in the Java device-information class.
    const char* object;
    // JNI type descriptor of that field; a field lookup needs it along with the name.
    const char* signature;
};
// The order matters: NestedOf picks entries by position, SerialOf compares with entry 0 to choose
// a width, and the GetDeviceInfo tests take entry 0 for GigE and entry 1 for USB3.
const Nested kNested[] = {
    {"gigEInfo", "L" KX_DEFINES "KX_GIGE_DEVICE_INFO;"}, {"usb3VInfo", "L" KX_DEFINES "KX_USB3_DEVICE_INFO;"},
    {"camLinfo", "L" KX_DEFINES "KX_CamL_DEV_INFO;"},    {"cmlInfo", "L" KX_DEFINES "KX_CML_DEVICE_INFO;"},
    {"cxpInfo", "L" KX_DEFINES "KX_CXP_DEVICE_INFO;"},   {"xofInfo", "L" KX_DEFINES "KX_XOF_DEVICE_INFO;"},
};
// Several transports share one nested object: 0x1, 0x10 and 0x40 use gigEInfo, 0x4 and 0x20 use
// usb3VInfo. The match is on the exact value, so a type such as 0x2, or a mix of bits such as 0x5,
// gives null.
const Nested* NestedOf(uint32_t type) {
    switch (type) {
        case 0x1: case 0x10: case 0x40: return &kNested[0];
        case 0x4: case 0x20: return &kNested[1];
        case 0x8: return &kNested[2];
        case 0x80: return &kNested[3];
        case 0x100: return &kNested[4];
        case 0x200: return &kNested[5];
        default: return nullptr;
    }
}

char* SerialField(KX_CC_DEVICE_INFO& r) {
    switch (r.transportLayerType) {
        case 0x1: case 0x10: case 0x40: return r.gigEInfo.serialNumber;
        case 0x4: case 0x20: return r.usb3VInfo.serialNumber;
        case 0x8: return r.camLinfo.serialNumber;
        // One member serves three transports here, though each has its own Java object. This
        // relies on the three native layouts keeping serialNumber in the same place.
        case 0x80: case 0x100: case 0x200: return r.cmlInfo.serialNumber;
        default: return nullptr;
    }
}
std::string SerialOf(KX_CC_DEVICE_INFO r) {
    char* s = SerialField(r);
    size_t width = NestedOf(r.transportLayerType) == &kNested[0] ? sizeof r.gigEInfo.serialNumber : 64;
    return s ? std::string(s, strnlen(s, width)) : std::string("<none>");
}

// Builds a record whose header fields all differ from zero when `macLow` does, so a field that was
// not copied shows. For example, Record(0x20, 0x101, "U-two") gets devTypeInfo 0x01000020.
KX_CC_DEVICE_INFO Record(uint32_t type, uint32_t macLow, const std::string& serial) {
    KX_CC_DEVICE_INFO r;
    // Bytes not set below stay zero, which also ends the serial number copied in without its
    // terminator.
    std::memset(&r, 0, sizeof r);
    r.majorVer = 3;
    r.macAddrHigh = 0xA0B1;
    r.macAddrLow = macLow;
    r.transportLayerType = type;
    r.devTypeInfo = 0x01000000u | type;
    // `serial` must be shorter than its field: nothing checks it here. For a type without a serial
    // field the argument is ignored and the bytes become 'A', so text wrongly read from them would
    // appear in a Java object that should still hold null.
    if (char* s = SerialField(r)) std::memcpy(s, serial.data(), serial.size());
    else std::memset(r.specificBytes, 'A', sizeof r.specificBytes);  // a transport nobody reads
    return r;
}

// What the SDK received on its last enumeration call.
struct Seen {
    // Adds up over calls, so a test that expects 1 in each round must reset g_seen between rounds.
    int calls = 0;
    uint32_t mask = 0;
    // A copy of the text, since the pointer is only looked at during the call. "<null>" stands for
    // a null pointer, to tell it from an empty name.
    std::string maker;
    uint32_t sort = 0;
    // Set by the by-interface override alone; the other members have no handle.
    void* handle = nullptr;
    // Whether the list held only zero bytes on arrival, taken before g_answer writes to it.
    bool listWasZero = false;
};
// Shared by the overrides, which write it, and the tests, which read it. Its address also serves
// as a handle that is merely not null.
Seen g_seen;
// While it is empty, Answer returns 0 and leaves the list as it came, which means success with no
// devices.
std::function<int(KX_CC_DEVICE_INFO_LIST*)> g_answer;  // the SDK's answer: fills the list, returns the status

// The common end of the four overrides. The call is counted before the null check, so even a call
// with a bad list is seen, and the zero check comes before the answer fills the list.
int Answer(KX_CC_DEVICE_INFO_LIST* list) {
    ++g_seen.calls;
    if (list == nullptr) return KXCC_E_PARAMETER;
    KX_CC_DEVICE_INFO_LIST zero;
    std::memset(&zero, 0, sizeof zero);
    g_seen.listWasZero = std::memcmp(list, &zero, sizeof zero) == 0;
    return g_answer ? g_answer(list) : 0;
}

// The SDK answers with these records, pointed to in this order.
std::function<int(KX_CC_DEVICE_INFO_LIST*)> Lists(const std::vector<KX_CC_DEVICE_INFO>& records,
                                                  std::vector<size_t> order, uint32_t count, int status = 0) {
    // `records` is held by reference, and the list gets pointers to its elements, so the vector
    // must outlive the calls and must not grow during them. `order` is copied and may be a
    // temporary.
    return [&records, order, count, status](KX_CC_DEVICE_INFO_LIST* list) {
        // The count is independent of the pointers written: a test may claim 1000 devices and
        // supply 256 pointers.
        list->nDeviceNum = count;
        for (size_t i = 0; i < order.size(); ++i)
            list->pDeviceInfo[i] = const_cast<KX_CC_DEVICE_INFO*>(&records[order[i]]);
        return status;
    };
}

enum class Which { Plain, Ex, Ex2, ByInterface };
struct Member {
    Which which;
    const char* sdk;
    const char* failure;  // errMsg when the SDK fails
};
// The by-interface member has a failure text of its own, with a small "failed"; the other three
// share one.
const Member kMembers[] = {
    {Which::Plain, "KX_CC_EnumDevices", "EnumDevices Failed!"},
    {Which::Ex, "KX_CC_EnumDevicesEx", "EnumDevices Failed!"},
    {Which::Ex2, "KX_CC_EnumDevicesEx2", "EnumDevices Failed!"},
    {Which::ByInterface, "KX_CC_EnumDevicesByInterface", "EnumDevicesByInterface failed!"},
};

// The overrides are not installed by SetUp, so a test can run against the emulator's own devices
// first or throughout, and switch when it calls InstallOverrides.
class DeviceEnumeration : public DeviceFixture {
protected:
    // Both results of one call: a test for a failure checks that `list` is null as well as what
    // was thrown.
    struct Outcome {
        jobject list;
        jthrowable thrown;
    };

    void SetUp() override {
        DeviceFixture::SetUp();
        g_seen = Seen();
        g_answer = nullptr;
    }
    void TearDown() override {
        // The answer may refer to a vector local to the test that has just ended, so it must not
        // be kept.
        g_answer = nullptr;
        DeviceFixture::TearDown();
    }

    // Each override notes the arguments its member has and leaves the rest of g_seen alone, then
    // passes the list to Answer. Fields a member does not set keep their old value until g_seen is
    // reset.
    static void InstallOverrides() {
        kxemu::Override<KxEmu_Override_KX_CC_EnumDevices>([](unsigned int mask, KX_CC_DEVICE_INFO_LIST* list) {
            g_seen.mask = mask;
            return Answer(list);
        });
        kxemu::Override<KxEmu_Override_KX_CC_EnumDevicesEx>(
            [](unsigned int mask, KX_CC_DEVICE_INFO_LIST* list, const char* maker) {
                g_seen.mask = mask;
                g_seen.maker = maker ? maker : "<null>";
                return Answer(list);
            });
        kxemu::Override<KxEmu_Override_KX_CC_EnumDevicesEx2>(
            [](unsigned int mask, KX_CC_DEVICE_INFO_LIST* list, const char* maker, unsigned int sort) {
                g_seen.mask = mask;
                g_seen.maker = maker ? maker : "<null>";
                g_seen.sort = sort;
                return Answer(list);
            });
        kxemu::Override<KxEmu_Override_KX_CC_EnumDevicesByInterface>([](void* h, KX_CC_DEVICE_INFO_LIST* list) {
            g_seen.handle = h;
            return Answer(list);
        });
    }

    // Calls one member; an absent maker or handle passes null. The exception, if any, is taken.
    Outcome Enumerate(Which which, jint mask = kAllTransports, const char* maker = "", jint sort = 0,
                      jobject handle = nullptr) {
        // A null `maker` stays a null Java reference, which is how the refusal of a missing
        // manufacturer is tested. An empty text is a valid argument and becomes an empty String.
        jstring name = maker ? Str(maker) : nullptr;
        jobject list = nullptr;
        switch (which) {
            case Which::Plain: list = CallObject("KX_CC_EnumDevices", "(I)Ljava/util/ArrayList;", mask); break;
            case Which::Ex:
                list = CallObject("KX_CC_EnumDevicesEx", "(ILjava/lang/String;)Ljava/util/ArrayList;", mask, name);
                break;
            case Which::Ex2:
                list = CallObject("KX_CC_EnumDevicesEx2", "(ILjava/lang/String;I)Ljava/util/ArrayList;", mask, name,
                                  sort);
                break;
            case Which::ByInterface:
                list = CallObject("KX_CC_EnumDevicesByInterface", "(" KX_HANDLE_SIG ")Ljava/util/ArrayList;", handle);
                break;
        }
        // The exception is taken right after the call, because most JNI functions must not be
        // called while one is pending, and the tests go on to use them.
        return {list, TakeException()};
    }
    // Calls a member with arguments it accepts. The by-interface member refuses a null Handle, so
    // it gets one holding the address of g_seen, which the override records and does not follow.
    Outcome EnumerateSome(Which which) {
        return Enumerate(which, kAllTransports, "", 0, which == Which::ByInterface ? NewHandle(&g_seen) : nullptr);
    }

    jobject NestedObject(jobject info, const Nested& n) { return Obj(info, n.object, n.signature); }
    // Goes from the record's Java transport type to the nested object that belongs to it. The
    // nested reference is released here because some tests call this for 256 devices within one
    // frame.
    std::string Serial(jobject info) {
        const Nested* n = NestedOf(static_cast<uint32_t>(Int(info, "transportLayerType")));
        if (n == nullptr) return "<none>";
        jobject nested = NestedObject(info, *n);
        std::string s = Text(nested, "serialNumber");
        env->DeleteLocalRef(nested);
        return s;
    }

    // The Java record describes `r`: its header, and its serial number where its transport has one.
    void ExpectDescribes(jobject info, const KX_CC_DEVICE_INFO& r) {
        // Java has no unsigned types, so the native value is cast to the signed type of the same
        // width: 0x80000000 would be compared as the lowest jint.
        EXPECT_EQ(Short(info, "majorVer"), static_cast<jshort>(r.majorVer));
        EXPECT_EQ(Int(info, "macAddrHigh"), static_cast<jint>(r.macAddrHigh));
        EXPECT_EQ(Int(info, "macAddrLow"), static_cast<jint>(r.macAddrLow));
        EXPECT_EQ(Int(info, "transportLayerType"), static_cast<jint>(r.transportLayerType));
        EXPECT_EQ(Int(info, "devTypeInfo"), static_cast<jint>(r.devTypeInfo));
        if (NestedOf(r.transportLayerType) != nullptr) {
            EXPECT_EQ(Serial(info), SerialOf(r));
            return;
        }
        for (const Nested& n : kNested) {  // header only: the nested objects as the constructor left them
            jobject nested = NestedObject(info, n);
            ASSERT_NE(nested, nullptr) << n.object;
            EXPECT_EQ(Text(nested, "serialNumber"), "<null>") << n.object;
            env->DeleteLocalRef(nested);
        }
    }
};

// Runs first against an emulator without devices, then against overrides that leave the list
// zeroed. Both must give an empty list, not null and not an exception.
TEST_F(DeviceEnumeration, FindingNothingIsAnEmptyList) {
    KxEmu_RemoveAllDevices();
    Outcome emulated = Enumerate(Which::Plain);
    ASSERT_EQ(emulated.thrown, nullptr);
    ASSERT_NE(emulated.list, nullptr);
    EXPECT_EQ(ListSize(emulated.list), 0);

    InstallOverrides();
    for (const Member& m : kMembers) {
        LocalFrame frame(env);
        SCOPED_TRACE(m.sdk);
        Outcome o = EnumerateSome(m.which);
        ASSERT_EQ(o.thrown, nullptr);
        ASSERT_NE(o.list, nullptr);
        EXPECT_EQ(ListSize(o.list), 0);
        EXPECT_EQ(g_seen.calls, 1);
        g_seen = Seen();
    }
}

TEST_F(DeviceEnumeration, EveryMemberListsTheDevicesInTheSdksPointerOrder) {
    const std::vector<KX_CC_DEVICE_INFO> records = {
        Record(0x1, 0x100, "G-one"), Record(0x20, 0x101, "U-two"), Record(0x2, 0x102, ""),
        Record(0x100, 0x103, "X-four"), Record(0x8, 0x104, "C-five"), Record(0x40, 0x105, "G-six"),
    };
    // Differs from the order of the records, so a library that sorted or walked the storage would
    // fail: the first device listed must be "X-four", the second "G-one". Record 2 has type 0x2
    // and is checked by its header only.
    const std::vector<size_t> order = {3, 0, 4, 2, 5, 1};
    g_answer = Lists(records, order, static_cast<uint32_t>(order.size()));
    InstallOverrides();
    for (const Member& m : kMembers) {
        // Frees the round's local references when it ends, so they do not add up over the members.
        LocalFrame frame(env);
        SCOPED_TRACE(m.sdk);
        Outcome o = EnumerateSome(m.which);
        ASSERT_EQ(o.thrown, nullptr);
        ASSERT_EQ(ListSize(o.list), static_cast<jint>(order.size()));
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(i);
            jobject info = ListGet(o.list, static_cast<jint>(i));
            ASSERT_TRUE(env->IsInstanceOf(info, FindClass(kInfoClass)));
            ExpectDescribes(info, records[order[i]]);
            env->DeleteLocalRef(info);
        }
    }
}

TEST_F(DeviceEnumeration, SdkFailureThrowsItsStatusAndReturnsNoList) {
    const std::vector<KX_CC_DEVICE_INFO> records = {Record(0x1, 1, "G-one"), Record(0x4, 2, "U-two")};
    // Includes 1 and -1 beside two codes with the top bit set: anything but 0 is a failure,
    // whatever its sign.
    const jint statuses[] = {static_cast<jint>(0x80000101u), 1, -1, static_cast<jint>(0x80000004u)};
    InstallOverrides();
    for (const Member& m : kMembers)
        for (jint status : statuses) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << m.sdk << " status " << status);
            g_answer = Lists(records, {0, 1}, 2, status);  // a list the library must not deliver
            Outcome o = EnumerateSome(m.which);
            EXPECT_EQ(o.list, nullptr);
            ExpectThrown(o.thrown, status, m.failure);
        }
}

TEST_F(DeviceEnumeration, RefusedArgumentsNeverReachTheSdk) {
    InstallOverrides();
    const struct {
        Which which;
        const char* sdk;
        jint code;
        const char* message;
    } cases[] = {
        {Which::Ex, "KX_CC_EnumDevicesEx", ERR_PARAMETER, "EnumDevices Failed!"},  // null manufacturer
        {Which::Ex2, "KX_CC_EnumDevicesEx2", ERR_PARAMETER, "EnumDevices Failed!"},
        {Which::ByInterface, "KX_CC_EnumDevicesByInterface", ERR_HANDLE, "Handle is null!"},  // null Handle
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.sdk);
        // The maker and the handle are both null, but each case's member takes only one of them,
        // so the refusal has a single cause.
        Outcome o = Enumerate(c.which, kAllTransports, nullptr, 0, nullptr);
        EXPECT_EQ(o.list, nullptr);
        ExpectThrown(o.thrown, c.code, c.message);
        // Counted by the emulator as well as by the override, so neither a call nor a changed
        // override can hide.
        EXPECT_EQ(KxEmu_CallCount(c.sdk), 0u);
        EXPECT_EQ(g_seen.calls, 0);
    }
}

TEST_F(DeviceEnumeration, MaskManufacturerAndSortReachTheSdkUnchanged) {
    InstallOverrides();
    // Values with the top bit set show that nothing is clamped: mask -1 must arrive as 0xFFFFFFFF,
    // and so must sort -1. The non-ASCII text is a split literal because a hex escape runs on over
    // hex digits and would swallow the "c" of "code".
    const struct {
        jint mask;
        const char* maker;  // modified UTF-8
        jint sort;
    } cases[] = {
        {0x1, "KxVision", 0},
        {-1, "", 3},
        {static_cast<jint>(0x80000200u), "\xC3\x9Cn\xC3\xAF" "code \xE2\x82\xAC", -1},
        {0, "a", 0x7FFFFFFF},
    };
    for (const auto& c : cases)
        for (Which which : {Which::Plain, Which::Ex, Which::Ex2}) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << "mask " << c.mask << " member " << static_cast<int>(which));
            g_seen = Seen();
            Outcome o = Enumerate(which, c.mask, c.maker, c.sort);
            ASSERT_EQ(o.thrown, nullptr);
            ASSERT_EQ(g_seen.calls, 1);
            EXPECT_TRUE(g_seen.listWasZero) << "the list must be zero-filled before the call";
            EXPECT_EQ(g_seen.mask, static_cast<uint32_t>(c.mask));
            if (which != Which::Plain) {
                EXPECT_EQ(g_seen.maker, c.maker);
            }
            if (which == Which::Ex2) {
                EXPECT_EQ(g_seen.sort, static_cast<uint32_t>(c.sort));
            }
        }
    // A handle passed through a signed 32-bit value would arrive changed: on a 64-bit platform
    // 0xCAFE0010 would widen to 0xFFFFFFFFCAFE0010, and the wider handle would lose its upper
    // half.
    for (uintptr_t h : kSdkHandles) {
        LocalFrame frame(env);
        g_seen = Seen();
        Outcome o = Enumerate(Which::ByInterface, 0, "", 0, NewHandle(reinterpret_cast<void*>(h)));
        ASSERT_EQ(o.thrown, nullptr);
        ASSERT_EQ(g_seen.calls, 1);
        EXPECT_TRUE(g_seen.listWasZero);
        EXPECT_EQ(g_seen.handle, reinterpret_cast<void*>(h));
    }
}

TEST_F(DeviceEnumeration, CountAboveTheListsRoomListsTheFirst256) {
    std::vector<KX_CC_DEVICE_INFO> records;
    std::vector<size_t> order;
    for (uint32_t i = 0; i < 256; ++i) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "S%03u", i);
        records.push_back(Record(0x1, i, serial));
        order.push_back(i);
    }
    InstallOverrides();
    // 257 is the first count too large. 0xFFFFFFFF is -1 when read as signed, so a signed
    // comparison with 256 would let it pass.
    for (uint32_t count : {257u, 1000u, 0xFFFFFFFFu})
        for (const Member& m : kMembers) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << m.sdk << " count " << count);
            // Only 256 pointers are written whatever the count claims; a reader that went by the
            // count would run past them.
            g_answer = Lists(records, order, count);
            Outcome o = EnumerateSome(m.which);
            ASSERT_EQ(o.thrown, nullptr);
            ASSERT_EQ(ListSize(o.list), 256);
            // Both ends, the second and one from the middle stand for the 256.
            for (jint i : {0, 1, 128, 255}) {
                jobject info = ListGet(o.list, i);
                ExpectDescribes(info, records[static_cast<size_t>(i)]);
                env->DeleteLocalRef(info);
            }
        }
}

TEST_F(DeviceEnumeration, TwoHundredFiftySixEmulatedDevicesHoldNoReferencePerDevice) {
    // The nine types with a nested object, taken in turn by i % 9, so each path that makes nested
    // objects runs many times.
    const uint32_t types[] = {0x1, 0x4, 0x8, 0x80, 0x100, 0x200, 0x10, 0x20, 0x40};
    std::vector<KX_CC_DEVICE_INFO> records;
    KxEmu_RemoveAllDevices();
    for (uint32_t i = 0; i < 256; ++i) {
        KX_CC_DEVICE_INFO r = Record(types[i % 9], 0x5000 + i, "serial-" + std::to_string(i));
        std::memset(r.gigEInfo.manufacturerName, 'm', 32);  // more texts, more Strings made per device
        records.push_back(r);
        ASSERT_EQ(KxEmu_AddDevice(&r, nullptr), 0);
    }

    // Asks for room for 16 references, far fewer than the devices. The loop below releases each
    // record after checking it to stay near that.
    ASSERT_EQ(env->PushLocalFrame(16), 0);
    Outcome o = Enumerate(Which::Plain, kAllTransports);
    ASSERT_EQ(o.thrown, nullptr);
    ASSERT_EQ(ListSize(o.list), 256);
    for (jint i = 0; i < 256; ++i) {
        jobject info = ListGet(o.list, i);
        ExpectDescribes(info, records[static_cast<size_t>(i)]);
        env->DeleteLocalRef(info);
    }
    env->PopLocalFrame(nullptr);

    // Called directly, the routine behind the native method leaves in the caller's frame the list it returns, and nothing else.
    jclass api = FindClass(kxtest::kApiClass);
    // The class was looked up before this count, so its reference is in both counts and the
    // difference is the call's own.
    int before = kxtest::LiveLocalReferences();
    jobject list = kx::natives::EnumDevices(env, api, kAllTransports);
    // Taken before the list is used, since the checks below might make references too.
    int after = kxtest::LiveLocalReferences();
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(ListSize(list), 256);
}

// ---- KX_CC_GetDeviceInfo ----

TEST_F(DeviceEnumeration, GetDeviceInfoRefusesNullArgumentsWithoutTheSdk) {
    int calls = 0;
    kxemu::Override<KxEmu_Override_KX_CC_GetDeviceInfo>([&](void*, KX_CC_DEVICE_INFO*) {
        ++calls;
        return 0;
    });
    jobject handle = NewHandle(reinterpret_cast<void*>(kSdkHandles[0]));
    jobject target = NewObject(kInfoClass);
    // The first case has both arguments null and fixes the order of the checks: the handle comes
    // first.
    const struct {
        jobject handle, target;
        jint result;
    } cases[] = {{nullptr, nullptr, ERR_HANDLE}, {nullptr, target, ERR_HANDLE}, {handle, nullptr, ERR_PARAMETER}};
    for (const auto& c : cases) {
        EXPECT_EQ(CallInt("KX_CC_GetDeviceInfo", kGetInfoSig, c.handle, c.target), c.result);
        ASSERT_EQ(TakeException(), nullptr);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(KxEmu_CallCount("KX_CC_GetDeviceInfo"), 0u);
}

// A target that lacks the record's fields (of another class, as a caller that bypasses Java's
// types can pass) is answered ERR_PARAMETER after the SDK's answer, with the error cleared.
TEST_F(DeviceEnumeration, GetDeviceInfoAnswersATargetWithoutTheFieldsAsAParameter) {
    // The SDK succeeds here, so ERR_PARAMETER can come only from writing to the target.
    kxemu::Override<KxEmu_Override_KX_CC_GetDeviceInfo>([](void*, KX_CC_DEVICE_INFO* r) {
        r->transportLayerType = KXCC_TLAYER_GIGE;
        return 0;
    });
    jobject handle = NewHandle(reinterpret_cast<void*>(kSdkHandles[0]));
    EXPECT_EQ(CallInt("KX_CC_GetDeviceInfo", kGetInfoSig, handle, NewObject("KxFixtures/FieldBag")), ERR_PARAMETER);
    EXPECT_EQ(TakeException(), nullptr);
}

TEST_F(DeviceEnumeration, GetDeviceInfoFailureLeavesTheTargetAsItWas) {
    // Differs from `before` in transport, address and serial number, so any part of it copied into
    // the target is noticed.
    const KX_CC_DEVICE_INFO written = Record(0x4, 0x77, "U-after");
    int answer = 0;
    kxemu::Override<KxEmu_Override_KX_CC_GetDeviceInfo>([&](void*, KX_CC_DEVICE_INFO* info) {
        if (info == nullptr) return KXCC_E_PARAMETER;
        *info = written;  // what a failing SDK may have written all the same
        return answer;
    });
    jobject target = NewObject(kInfoClass);
    const KX_CC_DEVICE_INFO before = Record(0x1, 0x42, "G-before");
    jclass cls = env->GetObjectClass(target);
    env->SetShortField(target, env->GetFieldID(cls, "majorVer", "S"), static_cast<jshort>(before.majorVer));
    env->SetIntField(target, env->GetFieldID(cls, "macAddrHigh", "I"), static_cast<jint>(before.macAddrHigh));
    env->SetIntField(target, env->GetFieldID(cls, "macAddrLow", "I"), static_cast<jint>(before.macAddrLow));
    env->SetIntField(target, env->GetFieldID(cls, "transportLayerType", "I"), 0x1);
    env->SetIntField(target, env->GetFieldID(cls, "devTypeInfo", "I"), static_cast<jint>(before.devTypeInfo));
    jobject gige = NestedObject(target, kNested[0]);
    SetText(gige, "serialNumber", "G-before");
    jobject handle = NewHandle(reinterpret_cast<void*>(kSdkHandles[0]));
    for (jint status : {static_cast<jint>(0x80000103u), 1, -1}) {
        SCOPED_TRACE(status);
        answer = status;
        EXPECT_EQ(CallInt("KX_CC_GetDeviceInfo", kGetInfoSig, handle, target), status);
        ASSERT_EQ(TakeException(), nullptr);
        // Checks the header and the GigE serial number against the values set before the loop. The
        // target is shared by all rounds, so a change made in one would also fail the next.
        ExpectDescribes(target, before);
        // The answer was a USB3 record, so its serial number would have landed in this object.
        jobject usb = NestedObject(target, kNested[1]);
        EXPECT_EQ(Text(usb, "serialNumber"), "<null>");
        env->DeleteLocalRef(usb);
    }
}

TEST_F(DeviceEnumeration, GetDeviceInfoFillsTheNestedObjectsTheTargetHolds) {
    KX_CC_DEVICE_INFO device = Record(0x1, 0x99, "GE-777");
    device.gigEInfo.currentIp = 0x0A000001u;
    void* received = nullptr;
    bool zeroFilled = false;
    kxemu::Override<KxEmu_Override_KX_CC_GetDeviceInfo>([&](void* h, KX_CC_DEVICE_INFO* info) {
        received = h;
        if (info == nullptr) return KXCC_E_PARAMETER;
        KX_CC_DEVICE_INFO zero;
        std::memset(&zero, 0, sizeof zero);
        zeroFilled = std::memcmp(info, &zero, sizeof zero) == 0;
        *info = device;
        return 0;
    });
    for (uintptr_t h : kSdkHandles) {
        LocalFrame frame(env);
        jobject target = NewObject(kInfoClass);
        // Kept from before the call, to tell filling this object from replacing it with a new one
        // that has the same contents.
        jobject gigeBefore = NestedObject(target, kNested[0]);
        EXPECT_EQ(CallInt("KX_CC_GetDeviceInfo", kGetInfoSig, NewHandle(reinterpret_cast<void*>(h)), target), 0);
        ASSERT_EQ(TakeException(), nullptr);
        EXPECT_EQ(received, reinterpret_cast<void*>(h));
        EXPECT_TRUE(zeroFilled) << "the SDK must receive a zero-filled record";
        ExpectDescribes(target, device);
        jobject gige = NestedObject(target, kNested[0]);
        EXPECT_TRUE(env->IsSameObject(gige, gigeBefore)) << "the target's own nested object is filled";
        EXPECT_EQ(Text(gige, "currentIp"), "10.0.0.1");
    }
}

TEST_F(DeviceEnumeration, EmulatedDevicesDescribeThemselvesThroughTheirHandles) {
    // Without this, an emulator with no devices would let the loop pass without checking anything.
    ASSERT_GT(KxEmu_DeviceCount(), 0u);
    for (unsigned int i = 0; i < KxEmu_DeviceCount(); ++i) {
        LocalFrame frame(env);
        SCOPED_TRACE(i);
        KX_CC_DEVICE_INFO r;
        // The emulator's own record is the expected value, read apart from the handle and the
        // library under test.
        ASSERT_EQ(KxEmu_GetDeviceRecord(i, &r), 0);
        void* h = KxEmu_CreateHandleForDevice(i);
        ASSERT_NE(h, nullptr);
        jobject target = NewObject(kInfoClass);
        EXPECT_EQ(CallInt("KX_CC_GetDeviceInfo", kGetInfoSig, NewHandle(h), target), 0);
        ASSERT_EQ(TakeException(), nullptr);
        ExpectDescribes(target, r);
    }
}

}  // namespace
