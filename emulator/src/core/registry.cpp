/*
 * Keeps the virtual devices, frame grabbers and live handles in one object, and gives out handle
 * values that are map keys, not pointers. Callers work through a Registry::Locked from
 * Registry::Lock, which holds the mutex and first reconnects devices whose restart is due. Handles
 * refer to listed devices and grabbers by id, resolved afresh at each lookup, because the vectors
 * move their elements as they change. A found pointer is therefore good only while the Locked
 * lives and the list it points into is unchanged.
 */
#include "core/registry.h"

#include "core/remote.h"

namespace kxemu {

namespace {
// The first value given out is 0x4B580010 and the second 0x4B580020, as the counter is raised
// before use.
constexpr uintptr_t kHandleBase = 0x4B580000u;
constexpr uintptr_t kHandleStep = 0x10u;
}  // namespace

KXEMU_IMAGE_SETTINGS DefaultImageSettings() {
    KXEMU_IMAGE_SETTINGS s{};
    s.width = 640;
    s.height = 480;
    s.pixelFormat = KXCC_PIXEL_MONO8;
    s.exposureTime = 10000.0f;
    return s;
}

Registry::Locked Registry::Lock() {
    static Registry* instance = new Registry();  // never destroyed: SDK threads may outlive statics
    return Locked(*instance);
}

Registry::Registry() {
    // Locks through a temporary Locked, released at the end of the statement. Registry::Lock
    // cannot be used here, as it would re-enter the initialisation of the static being built. No
    // handles exist yet, so the returned vector is empty.
    Locked(*this).Reset();
}

void* Registry::Locked::AddHandle(std::unique_ptr<HandleRecord> record) {
    uintptr_t value = kHandleBase + kHandleStep * ++registry_.nextHandle_;
    registry_.handles_[value] = std::move(record);
    return reinterpret_cast<void*>(value);
}

void* Registry::Locked::AddInterface(std::unique_ptr<InterfaceRecord> record) {
    uintptr_t value = kHandleBase + kHandleStep * ++registry_.nextHandle_;
    registry_.interfaces_[value] = std::move(record);
    return reinterpret_cast<void*>(value);
}

InterfaceRecord* Registry::Locked::FindInterface(void* handle) {
    auto it = registry_.interfaces_.find(reinterpret_cast<uintptr_t>(handle));
    return it == registry_.interfaces_.end() ? nullptr : it->second.get();
}

int Registry::Locked::FindUsableInterface(void* handle, InterfaceRecord** record, Grabber** grabber) {
    InterfaceRecord* r = FindInterface(handle);
    if (r == nullptr) return KXCC_E_INVALID_HANDLE;
    Grabber* g = FindGrabber(r->grabberId);
    // `lost` is tested on its own because the grabber may have connected again since; the old
    // handle stays unusable. The outputs are written only on success.
    if (g == nullptr || !g->connected || r->lost) return KXCC_E_NOT_CONNECTED;
    *record = r;
    *grabber = g;
    return KXCC_OK;
}

// Ownership passes to the caller, who can let the record be destroyed after the lock is released.
std::unique_ptr<InterfaceRecord> Registry::Locked::RemoveInterface(void* handle) {
    auto it = registry_.interfaces_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == registry_.interfaces_.end()) return nullptr;
    std::unique_ptr<InterfaceRecord> record = std::move(it->second);
    registry_.interfaces_.erase(it);
    return record;
}

Grabber* Registry::Locked::FindGrabber(uint32_t id) {
    for (Grabber& g : registry_.grabbers_)
        if (g.id == id) return &g;
    return nullptr;
}

Grabber* Registry::Locked::FindGrabber(const std::string& interfaceID) {
    for (Grabber& g : registry_.grabbers_)
        if (g.InterfaceID() == interfaceID) return &g;
    return nullptr;
}

HandleRecord* Registry::Locked::FindHandle(void* handle) {
    auto it = registry_.handles_.find(reinterpret_cast<uintptr_t>(handle));
    return it == registry_.handles_.end() ? nullptr : it->second.get();
}

// A remote handle carries its own device. Any other is looked up by id, which gives null once the
// device was removed from the list.
Device* Registry::Locked::DeviceOf(HandleRecord& r) {
    return r.remote ? &r.remote->device : FindDevice(r.deviceId);
}

int Registry::Locked::FindUsable(void* handle, HandleRecord** record, Device** device) {
    HandleRecord* r = FindHandle(handle);
    if (r == nullptr) return KXCC_E_INVALID_HANDLE;
    Device* d = DeviceOf(*r);
    if (d == nullptr || !d->connected || r->lost) return KXCC_E_NOT_CONNECTED;
    *record = r;
    *device = d;
    return KXCC_OK;
}

std::unique_ptr<HandleRecord> Registry::Locked::RemoveHandle(void* handle) {
    auto it = registry_.handles_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == registry_.handles_.end()) return nullptr;
    std::unique_ptr<HandleRecord> record = std::move(it->second);
    registry_.handles_.erase(it);
    return record;
}

