// The emulated GigE network, through the SDK functions themselves: forced addresses and IP
// configuration as enumeration lists them, transmission types, refusals that change nothing, and
// the receive statistics of what the acquisition engine delivered.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "harness/camera.h"
#include "kxemu/control.h"

namespace {

// These tests change the network setup of one camera and read the result back, either from a new
// enumeration or straight from the emulator's device record. Refusals are checked by comparing
// whole records before and after. The statistics tests run grabs with a known number of frames and
// lost packets, so the expected counters can be worked out exactly. The fixture's handle h follows
// the camera that is open, so after a switch to USB3 the same calls show what a device of another
// kind refuses.
constexpr unsigned kGigE = 0, kUsb3 = 2;  // indexes in the default device list

// The first octet is the top byte: Ip(127, 0, 20, 7) is 0x7F001407. The casts matter because an
// octet promotes to int, and 255 << 24 does not fit in one.
constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
}

// The listed record of the GigE camera with this MAC address, as the next enumeration gives it.
KX_CC_DEVICE_INFO Listed(uint32_t macLow) {
    KX_CC_DEVICE_INFO_LIST list{};
    EXPECT_EQ(KX_CC_EnumDevices(KXCC_TLAYER_GIGE, &list), 0);
    for (uint32_t i = 0; i < list.nDeviceNum; ++i)
        if (list.pDeviceInfo[i]->macAddrLow == macLow) return *list.pDeviceInfo[i];
    ADD_FAILURE() << "no camera with MAC low " << std::hex << macLow;
    return KX_CC_DEVICE_INFO{};
}

// Reads the emulator's own record without enumerating, so it also shows changes before any new
// listing.
KX_CC_DEVICE_INFO Record(unsigned index) {
    KX_CC_DEVICE_INFO r{};
    EXPECT_EQ(KxEmu_GetDeviceRecord(index, &r), 0);
    return r;
}

