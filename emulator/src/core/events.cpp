/*
 * Finds device events in a fixed table and keeps a handle's switched-on names in a set under a
 * mutex.
 */
#include "core/events.h"

namespace kxemu {

const DeviceEvent kDeviceEvents[7] = {
    {"ExposureStart", 0x9000},    {"ExposureEnd", 0x9001},    {"FrameStart", 0x9002},  {"FrameEnd", 0x9003},
    {"AcquisitionStart", 0x9004}, {"AcquisitionEnd", 0x9005}, {"FrameTrigger", 0x9006}};

uint16_t EventId(const std::string& name) {
    for (const DeviceEvent& e : kDeviceEvents)
        if (name == e.name) return e.id;
    // No listed event has identifier 0, so callers can test for it.
    return 0;
}

// Repeating a switch changes nothing.
void EventSwitches::Set(const std::string& name, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (on)
        on_.insert(name);
    else
        on_.erase(name);
}

bool EventSwitches::IsOn(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return on_.count(name) != 0;
}

}  // namespace kxemu
