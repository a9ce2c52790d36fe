// The module's entry: the table of module_api.h, the only symbol it exports.
#include <gio/gio.h>
#include <signal.h>

#include <new>
#include <type_traits>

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

// The text lives in a static buffer, so the pointer stays valid after the call and is not the
// caller's to free.
const char* AravisVersion() {
    static char text[32];
    snprintf(text, sizeof text, "%u.%u.%u", arv_get_major_version(), arv_get_minor_version(),
             arv_get_micro_version());
    return text;
}

}  // namespace kxarv

namespace {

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

// No C++ exception leaves the module: the SDK calls the table as C. A memory failure answers
// KXCC_E_RESOURCE, anything else KXCC_E_UNKNOWN; a call without a status gives up quietly.
template <auto F>
struct Guard;

template <typename R, typename... A, R (*F)(A...)>
struct Guard<F> {
    static R Call(A... a) noexcept {
        try {
            return F(a...);
        } catch (const std::bad_alloc&) {
            return Failed(KXCC_E_RESOURCE);
        } catch (...) {
            return Failed(KXCC_E_UNKNOWN);
        }
    }
    static R Failed([[maybe_unused]] int status) {
        if constexpr (std::is_same_v<R, int>) return status;
        else if constexpr (!std::is_void_v<R>) return R{};
    }
};

#define KXARV_GUARDED(f) Guard<&kxarv::f>::Call
const KxArvModule kModule = {
    KXARV_MODULE_VERSION,
    KXARV_GUARDED(AravisVersion),
    KXARV_GUARDED(Discover),
    KXARV_GUARDED(Open),
    KXARV_GUARDED(Close),
    KXARV_GUARDED(SetLostCallback),
    KXARV_GUARDED(ReadNode),
    KXARV_GUARDED(WriteNode),
    KXARV_GUARDED(Xml),
    KXARV_GUARDED(FeatureNames),
    KXARV_GUARDED(ReadMemory),
    KXARV_GUARDED(WriteMemory),
    KXARV_GUARDED(StartStream),
    KXARV_GUARDED(NextFrame),
    KXARV_GUARDED(ReturnFrame),
    KXARV_GUARDED(StreamStats),
    KXARV_GUARDED(StopStream),
    KXARV_GUARDED(Describe),
    KXARV_GUARDED(PacketSize),
    KXARV_GUARDED(SetIpConfig),
    KXARV_GUARDED(SelectedFeatures),
    KXARV_GUARDED(LeftByOthers),
    KXARV_GUARDED(OpenPort),
    KXARV_GUARDED(ReadRegister),
    KXARV_GUARDED(WriteRegister),
};
#undef KXARV_GUARDED

}  // namespace

extern "C" __attribute__((visibility("default"))) const KxArvModule* KxArv_Module(void) {
    static const bool ready = ReadySocketClassKeepingSigpipe();
    (void)ready;
    return &kModule;
}