// The mode is validated first, for remote handles too. While a monitor is open, control is granted
// and exclusive refused; while a controller is open, a monitor is granted and a second controller
// refused. `self` is skipped, so a handle never conflicts with itself.
int Registry::Locked::CheckAccess(uint32_t deviceId, uint32_t mode, const HandleRecord* self) {
    if (mode != KXCC_ACCESS_EXCLUSIVE && mode != KXCC_ACCESS_CONTROL && mode != KXCC_ACCESS_MONITOR)
        return KXCC_E_PARAMETER;
    // Exclusive excludes everyone; control admits monitors beside one controller.
    if (self != nullptr && self->remote) return KXCC_OK;  // the producer judges its own devices' access
    for (auto& [value, other] : registry_.handles_) {
        // A handle of a lost device holds it no more.
        if (other.get() == self || other->remote || other->deviceId != deviceId ||
            other->state == HandleState::Created || other->lost)
            continue;
        // Works both ways: an exclusive request fails beside any open handle, and any request
        // fails beside an exclusive one.
        if (mode == KXCC_ACCESS_EXCLUSIVE || other->accessMode == KXCC_ACCESS_EXCLUSIVE)
            return KXCC_E_ACCESS_DENIED;
        if (mode == KXCC_ACCESS_CONTROL && other->accessMode == KXCC_ACCESS_CONTROL)
            return KXCC_E_ACCESS_DENIED;
    }
    return KXCC_OK;
}

Device* Registry::Locked::FindDevice(uint32_t id) {
    for (Device& d : registry_.devices_)
        if (d.id == id) return &d;
    return nullptr;
}

std::optional<size_t> Registry::Locked::IndexOf(uint32_t id) const {
    for (size_t i = 0; i < registry_.devices_.size(); ++i)
        if (registry_.devices_[i].id == id) return i;
    return std::nullopt;
}

// Adding may reallocate the vector, so Device pointers and references found earlier must not be
// used afterwards.
size_t Registry::Locked::AddDevice(const KX_CC_DEVICE_INFO& info) {
    Device d;
    d.info = info;
    d.id = registry_.nextDeviceId_++;
    registry_.devices_.push_back(d);
    return registry_.devices_.size() - 1;
}

// `index` must be below DeviceCount. Later devices move down by one index but keep their ids, so
// their handles still find them.
void Registry::Locked::RemoveDevice(size_t index) {
    registry_.devices_.erase(registry_.devices_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Registry::Locked::RemoveAllDevices() {
    registry_.devices_.clear();
}

void Registry::Locked::ConnectLater(uint32_t id, Device::Clock::duration delay) {
    Device* d = FindDevice(id);
    if (d == nullptr) return;
    // Nothing runs when the time comes: the device connects at the first Lock after it. A second
    // call for the same device replaces its time.
    d->restartsAt = Device::Clock::now() + delay;
    // nextRestart_ is kept at the earliest time. If a restart is postponed it may be too early,
    // which only makes ConnectRestarted scan once and recompute it.
    if (!registry_.nextRestart_ || *d->restartsAt < *registry_.nextRestart_)
        registry_.nextRestart_ = d->restartsAt;
}

std::vector<std::unique_ptr<HandleRecord>> Registry::Locked::Reset() {
    std::vector<std::unique_ptr<HandleRecord>> old;
    // Moved out before the clear, which would otherwise destroy the records under the lock.
    for (auto& entry : registry_.handles_) old.push_back(std::move(entry.second));
    registry_.handles_.clear();
    registry_.devices_ = DefaultDevices();
    registry_.searchedPorts_.clear();
    registry_.nextRestart_.reset();
    // The id counters run on across resets, so an id from before finds no device afterwards.
    for (Device& d : registry_.devices_) d.id = registry_.nextDeviceId_++;
    registry_.interfaces_.clear();
    registry_.grabbers_ = DefaultGrabbers();
    for (Grabber& g : registry_.grabbers_) g.id = registry_.nextGrabberId_++;
    return old;
}

void Registry::ConnectRestarted() {
    // Lock runs this each time, so the usual case of nothing due ends here without a scan.
    if (!nextRestart_ || Device::Clock::now() < *nextRestart_) return;
    // Rebuilt from the devices still waiting. With restarts due at 2 s and 5 s and a Lock at 3 s,
    // the first device connects and nextRestart_ becomes 5 s.
    nextRestart_.reset();
    for (Device& d : devices_) {
        if (!d.restartsAt) continue;
        if (Device::Clock::now() >= *d.restartsAt) {
            d.connected = true;
            d.restartsAt.reset();
        } else if (!nextRestart_ || *d.restartsAt < *nextRestart_) {
            nextRestart_ = d.restartsAt;
        }
    }
}

}  // namespace kxemu
