// An emulated camera for the tests that need a real stream or node map rather than overrides.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "kxemu/control.h"

namespace kxtest {

// A handle of one of the emulator's default devices, open, and destroyed with the scope. Each step
// reports a refusal to the test and answers whether it went through, for the caller's ASSERT_TRUE.
class ScopedCamera {
public:
    ScopedCamera() = default;
    ~ScopedCamera() { Destroy(); }
    ScopedCamera(const ScopedCamera&) = delete;
    ScopedCamera& operator=(const ScopedCamera&) = delete;

    // The device at `index` of the device list, opened in `mode`, its image settings read into
    // `settings`; the handle opened before by this object is destroyed first.
    bool Open(unsigned index = 0, unsigned mode = KXCC_ACCESS_EXCLUSIVE) {
        Destroy();
        handle_ = KxEmu_CreateHandleForDevice(index);
        EXPECT_NE(handle_, nullptr) << "no device " << index;
        if (handle_ == nullptr) return false;
        const int opened = KX_CC_OpenDevice(handle_, mode, 0);
        EXPECT_EQ(opened, 0) << "device " << index << " not opened";
        const int read = KxEmu_GetImageSettings(handle_, &settings);
        EXPECT_EQ(read, 0) << "image settings not read";
        return opened == 0 && read == 0;
    }

    // Frames of width x height in `format` from the next start of grabbing, the other settings as
    // `settings` holds them.
    bool Configure(uint32_t width, uint32_t height, int64_t format = KXCC_PIXEL_MONO8) {
        settings.width = width;
        settings.height = height;
        settings.pixelFormat = format;
        return Apply();
    }
    bool Apply() {
        const int status = KxEmu_SetImageSettings(handle_, &settings);
        EXPECT_EQ(status, 0) << "image settings refused";
        return status == 0;
    }

    void* Handle() const { return handle_; }

    KXEMU_IMAGE_SETTINGS settings{};

private:
    // A handle that the test, or a reset of the emulator, destroyed already is refused here with
    // the bad-handle status, and nothing else happens.
    void Destroy() {
        if (handle_ != nullptr) KX_CC_DestroyHandle(handle_);
        handle_ = nullptr;
    }

    void* handle_ = nullptr;
};

// A test of the emulator through the SDK functions, on a reset emulator with device 0 open as `h`.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        KxEmu_Reset();
        ASSERT_TRUE(Open());
    }
    void TearDown() override { KxEmu_Reset(); }

    // `h` becomes a handle of the device at `index`, open for exclusive use.
    bool Open(unsigned index = 0) {
        const bool opened = camera.Open(index);
        h = camera.Handle();
        return opened;
    }

    ScopedCamera camera;
    void* h = nullptr;
};

}  // namespace kxtest
