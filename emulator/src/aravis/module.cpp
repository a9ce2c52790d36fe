// The module's entry: the table of module_api.h, the only symbol it exports.
#include <gio/gio.h>
#include <signal.h>

#include "aravis/module_state.h"

namespace kxarv {

int StatusOf(const GError* error) {
    if (error == nullptr) return KXCC_OK;
    if (error->domain == PortErrorQuark()) return error->code;
    if (error->domain == ARV_DEVICE_ERROR) {
        switch (error->code) {
            case ARV_DEVICE_ERROR_NOT_CONNECTED:
            case ARV_DEVICE_ERROR_TIMEOUT:
            case ARV_DEVICE_ERROR_TRANSFER_ERROR:
                return KXCC_E_NOT_CONNECTED;
            case ARV_DEVICE_ERROR_FEATURE_NOT_FOUND:
            case ARV_DEVICE_ERROR_NOT_FOUND:
                return KXCC_E_NOT_FOUND;
            case ARV_DEVICE_ERROR_WRONG_FEATURE:
                return KXCC_E_NOT_SUPPORTED;
            case ARV_DEVICE_ERROR_INVALID_PARAMETER:
                return KXCC_E_PARAMETER;
            case ARV_DEVICE_ERROR_NOT_CONTROLLER:
                return KXCC_E_ACCESS_DENIED;
            default:
                return KXCC_E_NOT_SUPPORTED;
        }
    }
    if (error->domain == ARV_GC_ERROR) {
        switch (error->code) {
            case ARV_GC_ERROR_OUT_OF_RANGE:
            case ARV_GC_ERROR_INVALID_LENGTH:
                return KXCC_E_PARAMETER;
            case ARV_GC_ERROR_NODE_NOT_FOUND:
            case ARV_GC_ERROR_ENUM_ENTRY_NOT_FOUND:
                return KXCC_E_NOT_FOUND;
            case ARV_GC_ERROR_READ_ONLY:
                return KXCC_E_ACCESS_MODE;
            default:
                return KXCC_E_NOT_SUPPORTED;
        }
    }
    return KXCC_E_NOT_SUPPORTED;
}

}  // namespace kxarv

namespace {

const char* AravisVersion() {
    static char text[32];
    snprintf(text, sizeof text, "%u.%u.%u", arv_get_major_version(), arv_get_minor_version(),
             arv_get_micro_version());
    return text;
}

// GLib's socket class sets SIGPIPE to be ignored for the whole process when it is first used,
// which would replace the handler of the process that loaded us (a JVM's, which it checks). The
// class is readied here, once, between saving that handler and putting it back; its type, whose
// registration readies the network layer and takes the time, is registered before, so that the
// handler is away only while the class is set up. GLib sends with MSG_NOSIGNAL and does not need
// the signal ignored.
bool ReadySocketClassKeepingSigpipe() {
    const GType socketType = G_TYPE_SOCKET;
    g_type_class_unref(g_type_class_ref(G_TYPE_OBJECT));
    struct sigaction saved;
    const bool have = sigaction(SIGPIPE, nullptr, &saved) == 0;
    g_type_class_unref(g_type_class_ref(socketType));
    if (have) sigaction(SIGPIPE, &saved, nullptr);
    return true;
}

const KxArvModule kModule = {
    KXARV_MODULE_VERSION, AravisVersion,      kxarv::Discover,
    kxarv::Open,          kxarv::Close,       kxarv::SetLostCallback,
    kxarv::ReadNode,      kxarv::WriteNode,   kxarv::Xml,
    kxarv::FeatureNames,  kxarv::ReadMemory,  kxarv::WriteMemory,
    kxarv::StartStream,   kxarv::NextFrame,   kxarv::ReturnFrame,
    kxarv::StreamStats,   kxarv::StopStream,  kxarv::Describe,
    kxarv::PacketSize,    kxarv::SetIpConfig, kxarv::SelectedFeatures,
    kxarv::LeftByOthers,  kxarv::OpenPort,    kxarv::ReadRegister,
    kxarv::WriteRegister,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const KxArvModule* KxArv_Module(void) {
    static const bool ready = ReadySocketClassKeepingSigpipe();
    (void)ready;
    return &kModule;
}
