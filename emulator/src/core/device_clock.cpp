/*
 * Measures device time from one atomic epoch on the steady clock, so a reset only moves the epoch
 * and readers need no lock.
 */
#include "core/device_clock.h"

#include <atomic>

namespace kxemu {
namespace {

std::atomic<SteadyClock::rep> g_epoch{SteadyClock::now().time_since_epoch().count()};

SteadyClock::time_point Epoch() {
    return SteadyClock::time_point(SteadyClock::duration(g_epoch.load()));
}

}  // namespace

uint64_t DeviceClockNs() {
    auto elapsed = SteadyClock::now() - Epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

// The inverse of DeviceClockNs(): 5000000 gives the moment 5 ms after the epoch.
SteadyClock::time_point DeviceClockMoment(int64_t ns) {
    return Epoch() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::nanoseconds(ns));
}

void ResetDeviceClock() {
    g_epoch = SteadyClock::now().time_since_epoch().count();
}

}  // namespace kxemu
