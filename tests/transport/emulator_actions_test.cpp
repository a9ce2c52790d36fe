// The emulated action commands and multicast status, through the SDK functions themselves: which
// cameras a command reaches and acknowledges, the frames it triggers at once or at its time on
// the device clock, and the multicast status that a handle's transmission type gives.
#include <cstdio>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harness/camera.h"
#include "kxemu/control.h"

namespace {

// The tests send action commands to an emulator whose state is global, so every test starts and
// ends with a reset. The fixture leaves three GigE cameras open with the same device and group key
// and one group bit apiece, so the mask of a command picks the cameras. Command builds a request,
// Acks issues it and turns the answer into address and status pairs for comparison. Tests about
// frames put a camera into a triggered grab first and then fetch into the shared buffer. The third
// index is filled in by SetUp, which is why this array is not constant.
unsigned kGigE[] = {0, 1, 0};  // the two default GigE cameras and the one each test adds
constexpr unsigned kUsb3 = 2;
constexpr uint32_t kDeviceKey = 0x11, kGroupKey = 0x22;

class EmulatedActions : public ::testing::Test {
  protected:
    // The order matters: the reset restores the default list that record 0 is read from, the third
    // camera must exist before it is opened, and the keys are written through open handles. A
    // fatal failure here keeps the test body from running.
    void SetUp() override {
        KxEmu_Reset();
        // A third GigE camera, a copy of the first at 127.0.10.3.
        KX_CC_DEVICE_INFO third{};
        ASSERT_EQ(KxEmu_GetDeviceRecord(0, &third), 0);
        // Serial number, address and MAC are changed so that the copy can be told from the first
        // camera; the rest of the record stays equal.
        std::snprintf(third.gigEInfo.serialNumber, sizeof third.gigEInfo.serialNumber, "GE0003");
        third.gigEInfo.currentIp = (127u << 24) | 10u << 8 | 3u;
        third.macAddrLow += 2;
        unsigned index = 0;
        ASSERT_EQ(KxEmu_AddDevice(&third, &index), 0);
        kGigE[2] = index;
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(cameras[i].Open(kGigE[i]));
            // Cameras 0, 1 and 2 get the masks 0x1, 0x2 and 0x4, so the "group 3" of the tests is
            // mask 0x4.
            ASSERT_TRUE(SetKeys(i, kDeviceKey, kGroupKey, 1u << i));
        }
    }
    void TearDown() override { KxEmu_Reset(); }

    // The chain stops at the first node that refuses its value, leaving the later ones as they
    // were.
    bool SetKeys(size_t camera, uint32_t device, uint32_t group, uint32_t mask) {
        void* h = cameras[camera].Handle();
        return KX_CC_SetIntValueEx(h, "ActionDeviceKey", device) == 0 &&
               KX_CC_SetIntValueEx(h, "ActionGroupKey", group) == 0 &&
               KX_CC_SetIntValueEx(h, "ActionGroupMask", mask) == 0;
    }
    // The fields not set here stay zero, so scheduling and the special network are off until a
    // test enables them. The address is kept as a pointer, so the text must outlive the command;
    // string literals do.
    static KX_ACTION_CMD_INFO Command(uint32_t mask, const char* address = "255.255.255.255") {
        KX_ACTION_CMD_INFO c{};
        c.nDeviceKey = kDeviceKey;
        c.nGroupKey = kGroupKey;
        c.nGroupMask = mask;
        c.pBroadcastAddress = address;
        c.nTimeOut = 100;
        return c;
    }
    // The addresses that acknowledged, in order, with their statuses.
    static std::vector<std::pair<std::string, int>> Acks(const KX_ACTION_CMD_INFO& c) {
        KX_ACTION_CMD_RESULT_LIST list{};
        EXPECT_EQ(KX_GIGE_IssueActionCommand(&c, &list), 0);
        std::vector<std::pair<std::string, int>> out;
        for (uint32_t i = 0; i < list.nNumResults; ++i)
            out.emplace_back(list.pResults[i].strDeviceAddress, list.pResults[i].nStatus);
        return out;
    }
    // Camera `i` grabs 32 x 8 frames in trigger mode from `source`.
    void GrabOnTrigger(size_t i, const char* source) {
        void* h = cameras[i].Handle();
        cameras[i].settings.triggerMode = 1;
        ASSERT_TRUE(cameras[i].Configure(32, 8));
        ASSERT_EQ(KX_CC_SetEnumValueByString(h, "TriggerSource", source), 0);
        ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    }
    // The device clock now, read through camera 0's nodes.
    int64_t DeviceClock() {
        void* h = cameras[0].Handle();
        EXPECT_EQ(KX_CC_SetCommandValue(h, "TimestampLatch"), 0);
        KXCC_INTVALUE v{};
        EXPECT_EQ(KX_CC_GetIntValueEx(h, "TimestampLatchValue", &v), 0);
        return v.curValue;
    }
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    static uint64_t Stamp(const KX_FRAME_OUT_INFO& info) {
        return (uint64_t(info.devTimeStampHigh) << 32) | info.devTimeStampLow;
    }

