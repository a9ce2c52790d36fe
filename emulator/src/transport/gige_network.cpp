// The emulated camera's GigE network settings and the statistics the host keeps of each stream:
// IP configuration, transmission type and multicast status, network transfer counters and match
// information.
#include "acquisition/handle_acquisition.h"
#include "core/dispatch.h"
#include "core/handle_access.h"

namespace kxemu {
namespace {

constexpr uint32_t kIpConfigs = KXCC_IPCFG_PERSISTENT | KXCC_IPCFG_DHCP | KXCC_IPCFG_LLA;

constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
}

bool IsMulticastAddress(uint32_t ip) {
    return (ip >> 28) == 0xE;  // 224.0.0.0/4
}

bool IsUnicastAddress(uint32_t ip) {
    return ip != 0 && ip < Ip(224, 0, 0, 0);
}

// The link-local address a camera picks, from its MAC address: 169.254.1.0 to 169.254.254.255.
uint32_t LinkLocalAddress(const Device& d) {
    uint32_t mac = d.info.macAddrLow;
    return Ip(169, 254, static_cast<uint8_t>(1 + ((mac >> 8) & 0xFF) % 254),
              static_cast<uint8_t>(mac & 0xFF));
}

bool IsMulticastType(uint32_t type) {
    return type == KXCC_TRANS_MULTICAST || type == KXCC_TRANS_MULTICAST_WITHOUT_RECV;
}

// The GigE camera a record describes: by MAC address, or by current IP when the MAC is 0.
Device* FindGige(Registry::Locked& registry, const KX_CC_DEVICE_INFO& info) {
    bool byMac = info.macAddrHigh != 0 || info.macAddrLow != 0;
    for (size_t i = 0; i < registry.DeviceCount(); ++i) {
        Device& d = registry.DeviceAt(i);
        if (d.transport() != Transport::GigE) continue;
        bool same =
            byMac ? d.info.macAddrHigh == info.macAddrHigh && d.info.macAddrLow == info.macAddrLow
                  : info.gigEInfo.currentIp != 0 && d.info.gigEInfo.currentIp == info.gigEInfo.currentIp;
        if (same) return &d;
    }
    return nullptr;
}

bool IsValid(const KX_TRANSMISSION_TYPE& t) {
    switch (t.transmissionType) {
        case KXCC_TRANS_MULTICAST:
        case KXCC_TRANS_MULTICAST_WITHOUT_RECV:
            return IsMulticastAddress(t.nDestIp);
        case KXCC_TRANS_UNICAST_WITHOUT_RECV:
            return IsUnicastAddress(t.nDestIp);
        default:
            return t.transmissionType <= KXCC_TRANS_MULTICAST_WITHOUT_RECV;
    }
}

void FillNet(KX_MATCH_INFO_NET_DETECT& r, const ReceiveTotals& t) {
    r.receiveDataSize = static_cast<int64_t>(t.bytes);
    r.lostPacketCount = static_cast<int64_t>(t.lostPackets);
    r.lostFrameCount = static_cast<uint32_t>(t.dropped + t.lostFrames);
    r.netRecvFrameCount = static_cast<uint32_t>(t.frames);
    r.requestResendPacketCount = static_cast<int64_t>(t.resendRequests);
    r.resendPacketCount = static_cast<int64_t>(t.resentPackets);  // none from the virtual camera
}

// USB3 has no packets: a frame with injected loss arrives as an error frame.
void FillUsb(KX_MATCH_INFO_USB_DETECT& r, const ReceiveTotals& t) {
    r.receiveDataSize = static_cast<int64_t>(t.bytes);
    r.receivedFrameCount = static_cast<uint32_t>(t.frames);
    r.errorFrameCount = static_cast<uint32_t>(t.damagedFrames);
}

template <typename Record>
int GetMatchInfo(void* h, const KX_ALL_MATCH_INFO& request, Need need,
                 void (*fill)(Record&, const ReceiveTotals&)) {
    return OnHandle(h, need, When::Open, [&](HandleRecord& r, Device&) {
        if (request.infoSize != sizeof(Record)) return KXCC_E_PARAMETER;
        Record* out = static_cast<Record*>(request.info);
        *out = Record{};
        fill(*out, AcquisitionOf(r).Totals());
        return KXCC_OK;
    });
}

}  // namespace

