// The frame-grabber interfaces: their enumeration, interface handles, opening and closing, the
// cameras behind an interface, and the control API's connection of a grabber.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "callbacks/handle_callbacks.h"
#include "core/dispatch.h"
#include "core/registry.h"
#include "core/threads.h"
#include "devices/listing.h"
#include "kxemu/control.h"

namespace kxemu {
namespace {

// Makes a handle that starts unopened and refers to its grabber by id. The caller's pointer is
// written only on success.
int Create(void** handle, const std::string& interfaceID) {
    Registry::Locked registry = Registry::Lock();
    Grabber* g = registry.FindGrabber(interfaceID);
    if (g == nullptr) return KXCC_E_NOT_FOUND;
    if (!g->connected) return KXCC_E_NOT_CONNECTED;
    auto record = std::make_unique<InterfaceRecord>();
    InterfaceRecord& r = *record;
    r.grabberId = g->id;
    void* h = registry.AddInterface(std::move(record));
    // The callbacks need the handle's value, which exists only once the record is added. The
    // reference taken before the move still holds, as only ownership of the record moved, and the
    // lock keeps other threads from seeing it half made.
    r.callbacks = std::make_shared<HandleCallbacks>(h, std::make_shared<EventSwitches>());
    *handle = h;
    return KXCC_OK;
}

// A call on a usable interface handle, under the registry's lock.
template <typename F>
int OnInterface(void* h, F&& f) {
    // The lock lasts until f has returned, so the record and grabber passed to it cannot be
    // removed meanwhile. On a failed lookup f is not called and the status goes straight to the
    // caller.
    Registry::Locked registry = Registry::Lock();
    InterfaceRecord* r = nullptr;
    Grabber* g = nullptr;
    if (int status = registry.FindUsableInterface(h, &r, &g)) return status;
    return f(registry, *r, *g);
}

// Ties a camera to its grabber by the interface's text id. The layer type is tested first, so the
// id is read only from records that have the frame-grabber layout.
bool IsBehind(const Device& d, const Grabber& g) {
    return (d.info.transportLayerType & KXCC_TLAYER_FG_LAYOUT) != 0 &&
           FieldText(d.info.cxpInfo.interfaceID) == g.InterfaceID();
}

}  // namespace

namespace impl {

int KX_CC_EnumInterfaces(unsigned int mask, KX_INTERFACE_INFO_LIST* list) {
    if (list == nullptr) return KXCC_E_PARAMETER;
    // Copies per thread, as the device lists: they stay as listed until this thread lists again.
    thread_local std::vector<KX_INTERFACE_INFO> t_listed;
    Registry::Locked registry = Registry::Lock();
    std::memset(list, 0, sizeof *list);
    t_listed.clear();
    for (size_t i = 0; i < registry.GrabberCount() && t_listed.size() < KXCC_MAX_INTERFACE_NUM; ++i) {
        const Grabber& g = registry.GrabberAt(i);
        if (g.connected && (g.info.TLayerType & mask) != 0) t_listed.push_back(g.info);
    }
    list->nInterfaceNum = static_cast<uint32_t>(t_listed.size());
    // Addresses are taken only after the vector is complete, since growing it could move the
    // entries and leave earlier pointers dangling.
    for (size_t i = 0; i < t_listed.size(); ++i) list->pInterfaceInfos[i] = &t_listed[i];
    return KXCC_OK;
}

int KX_CC_CreateInterface(void** h, const KX_INTERFACE_INFO* info) {
    if (h == nullptr || info == nullptr) return KXCC_E_PARAMETER;
    return Create(h, FieldText(info->InterfaceID));
}

int KX_CC_CreateInterfaceByID(void** h, const char* interfaceID) {
    if (h == nullptr || interfaceID == nullptr) return KXCC_E_PARAMETER;
    return Create(h, interfaceID);
}

int KX_CC_DestroyInterface(void* h) {
    // Declared outside the locked block so that the record, with its callbacks, outlives the wait
    // below. The wait itself runs unlocked, leaving the registry free for a thread that has yet to
    // finish.
    std::unique_ptr<InterfaceRecord> record;
    {
        Registry::Locked registry = Registry::Lock();
        record = registry.RemoveInterface(h);
        if (record == nullptr) return KXCC_E_INVALID_HANDLE;
    }
    AwaitThreads(h);  // a disconnection being reported ends first, as for a device handle
    return KXCC_OK;
}

int KX_CC_OpenInterface(void* h, const char*) {
    return OnInterface(h, [](Registry::Locked&, InterfaceRecord& r, Grabber&) {
        // The flag belongs to the handle's record and not to the grabber, so opening one handle
        // twice is a call-order error while another handle keeps its own state.
        if (r.open) return KXCC_E_CALL_ORDER;
        r.open = true;
        return KXCC_OK;
    });
}

int KX_CC_CloseInterface(void* h) {
    return OnInterface(h, [](Registry::Locked&, InterfaceRecord& r, Grabber&) {
        if (!r.open) return KXCC_E_CALL_ORDER;
        r.open = false;
        return KXCC_OK;
    });
}

int KX_CC_EnumDevicesByInterface(void* h, KX_CC_DEVICE_INFO_LIST* list) {
    if (list == nullptr) return KXCC_E_PARAMETER;
    return OnInterface(h, [&](Registry::Locked& registry, InterfaceRecord& r, Grabber& g) {
        if (!r.open) return KXCC_E_CALL_ORDER;
        // These point at the registry's own devices, so the list is filled from them while the
        // lock is still held.
        std::vector<Device*> found;
        for (size_t i = 0; i < registry.DeviceCount(); ++i) {
            Device& d = registry.DeviceAt(i);
            if (d.connected && IsBehind(d, g)) found.push_back(&d);
        }
        ListCopies(found, list);
        return KXCC_OK;
    });
}

}  // namespace impl
}  // namespace kxemu

