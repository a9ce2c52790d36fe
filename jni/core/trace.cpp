#include "core/trace.h"

#include <cstdarg>
#include <cstdio>

namespace kx {

void TraceSink(Trace variant, const char* format, ...) {
    char shortBuffer[512];
    char longBuffer[8192];
    char* buffer = variant == Trace::Short ? shortBuffer : longBuffer;
    size_t size = variant == Trace::Short ? sizeof shortBuffer : sizeof longBuffer;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, size, format, args);  // bounded: a long text is cut, never overrun
    va_end(args);
}

}  // namespace kx
