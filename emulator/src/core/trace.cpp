#include "core/trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kxemu {
namespace {

// -1 until the environment is read; a call of SetTracing decides for good.
std::atomic<int> g_tracing{-1};

}  // namespace

bool Tracing() {
    int on = g_tracing.load(std::memory_order_acquire);
    if (on < 0) {
        const char* value = std::getenv("KX_TRACE");
        int read = value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0 ? 1 : 0;
        g_tracing.compare_exchange_strong(on, read, std::memory_order_acq_rel);
        on = g_tracing.load(std::memory_order_acquire);
    }
    return on == 1;
}

void SetTracing(bool on) { g_tracing.store(on ? 1 : 0, std::memory_order_release); }

}  // namespace kxemu