    // GoogleTest runs TearDown before it destroys the fixture, so the destructors of these cameras
    // run after the emulator was reset.
    kxtest::ScopedCamera cameras[3];
    // One byte per pixel at the size GrabOnTrigger configures, 256 bytes; a larger frame there
    // needs a larger buffer here.
    std::vector<unsigned char> buf = std::vector<unsigned char>(32 * 8);
};

using Acked = std::vector<std::pair<std::string, int>>;

TEST_F(EmulatedActions, TheCamerasWhoseKeysAndGroupsMatchAcknowledge) {
    // A camera answers when its mask shares a bit with the command's and the address covers it.
    // Mask 0x6 is 0x2 | 0x4, hence cameras 2 and 3; mask 0x7 selects all three, so in the last two
    // rows the address alone narrows the answer.
    const struct {
        const char* what;
        KX_ACTION_CMD_INFO command;
        Acked acked;
    } cases[] = {
        {"groups 1 and 2", Command(0x3), {{"127.0.10.1", 0}, {"127.0.10.2", 0}}},
        {"group 3", Command(0x4), {{"127.0.10.3", 0}}},
        {"no camera's group", Command(0x8), {}},
        {"subnet broadcast", Command(0x6, "127.255.255.255"), {{"127.0.10.2", 0}, {"127.0.10.3", 0}}},
        {"one camera's address", Command(0x7, "127.0.10.2"), {{"127.0.10.2", 0}}},
        {"another subnet", Command(0x7, "10.255.255.255"), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Acks(c.command), c.acked) << c.what;

    // Mask 0x7 matches every camera, so an empty answer can come only from the key that is one
    // off.
    KX_ACTION_CMD_INFO otherKey = Command(0x7);
    otherKey.nDeviceKey = kDeviceKey + 1;
    EXPECT_EQ(Acks(otherKey), Acked{});
    otherKey = Command(0x7);
    otherKey.nGroupKey = kGroupKey + 1;
    EXPECT_EQ(Acks(otherKey), Acked{});
    KX_ACTION_CMD_INFO special = Command(0x7);
    special.bSpecialNetEnable = 1;
    special.nSpecialNetIP = 0x0A000001u;  // 10.0.0.1: not the cameras' subnet
    EXPECT_EQ(Acks(special), Acked{});
    special.nSpecialNetIP = 0x7F000001u;  // 127.0.0.1
    EXPECT_EQ(Acks(special).size(), 3u);

    // The emulator wants its own device index here, not the position in the fixture's array. Mask
    // 0x3 would otherwise reach two cameras.
    ASSERT_EQ(KxEmu_SetDeviceConnected(kGigE[0], 0), 0);
    EXPECT_EQ(Acks(Command(0x3)), (Acked{{"127.0.10.2", 0}})) << "a disconnected camera does not answer";
}

TEST_F(EmulatedActions, BadCommandsAreRefused) {
    KX_ACTION_CMD_RESULT_LIST list{};
    KX_ACTION_CMD_INFO zeroMask = Command(0);
    KX_ACTION_CMD_INFO badText = Command(0x1, "255.255.255");
    KX_ACTION_CMD_INFO noAddress = Command(0x1, nullptr);
    KX_ACTION_CMD_INFO badNet = Command(0x1);
    // The special network is switched on while its address is still the zero left by Command,
    // which is refused.
    badNet.bSpecialNetEnable = 1;
    for (const KX_ACTION_CMD_INFO* c : {&zeroMask, &badText, &noAddress, &badNet})
        EXPECT_EQ(KX_GIGE_IssueActionCommand(c, &list), KXCC_E_PARAMETER);
    EXPECT_EQ(KX_GIGE_IssueActionCommand(nullptr, &list), KXCC_E_PARAMETER);
    EXPECT_EQ(KX_GIGE_IssueActionCommand(&zeroMask, nullptr), KXCC_E_PARAMETER);
}

TEST_F(EmulatedActions, TheKeysAreGigeFeaturesOfTheDevice) {
    KXCC_INTVALUE v{};
    ASSERT_EQ(KX_CC_GetIntValueEx(cameras[1].Handle(), "ActionGroupMask", &v), 0);
    // SetUp gave camera 1 the mask 1 << 1. The maximum shows that all 32 bits can be used.
    EXPECT_EQ(v.curValue, 2);
    EXPECT_EQ(v.max, 0xFFFFFFFFll);
    ASSERT_TRUE(cameras[1].Open(kGigE[1]));  // a new handle of the same camera
    ASSERT_EQ(KX_CC_GetIntValueEx(cameras[1].Handle(), "ActionGroupMask", &v), 0);
    EXPECT_EQ(v.curValue, 2) << "the keys stay with the camera";
    kxtest::ScopedCamera usb;
    ASSERT_TRUE(usb.Open(kUsb3));
    // The USB3 camera does not have the node at all, so the error is a missing node and not a bad
    // value.
    EXPECT_EQ(KX_CC_GetIntValueEx(usb.Handle(), "ActionDeviceKey", &v), KXCC_E_NOT_FOUND);
}

TEST_F(EmulatedActions, AnActionTriggersTheCamerasWaitingForIt) {
    GrabOnTrigger(0, "Action1");
    GrabOnTrigger(1, "Software");
    // Both cameras acknowledge although one of them waits for software triggers: an
    // acknowledgement tells that the command matched, not that a frame follows.
    EXPECT_EQ(Acks(Command(0x3)).size(), 2u);
    KX_FRAME_OUT_INFO info{};
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(cameras[0].Handle(), buf.data(), buf.size(), &info, 5000), 0);
    EXPECT_EQ(info.frameNum, 1u);
    KXEMU_STREAM_STATS stats{};
    ASSERT_EQ(KxEmu_GetStreamStats(cameras[1].Handle(), &stats), 0);
    EXPECT_EQ(stats.produced, 0u) << "its triggers come from software";
}

