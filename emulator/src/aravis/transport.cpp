// A GigE camera's transport settings that Aravis has calls for: the stream's packet size and the
// camera's IP configuration. Other devices have neither.
#include "aravis/module_state.h"

namespace kxarv {
namespace {

ArvGvDevice* GigE(KxArvDevice* d) {
    return ARV_IS_GV_DEVICE(d->device) ? ARV_GV_DEVICE(d->device) : nullptr;
}

// The camera keeps the address it has now as its persistent one, so choosing persistent
// addressing does not move it.
bool KeepCurrentAddress(ArvGvDevice* gv, GError** error) {
    GInetAddress *ip = nullptr, *gateway = nullptr;
    GInetAddressMask* mask = nullptr;
    if (!arv_gv_device_get_current_ip(gv, &ip, &mask, &gateway, error)) return false;
    bool ok = arv_gv_device_set_persistent_ip(gv, ip, mask, gateway, error);
    g_clear_object(&ip);
    g_clear_object(&mask);
    g_clear_object(&gateway);
    return ok;
}

}  // namespace

int PacketSize(KxArvDevice* d, int negotiate, unsigned int* size) {
    if (size == nullptr) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    ArvGvDevice* gv = GigE(d);
    if (gv == nullptr) return KXCC_E_NOT_SUPPORTED;
    Error error;
    *size = negotiate ? arv_gv_device_auto_packet_size(gv, error.out())
                      : arv_gv_device_get_packet_size(gv, error.out());
    return error ? StatusOf(error.error) : KXCC_OK;
}

int SetIpConfig(KxArvDevice* d, unsigned int mode) {
    ArvGvIpConfigurationMode aravisMode;
    switch (mode) {
        case KXCC_IPCFG_PERSISTENT:
            aravisMode = ARV_GV_IP_CONFIGURATION_MODE_PERSISTENT_IP;
            break;
        case KXCC_IPCFG_DHCP:
            aravisMode = ARV_GV_IP_CONFIGURATION_MODE_DHCP;
            break;
        case KXCC_IPCFG_LLA:
            aravisMode = ARV_GV_IP_CONFIGURATION_MODE_LLA;
            break;
        default:
            return KXCC_E_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(d->mutex);
    ArvGvDevice* gv = GigE(d);
    if (gv == nullptr) return KXCC_E_NOT_SUPPORTED;
    if (!arv_gv_device_is_controller(gv)) return KXCC_E_ACCESS_DENIED;
    Error error;
    if (mode == KXCC_IPCFG_PERSISTENT && !KeepCurrentAddress(gv, error.out())) return StatusOf(error.error);
    return arv_gv_device_set_ip_configuration_mode(gv, aravisMode, error.out()) ? KXCC_OK
                                                                                : StatusOf(error.error);
}

}  // namespace kxarv
