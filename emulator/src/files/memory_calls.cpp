// The device's register space: control registers that are the feature nodes' values, then free
// memory. Registers are little-endian; a read of a node that cannot be read now gives zeros.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/dispatch.h"
#include "features/node_table.h"
#include "files/storage.h"

namespace kxemu {
namespace {

enum class Kind { Integer, Enumeration, Float, String };

struct Register {
    int64_t address;
    int64_t width;
    const char* node;
    Kind kind;
};

// Rows do not overlap and stay below kScratchBase. A width may be at most 32, the size of the
// value buffer in KX_CC_ReadMemory, and a row that is not a String must be 4 wide, since its value
// is copied as four bytes. Addresses that no row covers, such as 0x0090 to 0x00FF, read as zeros
// and refuse writes.
const Register kRegisters[] = {
    {0x0000, 32, "DeviceVendorName", Kind::String},
    {0x0020, 32, "DeviceModelName", Kind::String},
    {0x0040, 32, "DeviceSerialNumber", Kind::String},
    {0x0060, 32, "DeviceVersion", Kind::String},
    {0x0080, 16, "DeviceUserID", Kind::String},
    {0x0100, 4, "Width", Kind::Integer},
    {0x0104, 4, "Height", Kind::Integer},
    {0x0108, 4, "OffsetX", Kind::Integer},
    {0x010C, 4, "OffsetY", Kind::Integer},
    {0x0110, 4, "PixelFormat", Kind::Enumeration},
    {0x0114, 4, "PayloadSize", Kind::Integer},
    {0x0118, 4, "TriggerMode", Kind::Enumeration},
    {0x011C, 4, "AcquisitionFrameRate", Kind::Float},
    {0x0120, 4, "ExposureTime", Kind::Float},
    {0x0124, 4, "Gain", Kind::Float},
};

// Compares the length with the space left instead of adding it to the address, so huge arguments
// cannot overflow. At 0xFFF0 a length of 0x10 passes and 0x11 fails; at 0x10000 only a length of 0
// passes.
bool InSpace(int64_t address, int64_t length) {
    return address >= 0 && length >= 0 && address <= kRegisterSpaceSize &&
           length <= kRegisterSpaceSize - address;
}

// The register's bytes as the node holds its value now.
void ReadRegister(const Register& reg, NodeContext& c, uint8_t* out) {
    // Cleared first, so that an absent or unreadable node, and the tail after a short string, come
    // out as zeros.
    std::memset(out, 0, static_cast<size_t>(reg.width));
    const NodeDef* n = FindNode(c, reg.node);
    if (n == nullptr || !IsReadable(*n, c)) return;
    if (reg.kind == Kind::String) {
        std::string text = n->getString(c);
        // Text that fills or exceeds the width is cut there and gets no terminating zero.
        std::memcpy(out, text.data(), std::min<size_t>(text.size(), static_cast<size_t>(reg.width)));
    } else if (reg.kind == Kind::Float) {
        float v = static_cast<float>(n->getFloat(c));
        std::memcpy(out, &v, sizeof v);
    } else {
        uint32_t v = static_cast<uint32_t>(n->getInt(c));
        std::memcpy(out, &v, sizeof v);
    }
}

// Sets the register's node from its bytes, with every check of a node write.
int WriteRegister(const Register& reg, NodeContext& c, const uint8_t* in) {
    const NodeDef* n = FindNode(c, reg.node);
    if (n == nullptr) return KXCC_E_ACCESS_MODE;
    // The text ends at its first zero byte or at the full width, so a 16-byte DeviceUserID needs
    // no terminator.
    if (reg.kind == Kind::String)
        return WriteString(
            *n, c,
            std::string(reinterpret_cast<const char*>(in),
                        strnlen(reinterpret_cast<const char*>(in), static_cast<size_t>(reg.width))));
    if (reg.kind == Kind::Float) {
        float v;
        std::memcpy(&v, in, sizeof v);
        return WriteFloat(*n, c, v);
    }
    // Unsigned, so an integer register holding FF FF FF FF reaches WriteInt as 4294967295 and not
    // as -1.
    uint32_t v;
    std::memcpy(&v, in, sizeof v);
    return reg.kind == Kind::Enumeration ? WriteEnum(*n, c, v) : WriteInt(*n, c, v);
}

// The part of [address, address + length) that [from, from + width) covers, as offsets into both.
struct Overlap {
    // Both are addresses in the register space, from which callers subtract their own base. Ranges
    // that do not meet give begin >= end.
    int64_t begin, end;
    bool any() const { return begin < end; }
};
// A read of 4 bytes at 0x0102 meets Height at 0x0104 in [0x0104, 0x0106). The sums cannot overflow
// once InSpace has accepted the range.
Overlap OverlapOf(int64_t address, int64_t length, int64_t from, int64_t width) {
    return {std::max(address, from), std::min(address + length, from + width)};
}

// A write touches only whole writable registers below the free memory.
bool WritesWholeRegisters(int64_t address, int64_t length, NodeContext& c) {
    // Counts the bytes below kScratchBase that whole registers account for; a gap leaves the count
    // short. Eight bytes at 0x0100 match Width and Height, 4 + 4 = 8, but eight bytes at 0x00FC
    // cover only Width, 4 of 8, and are refused. For a write that starts in free memory the
    // difference is zero or negative, and the expected count is 0.
    int64_t controlEnd = std::min(address + length, kScratchBase);
    int64_t covered = 0;
    for (const Register& reg : kRegisters) {
        Overlap o = OverlapOf(address, length, reg.address, reg.width);
        if (!o.any()) continue;
        const NodeDef* n = FindNode(c, reg.node);
        if (o.end - o.begin != reg.width || n == nullptr || AccessOf(*n, c) != KXCC_XML_ACCESS_RW)
            return false;
        covered += reg.width;
    }
    return covered == std::max<int64_t>(0, controlEnd - address);
}

}  // namespace

namespace impl {

int KX_CC_ReadMemory(void* h, void* buffer, int64_t address, int64_t length) {
    if ((buffer == nullptr && length != 0) || address < 0 || length < 0) return KXCC_E_PARAMETER;
    auto out = static_cast<uint8_t*>(buffer);
    return WithNodes(h, [&](NodeContext& c) {
        if (!InSpace(address, length)) return KXCC_E_PARAMETER;
        if (length == 0) return KXCC_OK;
        std::memset(out, 0, static_cast<size_t>(length));
        for (const Register& reg : kRegisters) {
            Overlap o = OverlapOf(address, length, reg.address, reg.width);
            if (!o.any()) continue;
            uint8_t value[32];
            ReadRegister(reg, c, value);
            std::memcpy(out + (o.begin - address), value + (o.begin - reg.address),
                        static_cast<size_t>(o.end - o.begin));
        }
        Overlap free = OverlapOf(address, length, kScratchBase, kRegisterSpaceSize - kScratchBase);
        if (free.any()) {
            std::shared_ptr<DeviceStorage> storage = StorageOf(c.d);
            // WithNodes still holds the registry's lock here, which gives the order that
            // DeviceStorage asks for.
            std::lock_guard<std::mutex> lock(storage->mutex);
            std::memcpy(out + (free.begin - address), storage->scratch.data() + (free.begin - kScratchBase),
                        static_cast<size_t>(free.end - free.begin));
        }
        return KXCC_OK;
    });
}

int KX_CC_WriteMemory(void* h, const void* buffer, int64_t address, int64_t length) {
    if ((buffer == nullptr && length != 0) || address < 0 || length < 0) return KXCC_E_PARAMETER;
    auto in = static_cast<const uint8_t*>(buffer);
    return WithNodes(h, [&](NodeContext& c) {
        if (!InSpace(address, length)) return KXCC_E_PARAMETER;
        if (c.r.accessMode == KXCC_ACCESS_MONITOR) return KXCC_E_ACCESS_DENIED;
        // Checks the access of all touched registers before the first is set. It also makes the
        // loop's pointer arithmetic valid: each register met lies wholly inside the caller's
        // buffer.
        if (!WritesWholeRegisters(address, length, c)) return KXCC_E_ACCESS_MODE;
        for (const Register& reg : kRegisters) {
            if (!OverlapOf(address, length, reg.address, reg.width).any()) continue;
            // Values are checked only as each register is written, in table order. If Height is
            // refused, a Width written by the same call keeps its new value.
            if (int status = WriteRegister(reg, c, in + (reg.address - address))) return status;
        }
        Overlap free = OverlapOf(address, length, kScratchBase, kRegisterSpaceSize - kScratchBase);
        if (free.any()) {
            std::shared_ptr<DeviceStorage> storage = StorageOf(c.d);
            std::lock_guard<std::mutex> lock(storage->mutex);
            std::memcpy(storage->scratch.data() + (free.begin - kScratchBase), in + (free.begin - address),
                        static_cast<size_t>(free.end - free.begin));
        }
        return KXCC_OK;
    });
}

}  // namespace impl
}  // namespace kxemu