TEST_F(EmulatedActions, AScheduledActionActsAtItsTimeAndALateOneAtOnce) {
    GrabOnTrigger(0, "Action1");
    KX_ACTION_CMD_INFO later = Command(0x1);
    later.bActionTimeEnable = 1;
    // The clock counts nanoseconds, so 200000000 is 200 ms.
    later.nActionTime = DeviceClock() + 200000000;  // 200 ms on
    EXPECT_EQ(Acks(later), (Acked{{"127.0.10.1", KXCC_ACTION_ACK_OK}}));
    KX_FRAME_OUT_INFO info{};
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(cameras[0].Handle(), buf.data(), buf.size(), &info, 10000), 0);
    // Only the lower bound is checked, since a loaded machine may deliver the frame later.
    EXPECT_GE(Stamp(info), uint64_t(later.nActionTime)) << "not before its time";

    KX_ACTION_CMD_INFO late = Command(0x1);
    late.bActionTimeEnable = 1;
    // One nanosecond before the reading is already past when the command is issued. The status
    // says late, yet the frame still comes, and its number 2 shows that each action gave one
    // frame.
    late.nActionTime = DeviceClock() - 1;
    EXPECT_EQ(Acks(late), (Acked{{"127.0.10.1", KXCC_ACTION_ACK_LATE}}));
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(cameras[0].Handle(), buf.data(), buf.size(), &info, 10000), 0);
    EXPECT_EQ(info.frameNum, 2u);
}

