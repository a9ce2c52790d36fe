// The host's serial ports as the virtual cameras see them: two ports of the host itself and the
// port of every Camera Link camera, and the ports that enumeration searches for such cameras.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/registry.h"

namespace kxemu {
namespace {

const char* const kHostPorts[] = {"ttyS0", "ttyS1"};

std::vector<std::string> KnownPorts(Registry::Locked& registry) {
    std::vector<std::string> ports(std::begin(kHostPorts), std::end(kHostPorts));
    for (size_t i = 0; i < registry.DeviceCount(); ++i) {
        const Device& d = registry.DeviceAt(i);
        if (d.transport() != Transport::CameraLink) continue;
        std::string port = FieldText(d.info.camLinfo.portID);
        if (!port.empty() && std::find(ports.begin(), ports.end(), port) == ports.end())
            ports.push_back(port);
    }
    return ports;
}

}  // namespace

namespace impl {

int KX_CAML_SetEnumSerialPorts(const KX_CAML_SERIAL_PORT_LIST* list) {
    if (list == nullptr || list->nSerialPortNum > KXCC_SERIAL_PORT_MAX) return KXCC_E_PARAMETER;
    std::vector<std::string> ports;
    for (uint32_t i = 0; i < list->nSerialPortNum; ++i) {
        const char* slot = list->serialPorts[i].serialPort;
        size_t length = strnlen(slot, KXCC_SERIAL_PORT_SIZE);
        if (length == 0 || length == KXCC_SERIAL_PORT_SIZE)
            return KXCC_E_PARAMETER;  // empty, or unterminated
        ports.emplace_back(slot, length);
    }
    // A port without a camera is searched as well; it only finds nothing.
    Registry::Lock().SetSearchedPorts(std::move(ports));
    return KXCC_OK;
}

int KX_CAML_GetSerialPortList(KX_CAML_SERIAL_PORT_LIST* list) {
    if (list == nullptr) return KXCC_E_PARAMETER;
    Registry::Locked registry = Registry::Lock();
    std::vector<std::string> ports = KnownPorts(registry);
    std::memset(list, 0, sizeof *list);
    for (const std::string& port : ports) {
        if (list->nSerialPortNum == KXCC_SERIAL_PORT_MAX) break;
        std::memcpy(list->serialPorts[list->nSerialPortNum++].serialPort, port.data(),
                    std::min(port.size(), size_t{KXCC_SERIAL_PORT_SIZE - 1}));
    }
    return KXCC_OK;
}

}  // namespace impl
}  // namespace kxemu
