// The library-wide state: initialisation, log path, discovery settings, the version reported, and
// the functions by which the SDK's threads enter the JVM.
#pragma once

#include "kxcc.h"

namespace kxemu {

struct JavaAttachment {
    KXCC_ATTACH_FN attach = nullptr;
    KXCC_DETACH_FN detach = nullptr;
    JavaVM* vm = nullptr;
};

// What the last KX_CC_RegisterJavaAttachDetach stored.
JavaAttachment CurrentJavaAttachment();

// Back to the settings of a freshly loaded library; the attach functions stay registered.
void ResetLibrary();

// What a subsystem above core keeps beyond the handles (loaded producers, say) is dropped by a
// hook it adds once; KxEmu_Reset runs the hooks after every thread has ended.
void AddResetHook(void (*hook)());
void RunResetHooks();

}  // namespace kxemu
