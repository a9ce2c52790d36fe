// The device events of a virtual camera, and which of them a handle has switched on.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "core/cache_line.h"

namespace kxemu {

struct DeviceEvent {
    const char* name;
    uint16_t id;
};

// Every device event a virtual camera knows, in the order of their identifiers.
extern const DeviceEvent kDeviceEvents[7];

// Identifier of a device event by name; 0 for none.
uint16_t EventId(const std::string& name);

// The notifications a handle has switched on (EventNotificationOn/Off and the EventNotification
// node). The acquisition thread reads them at every frame, so they have a lock of their own.
class alignas(kCacheLine) EventSwitches {
  public:
    void Set(const std::string& name, bool on);
    bool IsOn(const std::string& name) const;

  private:
    mutable std::mutex mutex_;
    std::set<std::string> on_;
};

}  // namespace kxemu
