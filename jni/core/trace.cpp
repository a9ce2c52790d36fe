/*
 * Formats each message before asking whether tracing is on, and prints it only if the environment,
 * asked once, or the flag EnableTrace sets says so.
 */
#include "core/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kx {
namespace {

// Guards no other data, so relaxed order is enough.
std::atomic<bool> g_enabled{false};

bool Tracing() {
    // Set on the first call: later changes to KX_TRACE go unnoticed, and an empty value counts as
    // off.
    static const bool fromEnvironment = [] {
        const char* value = std::getenv("KX_TRACE");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return fromEnvironment || g_enabled.load(std::memory_order_relaxed);
}

}  // namespace

void EnableTrace() { g_enabled.store(true, std::memory_order_relaxed); }

void TraceSink(Trace variant, const char* format, ...) {
    char shortBuffer[512];
    char longBuffer[8192];
    char* buffer = variant == Trace::Short ? shortBuffer : longBuffer;
    size_t size = variant == Trace::Short ? sizeof shortBuffer : sizeof longBuffer;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, size, format, args);  // bounded: a long text is cut, never overrun
    va_end(args);
    if (Tracing()) std::fprintf(stderr, "KxCameraControlWrapper: %s\n", buffer);
}

}  // namespace kx