// Compares every byte, reserved fields and padding included, so it suits records copied whole and
// not ones filled in field by field.
bool SameRecord(const KX_CC_DEVICE_INFO& a, const KX_CC_DEVICE_INFO& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

using EmulatedGige = kxtest::CameraTest;

TEST_F(EmulatedGige, ForcedAddressesAreListedAndBadOnesChangeNothing) {
    // A second handle of the same camera that is not opened, because an address can be forced only
    // through a closed one; h stays open for the opposite case.
    void* closed = KxEmu_CreateHandleForDevice(kGigE);
    const uint32_t mac = Record(kGigE).macAddrLow;
    EXPECT_EQ(KX_GIGE_ForceIpEx(h, Ip(127, 0, 20, 7), Ip(255, 0, 0, 0), 0), KXCC_E_CALL_ORDER) << "open";
    const struct {
        uint32_t ip, mask, gateway;
    } refused[] = {
        {0, Ip(255, 0, 0, 0), 0},
        {0xFFFFFFFFu, Ip(255, 0, 0, 0), 0},
        {Ip(127, 0, 20, 7), Ip(255, 0, 255, 0), 0},  // not contiguous
        {Ip(127, 0, 20, 7), 0, 0},
        {Ip(127, 0, 20, 7), Ip(255, 255, 255, 0), Ip(127, 0, 21, 1)},  // gateway off the subnet
    };
    const KX_CC_DEVICE_INFO before = Record(kGigE);
    for (const auto& c : refused) {
        EXPECT_EQ(KX_GIGE_ForceIpEx(closed, c.ip, c.mask, c.gateway), KXCC_E_PARAMETER) << std::hex << c.ip;
        // Compared after every refusal, so a partial write shows up at the row that made it.
        EXPECT_TRUE(SameRecord(Record(kGigE), before));
    }
    ASSERT_EQ(KX_GIGE_ForceIpEx(closed, Ip(127, 0, 20, 7), Ip(255, 255, 0, 0), Ip(127, 0, 0, 1)), 0);
    const KX_CC_DEVICE_INFO after = Listed(mac);
    EXPECT_EQ(after.gigEInfo.currentIp, Ip(127, 0, 20, 7));
    EXPECT_EQ(after.gigEInfo.currentSubNetMask, Ip(255, 255, 0, 0));
    EXPECT_EQ(after.gigEInfo.defultGateWay, Ip(127, 0, 0, 1));
    KX_CC_DestroyHandle(closed);
}

TEST_F(EmulatedGige, IpConfigurationModesAreListedAndLinkLocalMovesTheCamera) {
    const KX_CC_DEVICE_INFO start = Record(kGigE);
    const uint32_t mac = start.macAddrLow;
    ASSERT_EQ(KX_GIGE_SetIpConfig(h, KXCC_IPCFG_LLA), 0);
    KX_CC_DEVICE_INFO r = Listed(mac);
    EXPECT_EQ(r.gigEInfo.ipCfgCurrent, uint32_t{KXCC_IPCFG_LLA});
    // The third octet stays within 1 to 254, since 169.254.0.x and 169.254.255.x are reserved in
    // the link-local range. MAC bytes FF 10 at the end give 1 + 255 % 254 = 2 and 16, so
    // 169.254.2.16.
    EXPECT_EQ(r.gigEInfo.currentIp, Ip(169, 254, 1 + ((mac >> 8) & 0xFF) % 254, mac & 0xFF));
    EXPECT_EQ(r.gigEInfo.currentSubNetMask, Ip(255, 255, 0, 0));
    EXPECT_EQ(r.gigEInfo.defultGateWay, 0u);

    ASSERT_EQ(KX_GIGE_SetIpConfig(h, KXCC_IPCFG_DHCP), 0);
    KX_CC_DEVICE_INFO dhcp = Listed(mac);
    // The link-local bit stays set beside the chosen mode, so code reading this field must test
    // bits and not compare for equality.
    EXPECT_EQ(dhcp.gigEInfo.ipCfgCurrent, uint32_t{KXCC_IPCFG_DHCP | KXCC_IPCFG_LLA});
    EXPECT_EQ(dhcp.gigEInfo.currentIp, r.gigEInfo.currentIp) << "the lease is the address it has";
    ASSERT_EQ(KX_GIGE_SetIpConfig(h, KXCC_IPCFG_PERSISTENT), 0);
    EXPECT_EQ(Listed(mac).gigEInfo.ipCfgCurrent, uint32_t{KXCC_IPCFG_PERSISTENT | KXCC_IPCFG_LLA});

    const KX_CC_DEVICE_INFO before = Record(kGigE);
    // The argument must name one mode: zero, 3 and the two high bits are all refused as bad
    // parameters.
    for (unsigned mode : {0u, 3u, 8u, 0x80000000u})
        EXPECT_EQ(KX_GIGE_SetIpConfig(h, mode), KXCC_E_PARAMETER) << mode;
    KX_CC_DEVICE_INFO offered = before;
    // Taking DHCP out of the offered options makes a valid mode unsupported, which is a different
    // error from an unknown mode.
    offered.gigEInfo.ipCfgOption = KXCC_IPCFG_PERSISTENT | KXCC_IPCFG_LLA;
    ASSERT_EQ(KxEmu_SetDeviceRecord(kGigE, &offered), 0);
    EXPECT_EQ(KX_GIGE_SetIpConfig(h, KXCC_IPCFG_DHCP), KXCC_E_NOT_SUPPORTED) << "not offered";
    // The comparison is with the edited record, since SetDeviceRecord changed it on purpose.
    EXPECT_TRUE(SameRecord(Record(kGigE), offered));

    // The link-local mode is still offered, so here the running grab is what causes the refusal.
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    EXPECT_EQ(KX_GIGE_SetIpConfig(h, KXCC_IPCFG_LLA), KXCC_E_CALL_ORDER);
    ASSERT_TRUE(Open(kUsb3));
    EXPECT_EQ(KX_GIGE_SetIpConfig(h, KXCC_IPCFG_LLA), KXCC_E_NOT_SUPPORTED);
}

TEST_F(EmulatedGige, TransmissionTypesNeedAddressesOfTheirKind) {
    const struct {
        uint32_t type, ip;
        int status;
    } cases[] = {
        {KXCC_TRANS_UNICAST, 0, 0},
        {KXCC_TRANS_MULTICAST, Ip(239, 1, 1, 1), 0},
        {KXCC_TRANS_MULTICAST, Ip(224, 0, 0, 1), 0},
        {KXCC_TRANS_MULTICAST_WITHOUT_RECV, Ip(239, 255, 255, 255), 0},
        {KXCC_TRANS_UNICAST_WITHOUT_RECV, Ip(10, 0, 0, 5), 0},
        {KXCC_TRANS_MULTICAST, Ip(10, 0, 0, 5), KXCC_E_PARAMETER},
        {KXCC_TRANS_MULTICAST, Ip(223, 255, 255, 255), KXCC_E_PARAMETER},
        {KXCC_TRANS_MULTICAST_WITHOUT_RECV, Ip(240, 0, 0, 1), KXCC_E_PARAMETER},
        {KXCC_TRANS_UNICAST_WITHOUT_RECV, Ip(239, 1, 1, 1), KXCC_E_PARAMETER},
        {KXCC_TRANS_UNICAST_WITHOUT_RECV, 0, KXCC_E_PARAMETER},
        {8, 0, KXCC_E_PARAMETER},
    };
    // The rows share one open handle, so a type that was accepted can be replaced by the next
    // while nothing is grabbing.
    for (const auto& c : cases) {
        KX_TRANSMISSION_TYPE t{};
        t.transmissionType = c.type;
        t.nDestIp = c.ip;
        t.nDestPort = 5000;
        EXPECT_EQ(KX_GIGE_SetTransmissionType(h, &t), c.status) << c.type << " " << std::hex << c.ip;
    }
    EXPECT_EQ(KX_GIGE_SetTransmissionType(h, nullptr), KXCC_E_PARAMETER);
    KX_TRANSMISSION_TYPE unicast{};
    // The type is fixed while a grab runs.
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    EXPECT_EQ(KX_GIGE_SetTransmissionType(h, &unicast), KXCC_E_CALL_ORDER);
    ASSERT_TRUE(Open(kUsb3));
    EXPECT_EQ(KX_GIGE_SetTransmissionType(h, &unicast), KXCC_E_NOT_SUPPORTED);
}

// A grab of exactly `frames` frames of 32 x 8 Mono8, by software trigger, each fetched.
void GrabTriggered(kxtest::ScopedCamera& camera, unsigned frames, uint32_t lostPacket) {
    void* h = camera.Handle();
    camera.settings.triggerMode = 1;
    camera.settings.lostPacket = lostPacket;
    ASSERT_TRUE(camera.Configure(32, 8));
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buf(32 * 8);
    for (unsigned i = 0; i < frames; ++i) {
        ASSERT_EQ(KxEmu_SoftwareTrigger(h), 0);
        KX_FRAME_OUT_INFO info{};
        ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 5000), 0);
    }
    ASSERT_EQ(KX_CC_StopGrabbing(h), 0);
}

