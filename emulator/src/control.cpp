// The control API of kxemu/control.h.
#include "kxemu/control.h"

#include <mutex>

#include "dispatch.h"
#include "emulator.h"

using kxemu::Emulator;

extern "C" {

KXEMU_API void KxEmu_Reset(void) {
    kxemu::ResetDispatch();
    // Declared outside the block so that the old records outlive the lock. The swap leaves the
    // emulator's table empty and moves the records here, and they end only once the mutex is free.
    decltype(Emulator::handles) old;
    {
        Emulator& emu = Emulator::Get();
        std::lock_guard<std::mutex> lock(emu.mutex);
        old.swap(emu.handles);
        emu.ResetLocked();
    }
    old.clear();  // stops their streams outside the lock
}

KXEMU_API int KxEmu_InjectStatus(const char* function, int status, unsigned int count) {
    return kxemu::InjectStatus(function, status, count);
}

KXEMU_API unsigned int KxEmu_CallCount(const char* function) { return kxemu::CallCount(function); }

KXEMU_API void KxEmu_SetSDKVersion(unsigned int version) {
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    emu.sdkVersion = version;
}

KXEMU_API void KxEmu_GetAttachDetach(KXCC_ATTACH_FN* attach, KXCC_DETACH_FN* detach, JavaVM** vm) {
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    // Each output is optional and a null pointer skips it. One lock covers the three reads, so
    // they belong to the same state.
    if (attach) *attach = emu.attach;
    if (detach) *detach = emu.detach;
    if (vm) *vm = emu.vm;
}

KXEMU_API void* KxEmu_CreateHandleForDevice(unsigned int index) {
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    // Checked under the lock that also covers the lookup. With six devices, index 5 is the last
    // one accepted.
    if (index >= emu.devices.size()) return nullptr;
    return emu.AddHandleLocked(emu.devices[index]->id);
}

}  // extern "C"
