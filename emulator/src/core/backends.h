// Backends: modules of other cameras whose devices join the device list and whose handles answer
// some SDK functions in their own way. Each registers itself here at its initialisation, so that
// the dispatcher can hand it those calls without core knowing it.
#pragma once

#include <cstddef>

#include "kxcc.h"

namespace kxemu {

struct Backend {
    // What its handles answer instead of the emulated camera, one slot per SDK function; an
    // empty slot serves its handles as any other handle.
    struct Calls {
#define KXEMU_FN(ret, name, params, args) ret(*name) params = nullptr;
#include "kxemu/sdk_functions.def"
#undef KXEMU_FN
    };
    Calls calls;
    // Whether `handle` is a live handle of one of its devices; asked at every call of a filled
    // slot, so cheap while it has none.
    bool (*owns)(void* handle) = nullptr;
    // Back to its settings at load (KxEmu_Reset); may be null.
    void (*reset)() = nullptr;
};

constexpr size_t kMaxBackends = 4;

// Adds `backend`, which must live as long as the library, from a static initialiser of its own;
// false when kMaxBackends are registered already.
bool RegisterBackend(const Backend& backend);

// The registered backend at `index`, in the order they registered; null past the last.
const Backend* BackendAt(size_t index);

// The function of the first backend that fills `slot` and owns `handle`; null when none does.
template <typename Fn>
Fn BackendCall(Fn Backend::Calls::*slot, void* handle) {
    for (size_t i = 0; i < kMaxBackends; ++i) {
        const Backend* b = BackendAt(i);
        if (b == nullptr) break;
        if (Fn fn = b->calls.*slot; fn != nullptr && b->owns(handle)) return fn;
    }
    return nullptr;
}

// Runs every registered backend's reset.
void ResetBackends();

}  // namespace kxemu
