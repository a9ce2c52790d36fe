// The emulated serial ports, through the SDK functions themselves: the ports the host has, and the
// Camera Link cameras that enumeration finds on the ports it is set to search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kxemu/control.h"

namespace {

// The emulated host's port list grows with the Camera Link cameras added to it, while a separate
// search list decides which ports enumeration looks at. The helpers turn the SDK's fixed-size
// records into string vectors and back, so the tests set a search and compare the names found.
// Both settings are global to the emulator, hence the reset on either side of each test.
constexpr unsigned kCameraLink = 3;  // index in the default device list

class EmulatedSerial : public ::testing::Test {
  protected:
    void SetUp() override { KxEmu_Reset(); }
    void TearDown() override { KxEmu_Reset(); }

    static std::vector<std::string> Ports() {
        KX_CAML_SERIAL_PORT_LIST list{};
        EXPECT_EQ(KX_CAML_GetSerialPortList(&list), 0);
        std::vector<std::string> out;
        for (uint32_t i = 0; i < list.nSerialPortNum; ++i) out.push_back(list.serialPorts[i].serialPort);
        return out;
    }
    // The zeroed list supplies the terminator that the copy leaves out, so names must be shorter
    // than the field and no more numerous than its entries.
    static int Search(const std::vector<std::string>& names) {
        KX_CAML_SERIAL_PORT_LIST list{};
        list.nSerialPortNum = static_cast<uint32_t>(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            std::memcpy(list.serialPorts[i].serialPort, names[i].data(), names[i].size());
        return KX_CAML_SetEnumSerialPorts(&list);
    }
    // The ports of the Camera Link cameras an enumeration lists.
    static std::vector<std::string> Found() {
        KX_CC_DEVICE_INFO_LIST list{};
        EXPECT_EQ(KX_CC_EnumDevices(KXCC_TLAYER_CAML, &list), 0);
        std::vector<std::string> out;
        // The port name is copied into a string, so the result does not rely on the SDK's list
        // later.
        for (uint32_t i = 0; i < list.nDeviceNum; ++i) out.push_back(list.pDeviceInfo[i]->camLinfo.portID);
        return out;
    }
};

using Names = std::vector<std::string>;

TEST_F(EmulatedSerial, TheHostsPortsAndEachCameraLinkCamerasPort) {
    EXPECT_EQ(Ports(), (Names{"ttyS0", "ttyS1", "ttyKX0"}));
    KX_CC_DEVICE_INFO second{};
    ASSERT_EQ(KxEmu_GetDeviceRecord(kCameraLink, &second), 0);
    // The record is a copy of the first camera's, so the old name is cleared before six characters
    // without a terminator are written over it.
    std::memset(second.camLinfo.portID, 0, sizeof second.camLinfo.portID);
    std::memcpy(second.camLinfo.portID, "ttyKX7", 6);
    std::memcpy(second.camLinfo.serialNumber, "CL0002", 6);
    unsigned index = 0;
    ASSERT_EQ(KxEmu_AddDevice(&second, &index), 0);
    EXPECT_EQ(Ports(), (Names{"ttyS0", "ttyS1", "ttyKX0", "ttyKX7"}));
    EXPECT_EQ(Found(), (Names{"ttyKX0", "ttyKX7"})) << "every port is searched at first";

    ASSERT_EQ(Search({"ttyKX7"}), 0);
    EXPECT_EQ(Found(), Names{"ttyKX7"});
    ASSERT_EQ(Search({"ttyS0", "ttyKX0"}), 0);
    EXPECT_EQ(Found(), Names{"ttyKX0"});
    // An unknown port name is accepted and simply finds nothing.
    ASSERT_EQ(Search({"ttyS0", "nowhere"}), 0);
    EXPECT_EQ(Found(), Names{});
    ASSERT_EQ(Search({}), 0);
    EXPECT_EQ(Found(), (Names{"ttyKX0", "ttyKX7"})) << "none named: every port again";
}

TEST_F(EmulatedSerial, BadPortListsAreRefusedAndChangeNothing) {
    // No camera sits on ttyS0, so the empty result at the end shows that none of the refused lists
    // replaced this search or reset it to every port.
    ASSERT_EQ(Search({"ttyS0"}), 0);
    KX_CAML_SERIAL_PORT_LIST tooMany{};
    tooMany.nSerialPortNum = KXCC_SERIAL_PORT_MAX + 1;
    KX_CAML_SERIAL_PORT_LIST unterminated{};
    unterminated.nSerialPortNum = 1;
    // The whole field is filled, leaving no room for a terminator.
    std::memset(unterminated.serialPorts[0].serialPort, 'a', KXCC_SERIAL_PORT_SIZE);
    KX_CAML_SERIAL_PORT_LIST empty{};
    // The count promises one name but its text is empty, unlike a count of zero, which is valid
    // and means every port.
    empty.nSerialPortNum = 1;
    for (const KX_CAML_SERIAL_PORT_LIST* bad : {&tooMany, &unterminated, &empty})
        EXPECT_EQ(KX_CAML_SetEnumSerialPorts(bad), KXCC_E_PARAMETER);
    EXPECT_EQ(KX_CAML_SetEnumSerialPorts(nullptr), KXCC_E_PARAMETER);
    EXPECT_EQ(KX_CAML_GetSerialPortList(nullptr), KXCC_E_PARAMETER);
    EXPECT_EQ(Found(), Names{}) << "still only ttyS0 searched";
    KxEmu_Reset();
    EXPECT_EQ(Found(), Names{"ttyKX0"}) << "a reset searches every port";
}

}  // namespace