TEST_F(EmulatedGige, NetworkStatisticsCountWhatEveryGrabDelivered) {
    KX_NETTRANS_INFO net{};
    ASSERT_EQ(KX_GIGE_GetNetTransInfo(h, &net), 0);
    EXPECT_EQ(net.netRecvFrameCount, 0u) << "nothing grabbed yet";
    GrabTriggered(camera, 3, 4);
    // The first argument turns resending off for the second grab; the first grab ran with it on.
    ASSERT_EQ(KX_GIGE_SetResend(h, 0, 10, 50), 0);
    GrabTriggered(camera, 2, 1);
    ASSERT_EQ(KX_GIGE_GetNetTransInfo(h, &net), 0);
    EXPECT_EQ(net.netRecvFrameCount, 5u);
    // Lost packets do not reduce the size: five frames of 256 bytes count as 1280, across both
    // grabs.
    EXPECT_EQ(net.receiveDataSize, 5 * 32 * 8);
    EXPECT_EQ(net.throwFrameCount, 0) << "every frame was fetched";
    EXPECT_EQ(net.requestResendPacketCount, 3 * 4) << "the first grab resent, the second did not";
    EXPECT_EQ(net.resendPacketCount, 0);

    KX_MATCH_INFO_NET_DETECT detect{};
    KX_ALL_MATCH_INFO request{KXCC_MATCH_TYPE_NET_DETECT, &detect, sizeof detect};
    ASSERT_EQ(KX_CC_GetAllMatchInfo(h, &request), 0);
    EXPECT_EQ(detect.netRecvFrameCount, 5u);
    EXPECT_EQ(detect.receiveDataSize, 5 * 32 * 8);
    // Losses count whether or not a resend was asked for: 12 from the first grab and 2 from the
    // second make 14, while the requests stay at 12.
    EXPECT_EQ(detect.lostPacketCount, 3 * 4 + 2 * 1);
    EXPECT_EQ(detect.requestResendPacketCount, 3 * 4);

    // One byte too few is enough for a refusal, so the size must be that of the record for the
    // type.
    request.infoSize = sizeof detect - 1;
    EXPECT_EQ(KX_CC_GetAllMatchInfo(h, &request), KXCC_E_PARAMETER);
    KX_MATCH_INFO_USB_DETECT usb{};
    KX_ALL_MATCH_INFO usbRequest{KXCC_MATCH_TYPE_USB_DETECT, &usb, sizeof usb};
    EXPECT_EQ(KX_CC_GetAllMatchInfo(h, &usbRequest), KXCC_E_NOT_SUPPORTED) << "a GigE device";
    KX_ALL_MATCH_INFO unknown{3, &detect, sizeof detect};
    EXPECT_EQ(KX_CC_GetAllMatchInfo(h, &unknown), KXCC_E_PARAMETER);
}

