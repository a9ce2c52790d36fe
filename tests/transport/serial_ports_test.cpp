// Camera Link serial ports: the port list record the SDK receives from a Java array, and the list
// of KX_CAML_SERIAL_PORT made from the record the SDK fills.
#include <string>
#include <vector>

#include "transport/transport_support.h"

namespace {

using namespace kxtest;
using namespace kxtest::transport;

// The parameter is an Object array, so elements of any class, or null, can arrive and must be
// coped with one by one.
constexpr const char* kSetSig = "([Ljava/lang/Object;)I";
constexpr const char* kGetSig = "()Ljava/util/ArrayList;";
constexpr const char* kPortClass = KX_DEFINES "KX_CAML_SERIAL_PORT";
// Bytes per name. The record is a 4-byte count, 64 slots and 16 reserved bytes: 4 + 64 * 80 =
// 5124, and 5140 in all.
constexpr size_t kSlot = 80;

// Shared by both overrides: record is what the SDK found on entry, fill is what the getter hands
// back.
struct Sdk {
    int calls = 0;
    std::vector<uint8_t> record;
    KX_CAML_SERIAL_PORT_LIST fill{};
    int status = 0;
};
Sdk g_sdk;

// The name in slot `s` of a port list record as bytes, up to its zero byte.
std::string Slot(const std::vector<uint8_t>& record, size_t s) {
    const char* at = reinterpret_cast<const char*>(record.data() + 4 + kSlot * s);
    // The length is bounded because a name may fill its slot with no zero byte; an unbounded read
    // would run into the next slot.
    return std::string(at, strnlen(at, kSlot));
}

class SerialPorts : public TransportFixture {
  protected:
    void SetUp() override {
        TransportFixture::SetUp();
        g_sdk = Sdk();
        KxEmu_Override_KX_CAML_SetEnumSerialPorts([](const KX_CAML_SERIAL_PORT_LIST* list) {
            ++g_sdk.calls;
            g_sdk.record = BytesOf(*list);
            return g_sdk.status;
        });
        KxEmu_Override_KX_CAML_GetSerialPortList([](KX_CAML_SERIAL_PORT_LIST* list) {
            ++g_sdk.calls;
            // Taken before the next line overwrites the record, so it shows what the caller had
            // prepared.
            g_sdk.record = BytesOf(*list);
            *list = g_sdk.fill;
            return g_sdk.status;
        });
    }
    jobject Port(const char* name) {
        jobject p = NewObject(kPortClass);
        SetText(p, "serialPort", name);
        return p;
    }
    jobjectArray Array(const std::vector<jobject>& elements) {
        jclass object = FindClass("java/lang/Object");
        jobjectArray a = env->NewObjectArray(static_cast<jsize>(elements.size()), object, nullptr);
        for (size_t i = 0; i < elements.size(); ++i)
            env->SetObjectArrayElement(a, static_cast<jsize>(i), elements[i]);
        env->DeleteLocalRef(object);
        return a;
    }
    jint Set(jobjectArray ports) { return CallStatus("KX_CAML_SetEnumSerialPorts", kSetSig, ports); }
    // Takes an explicit length so that tests can write names without a zero byte or with invalid
    // bytes. Nothing is checked: n must be at most 80 and slot below 64.
    void Name(uint32_t slot, const char* bytes, size_t n) {
        std::memcpy(g_sdk.fill.serialPorts[slot].serialPort, bytes, n);
    }
};

TEST_F(SerialPorts, SeventyNamesPassTheFirstSixtyFour) {
    std::vector<jobject> ports;
    for (int i = 0; i < 70; ++i) ports.push_back(Port(("ttyUSB" + std::to_string(i)).c_str()));
    g_sdk.status = kFailure;
    EXPECT_EQ(Set(Array(ports)), kFailure) << "the SDK's status unchanged";
    ASSERT_EQ(g_sdk.calls, 1);
    ASSERT_EQ(g_sdk.record.size(), 5140u);
    // The last six names are dropped without an error of their own; the count covers only what was
    // stored.
    EXPECT_EQ(At(g_sdk.record, 0, 4), 64u);
    for (size_t s = 0; s < 64; ++s) ASSERT_EQ(Slot(g_sdk.record, s), "ttyUSB" + std::to_string(s));
    EXPECT_TRUE(ZeroFrom(g_sdk.record, 5124)) << "reserved bytes stay zero";
}

TEST_F(SerialPorts, UnnamedElementsAreSkippedAndTheRestPackedInOrder) {
    jobject noField = NewObject("KxFixtures/FieldBag");  // no serialPort field at all
    // Of six elements only "COM3" and "ttyS1" have a usable name. They take slots 0 and 1, leaving
    // no gaps for the skipped ones.
    ASSERT_EQ(Set(Array({kNoObject, Port(nullptr), Port("COM3"), Port(""), noField, Port("ttyS1")})), 0);
    EXPECT_EQ(At(g_sdk.record, 0, 4), 2u);
    EXPECT_EQ(Slot(g_sdk.record, 0), "COM3");
    EXPECT_EQ(Slot(g_sdk.record, 1), "ttyS1");
    EXPECT_TRUE(ZeroFrom(g_sdk.record, 4 + 2 * kSlot));
}

TEST_F(SerialPorts, ALongNameIsCutToItsSlotOnACharacterBoundary) {
    const std::string ascii(100, 'a');
    // 78 + 2 bytes fill the slot and leave no room for the zero byte. Cutting at 79 would split
    // the character, so all of it goes and 78 bytes remain.
    const std::string split =
        std::string(78, 'b') + "\xC3\xA9";  // the two-byte character would end at byte 80
    ASSERT_EQ(Set(Array({Port(ascii.c_str()), Port(split.c_str()), Port("next")})), 0);
    EXPECT_EQ(At(g_sdk.record, 0, 4), 3u);
    EXPECT_EQ(Slot(g_sdk.record, 0), std::string(79, 'a')) << "room left for the zero byte";
    EXPECT_EQ(Slot(g_sdk.record, 1), std::string(78, 'b'));
    EXPECT_EQ(Slot(g_sdk.record, 2), "next") << "the neighbour slot untouched";
}

TEST_F(SerialPorts, ANullOrEmptyArrayPassesNoName) {
    // The cast gives both elements the same type, which the braced list needs to deduce its own.
    for (jobjectArray a : {static_cast<jobjectArray>(nullptr), Array({})}) {
        g_sdk.calls = 0;
        EXPECT_EQ(Set(a), 0);
        // Having no names is not an error: the SDK is still called, with a count of 0.
        ASSERT_EQ(g_sdk.calls, 1);
        EXPECT_TRUE(ZeroFrom(g_sdk.record, 0));
    }
}

TEST_F(SerialPorts, TheListHoldsOnePortPerSlotBelowTheCount) {
    Name(0, "ttyS0", 5);
    Name(1, std::string(80, 'x').data(), 80);  // fills the slot: no zero byte
    // The literal is split because a hex escape takes every hex digit that follows, so "\xFF9"
    // would be read as one escape.
    Name(2,
         "COM\xFF"
         "9",
         5);  // a byte that starts no character
    g_sdk.fill.nSerialPortNum = 3;
    jobject list = CallObject("KX_CAML_GetSerialPortList", kGetSig);
    ASSERT_EQ(TakeException(), nullptr);
    EXPECT_TRUE(ZeroFrom(g_sdk.record, 0)) << "zero-filled before the call";
    ASSERT_EQ(ListSize(list), 3);
    jclass portClass = FindClass(kPortClass);
    // The third text stops at the invalid byte; the "9" after it is lost too.
    const std::string want[] = {"ttyS0", std::string(80, 'x'), "COM"};
    for (jint i = 0; i < 3; ++i) {
        jobject port = ListGet(list, i);
        EXPECT_TRUE(env->IsInstanceOf(port, portClass));
        EXPECT_EQ(Text(port, "serialPort"), want[i]) << i;
    }
}

TEST_F(SerialPorts, ACountAboveTheSlotsReadsNoFurther) {
    for (uint32_t s = 0; s < KXCC_SERIAL_PORT_MAX; ++s) Name(s, "p", 1);
    // Slot 999 would start at byte 4 + 999 * 80 = 79924, far outside the 5140-byte record, so the
    // count must be capped at 64.
    g_sdk.fill.nSerialPortNum = 1000;
    jobject list = CallObject("KX_CAML_GetSerialPortList", kGetSig);
    ASSERT_EQ(TakeException(), nullptr);
    EXPECT_EQ(ListSize(list), 64);

    g_sdk.fill = KX_CAML_SERIAL_PORT_LIST{};
    list = CallObject("KX_CAML_GetSerialPortList", kGetSig);
    ASSERT_EQ(TakeException(), nullptr);
    // With no ports the caller gets an empty list, not null.
    EXPECT_EQ(ListSize(list), 0) << "no port known";
}

TEST_F(SerialPorts, AFailingSdkThrows) {
    g_sdk.status = kFailure;
    // A port is on offer, yet the failing status wins: the result is null and the exception
    // carries the status.
    g_sdk.fill.nSerialPortNum = 1;
    EXPECT_EQ(CallObject("KX_CAML_GetSerialPortList", kGetSig), nullptr);
    ExpectThrown(TakeException(), kFailure, "GetSerialPort Failed!");
}

}  // namespace
