// The control API of the Aravis backend (kxemu/control.h).
#include "external/backend.h"
#include "kxemu/control.h"

extern "C" {

// Also marks the environment as read, so KX_ARAVIS no longer triggers a load of its own
// afterwards, even when this one fails.
KXEMU_API int KxEmu_LoadAravis(const char* modulePath) {
    return kxemu::external::LoadModule(modulePath);
}

// Replaces the whole listing: an interface bit left out is switched off, and the next discovery
// covering it drops its devices.
KXEMU_API void KxEmu_SetAravisListing(unsigned int flags) {
    static_assert(KXEMU_ARAVIS_GIGE == KXARV_LIST_GIGE && KXEMU_ARAVIS_USB3 == KXARV_LIST_USB3 &&
                      KXEMU_ARAVIS_FAKE == KXARV_LIST_FAKE,
                  "the control API's bits are the module's");
    kxemu::external::SetListing(flags & (KXARV_LIST_GIGE | KXARV_LIST_USB3 | KXARV_LIST_FAKE),
                                (flags & KXEMU_ARAVIS_ONLY) != 0);
}

}  // extern "C"
