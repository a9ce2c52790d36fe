// Opening and closing Aravis devices, the lost-connection signal, the description and memory.
#include <cstring>

#include "aravis/module_state.h"

namespace kxarv {
namespace {

// A GigE camera answers one controller; a monitor leaves control to others.
int ApplyAccess(ArvDevice* device, unsigned int accessMode) {
    // Control exists only for GigE devices here, so any other device passes in every access mode.
    if (!ARV_IS_GV_DEVICE(device)) return KXCC_OK;
    ArvGvDevice* gv = ARV_GV_DEVICE(device);
    Error error;
    if (accessMode == KXCC_ACCESS_MONITOR) {
        if (arv_gv_device_is_controller(gv)) arv_gv_device_leave_control(gv, error.out());
        return KXCC_OK;
    }
    // A device that already holds control is not asked to take it again.
    if (arv_gv_device_is_controller(gv)) return KXCC_OK;
    return arv_gv_device_take_control(gv, error.out()) ? KXCC_OK : KXCC_E_ACCESS_DENIED;
}

using LostShare = std::shared_ptr<KxArvLostState>;

// Holds the state's mutex while the callback runs, so Close and SetLostCallback wait for it to
// end; a callback that calls either on its own thread would lock a mutex it already holds.
void OnControlLost(ArvDevice*, gpointer data) {
    KxArvLostState& state = **static_cast<LostShare*>(data);
    // Only the first emission gets past the exchange, so the callback runs at most once per
    // opening.
    if (state.lost.exchange(true)) return;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.fn != nullptr) state.fn(state.user);
}

void FreeShare(gpointer data, GClosure*) {
    delete static_cast<LostShare*>(data);
}

// The control channel privilege register of the bootstrap, and its bits.
constexpr uint32_t kControlPrivilege = 0x0A00;
constexpr uint32_t kExclusiveAccess = 0x1, kControlAccess = 0x2;
constexpr uint16_t kGvcpAccessDenied = 0x8006;  // what a camera held exclusively answers others

}  // namespace

// Answers 1 when the camera can be opened in this mode, 0 when another controller prevents it and
// -1 when it gave no usable answer. It reads the register over GVCP, without opening the camera.
int LeftByOthers(uint32_t ip, unsigned int accessMode) {
    uint8_t value[4];
    std::vector<GvcpRead> reads(1);
    reads[0].ip = ip;
    reads[0].data = value;
    ReadMemories(reads, kControlPrivilege, sizeof value);
    const GvcpRead& read = reads[0];
    // This refusal carries no data but still settles the question, so it is tested before other
    // failures become -1.
    if (read.answered && read.status == kGvcpAccessDenied) return 0;
    if (!read.answered || read.status != 0) return -1;
    const uint32_t privilege =
        (uint32_t(value[0]) << 24) | (uint32_t(value[1]) << 16) | (uint32_t(value[2]) << 8) | value[3];
    // Bytes 00 00 00 02 give 2, control without exclusivity: a monitor gets 1, any other mode 0.
    if (privilege & kExclusiveAccess) return 0;
    if (privilege & kControlAccess) return accessMode == KXCC_ACCESS_MONITOR ? 1 : 0;
    return 1;
}

// On success the caller owns *out and ends it with Close; on failure *out is left unwritten.
int Open(const char* id, unsigned int accessMode, KxArvDevice** out) {
    if (id == nullptr || out == nullptr) return KXCC_E_PARAMETER;
    Error error;
    ArvDevice* device = arv_open_device(id, error.out());
    if (device == nullptr)
        return StatusOf(error.error) == KXCC_E_NOT_CONNECTED ? KXCC_E_NOT_CONNECTED : KXCC_E_NOT_FOUND;
    // Values out of range and writes to read-only nodes are refused, as by every other camera.
    arv_device_set_range_check_policy(device, ARV_RANGE_CHECK_POLICY_ENABLE);
    arv_device_set_access_check_policy(device, ARV_ACCESS_CHECK_POLICY_ENABLE);
    if (int status = ApplyAccess(device, accessMode)) {
        g_object_unref(device);
        return status;
    }
    auto* d = new KxArvDevice;
    d->device = device;
    d->id = id;
    // The handler gets its own heap-held share of the lost state, which FreeShare deletes once
    // GLib drops the closure.
    d->lostSignal = g_signal_connect_data(device, "control-lost", G_CALLBACK(OnControlLost),
                                          new LostShare(d->lost), FreeShare, GConnectFlags(0));
    *out = d;
    return KXCC_OK;
}

void Close(KxArvDevice* d) {
    if (d == nullptr) return;
    {
        // Clearing fn under the lock means that an emission arriving before the disconnect below
        // finds nothing to call.
        std::lock_guard<std::mutex> lock(d->lost->mutex);  // a running emission ends first
        d->lost->fn = nullptr;
    }
    if (d->lostSignal != 0) g_signal_handler_disconnect(d->device, d->lostSignal);
    g_object_unref(d->device);
    delete d;
}

void SetLostCallback(KxArvDevice* d, KxArvLostFn lost, void* user) {
    // Both fields change under one lock, so an emission cannot pair one callback with another's
    // user pointer.
    std::lock_guard<std::mutex> lock(d->lost->mutex);
    d->lost->fn = lost;
    d->lost->user = user;
}

// The text belongs to the device, so it must not be freed or used after Close.
const char* Xml(KxArvDevice* d, size_t* size) {
    std::lock_guard<std::mutex> lock(d->mutex);
    size_t n = 0;
    const char* xml = arv_device_get_genicam_xml(d->device, &n);
    if (size != nullptr) *size = xml == nullptr ? 0 : n;
    return xml;
}

int ReadMemory(KxArvDevice* d, uint64_t address, void* buffer, uint32_t size) {
    if (buffer == nullptr && size > 0) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    Error error;
    return arv_device_read_memory(d->device, address, size, buffer, error.out()) ? KXCC_OK
                                                                                 : StatusOf(error.error);
}

// Shares the device mutex with ReadMemory, Xml and Describe, so these run one at a time; a null
// buffer passes only with size 0.
int WriteMemory(KxArvDevice* d, uint64_t address, const void* buffer, uint32_t size) {
    if (buffer == nullptr && size > 0) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    Error error;
    return arv_device_write_memory(d->device, address, size, const_cast<void*>(buffer), error.out())
               ? KXCC_OK
               : StatusOf(error.error);
}

}  // namespace kxarv
