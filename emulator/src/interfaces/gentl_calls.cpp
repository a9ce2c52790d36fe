// The SDK's GenTL calls: a producer's interfaces and their devices listed, handles made for those
// devices, and a producer unloaded.
#include <cstring>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/record_text.h"
#include "core/registry.h"
#include "devices/new_handle.h"
#include "external/backend.h"
#include "interfaces/gentl_device.h"
#include "interfaces/gentl_producer.h"

namespace kxemu {
namespace {

// Limits each single list update, of interfaces or of devices, not a whole call.
constexpr uint64_t kListTimeoutMs = 1000;

// A text the producer tells of one of its modules; empty when it tells none.
template <typename Ask>
std::string Told(Ask&& ask) {
    std::string text;
    // The status is dropped on purpose: a missing description leaves one field empty, whereas a
    // failure to read an ID ends the whole listing.
    Producer::Text(ask, &text);
    return text;
}

// The interface the record names, open, and its producer.
int OpenInterface(uint32_t ctiIndex, const char (&id)[64], std::shared_ptr<Producer>* producer,
                  IF_HANDLE* iface) {
    *producer = producers::At(ctiIndex);
    if (!*producer) return KXCC_E_NOT_FOUND;
    // The ID comes from a caller's record and may fill all 64 bytes without a terminator, so its
    // length is bounded by the array. The producer is handed out with the interface so that the
    // caller holds it while using the handle.
    return (*producer)->Interface(std::string(id, strnlen(id, sizeof id)), iface);
}

// The IDs of the devices on an interface, as the producer lists them now.
int DeviceIds(Producer& p, IF_HANDLE iface, std::vector<std::string>* ids) {
    const Producer::Functions& gc = p.gc();
    // GenTL reports counts and IDs as of the last update, so the list is refreshed before either
    // is read.
    if (int status = StatusOf(gc.IFUpdateDeviceList(iface, nullptr, kListTimeoutMs))) return status;
    uint32_t count = 0;
    if (int status = StatusOf(gc.IFGetNumDevices(iface, &count))) return status;
    // Devices beyond the capacity of the SDK's list are left out without an error. IDs are
    // appended, so callers start with an empty vector.
    for (uint32_t i = 0; i < count && ids->size() < KXCC_MAX_GENTL_DEV_NUM; ++i) {
        std::string id;
        if (int status =
                Producer::Text([&](char* b, size_t* n) { return gc.IFGetDeviceID(iface, i, b, n); }, &id))
            return status;
        ids->push_back(id);
    }
    return KXCC_OK;
}

// The interface the record names, open, its producer, and the IDs of its devices listed now.
int InterfaceDevices(uint32_t ctiIndex, const char (&id)[64], std::shared_ptr<Producer>* producer,
                     IF_HANDLE* iface, std::vector<std::string>* ids) {
    if (int status = OpenInterface(ctiIndex, id, producer, iface)) return status;
    return DeviceIds(**producer, *iface, ids);
}

}  // namespace

namespace impl {

int KX_CC_EnumInterfacesByGenTL(KX_GENTL_IF_INFO_LIST* list, const char* path) {
    if (list == nullptr || path == nullptr) return KXCC_E_PARAMETER;
    // Its devices' node maps are the module's to interpret.
    if (external::ModuleForGenTL() == nullptr) return KXCC_E_NOT_FOUND;
    return AnswerResource([&]() -> int {
        std::shared_ptr<Producer> p;
        uint32_t index = 0;
        if (int status = producers::Load(path, &p, &index)) return status;
        const Producer::Functions& gc = p->gc();
        TL_HANDLE tl = p->system();
        if (int status = StatusOf(gc.TLUpdateInterfaceList(tl, nullptr, kListTimeoutMs))) return status;
        uint32_t count = 0;
        if (int status = StatusOf(gc.TLGetNumInterfaces(tl, &count))) return status;
        // Copies per thread, as every list the SDK hands out.
        thread_local std::vector<KX_GENTL_IF_INFO> t_listed;
        t_listed.clear();
        for (uint32_t i = 0; i < count && t_listed.size() < KXCC_MAX_GENTL_IF_NUM; ++i) {
            std::string id;
            if (int status =
                    Producer::Text([&](char* b, size_t* n) { return gc.TLGetInterfaceID(tl, i, b, n); }, &id))
                return status;
            auto info = [&](INTERFACE_INFO_CMD cmd) {
                return Told([&](char* b, size_t* n) {
                    INFO_DATATYPE type;
                    return gc.TLGetInterfaceInfo(tl, id.c_str(), cmd, &type, b, n);
                });
            };
            KX_GENTL_IF_INFO r{};
            PutText(r.interfaceID, id);
            PutText(r.TLType, info(INTERFACE_INFO_TLTYPE));
            PutText(r.displayName, info(INTERFACE_INFO_DISPLAYNAME));
            r.ctiIndex = index;
            t_listed.push_back(r);
        }
        list->nInterfaceNum = static_cast<uint32_t>(t_listed.size());
        for (size_t i = 0; i < t_listed.size(); ++i) list->pIFInfo[i] = &t_listed[i];
        return KXCC_OK;
    });
}

int KX_CC_EnumDevicesByGenTL(const KX_GENTL_IF_INFO* info, KX_GENTL_DEV_INFO_LIST* list) {
    if (info == nullptr || list == nullptr) return KXCC_E_PARAMETER;
    return AnswerResource([&]() -> int {
        std::shared_ptr<Producer> p;
        IF_HANDLE iface = nullptr;
        std::vector<std::string> ids;
        if (int status = InterfaceDevices(info->ctiIndex, info->interfaceID, &p, &iface, &ids)) return status;
        const Producer::Functions& gc = p->gc();
        thread_local std::vector<KX_GENTL_DEV_INFO> t_listed;
        t_listed.clear();
        for (const std::string& id : ids) {
            auto told = [&](DEVICE_INFO_CMD cmd) {
                return Told([&](char* b, size_t* n) {
                    INFO_DATATYPE type;
                    return gc.IFGetDeviceInfo(iface, id.c_str(), cmd, &type, b, n);
                });
            };
            KX_GENTL_DEV_INFO r{};
            std::memcpy(r.interfaceID, info->interfaceID, sizeof r.interfaceID);
            r.interfaceID[sizeof r.interfaceID - 1] = '\0';
            PutText(r.deviceID, id);
            PutText(r.vendorName, told(DEVICE_INFO_VENDOR));
            PutText(r.modelName, told(DEVICE_INFO_MODEL));
            PutText(r.TLType, told(DEVICE_INFO_TLTYPE));
            PutText(r.displayName, told(DEVICE_INFO_DISPLAYNAME));
            PutText(r.userDefinedName, told(DEVICE_INFO_USER_DEFINED_NAME));
            PutText(r.serialNumber, told(DEVICE_INFO_SERIAL_NUMBER));
            PutText(r.deviceVersion, told(DEVICE_INFO_VERSION));
            r.ctiIndex = info->ctiIndex;
            t_listed.push_back(r);
        }
        std::memset(list, 0, sizeof *list);
        list->nDeviceNum = static_cast<uint32_t>(t_listed.size());
        for (size_t i = 0; i < t_listed.size(); ++i) list->pDeviceInfo[i] = &t_listed[i];
        return KXCC_OK;
    });
}

int KX_CC_CreateHandleByGenTL(void** handle, const KX_GENTL_DEV_INFO* info) {
    if (handle == nullptr || info == nullptr) return KXCC_E_PARAMETER;
    return AnswerResource([&]() -> int {
        std::shared_ptr<Producer> p;
        IF_HANDLE iface = nullptr;
        std::vector<std::string> ids;
        if (int status = InterfaceDevices(info->ctiIndex, info->interfaceID, &p, &iface, &ids)) return status;
        std::string id(info->deviceID, strnlen(info->deviceID, sizeof info->deviceID));
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) return KXCC_E_NOT_FOUND;
        auto device = std::make_shared<GenTLDevice>(p, iface, *info);
        Registry::Locked registry = Registry::Lock();
        *handle = NewHandle(registry, 0, device);
        return KXCC_OK;
    });
}

int KX_CC_UnloadGenTLLibrary(const char* path) {
    // An empty path is refused here, while KX_CC_EnumInterfacesByGenTL passes one on to
    // producers::Load.
    if (path == nullptr || *path == '\0') return KXCC_E_PARAMETER;
    return producers::Unload(path);
}

}  // namespace impl
}  // namespace kxemu
