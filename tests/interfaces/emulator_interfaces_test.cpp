// The emulator's frame grabbers through the SDK functions: their list, interface handles and their
// state, the cameras behind each, and a grabber that is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kxcc.h"
#include "kxemu/control.h"

namespace {

// The text ends at its first zero byte or at the field's width, so a full field without a
// terminator is read correctly.
std::string Field(const char* text, size_t width) {
    return std::string(text, strnlen(text, width));
}

// Tests here unplug a grabber, so the emulator is reset on both sides of each one to bring it back
// for the next.
class EmulatorInterfaces : public ::testing::Test {
  protected:
    void SetUp() override { KxEmu_Reset(); }
    void TearDown() override { KxEmu_Reset(); }

    // The IDs of the interfaces `mask` lists.
    static std::vector<std::string> Listed(unsigned int mask) {
        // The mask is a bitwise OR of transport layers. A mask that matches no grabber is a
        // success with an empty list.
        KX_INTERFACE_INFO_LIST list{};
        EXPECT_EQ(KX_CC_EnumInterfaces(mask, &list), KXCC_OK);
        std::vector<std::string> ids;
        for (uint32_t i = 0; i < list.nInterfaceNum; ++i)
            ids.push_back(Field(list.pInterfaceInfos[i]->InterfaceID, 64));
        return ids;
    }
    // The serial numbers of the cameras behind an open interface.
    static std::vector<std::string> Cameras(void* h) {
        // The handle must be open, or the call gives KXCC_E_CALL_ORDER. Serial numbers are read
        // through cxpInfo for either grabber, and the test expects the CML camera's CM0001 there
        // too.
        KX_CC_DEVICE_INFO_LIST list{};
        EXPECT_EQ(KX_CC_EnumDevicesByInterface(h, &list), KXCC_OK);
        std::vector<std::string> serials;
        for (uint32_t i = 0; i < list.nDeviceNum; ++i)
            serials.push_back(Field(list.pDeviceInfo[i]->cxpInfo.serialNumber, 64));
        return serials;
    }
};

using Ids = std::vector<std::string>;

TEST_F(EmulatorInterfaces, EachGrabberIsListedByItsTransport) {
    EXPECT_EQ(Listed(KXCC_TLAYER_FG_CXP), Ids{"FG0-CXP-Port0"});
    EXPECT_EQ(Listed(KXCC_TLAYER_FG_CML), Ids{"FG1-CML-Port0"});
    // The extra parentheses keep the comma between the two IDs from splitting the macro's
    // arguments; braces alone do not protect it.
    EXPECT_EQ(Listed(KXCC_TLAYER_FG_LAYOUT), (Ids{"FG0-CXP-Port0", "FG1-CML-Port0"}));
    EXPECT_EQ(Listed(KXCC_TLAYER_GIGE | KXCC_TLAYER_FG_XOF), Ids{});
    KX_INTERFACE_INFO_LIST list{};
    ASSERT_EQ(KX_CC_EnumInterfaces(KXCC_TLAYER_FG_CXP, &list), KXCC_OK);
    // This refers to the record the list points to, not to a copy, so no other enumeration is made
    // while it is in use.
    const KX_INTERFACE_INFO& r = *list.pInterfaceInfos[0];
    EXPECT_EQ(r.TLayerType, KXCC_TLAYER_FG_CXP);
    EXPECT_NE(r.PCIEInfo, 0u);
    for (const char* text : {r.displayName, r.serialNumber, r.modelName, r.manufacturer, r.deviceVersion})
        EXPECT_FALSE(Field(text, 64).empty());
    EXPECT_EQ(KX_CC_EnumInterfaces(KXCC_TLAYER_FG_CXP, nullptr), KXCC_E_PARAMETER);
}

// Each grabber's handle goes through create, open, close and destroy. A call out of turn gives
// KXCC_E_CALL_ORDER while the handle exists, and KXCC_E_INVALID_HANDLE once it is destroyed.
TEST_F(EmulatorInterfaces, AnOpenInterfaceListsTheCamerasBehindIt) {
    const struct {
        const char* id;
        const char* camera;
    } grabbers[] = {{"FG0-CXP-Port0", "CX0001"}, {"FG1-CML-Port0", "CM0001"}};
    for (const auto& g : grabbers) {
        SCOPED_TRACE(g.id);
        KX_INTERFACE_INFO info{};
        // Only the ID is filled in, so creation has to go by it alone. The record starts zeroed,
        // which supplies the terminator that this copy leaves out.
        std::memcpy(info.InterfaceID, g.id, std::strlen(g.id));
        void* h = nullptr;
        ASSERT_EQ(KX_CC_CreateInterface(&h, &info), KXCC_OK);
        KX_CC_DEVICE_INFO_LIST list{};
        EXPECT_EQ(KX_CC_EnumDevicesByInterface(h, &list), KXCC_E_CALL_ORDER) << "not open yet";
        EXPECT_EQ(KX_CC_CloseInterface(h), KXCC_E_CALL_ORDER);
        ASSERT_EQ(KX_CC_OpenInterface(h, nullptr), KXCC_OK);
        EXPECT_EQ(KX_CC_OpenInterface(h, nullptr), KXCC_E_CALL_ORDER);
        EXPECT_EQ(Cameras(h), Ids{g.camera});

        // A listed camera opens as any other.
        ASSERT_EQ(KX_CC_EnumDevicesByInterface(h, &list), KXCC_OK);
        // The list was filled again just above, because the call made before opening failed and
        // gave no usable record.
        void* camera = nullptr;
        ASSERT_EQ(KX_CC_CreateHandle(&camera, list.pDeviceInfo[0]), KXCC_OK);
        EXPECT_EQ(KX_CC_OpenDevice(camera, KXCC_ACCESS_EXCLUSIVE, 0), KXCC_OK);
        // The camera is destroyed while still open, with no CloseDevice before it.
        EXPECT_EQ(KX_CC_DestroyHandle(camera), KXCC_OK);

        EXPECT_EQ(KX_CC_CloseInterface(h), KXCC_OK);
        // A closed interface is back in the state it had before opening, with the same status for
        // a listing.
        EXPECT_EQ(KX_CC_EnumDevicesByInterface(h, &list), KXCC_E_CALL_ORDER);
        EXPECT_EQ(KX_CC_DestroyInterface(h), KXCC_OK);
        EXPECT_EQ(KX_CC_OpenInterface(h, nullptr), KXCC_E_INVALID_HANDLE);
        EXPECT_EQ(KX_CC_DestroyInterface(h), KXCC_E_INVALID_HANDLE);
    }
}

// Both kinds of handle are void pointers, so the compiler cannot tell them apart and each SDK
// function has to. The refused calls must leave both handles alive, which the two successful
// destroys at the end confirm.
TEST_F(EmulatorInterfaces, InterfaceAndDeviceHandlesAreNotMistakenForEachOther) {
    void* grabber = nullptr;
    ASSERT_EQ(KX_CC_CreateInterfaceByID(&grabber, "FG0-CXP-Port0"), KXCC_OK);
    void* camera = KxEmu_CreateHandleForDevice(0);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(grabber, camera);
    EXPECT_EQ(KX_CC_OpenDevice(grabber, KXCC_ACCESS_EXCLUSIVE, 0), KXCC_E_INVALID_HANDLE);
    EXPECT_EQ(KX_CC_DestroyHandle(grabber), KXCC_E_INVALID_HANDLE);
    EXPECT_EQ(KX_CC_OpenInterface(camera, nullptr), KXCC_E_INVALID_HANDLE);
    EXPECT_EQ(KX_CC_DestroyInterface(camera), KXCC_E_INVALID_HANDLE);
    EXPECT_EQ(KX_CC_DestroyInterface(grabber), KXCC_OK);
    EXPECT_EQ(KX_CC_DestroyHandle(camera), KXCC_OK);
}

// The same variable goes through every refused creation, so one check at the end covers them all.
TEST_F(EmulatorInterfaces, CreationRefusesUnknownIdsAndNullArguments) {
    void* h = nullptr;
    EXPECT_EQ(KX_CC_CreateInterfaceByID(&h, "FG9-None"), KXCC_E_NOT_FOUND);
    EXPECT_EQ(KX_CC_CreateInterfaceByID(&h, nullptr), KXCC_E_PARAMETER);
    EXPECT_EQ(KX_CC_CreateInterfaceByID(nullptr, "FG0-CXP-Port0"), KXCC_E_PARAMETER);
    EXPECT_EQ(KX_CC_CreateInterface(&h, nullptr), KXCC_E_PARAMETER);
    EXPECT_EQ(h, nullptr) << "written on success only";
}

// These are globals because the callback captures nothing and is registered with a null user
// pointer. They are atomic since the message may arrive on another thread.
std::atomic<unsigned> g_messages{0};
std::atomic<unsigned> g_lastMessage{0};

TEST_F(EmulatorInterfaces, ALostGrabberTakesItsCamerasAndTellsItsOpenInterfaces) {
    // The fixture does not reset this counter, so the test does it before anything can raise a
    // message.
    g_messages = 0;
    void* h = nullptr;
    ASSERT_EQ(KX_CC_CreateInterfaceByID(&h, "FG0-CXP-Port0"), KXCC_OK);
    ASSERT_EQ(KX_CC_OpenInterface(h, nullptr), KXCC_OK);
    // The message is stored before the counter is raised, so a wait that ends on the counter can
    // read the message.
    ASSERT_EQ(KX_CC_RegisterExceptionCallBack(
                  h, [](unsigned int msg, void*) { g_lastMessage = msg, ++g_messages; }, nullptr),
              KXCC_OK);
    ASSERT_EQ(KxEmu_SetInterfaceConnected("FG0-CXP-Port0", 0), KXCC_OK);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_messages == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait ends on the first message, or after 30 seconds without one, which then fails here.
    EXPECT_EQ(g_messages, 1u);
    EXPECT_EQ(g_lastMessage, KXCC_EXCEPTION_INTERFACE_DISCONNECTED);
    EXPECT_EQ(Listed(KXCC_TLAYER_FG_LAYOUT), Ids{"FG1-CML-Port0"});
    KX_CC_DEVICE_INFO_LIST cxp{};
    ASSERT_EQ(KX_CC_EnumDevices(KXCC_TLAYER_FG_CXP, &cxp), KXCC_OK);
    EXPECT_EQ(cxp.nDeviceNum, 0u) << "its camera went with it";
    // The interface was open when its grabber went away, yet closing it now reports the loss and
    // not success.
    EXPECT_EQ(KX_CC_CloseInterface(h), KXCC_E_NOT_CONNECTED);

    ASSERT_EQ(KxEmu_SetInterfaceConnected("FG0-CXP-Port0", 1), KXCC_OK);
    EXPECT_EQ(Listed(KXCC_TLAYER_FG_CXP), Ids{"FG0-CXP-Port0"});
    EXPECT_EQ(KX_CC_CloseInterface(h), KXCC_E_NOT_CONNECTED) << "a lost handle stays lost";
    // After the grabber returns, a new handle has to be created and opened; this works although
    // the lost one was never destroyed.
    void* again = nullptr;
    ASSERT_EQ(KX_CC_CreateInterfaceByID(&again, "FG0-CXP-Port0"), KXCC_OK);
    ASSERT_EQ(KX_CC_OpenInterface(again, nullptr), KXCC_OK);
    EXPECT_EQ(Cameras(again), Ids{"CX0001"});
    EXPECT_EQ(KxEmu_SetInterfaceConnected("FG9-None", 0), KXCC_E_NOT_FOUND);
}

}  // namespace