namespace impl {

int KX_GIGE_SetIpConfig(void* h, unsigned int mode) {
    return OnHandle(h, Need::GigE, When::OpenNotGrabbing, [&](HandleRecord&, Device& d) {
        if (__builtin_popcount(mode) != 1 || (mode & kIpConfigs) == 0) return KXCC_E_PARAMETER;
        KX_GIGE_DEVICE_INFO& g = d.info.gigEInfo;
        if ((g.ipCfgOption & mode) == 0) return KXCC_E_NOT_SUPPORTED;
        g.ipCfgCurrent = mode | KXCC_IPCFG_LLA;
        // A persistent address stays as it is, and the virtual network's DHCP server leases each
        // camera the address it has; only link-local addressing moves the camera.
        if (mode == KXCC_IPCFG_LLA) {
            g.currentIp = LinkLocalAddress(d);
            g.currentSubNetMask = Ip(255, 255, 0, 0);
            g.defultGateWay = 0;
        }
        return KXCC_OK;
    });
}

int KX_GIGE_SetTransmissionType(void* h, const KX_TRANSMISSION_TYPE* type) {
    if (type == nullptr) return KXCC_E_PARAMETER;
    return OnHandle(h, Need::GigE, When::OpenNotGrabbing, [&](HandleRecord& r, Device&) {
        if (!IsValid(*type)) return KXCC_E_PARAMETER;
        r.settings.transmissionType = type->transmissionType;
        r.settings.destIp = type->nDestIp;
        r.settings.destPort = type->nDestPort;
        return KXCC_OK;
    });
}

// The camera streams to a group while a handle that has it open chose a multicast type.
int KX_GIGE_GetMulticastStatus(const KX_CC_DEVICE_INFO* info, unsigned char* multicast) {
    if (info == nullptr || multicast == nullptr) return KXCC_E_PARAMETER;
    if ((info->transportLayerType & KXCC_TLAYER_GIGE_LAYOUT) == 0) return KXCC_E_NOT_SUPPORTED;
    Registry::Locked registry = Registry::Lock();
    Device* d = FindGige(registry, *info);
    if (d == nullptr) return KXCC_E_NOT_FOUND;
    if (!d->connected) return KXCC_E_NOT_CONNECTED;
    bool streaming = false;
    registry.ForEachHandle([&](void*, HandleRecord& r) {
        bool open = r.state == HandleState::Open || r.state == HandleState::Grabbing;
        streaming |= r.deviceId == d->id && open && !r.lost && IsMulticastType(r.settings.transmissionType);
    });
    *multicast = streaming ? 1 : 0;
    return KXCC_OK;
}

int KX_GIGE_GetNetTransInfo(void* h, KX_NETTRANS_INFO* info) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    return OnHandle(h, Need::GigE, When::Open, [&](HandleRecord& r, Device&) {
        ReceiveTotals t = AcquisitionOf(r).Totals();
        *info = KX_NETTRANS_INFO{};
        info->receiveDataSize = static_cast<int64_t>(t.bytes);
        // Every frame the host did not deliver, as in the match information's lost frames.
        info->throwFrameCount = static_cast<int32_t>(t.dropped + t.lostFrames);
        info->netRecvFrameCount = static_cast<uint32_t>(t.frames);
        info->requestResendPacketCount = static_cast<int64_t>(t.resendRequests);
        info->resendPacketCount = static_cast<int64_t>(t.resentPackets);  // none from the virtual camera
        return KXCC_OK;
    });
}

int KX_CC_GetAllMatchInfo(void* h, KX_ALL_MATCH_INFO* request) {
    if (request == nullptr || request->info == nullptr) return KXCC_E_PARAMETER;
    switch (request->type) {
        case KXCC_MATCH_TYPE_NET_DETECT:
            return GetMatchInfo(h, *request, Need::GigE, FillNet);
        case KXCC_MATCH_TYPE_USB_DETECT:
            return GetMatchInfo(h, *request, Need::Usb3, FillUsb);
        default:
            return KXCC_E_PARAMETER;
    }
}

}  // namespace impl
}  // namespace kxemu