TEST_F(EmulatedActions, TimestampResetRestartsTheSharedClock) {
    // A clock that was not reset would include these 50 ms and so exceed the short interval
    // measured below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Taken before the reset, while the other time is taken after the reading, so the interval
    // encloses everything the restarted clock can have counted.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(KX_CC_SetCommandValue(cameras[2].Handle(), "TimestampReset"), 0);
    const int64_t read = DeviceClock();  // through another camera: the clock is shared
    const auto after = std::chrono::steady_clock::now();
    EXPECT_LE(read, std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count());
}

TEST_F(EmulatedActions, AMulticastTransmissionIsTheCamerasMulticastStatus) {
    KX_CC_DEVICE_INFO record{};
    ASSERT_EQ(KxEmu_GetDeviceRecord(kGigE[1], &record), 0);
    // A value that is neither 0 nor 1 shows whether the call wrote its output.
    unsigned char multicast = 0xEE;
    ASSERT_EQ(KX_GIGE_GetMulticastStatus(&record, &multicast), 0);
    EXPECT_EQ(multicast, 0);

    KX_TRANSMISSION_TYPE type{};
    type.transmissionType = KXCC_TRANS_MULTICAST;
    type.nDestIp = 0xEF010101u;  // 239.1.1.1
    type.nDestPort = 5000;
    ASSERT_EQ(KX_GIGE_SetTransmissionType(cameras[1].Handle(), &type), 0);
    ASSERT_EQ(KX_GIGE_GetMulticastStatus(&record, &multicast), 0);
    EXPECT_EQ(multicast, 1);
    KX_CC_DEVICE_INFO byIp = record;
    // With the MAC cleared, the address has to identify the camera.
    byIp.macAddrHigh = byIp.macAddrLow = 0;
    ASSERT_EQ(KX_GIGE_GetMulticastStatus(&byIp, &multicast), 0);
    EXPECT_EQ(multicast, 1) << "found by its address";
    KX_CC_DEVICE_INFO other{};
    ASSERT_EQ(KxEmu_GetDeviceRecord(kGigE[0], &other), 0);
    ASSERT_EQ(KX_GIGE_GetMulticastStatus(&other, &multicast), 0);
    EXPECT_EQ(multicast, 0) << "another camera";

    // The status belongs to the open handle, so closing it ends multicast without another call to
    // set the type.
    ASSERT_EQ(KX_CC_CloseDevice(cameras[1].Handle()), 0);
    ASSERT_EQ(KX_GIGE_GetMulticastStatus(&record, &multicast), 0);
    EXPECT_EQ(multicast, 0) << "no handle has it open";

    KX_CC_DEVICE_INFO unknown = record;
    // The address still belongs to a listed camera, but a MAC that is given and matches none is
    // not replaced by a search for the address.
    unknown.macAddrLow ^= 0xFF;
    EXPECT_EQ(KX_GIGE_GetMulticastStatus(&unknown, &multicast), KXCC_E_NOT_FOUND);
    KX_CC_DEVICE_INFO usb{};
    ASSERT_EQ(KxEmu_GetDeviceRecord(kUsb3, &usb), 0);
    EXPECT_EQ(KX_GIGE_GetMulticastStatus(&usb, &multicast), KXCC_E_NOT_SUPPORTED);
    EXPECT_EQ(KX_GIGE_GetMulticastStatus(&record, nullptr), KXCC_E_PARAMETER);
}

}  // namespace