TEST_F(EmulatedGige, DiscardedFramesCountAsThrownAway) {
    // Free-running frames at a high rate, a single image node and no fetching force the engine to
    // drop frames.
    camera.settings.frameRate = 1000;
    ASSERT_TRUE(camera.Configure(32, 8));
    ASSERT_EQ(KX_CC_SetImageNodeNum(h, 1), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    KXEMU_STREAM_STATS stream{};
    // The wait ends at the third drop and is bounded by 5000 sleeps of at least 1 ms, so a stalled
    // engine fails the test and does not hang it.
    for (int i = 0; i < 5000 && stream.dropped < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(KxEmu_GetStreamStats(h, &stream), 0);
    }
    ASSERT_EQ(KX_CC_StopGrabbing(h), 0);
    // Read again after the stop, because the counters could move between the two queries while the
    // grab runs.
    ASSERT_EQ(KxEmu_GetStreamStats(h, &stream), 0);
    KX_NETTRANS_INFO net{};
    ASSERT_EQ(KX_GIGE_GetNetTransInfo(h, &net), 0);
    EXPECT_GE(stream.dropped, 3u);
    EXPECT_EQ(uint64_t(net.throwFrameCount), stream.dropped);
    // Received frames include the dropped ones, and so does the data size below.
    EXPECT_EQ(net.netRecvFrameCount, stream.produced);
    EXPECT_EQ(uint64_t(net.receiveDataSize), stream.produced * 32 * 8);
}

TEST_F(EmulatedGige, Usb3StatisticsCountDamagedFrames) {
    ASSERT_TRUE(Open(kUsb3));
    GrabTriggered(camera, 2, 1);
    GrabTriggered(camera, 3, 0);
    KX_MATCH_INFO_USB_DETECT usb{};
    KX_ALL_MATCH_INFO request{KXCC_MATCH_TYPE_USB_DETECT, &usb, sizeof usb};
    ASSERT_EQ(KX_CC_GetAllMatchInfo(h, &request), 0);
    EXPECT_EQ(usb.receivedFrameCount, 5u);
    EXPECT_EQ(usb.receiveDataSize, 5 * 32 * 8);
    // Damaged frames are also part of the five received frames and their 1280 bytes; the error
    // count is not taken off.
    EXPECT_EQ(usb.errorFrameCount, 2u) << "only the first grab lost data";
    KX_MATCH_INFO_NET_DETECT net{};
    KX_ALL_MATCH_INFO netRequest{KXCC_MATCH_TYPE_NET_DETECT, &net, sizeof net};
    EXPECT_EQ(KX_CC_GetAllMatchInfo(h, &netRequest), KXCC_E_NOT_SUPPORTED);
    KX_NETTRANS_INFO trans{};
    EXPECT_EQ(KX_GIGE_GetNetTransInfo(h, &trans), KXCC_E_NOT_SUPPORTED);
}

}  // namespace
