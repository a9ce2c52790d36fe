// The control API of kxemu/control.h that concerns the whole emulator: reset, injected statuses
// and call counts. The device, image and stream functions sit with their subsystems.
#include "core/backends.h"
#include "core/device_clock.h"
#include "core/dispatch.h"
#include "core/library.h"
#include "core/registry.h"
#include "core/threads.h"
#include "core/trace.h"
#include "kxemu/control.h"

extern "C" {

KXEMU_API void KxEmu_Reset(void) {
    kxemu::ResetDispatch();
    kxemu::ResetLibrary();
    kxemu::ResetBackends();
    KxEmu_SetInlineFetch(0);
    auto old = kxemu::Registry::Lock().Reset();
    for (auto& record : old)
        if (std::shared_ptr<kxemu::Grab> grab = record->acquisition->Current()) grab->Stop();
    kxemu::AwaitThreads(nullptr);  // every thread, also those of handles destroyed before
    kxemu::ResetDeviceClock();
    old.clear();
    kxemu::RunResetHooks();
}

KXEMU_API void KxEmu_SetTrace(int on) { kxemu::SetTracing(on != 0); }

KXEMU_API int KxEmu_InjectStatus(const char* function, int status, unsigned int count) {
    return kxemu::InjectStatus(function, status, count);
}

KXEMU_API unsigned int KxEmu_CallCount(const char* function) {
    return kxemu::CallCount(function);
}

}  // extern "C"
