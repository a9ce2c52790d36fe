// The emulator's enumeration, through the SDK functions themselves: the records a list hands out
// belong to the calling thread and stay as they were listed, whatever other threads do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kxemu/control.h"

namespace {

// Two user names of different lengths, so that a record read while rewritten shows a mix.
const char* const kNames[] = {"short", "a-longer-name"};

void SetUserName(KX_CC_DEVICE_INFO& r, const char* name) {
    std::memset(r.gigEInfo.userDefinedName, 0, sizeof r.gigEInfo.userDefinedName);
    std::memcpy(r.gigEInfo.userDefinedName, name, std::strlen(name));
}

// Renames device 0, adds a device and removes it, and enumerates on its own thread, round after
// round until told to stop.
class Changer {
  public:
    Changer() : thread_([this] { Run(); }) {}
    ~Changer() {
        stop_ = true;
        thread_.join();
    }
    // Waits until it has gone round `n` more times.
    bool Rounds(unsigned n) {
        unsigned target = rounds_ + n;
        for (int i = 0; i < 5000 && rounds_ < target; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return rounds_ >= target;
    }

  private:
    void Run() {
        KX_CC_DEVICE_INFO record{};
        KxEmu_GetDeviceRecord(0, &record);
        KX_CC_DEVICE_INFO extra = record;
        std::memcpy(extra.gigEInfo.serialNumber, "EXTRA01", 8);
        for (unsigned i = 0; !stop_; ++i) {
            SetUserName(record, kNames[i % 2]);
            KxEmu_SetDeviceRecord(0, &record);
            unsigned int index = 0;
            if (KxEmu_AddDevice(&extra, &index) == KXCC_OK) KxEmu_RemoveDevice(index);
            KX_CC_DEVICE_INFO_LIST own{};
            KX_CC_EnumDevices(KXCC_TLAYER_ALL, &own);
            ++rounds_;
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<unsigned> rounds_{0};
    std::thread thread_;
};

TEST(EmulatorDevices, AListStaysAsItWasListedWhileOtherThreadsChangeTheDevices) {
    KxEmu_Reset();
    {
        Changer changer;
        for (int round = 0; round < 50; ++round) {
            KX_CC_DEVICE_INFO_LIST list{};
            ASSERT_EQ(KX_CC_EnumDevices(KXCC_TLAYER_ALL, &list), KXCC_OK);
            ASSERT_GE(list.nDeviceNum, 5u);
            std::vector<KX_CC_DEVICE_INFO> listed;
            for (unsigned i = 0; i < list.nDeviceNum; ++i) listed.push_back(*list.pDeviceInfo[i]);
            std::string name(
                listed[0].gigEInfo.userDefinedName,
                strnlen(listed[0].gigEInfo.userDefinedName, sizeof listed[0].gigEInfo.userDefinedName));
            EXPECT_TRUE(name == kNames[0] || name == kNames[1] || name == "line-GE0001")
                << "torn name " << name;

            ASSERT_TRUE(changer.Rounds(2));
            for (unsigned i = 0; i < list.nDeviceNum; ++i)
                ASSERT_EQ(std::memcmp(list.pDeviceInfo[i], &listed[i], sizeof listed[i]), 0)
                    << "record " << i << " changed after it was listed, in round " << round;
        }
    }
    KxEmu_Reset();
}

// How many devices an unfiltered enumeration lists now.
unsigned Listed() {
    KX_CC_DEVICE_INFO_LIST list{};
    EXPECT_EQ(KX_CC_EnumDevices(KXCC_TLAYER_ALL, &list), KXCC_OK);
    return list.nDeviceNum;
}

TEST(EmulatorDevices, AnUnpluggedDeviceReturnsOnItsOwnButItsOldHandleStaysLost) {
    KxEmu_Reset();
    const unsigned all = Listed();
    void* old = KxEmu_CreateHandleForDevice(0);
    ASSERT_EQ(KX_CC_OpenDevice(old, KXCC_ACCESS_EXCLUSIVE, 0), KXCC_OK);

    ASSERT_EQ(KxEmu_DisconnectFor(0, 50), KXCC_OK);
    EXPECT_EQ(Listed(), all - 1);
    EXPECT_EQ(KX_CC_StartGrabbing(old), KXCC_E_NOT_CONNECTED);
    for (int i = 0; i < 5000 && Listed() < all; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(Listed(), all) << "the device did not come back";
    EXPECT_EQ(KX_CC_StartGrabbing(old), KXCC_E_NOT_CONNECTED);
    EXPECT_EQ(KX_CC_DestroyHandle(old), KXCC_OK);
    void* fresh = KxEmu_CreateHandleForDevice(0);
    EXPECT_EQ(KX_CC_OpenDevice(fresh, KXCC_ACCESS_EXCLUSIVE, 0), KXCC_OK);
    EXPECT_EQ(KxEmu_DisconnectFor(all + 10, 50), KXCC_E_NOT_FOUND);
    KxEmu_Reset();
}

}  // namespace
