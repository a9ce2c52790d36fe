// Diagnostic trace: formats into a bounded stack buffer and drops the text; it never prints.
#pragma once

namespace kx {

enum class Trace { Short, Long };  // 512-byte and 8 KiB buffers

void TraceSink(Trace variant, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace kx