using kxemu::Registry;

extern "C" {

// Works in two stages: under the lock it updates the grabber and collects what is affected, then
// it acts on that without the lock, because the calls that follow may need the registry
// themselves.
KXEMU_API int KxEmu_SetInterfaceConnected(const char* interfaceID, int connected) {
    if (interfaceID == nullptr) return KXCC_E_PARAMETER;
    std::vector<unsigned int> cameras;
    std::vector<std::shared_ptr<kxemu::HandleCallbacks>> told;
    {
        Registry::Locked registry = Registry::Lock();
        kxemu::Grabber* g = registry.FindGrabber(interfaceID);
        if (g == nullptr) return KXCC_E_NOT_FOUND;
        // Must be read before the next line overwrites the old state. Only a change from connected
        // to disconnected counts: passing 0 twice gives true, then false, so interfaces are told
        // once. The cameras are set on either call.
        bool lost = g->connected && connected == 0;
        g->connected = connected != 0;
        for (size_t i = 0; i < registry.DeviceCount(); ++i)
            if (kxemu::IsBehind(registry.DeviceAt(i), *g)) cameras.push_back(static_cast<unsigned int>(i));
        if (lost) {
            registry.ForEachInterface([&](void*, kxemu::InterfaceRecord& r) {
                if (r.grabberId != g->id) return;
                r.lost = true;
                // A closed handle is marked lost but gets no exception. The shared pointer keeps
                // the callbacks alive if the handle is destroyed before they are raised.
                if (r.open) told.push_back(r.callbacks);
            });
        }
    }
    // The cameras go (or come back) with their grabber, then each open interface hears of it.
    for (unsigned int index : cameras) KxEmu_SetDeviceConnected(index, connected);
    for (auto& c : told) c->RaiseException(KXCC_EXCEPTION_INTERFACE_DISCONNECTED);
    return KXCC_OK;
}

}  // extern "C"
