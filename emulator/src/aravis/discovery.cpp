// Discovery: Aravis's device list, as the SDK's device records.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "aravis/module_state.h"

namespace kxarv {
namespace {

// Aravis keeps one device list for the process; updating it is not safe from two threads.
std::mutex g_listMutex;

struct InterfaceBit {
    const char* id;
    unsigned int bit;
};
constexpr InterfaceBit kInterfaces[] = {
    {"GigEVision", KXARV_LIST_GIGE},
    {"USB3Vision", KXARV_LIST_USB3},
    {"Fake", KXARV_LIST_FAKE},
};

// Dotted text to the record's form, most significant byte first; 0 when it is not an address.
uint32_t ParseIp(const char* text) {
    unsigned a, b, c, d;
    if (text == nullptr || sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4 || a > 255 || b > 255 ||
        c > 255 || d > 255)
        return 0;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// "aa:bb:cc:dd:ee:ff" into the record's two words; false when it is not a MAC address.
bool ParseMac(const char* text, uint32_t* high, uint32_t* low) {
    unsigned m[6];
    if (text == nullptr || sscanf(text, "%x:%x:%x:%x:%x:%x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6)
        return false;
    *high = (m[0] << 8) | m[1];
    *low = (m[2] << 24) | (m[3] << 16) | (m[4] << 8) | m[5];
    return true;
}

// Text a device can have sent: printable ASCII or well-formed UTF-8 without control characters.
bool IsDeviceText(const char* text) {
    if (text == nullptr) return true;
    for (auto p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        unsigned c = *p++;
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return false;
            continue;
        }
        int more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
        if (more < 0) return false;
        unsigned code = c & (0x3Fu >> more);
        for (int k = 0; k < more; ++k, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            code = (code << 6) | (*p & 0x3Fu);
        }
        const unsigned least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0xA0) return false;
    }
    return true;
}

// Aravis lists every discovery answer, also one too short to hold the device's description, whose
// fields it then reads from whatever its buffer held. No device describes itself without a unicast
// host address, or with names that are not text: such an answer is no device. (The MAC address
// tells nothing: Aravis's own fake camera answers with none.)
bool IsDescribedGigE(unsigned int i) {
    const uint32_t first = ParseIp(arv_get_device_address(i)) >> 24;
    if (first == 0 || first >= 224) return false;  // "this network", multicast, reserved, broadcast
    for (const char* text : {arv_get_device_vendor(i), arv_get_device_model(i), arv_get_device_serial_nbr(i),
                             arv_get_device_manufacturer_info(i)})
        if (!IsDeviceText(text)) return false;
    return true;
}

std::string Text(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

kxemu::DeviceTexts TextsOf(unsigned int i) {
    kxemu::DeviceTexts t;
    t.vendor = Text(arv_get_device_vendor(i));
    t.model = Text(arv_get_device_model(i));
    t.info = Text(arv_get_device_manufacturer_info(i));
    t.serial = Text(arv_get_device_serial_nbr(i));
    return t;
}

void FillGigE(unsigned int i, KX_CC_DEVICE_INFO& r) {
    r.transportLayerType = KXCC_TLAYER_GIGE;
    ParseMac(arv_get_device_physical_id(i), &r.macAddrHigh, &r.macAddrLow);
    KX_GIGE_DEVICE_INFO& g = r.gigEInfo;
    g.currentIp = ParseIp(arv_get_device_address(i));
    kxemu::FillTexts(r, TextsOf(i));
}

void FillUsb3(unsigned int i, KX_CC_DEVICE_INFO& r) {
    r.transportLayerType = KXCC_TLAYER_USB3;
    kxemu::DeviceTexts t = TextsOf(i);
    t.info.clear();
    t.id = Text(arv_get_device_physical_id(i));
    kxemu::FillTexts(r, t);
}

// What the discovery list does not hold: GigE cameras' bootstraps, asked at once; the rest as
// their last opening told it.
void DescribeFound(const std::vector<unsigned int>& gigE, KxArvFound* found, unsigned int count) {
    std::vector<BootstrapRead> reads(gigE.size());
    for (size_t i = 0; i < gigE.size(); ++i) reads[i].ip = found[gigE[i]].info.gigEInfo.currentIp;
    ReadBootstraps(reads);
    std::vector<bool> read(count, false);
    for (size_t i = 0; i < gigE.size(); ++i) {
        if (!reads[i].answered) continue;
        DescribeFromBootstrap(reads[i].block, found[gigE[i]].info);
        read[gigE[i]] = true;
    }
    for (unsigned int i = 0; i < count; ++i)
        if (!read[i]) DescribeFromLastOpening(found[i].id, found[i].info);
}

}  // namespace

int Discover(unsigned int interfaces, KxArvFound* found, unsigned int capacity, unsigned int* count) {
    if (count == nullptr || (found == nullptr && capacity > 0)) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(g_listMutex);
    for (const InterfaceBit& i : kInterfaces) {
        if (interfaces & i.bit)
            arv_enable_interface(i.id);
        else
            arv_disable_interface(i.id);
    }
    arv_update_device_list();
    unsigned int n = arv_get_n_devices();
    std::vector<unsigned int> gigE;  // those that answer GVCP at their address
    *count = 0;
    for (unsigned int i = 0; i < n && *count < capacity; ++i) {
        const char* protocol = arv_get_device_protocol(i);
        const bool gigEVision = protocol != nullptr && strcmp(protocol, "GigEVision") == 0;
        if (gigEVision && !IsDescribedGigE(i)) continue;
        KxArvFound& f = found[*count];
        memset(&f, 0, sizeof f);
        PutText(f.id, arv_get_device_id(i));
        if (protocol != nullptr && strcmp(protocol, "USB3Vision") == 0)
            FillUsb3(i, f.info);
        else
            FillGigE(i, f.info);  // GigE Vision, and the fake camera, which speaks its register map
        if (gigEVision)
            gigE.push_back(*count);
        ++*count;
    }
    DescribeFound(gigE, found, *count);
    return KXCC_OK;
}

}  // namespace kxarv
