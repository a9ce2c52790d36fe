// Whether the SDK tells on stderr what went right (a module loaded), beside its failures, which
// it always tells: KX_TRACE set to anything but 0, or KxEmu_SetTrace.
#pragma once

namespace kxemu {

bool Tracing();
void SetTracing(bool on);

}  // namespace kxemu
