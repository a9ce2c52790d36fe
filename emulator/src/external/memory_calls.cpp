// Register space of a backend device's handle, through the module: what the camera's own
// register reads and writes answer. The file access of GenICam has no call in Aravis 0.8.26.
#include <cstdint>

#include "core/dispatch.h"
#include "external/backend_access.h"

namespace kxemu::backend {
namespace {

bool Bad(const void* buffer, int64_t address, int64_t length) {
    return (buffer == nullptr && length != 0) || address < 0 || length < 0 || length > int64_t(UINT32_MAX);
}

}  // namespace

int KX_CC_ReadMemory(void* h, void* buffer, int64_t address, int64_t length) {
    if (Bad(buffer, address, length)) return KXCC_E_PARAMETER;
    return external::WithBackend(h, external::Use::Read, [&](BackendDevice& b, bool) {
        if (length == 0) return KXCC_OK;
        return b.module().readMemory(b.get(), uint64_t(address), buffer, uint32_t(length));
    });
}

int KX_CC_WriteMemory(void* h, const void* buffer, int64_t address, int64_t length) {
    if (Bad(buffer, address, length)) return KXCC_E_PARAMETER;
    return external::WithBackend(h, external::Use::Read, [&](BackendDevice& b, bool monitor) {
        if (monitor) return KXCC_E_ACCESS_DENIED;  // as the virtual cameras answer a monitor
        if (length == 0) return KXCC_OK;
        return b.WriteMemory(uint64_t(address), buffer, uint32_t(length));
    });
}

}  // namespace kxemu::backend
