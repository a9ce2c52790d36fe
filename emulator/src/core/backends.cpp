#include "core/backends.h"

#include <atomic>

namespace kxemu {
namespace {

// Constant-initialised, so that a backend's static initialiser may register before or after
// this file's own; read without a lock at every dispatched call.
std::atomic<const Backend*> g_backends[kMaxBackends] = {};
std::atomic<size_t> g_count{0};

}  // namespace

bool RegisterBackend(const Backend& backend) {
    const size_t at = g_count.fetch_add(1);
    if (at >= kMaxBackends) return false;
    g_backends[at].store(&backend);
    return true;
}

const Backend* BackendAt(size_t index) {
    return index < kMaxBackends ? g_backends[index].load() : nullptr;
}

void ResetBackends() {
    for (size_t i = 0; i < kMaxBackends; ++i) {
        const Backend* b = BackendAt(i);
        if (b == nullptr) break;
        if (b->reset != nullptr) b->reset();
    }
}

}  // namespace kxemu
