// The clock the emulated devices share, as if synchronised on one network: it stamps every frame,
// and action commands are scheduled on it. It reads 0 when the emulator loads or is reset, and
// when a device's TimestampReset node is executed.
#pragma once

#include <chrono>
#include <cstdint>

namespace kxemu {

using SteadyClock = std::chrono::steady_clock;

// Nanoseconds on the device clock now.
uint64_t DeviceClockNs();
// The moment at which the device clock reads `ns` (before now for a time that has passed).
SteadyClock::time_point DeviceClockMoment(int64_t ns);
void ResetDeviceClock();

}  // namespace kxemu
