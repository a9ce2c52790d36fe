// The emulated camera's plain per-handle calls: open, close, start and stop, and the settings that
// setters store on the handle and getters read back. Each call checks handle, device connection,
// transport, state and range, in that order.
#include <unistd.h>

#include <cstdio>

#include "core/dispatch.h"
#include "core/handle_access.h"
#include "core/registry.h"
#include "core/threads.h"
#include "core/host_file.h"

namespace kxemu {
namespace {

// A 32-bit setting of the handle with its transport and accepted range.
struct UintSetting {
    // A member pointer rather than an address, so one constant describes the setting for every
    // handle and serves its setter and its getter alike.
    uint32_t HandleSettings::*field;
    Need need;
    // Both ends are accepted.
    uint32_t min, max;
    // Limits the setter alone: GetUint asks for When::Open whatever stands here. The transfer
    // size, for one, can be read during a grab but not changed.
    When when = When::Open;
};

int SetUint(void* h, const UintSetting& s, uint32_t v) {
    return OnHandle(h, s.need, s.when, [&](HandleRecord& r, Device&) {
        // Runs after OnHandle's checks, so the value counts last: a transfer size of 0x100 answers
        // KXCC_E_NOT_SUPPORTED on an open GigE handle and KXCC_E_PARAMETER on an open USB3 one.
        if (v < s.min || v > s.max) return KXCC_E_PARAMETER;
        // Changes only the stored value. A setting that must reach a running grab has to be passed
        // on separately, as ApplyStrategy does.
        r.settings.*s.field = v;
        return KXCC_OK;
    });
}

int GetUint(void* h, const UintSetting& s, uint32_t* out) {
    // Tested before the handle, so a null pointer answers KXCC_E_PARAMETER even with an invalid
    // handle. On any failure *out is left as it was.
    if (out == nullptr) return KXCC_E_PARAMETER;
    return OnHandle(h, s.need, When::Open, [&](HandleRecord& r, Device&) {
        *out = r.settings.*s.field;
        return KXCC_OK;
    });
}

// One bit per rate. KX_CAML_GetSupportBaudrates reports this mask and KX_CAML_SetDeviceBaudrate
// tests against it, so a rate added here is both listed and accepted.
constexpr uint32_t kBaudrates = KXCC_BAUDRATE_9600 | KXCC_BAUDRATE_19200 | KXCC_BAUDRATE_38400 |
                                KXCC_BAUDRATE_57600 | KXCC_BAUDRATE_115200;

const UintSetting kImageNodeNum{&HandleSettings::imageNodeNum, Need::Any, 1, 1024, When::OpenNotGrabbing};
const UintSetting kOutputQueueSize{&HandleSettings::outputQueueSize, Need::Any, 1, 1024};
const UintSetting kGvspTimeout{&HandleSettings::gvspTimeout, Need::GigE, 1, 60000};
const UintSetting kResendMaxRetry{&HandleSettings::resendMaxRetryTimes, Need::GigE, 0, 1000};
const UintSetting kResendInterval{&HandleSettings::resendTimeInterval, Need::GigE, 0, 10000};
const UintSetting kGvcpTimeout{&HandleSettings::gvcpTimeout, Need::GigE, 1, 10000};
const UintSetting kRetryGvcp{&HandleSettings::retryGvcpTimes, Need::GigE, 0, 100};
const UintSetting kNetTransMode{&HandleSettings::netTransMode, Need::GigE, 0, 2};
const UintSetting kSyncTimeout{&HandleSettings::syncTimeout, Need::Usb3, 1, 60000};
const UintSetting kTransferSize{&HandleSettings::transferSize, Need::Usb3, 0x400, 0x400000,
                                When::OpenNotGrabbing};
const UintSetting kTransferWays{&HandleSettings::transferWays, Need::Usb3, 1, 16, When::OpenNotGrabbing};
const UintSetting kEventNodeNum{&HandleSettings::eventNodeNum, Need::Usb3, 1, 256};
const UintSetting kGenCPTimeout{&HandleSettings::genCPTimeout, Need::CameraLink, 1, 60000};
const UintSetting kBayerQuality{&HandleSettings::bayerCvtQuality, Need::Any, 0, 2};
const UintSetting kUpgradeProgress{&HandleSettings::upgradeProgress, Need::Any, 0, 100, When::Anytime};

// The grab strategy and queue size also reach a running grab.
void ApplyStrategy(void* h) {
    // Finds the handle afresh, because SetUint has already let go of the registry. Another thread
    // may have stopped or closed it in between; then there is no grab to tell, and the status is
    // dropped since the value itself is stored.
    OnHandle(h, Need::Any, When::Open, [](HandleRecord& r, Device&) {
        // Current() is null before the first start, but KX_CC_StartGrabbing sets this state only
        // after Start succeeded, so a grab exists here.
        if (r.state == HandleState::Grabbing)
            r.acquisition->Current()->SetStrategy(r.settings.grabStrategy, r.settings.outputQueueSize);
        return KXCC_OK;
    });
}

bool IsContiguousMask(uint32_t mask) {
    // A mask of leading ones inverts to a block of low ones, and adding 1 to that shares no bit
    // with it: 0xFFFFFF00 gives 0x100 & 0xFF = 0. With a hole, 0xFF00FF00 gives 0x00FF0100 &
    // 0x00FF00FF = 0x00FF0000 and is refused. Zero would pass this test, hence the one before it.
    return mask != 0 && ((~mask + 1) & ~mask) == 0;
}

// Does not go through OnHandle, since it needs the registry itself for CheckAccess. The check and
// the change of state share one lock, so two handles opening the same device at once are judged
// one after the other.
int Open(void* h, unsigned int mode, HandleState target) {
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = nullptr;
    Device* d = nullptr;
    if (int status = registry.FindUsable(h, &r, &d)) return status;
    if (r->state != HandleState::Created) return KXCC_E_CALL_ORDER;
    if (int status = registry.CheckAccess(r->deviceId, mode, r)) return status;
    // Written only once every check has passed, so a refused open leaves the handle in Created,
    // free to try again.
    r->state = target;
    r->accessMode = mode;
    return KXCC_OK;
}

}  // namespace

namespace impl {

int KX_CC_OpenDevice(void* h, unsigned int mode, unsigned short) {
    return Open(h, mode, HandleState::Open);
}

int KX_CC_OpenDeviceForUpgrade(void* h, unsigned int mode, unsigned short) {
    // OpenForUpgrade does not count as open in OnHandle: calls that ask for When::Open answer
    // KXCC_E_CALL_ORDER on such a handle. Those that work on it ask for Anytime and test the state
    // themselves.
    return Open(h, mode, HandleState::OpenForUpgrade);
}

// Closing and stopping wait for the handle's threads outside the registry's lock, since a callback
// may call in; from inside a callback they return at once (AwaitThreads).
int KX_CC_CloseDevice(void* h) {
    // Anytime, so that a handle opened for upgrade can be closed too; the one state to refuse is
    // tested inside.
    int status = OnHandle(h, Need::Any, When::Anytime, [&](HandleRecord& r, Device&) {
        if (r.state == HandleState::Created) return KXCC_E_CALL_ORDER;
        if (r.state == HandleState::Grabbing)
            r.acquisition->Current()->Stop();  // closing also ends acquisition
        // Only state and access mode go back. The settings and the event switches stay on the
        // record, so a handle opened again finds them as they were.
        r.state = HandleState::Created;
        r.accessMode = 0;
        return KXCC_OK;
    });
    if (status == KXCC_OK) AwaitThreads(h);
    return status;
}

int KX_CC_StartGrabbing(void* h) {
    return OnHandle(h, Need::Any, When::OpenNotGrabbing, [](HandleRecord& r, Device&) {
        // A failed start returns before the state changes: the handle stays Open, and the call can
        // be repeated.
        if (int status = r.acquisition->Start(r.image, r.settings)) return status;
        r.state = HandleState::Grabbing;
        return KXCC_OK;
    });
}

int KX_CC_StopGrabbing(void* h) {
    int status = OnHandle(h, Need::Any, When::Open, [&](HandleRecord& r, Device&) {
        if (r.state != HandleState::Grabbing) return KXCC_E_CALL_ORDER;
        // Stop only ends the grab and does not wait, which is why it may run under the registry's
        // lock; the wait follows below, after OnHandle has released it.
        r.acquisition->Current()->Stop();
        r.state = HandleState::Open;
        return KXCC_OK;
    });
    // Only after a stop that took effect; a refused call returns without waiting.
    if (status == KXCC_OK) AwaitThreads(h);
    return status;
}

int KX_CC_SetImageNodeNum(void* h, unsigned int n) {
    return SetUint(h, kImageNodeNum, n);
}
int KX_CC_SetOutputQueueSize(void* h, unsigned int v) {
    int status = SetUint(h, kOutputQueueSize, v);
    // The order matters: ApplyStrategy reads the queue size back from the settings, so the new
    // value has to be stored first.
    if (status == KXCC_OK) ApplyStrategy(h);
    return status;
}
int KX_GIGE_SetGvspTimeout(void* h, unsigned int v) {
    return SetUint(h, kGvspTimeout, v);
}
int KX_GIGE_SetResendMaxRetryTimes(void* h, unsigned int v) {
    return SetUint(h, kResendMaxRetry, v);
}
int KX_GIGE_SetResendTimeInterval(void* h, unsigned int v) {
    return SetUint(h, kResendInterval, v);
}
int KX_GIGE_SetGvcpTimeout(void* h, unsigned int v) {
    return SetUint(h, kGvcpTimeout, v);
}
int KX_GIGE_SetRetryGvcpTimes(void* h, unsigned int v) {
    return SetUint(h, kRetryGvcp, v);
}
int KX_GIGE_SetNetTransMode(void* h, unsigned int v) {
    return SetUint(h, kNetTransMode, v);
}
int KX_USB_SetSyncTimeOut(void* h, unsigned int v) {
    return SetUint(h, kSyncTimeout, v);
}
int KX_USB_SetTransferSize(void* h, unsigned int v) {
    return SetUint(h, kTransferSize, v);
}
int KX_USB_SetTransferWays(void* h, unsigned int v) {
    return SetUint(h, kTransferWays, v);
}
int KX_USB_SetEventNodeNum(void* h, unsigned int v) {
    return SetUint(h, kEventNodeNum, v);
}
int KX_CAML_SetGenCPTimeOut(void* h, unsigned int v) {
    return SetUint(h, kGenCPTimeout, v);
}
int KX_CC_SetBayerCvtQuality(void* h, unsigned int v) {
    return SetUint(h, kBayerQuality, v);
}

int KX_GIGE_GetGvspTimeout(void* h, unsigned int* v) {
    return GetUint(h, kGvspTimeout, v);
}
int KX_GIGE_GetResendMaxRetryTimes(void* h, unsigned int* v) {
    return GetUint(h, kResendMaxRetry, v);
}
int KX_GIGE_GetResendTimeInterval(void* h, unsigned int* v) {
    return GetUint(h, kResendInterval, v);
}
int KX_GIGE_GetGvcpTimeout(void* h, unsigned int* v) {
    return GetUint(h, kGvcpTimeout, v);
}
int KX_GIGE_GetRetryGvcpTimes(void* h, unsigned int* v) {
    return GetUint(h, kRetryGvcp, v);
}
int KX_USB_GetSyncTimeOut(void* h, unsigned int* v) {
    return GetUint(h, kSyncTimeout, v);
}
int KX_USB_GetTransferSize(void* h, unsigned int* v) {
    return GetUint(h, kTransferSize, v);
}
int KX_USB_GetTransferWays(void* h, unsigned int* v) {
    return GetUint(h, kTransferWays, v);
}

int KX_CC_GetUpgradeProcess(void* h, unsigned int* v) {
    if (v == nullptr) return KXCC_E_PARAMETER;
    // Asks for Anytime because When::Open would turn away the very state this call needs.
    return OnHandle(h, Need::Any, When::Anytime, [&](HandleRecord& r, Device&) {
        if (r.state != HandleState::OpenForUpgrade) return KXCC_E_CALL_ORDER;
        *v = r.settings.*kUpgradeProgress.field;
        return KXCC_OK;
    });
}

int KX_CC_GetValidImageNum(void* h, unsigned int* v) {
    if (v == nullptr) return KXCC_E_PARAMETER;
    // A stopped grab keeps its queue, yet this answers 0 unless the handle is grabbing; the frames
    // left over are not counted.
    return OnHandle(h, Need::Any, When::Open, [&](HandleRecord& r, Device&) {
        *v = r.state == HandleState::Grabbing ? r.acquisition->Current()->QueuedCount() : 0;
        return KXCC_OK;
    });
}

int KX_CAML_SetDeviceBaudrate(void* h, unsigned int v) {
    return OnHandle(h, Need::CameraLink, When::Open, [&](HandleRecord& r, Device&) {
        // Exactly one bit, and one of the supported ones. KXCC_BAUDRATE_9600 | KXCC_BAUDRATE_19200
        // is refused although both rates are supported, and 0 fails the bit count.
        if (__builtin_popcount(v) != 1 || (v & kBaudrates) == 0) return KXCC_E_PARAMETER;
        r.settings.baudrate = v;
        return KXCC_OK;
    });
}

int KX_CAML_GetDeviceBaudrate(void* h, unsigned int* v) {
    if (v == nullptr) return KXCC_E_PARAMETER;
    return OnHandle(h, Need::CameraLink, When::Open, [&](HandleRecord& r, Device&) {
        *v = r.settings.baudrate;
        return KXCC_OK;
    });
}

int KX_CAML_GetSupportBaudrates(void* h, unsigned int* v) {
    if (v == nullptr) return KXCC_E_PARAMETER;
    return OnHandle(h, Need::CameraLink, When::Open, [&](HandleRecord&, Device&) {
        *v = kBaudrates;
        return KXCC_OK;
    });
}

int KX_CC_GetOptimalPacketSize(void* h) {
    // OnHandle passes the lambda's result through unchanged, so the one return value carries
    // either the packet size or an error status.
    return OnHandle(h, Need::GigE, When::Open, [](HandleRecord&, Device&) { return 8164; });
}

int KX_GIGE_SetResend(void* h, unsigned int on, unsigned int pct, unsigned int ms) {
    return OnHandle(h, Need::GigE, When::Open, [&](HandleRecord& r, Device&) {
        // All three values are checked before any is stored, so a refused call leaves the earlier
        // settings whole. A percentage of 0 is accepted, a timeout of 0 is not.
        if (on > 1 || pct > 100 || ms == 0 || ms > 10000) return KXCC_E_PARAMETER;
        r.settings.resendEnable = on;
        r.settings.resendPercent = pct;
        r.settings.resendTimeout = ms;
        return KXCC_OK;
    });
}

int KX_CC_EventNotificationOn(void* h, const char* name) {
    if (name == nullptr) return KXCC_E_PARAMETER;
    return OnHandle(h, Need::Any, When::Open, [&](HandleRecord& r, Device&) {
        // EventId answers 0 for an unknown name. As this comes after the handle's checks, such a
        // name on a closed handle answers KXCC_E_CALL_ORDER.
        if (EventId(name) == 0) return KXCC_E_NOT_FOUND;
        // The switch belongs to this handle, not to the device. The set has its own lock, because
        // the acquisition thread reads it without holding the registry.
        r.events->Set(name, true);
        return KXCC_OK;
    });
}

int KX_CC_EventNotificationOff(void* h, const char* name) {
    if (name == nullptr) return KXCC_E_PARAMETER;
    return OnHandle(h, Need::Any, When::Open, [&](HandleRecord& r, Device&) {
        if (EventId(name) == 0) return KXCC_E_NOT_FOUND;
        r.events->Set(name, false);
        return KXCC_OK;
    });
}

int KX_CC_LocalUpgrade(void* h, const char* path) {
    if (path == nullptr) return KXCC_E_PARAMETER;
    return OnHandle(h, Need::Any, When::Anytime, [&](HandleRecord& r, Device&) {
        if (r.state != HandleState::OpenForUpgrade) return KXCC_E_CALL_ORDER;
        // The firmware file is only checked for being a file; the virtual camera flashes at once.
        int fd = -1;
        uint64_t size = 0;
        // A file that cannot be opened returns here, with the progress left at its former value.
        if (int status = OpenHostFile(path, &fd, &size)) return status;
        // Opening it was the whole check, so the descriptor is given back at once.
        close(fd);
        r.settings.upgradeProgress = 100;
        return KXCC_OK;
    });
}

int KX_CC_IsDeviceConnected(void* h) {
    int status = OnHandle(h, Need::Any, When::Open, [](HandleRecord&, Device&) { return 1; });
    // OnHandle returns either the lambda's 1 or a status, and every status becomes 0. A handle
    // that is not open, or is open for upgrade, therefore reads as not connected too.
    return status == 1 ? 1 : 0;
}

int KX_CC_ClearImageBuffer(void* h) {
    return OnHandle(h, Need::Any, When::Open, [](HandleRecord& r, Device&) {
        // Null before the first start. After a stop it is still the last grab, so the frames left
        // in its queue can be dropped as well.
        if (std::shared_ptr<Grab> grab = r.acquisition->Current()) grab->Clear();
        return KXCC_OK;
    });
}

int KX_CC_InvalidateNodes(void* h) {
    // Answers OnHandle's checks and changes nothing on the handle.
    return OnHandle(h, Need::Any, When::Open, [](HandleRecord&, Device&) { return KXCC_OK; });
}

int KX_GIGE_ForceIpEx(void* h, unsigned int ip, unsigned int mask, unsigned int gw) {
    // Works on a closed handle too: forcing an address is how an unreachable camera is fixed.
    return OnHandle(h, Need::GigE, When::Anytime, [&](HandleRecord& r, Device& d) {
        // Created is the only state accepted: an open handle, for upgrade or not, must be closed
        // first.
        if (r.state != HandleState::Created) return KXCC_E_CALL_ORDER;
        if (ip == 0 || ip == 0xFFFFFFFFu || !IsContiguousMask(mask)) return KXCC_E_PARAMETER;
        // A gateway of 0 is accepted as it is; any other must lie in the camera's network. Address
        // 0x7F000A01 with gateway 0x7F000001 passes under mask 0xFF000000, but under 0xFFFFFF00
        // the two give 0x7F000000 and 0x7F000A00 and are refused.
        if (gw != 0 && (gw & mask) != (ip & mask)) return KXCC_E_PARAMETER;
        // Written to the device's own record, not the handle's, so the address outlives this
        // handle. Every check comes before the first write, which keeps the three fields
        // consistent.
        d.info.gigEInfo.currentIp = ip;
        d.info.gigEInfo.currentSubNetMask = mask;
        d.info.gigEInfo.defultGateWay = gw;
        return KXCC_OK;
    });
}

int KX_CC_OpenParamsGUI(void* h) {
    return OnHandle(h, Need::Any, When::Open, [](HandleRecord&, Device&) { return KXCC_E_NOT_SUPPORTED; });
}

int KX_CC_SetBayerFilterEnable(void* h, int on) {
    return OnHandle(h, Need::Any, When::Open, [&](HandleRecord& r, Device&) {
        if (on != 0 && on != 1) return KXCC_E_PARAMETER;
        r.settings.bayerFilter = on == 1;
        return KXCC_OK;
    });
}

int KX_CC_SetBayerGammaValue(void* h, float v) {
    return OnHandle(h, Need::Any, When::Open, [&](HandleRecord& r, Device&) {
        // Written as a negated range so that NaN is refused: each comparison with it is false, and
        // testing v < 0.1f || v > 4.0f would let it through.
        if (!(v >= 0.1f && v <= 4.0f)) return KXCC_E_PARAMETER;
        r.settings.bayerGamma = v;
        return KXCC_OK;
    });
}

int KX_CC_SetGrabStrategy(void* h, int strategy) {
    return OnHandle(h, Need::Any, When::Open, [&](HandleRecord& r, Device&) {
        // A range test, which relies on the strategy constants being consecutive from the first to
        // the last named here.
        if (strategy < KXCC_GRAB_ONE_BY_ONE || strategy > KXCC_GRAB_UPCOMING_IMAGE) return KXCC_E_PARAMETER;
        r.settings.grabStrategy = strategy;
        // SetStrategy takes strategy and queue size together, so the stored size goes along
        // unchanged. Still inside OnHandle's lock, so the grab cannot be stopped through
        // KX_CC_StopGrabbing between the test and the call.
        if (r.state == HandleState::Grabbing)
            r.acquisition->Current()->SetStrategy(strategy, r.settings.outputQueueSize);
        return KXCC_OK;
    });
}

}  // namespace impl
}  // namespace kxemu
