// Diagnostic trace: formats into a bounded stack buffer and drops the text, unless tracing is on
// (the environment variable KX_TRACE set to anything but 0, or the system property kx.trace read
// at load): then it prints the text as a line on stderr.
#pragma once

namespace kx {

enum class Trace { Short, Long };  // 512-byte and 8 KiB buffers

void TraceSink(Trace variant, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Turns tracing on for the rest of the process.
void EnableTrace();

}  // namespace kx
