// What a device record holds beyond Aravis's discovery list: the versions, names and IP
// configuration a GigE camera keeps in its bootstrap registers, or the version, family and user
// name nodes of other devices. A GigE camera's bootstrap is read at discovery with one GVCP
// memory read, which needs no control of the camera; other devices tell theirs only once opened,
// and what an opening learnt is listed by later discoveries.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "aravis/module_state.h"

namespace kxarv {
namespace {

// Bootstrap registers, big-endian, as GigE Vision lays them out.
constexpr uint32_t kBsVersion = 0x0000, kBsIpCapability = 0x0010, kBsIpConfiguration = 0x0014;
constexpr uint32_t kBsSubnetMask = 0x0034, kBsGateway = 0x0044;
constexpr uint32_t kBsDeviceVersion = 0x0088, kBsManufacturerInfo = 0x00A8, kBsUserName = 0x00E8;
constexpr uint32_t kIpConfigBits = 0x7;  // persistent IP, DHCP, link-local: as KXCC_IPCFG_*

// What one source tells; an unset field leaves the record as discovery filled it.
struct Description {
    std::optional<uint16_t> major, minor;
    std::optional<uint32_t> ipCfgOption, ipCfgCurrent, subnetMask, gateway;
    std::optional<std::string> version, family, info, userName;
};

uint32_t Word(const uint8_t* block, uint32_t at) {
    return (uint32_t(block[at]) << 24) | (uint32_t(block[at + 1]) << 16) | (uint32_t(block[at + 2]) << 8) |
           block[at + 3];
}

std::string Text(const uint8_t* block, uint32_t at, size_t size) {
    const char* text = reinterpret_cast<const char*>(block + at);
    return std::string(text, strnlen(text, size));
}

Description FromBootstrap(const uint8_t* block) {
    Description d;
    d.major = uint16_t(Word(block, kBsVersion) >> 16);
    d.minor = uint16_t(Word(block, kBsVersion) & 0xFFFF);
    d.ipCfgOption = Word(block, kBsIpCapability) & kIpConfigBits;
    d.ipCfgCurrent = Word(block, kBsIpConfiguration) & kIpConfigBits;
    d.subnetMask = Word(block, kBsSubnetMask);
    d.gateway = Word(block, kBsGateway);
    d.version = Text(block, kBsDeviceVersion, 32);
    d.info = Text(block, kBsManufacturerInfo, 48);
    d.userName = Text(block, kBsUserName, 16);
    return d;
}

// The first of the standard string nodes the device has, read now.
std::optional<std::string> StringNode(ArvDevice* device, std::initializer_list<const char*> names) {
    ArvGc* gc = arv_device_get_genicam(device);
    for (const char* name : names) {
        ArvGcNode* node = arv_gc_get_node(gc, name);
        if (node == nullptr || !ARV_IS_GC_STRING(node)) continue;
        Error error;
        const char* value = arv_gc_string_get_value(ARV_GC_STRING(node), error.out());
        if (!error && value != nullptr) return std::string(value);
    }
    return std::nullopt;
}

Description FromNodes(ArvDevice* device) {
    Description d;
    d.version = StringNode(device, {"DeviceVersion", "DeviceFirmwareVersion"});
    d.family = StringNode(device, {"DeviceFamilyName"});
    d.info = StringNode(device, {"DeviceManufacturerInfo"});
    d.userName = StringNode(device, {"DeviceUserID"});
    return d;
}

template <size_t N>
void Set(char (&field)[N], const std::optional<std::string>& text) {
    if (text) PutText(field, text->c_str());
}

template <typename T, typename U>
void Set(T& field, const std::optional<U>& value) {
    if (value) field = static_cast<T>(*value);
}

void Apply(const Description& d, KX_CC_DEVICE_INFO& r) {
    Set(r.majorVer, d.major);
    Set(r.minorVer, d.minor);
    if (r.transportLayerType == KXCC_TLAYER_USB3) {
        KX_USB3_DEVICE_INFO& u = r.usb3VInfo;
        Set(u.deviceVersion, d.version);
        Set(u.familyName, d.family);
        Set(u.userDefinedName, d.userName);
        return;
    }
    KX_GIGE_DEVICE_INFO& g = r.gigEInfo;
    Set(g.ipCfgOption, d.ipCfgOption);
    Set(g.ipCfgCurrent, d.ipCfgCurrent);
    Set(g.currentSubNetMask, d.subnetMask);
    Set(g.defultGateWay, d.gateway);
    Set(g.deviceVersion, d.version);
    Set(g.manufacturerSpecificInfo, d.info);
    Set(g.userDefinedName, d.userName);
}

// What the last opening of each device told, by the module's id.
std::mutex g_knownMutex;
std::map<std::string, Description>& Known() {
    static auto* known = new std::map<std::string, Description>();
    return *known;
}

// GVCP: memory reads, which every GigE Vision camera answers without being controlled.
constexpr uint16_t kGvcpPort = 3956, kReadMemCmd = 0x0084, kReadMemAck = 0x0085;
constexpr uint32_t kBlockSize = 0xF8;
// At most what one acknowledge may carry.
constexpr uint32_t kMaxRead = 512;
constexpr auto kGvcpWait = std::chrono::milliseconds(150);  // all cameras together
constexpr auto kResendEvery = std::chrono::milliseconds(50);

class UdpSocket {
  public:
    UdpSocket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~UdpSocket() {
        if (fd_ >= 0) close(fd_);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}

void SendRead(const UdpSocket& s, uint32_t ip, uint16_t requestId, uint32_t address, uint32_t size) {
    uint8_t packet[16] = {0x42, 0x01, kReadMemCmd >> 8,        kReadMemCmd & 0xFF,
                          0,    8,    uint8_t(requestId >> 8), uint8_t(requestId)};
    Put32(packet + 8, address);
    Put32(packet + 12, size);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kGvcpPort);
    to.sin_addr.s_addr = htonl(ip);
    sendto(s.fd(), packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// The read an acknowledge answers, when it is one of ours: a success carries the data, a
// refusal only its status.
GvcpRead* Answered(std::vector<GvcpRead>& reads, const uint8_t* ack, ssize_t n, const sockaddr_in& from,
                   uint32_t size) {
    if (n < 8 || ((ack[2] << 8) | ack[3]) != kReadMemAck) return nullptr;
    size_t i = size_t((ack[6] << 8) | ack[7]) - 1;
    if (i >= reads.size() || reads[i].answered || ntohl(from.sin_addr.s_addr) != reads[i].ip) return nullptr;
    const uint16_t status = uint16_t((ack[0] << 8) | ack[1]);
    if (status == 0 && (n != ssize_t(12 + size) || ((ack[4] << 8) | ack[5]) != int(4 + size))) return nullptr;
    reads[i].status = status;
    if (status == 0) memcpy(reads[i].data, ack + 12, size);
    return &reads[i];
}

}  // namespace

void ReadMemories(std::vector<GvcpRead>& reads, uint32_t address, uint32_t size) {
    UdpSocket s;
    if (s.fd() < 0 || reads.empty() || size == 0 || size > kMaxRead || size % 4 != 0) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + kGvcpWait;
    size_t waiting = reads.size();
    Clock::time_point nextSend = Clock::now();
    while (waiting > 0 && Clock::now() < until) {
        if (Clock::now() >= nextSend) {
            for (size_t i = 0; i < reads.size(); ++i)
                if (!reads[i].answered) SendRead(s, reads[i].ip, uint16_t(i + 1), address, size);
            nextSend += kResendEvery;
        }
        auto left = std::min(until, nextSend) - Clock::now();
        pollfd p{s.fd(), POLLIN, 0};
        int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1;
        if (poll(&p, 1, ms) <= 0) continue;
        uint8_t ack[12 + kMaxRead];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t n = recvfrom(s.fd(), ack, sizeof ack, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (GvcpRead* read = Answered(reads, ack, n, from, size)) {
            read->answered = true;
            --waiting;
        }
    }
}

void ReadBootstraps(std::vector<BootstrapRead>& reads) {
    std::vector<GvcpRead> gvcp(reads.size());
    for (size_t i = 0; i < reads.size(); ++i) {
        gvcp[i].ip = reads[i].ip;
        gvcp[i].data = reads[i].block;
    }
    ReadMemories(gvcp, 0, kBlockSize);
    for (size_t i = 0; i < reads.size(); ++i) reads[i].answered = gvcp[i].answered && gvcp[i].status == 0;
}

void DescribeFromBootstrap(const uint8_t* block, KX_CC_DEVICE_INFO& r) {
    Apply(FromBootstrap(block), r);
}

void DescribeFromLastOpening(const char* id, KX_CC_DEVICE_INFO& r) {
    std::lock_guard<std::mutex> lock(g_knownMutex);
    auto known = Known().find(id);
    if (known != Known().end()) Apply(known->second, r);
}

int Describe(KxArvDevice* d, KX_CC_DEVICE_INFO* info) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    Description description;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (ARV_IS_GV_DEVICE(d->device)) {
            uint8_t block[kBlockSize];
            Error error;
            if (!arv_device_read_memory(d->device, 0, kBlockSize, block, error.out()))
                return StatusOf(error.error);
            description = FromBootstrap(block);
        } else {
            description = FromNodes(d->device);
        }
    }
    Apply(description, *info);
    std::lock_guard<std::mutex> lock(g_knownMutex);
    Known()[d->id] = description;
    return KXCC_OK;
}

}  // namespace kxarv
