#include "hostile/guarded_sdk.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "kxemu/control.h"

namespace kxtest::hostile {
namespace {

// Non-zero, so a filled char array has no terminator, and a filled 32-bit field reads 0xA5A5A5A5:
// 2779096485 unsigned, negative when signed.
constexpr unsigned char kFill = 0xA5;
constexpr uint16_t kWidth = 8, kHeight = 4;
// 8 * 4 = 32 bytes at one byte per pixel; the converted frame below needs three per pixel, 96
// bytes.
constexpr uint32_t kRawLength = kWidth * kHeight;  // Mono8
constexpr uint32_t kConvertedLength = kRawLength * 3;
constexpr char kXml[] = "<Hostile/>";
constexpr uint32_t kTransports[] = {0x1, 0x4, 0x8, 0x80, 0x100, 0x200};

// Shared by the overrides, which carry no state of their own. The mutex is not recursive, so
// Violation must not be called while it is held.
struct State {
    std::mutex mutex;
    std::vector<std::string> violations;
    // Length of the shortest primitive array in the call, or -1 for no limit. The wide signed type
    // holds -1 as well as any unsigned size it is compared with.
    long long limit = -1;
    std::vector<std::unique_ptr<unsigned char[]>> payloads;  // chunks and lent frames, exactly sized
    // Frames handed out and not yet given back. These pointers own nothing; the bytes belong to
    // payloads.
    std::vector<unsigned char*> lent;
    std::unique_ptr<KX_CHUNK_DATA_CONTENT[]> chunks;
    KX_CC_DEVICE_INFO devices[std::size(kTransports)];
};
State g;

void Violation(const std::string& what) {
    std::lock_guard<std::mutex> lock(g.mutex);
    g.violations.push_back(what);
}

// Writes sizeof *p bytes, so a caller that passed a smaller record has the memory behind it
// overwritten. Fields that must be meaningful are set after this call, never before.
template <typename T>
void FillWhole(T* p) {
    std::memset(static_cast<void*>(p), kFill, sizeof *p);
}

template <typename T>
void ReadWhole(const T* p) {
    // Volatile keeps the compiler from dropping reads whose sum nobody uses; the point is to touch
    // each byte of the record.
    auto bytes = reinterpret_cast<const volatile unsigned char*>(p);
    unsigned sum = 0;
    for (size_t i = 0; i < sizeof *p; ++i) sum += bytes[i];
    (void)sum;
}

// Memory on the calling thread's stack is the binding's own (a probe byte, say), not array elements.
bool OnThisStack(const void* p) {
    pthread_attr_t attr;
    // On failure the pointer counts as not on the stack, so the size limit still applies to it.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
    void* base = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    auto at = reinterpret_cast<uintptr_t>(p), low = reinterpret_cast<uintptr_t>(base);
    // The first test keeps the unsigned subtraction from wrapping for an address below the stack.
    return at >= low && at - low < size;
}

// The caller's buffer of the stated size, filled whole; false (and nothing written) when the size
// cannot be right.
bool TakeBuffer(const char* fn, unsigned char* buffer, unsigned int size) {
    if (buffer == nullptr && size > 0) {
        Violation(std::string(fn) + ": no buffer for " + std::to_string(size) + " bytes");
        return false;
    }
    // A negative Java length arrives here as a huge unsigned size: -1 becomes 4294967295, which
    // exceeds a limit of 4096 and is reported before anything is written. A stated 4097 is caught
    // the same way, while 4096 passes and is filled.
    if (g.limit >= 0 && size > g.limit && !OnThisStack(buffer)) {
        Violation(std::string(fn) + ": told " + std::to_string(size) + " bytes of an array of " +
                  std::to_string(g.limit));
        return false;
    }
    std::memset(buffer, kFill, size);
    return true;
}

// Reports a null record and answers false, so callers can return an error before they touch it.
template <typename T>
bool Present(const char* fn, const T* p) {
    if (p == nullptr) Violation(std::string(fn) + ": a null record");
    return p != nullptr;
}

// The allocation has exactly the stated length, with no slack behind it for an overlong read to
// land in. It lives until RemoveGuardedSdk, even when the frame is given back earlier.
unsigned char* NewPayload(size_t length) {
    g.payloads.emplace_back(new unsigned char[length]);
    std::memset(g.payloads.back().get(), kFill, length);
    return g.payloads.back().get();
}

void FillFrameInfo(KX_FRAME_OUT_INFO* info, uint32_t length, int64_t format) {
    FillWhole(info);
    info->width = kWidth;
    info->height = kHeight;
    info->ExtendWidth = kWidth;
    info->ExtendHeight = kHeight;
    info->pixelType = format;
    info->frameLen = length;
    // Must match the two entries InstallGuardedSdk allocates in g.chunks; a higher count would
    // send a reader past that array.
    info->UnparsedChunkNum = 2;
    info->chuckInfos = g.chunks.get();
}

// The buffer is checked and filled first, and a refused one leaves info untouched. A buffer that
// is merely too small still gets its record: 50 bytes for an RGB frame are all filled, frameLen
// says 96 and the answer is KXCC_E_BUFFER_TOO_SMALL.
int Fetch(const char* fn, unsigned char* buffer, unsigned int size, KX_FRAME_OUT_INFO* info, uint32_t length,
          int64_t format) {
    if (!TakeBuffer(fn, buffer, size) || !Present(fn, info)) return KXCC_E_PARAMETER;
    FillFrameInfo(info, length, format);
    return size < length ? KXCC_E_BUFFER_TOO_SMALL : KXCC_OK;
}

// The override setter is a template argument, so one body serves each getter of this shape.
template <auto Setter>
void UintGetter() {
    kxemu::Override<Setter>([](void*, unsigned int* v) {
        if (!Present("unsigned getter", v)) return KXCC_E_PARAMETER;
        FillWhole(v);
        return KXCC_OK;
    });
}

template <auto Setter>
void NodeMetadata() {
    kxemu::Override<Setter>([](void*, const char*, unsigned int* v) {
        if (!Present("node metadata", v)) return KXCC_E_PARAMETER;
        FillWhole(v);
        return KXCC_OK;
    });
}

template <auto Setter, typename Record>
void NodeGetter() {
    kxemu::Override<Setter>([](void*, const char* name, Record* r) {
        // A missing name is only recorded; the record is still filled and the call succeeds, so
        // the caller's handling of the result is exercised too.
        if (name == nullptr) Violation("node getter: no name");
        if (!Present("node getter", r)) return KXCC_E_PARAMETER;
        FillWhole(r);
        return KXCC_OK;
    });
}

int FillList(KX_CC_DEVICE_INFO_LIST* list) {
    if (!Present("enumeration", list)) return KXCC_E_PARAMETER;
    FillWhole(list);  // nDeviceNum far above the table
    // Replaces the filled pointers with real ones, repeating the six devices: slot 7 points to
    // g.devices[1]. Each slot within the table can thus be followed, whatever the count says.
    for (size_t i = 0; i < KXCC_MAX_DEVICE_NUM; ++i)
        list->pDeviceInfo[i] = &g.devices[i % std::size(g.devices)];
    return KXCC_OK;
}

// A slot the SDK reads as a C string: terminated inside it, and cut only between characters.
void CheckNodeSlot(size_t index, const char (&slot)[KXCC_NODE_NAME_SIZE]) {
    size_t n = strnlen(slot, sizeof slot);
    if (n == sizeof slot) {
        Violation("node list slot " + std::to_string(index) + " has no terminator");
        return;
    }
    for (size_t i = 0; i < n;) {
        auto b = static_cast<unsigned char>(slot[i]);
        // Lead bytes give the length of a character in the JVM's modified UTF-8, which has no
        // four-byte form. A stray continuation byte or a lead such as 0xF0 gets width 0 and is
        // reported, which also keeps the loop from standing still.
        size_t width = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 0;
        // A name ending in the bytes C3 A9 passes; cut after C3, it has i + 2 > n and is reported.
        bool whole = width != 0 && i + width <= n;
        for (size_t k = 1; whole && k < width; ++k)
            whole = (static_cast<unsigned char>(slot[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            Violation("node list slot " + std::to_string(index) + " is cut inside a character");
            return;
        }
        i += width;
    }
}

void InstallFrames() {
    kxemu::Override<KxEmu_Override_KX_CC_GetOneFrameTimeout>(
        [](void*, unsigned char* b, unsigned int size, KX_FRAME_OUT_INFO* info, unsigned int) {
            return Fetch("KX_CC_GetOneFrameTimeout", b, size, info, kRawLength, KXCC_PIXEL_MONO8);
        });
    kxemu::Override<KxEmu_Override_KX_CC_GetImageForRGB>(
        [](void*, unsigned char* b, unsigned int size, KX_FRAME_OUT_INFO* info, unsigned int) {
            return Fetch("KX_CC_GetImageForRGB", b, size, info, kConvertedLength, KXCC_PIXEL_RGB8);
        });
    kxemu::Override<KxEmu_Override_KX_CC_GetImageForBGR>(
        [](void*, unsigned char* b, unsigned int size, KX_FRAME_OUT_INFO* info, unsigned int) {
            return Fetch("KX_CC_GetImageForBGR", b, size, info, kConvertedLength, KXCC_PIXEL_BGR8);
        });
    kxemu::Override<KxEmu_Override_KX_CC_GetImageBuffer>([](void*, KX_FRAME_OUT* frame, unsigned int) {
        if (!Present("KX_CC_GetImageBuffer", frame)) return KXCC_E_PARAMETER;
        FillWhole(frame);
        // Set after FillWhole, which would otherwise overwrite the address.
        frame->bufAddr = NewPayload(kRawLength);
        g.lent.push_back(frame->bufAddr);
        FillFrameInfo(&frame->kxFrameOutInfo, kRawLength, KXCC_PIXEL_MONO8);
        return KXCC_OK;
    });
    kxemu::Override<KxEmu_Override_KX_CC_FreeImageBuffer>([](void*, const KX_FRAME_OUT* frame) {
        if (!Present("KX_CC_FreeImageBuffer", frame)) return KXCC_E_PARAMETER;
        ReadWhole(frame);
        // The lookup uses the address alone. Since returned payloads stay allocated, a later frame
        // cannot reuse an address, and a second return of the same frame is not mistaken for a
        // newer one.
        auto at = std::find(g.lent.begin(), g.lent.end(), frame->bufAddr);
        if (at == g.lent.end()) return KXCC_E_PARAMETER;  // never lent, or given back already
        g.lent.erase(at);
        return KXCC_OK;
    });
}

void InstallDevices() {
    kxemu::Override<KxEmu_Override_KX_CC_EnumDevices>(
        [](unsigned int, KX_CC_DEVICE_INFO_LIST* l) { return FillList(l); });
    kxemu::Override<KxEmu_Override_KX_CC_EnumDevicesEx>(
        [](unsigned int, KX_CC_DEVICE_INFO_LIST* l, const char*) { return FillList(l); });
    kxemu::Override<KxEmu_Override_KX_CC_EnumDevicesEx2>(
        [](unsigned int, KX_CC_DEVICE_INFO_LIST* l, const char*, unsigned int) { return FillList(l); });
    kxemu::Override<KxEmu_Override_KX_CC_EnumDevicesByInterface>(
        [](void*, KX_CC_DEVICE_INFO_LIST* l) { return FillList(l); });
    kxemu::Override<KxEmu_Override_KX_CC_GetDeviceInfo>([](void*, KX_CC_DEVICE_INFO* info) {
        if (!Present("KX_CC_GetDeviceInfo", info)) return KXCC_E_PARAMETER;
        FillWhole(info);
        // Left filled, the type would match none of the values in kTransports.
        info->transportLayerType = 0x1;
        return KXCC_OK;
    });
    auto create = [](void** h, const KX_CC_DEVICE_INFO* info) {
        if (!Present("KX_CC_CreateHandle", info) || !Present("KX_CC_CreateHandle", h))
            return KXCC_E_PARAMETER;
        ReadWhole(info);
        // The new handle is a fill pattern, not a pointer to anything; the overrides in this file
        // ignore their handle argument and never follow it.
        FillWhole(h);
        return KXCC_OK;
    };
    kxemu::Override<KxEmu_Override_KX_CC_CreateHandle>(create);
    kxemu::Override<KxEmu_Override_KX_CC_CreateHandleWithoutLog>(create);
    kxemu::Override<KxEmu_Override_KX_CC_IsDeviceAccessible>([](const KX_CC_DEVICE_INFO* info, unsigned int) {
        // This function returns an answer, not a status, so a null record gives 0 where the others
        // give an error code.
        if (!Present("KX_CC_IsDeviceAccessible", info)) return 0;
        ReadWhole(info);
        return 1;
    });
}

void InstallFeatures() {
    UintGetter<KxEmu_Override_KX_GIGE_GetGvspTimeout>();
    UintGetter<KxEmu_Override_KX_GIGE_GetResendMaxRetryTimes>();
    UintGetter<KxEmu_Override_KX_GIGE_GetResendTimeInterval>();
    UintGetter<KxEmu_Override_KX_CC_GetUpgradeProcess>();
    UintGetter<KxEmu_Override_KX_CC_GetValidImageNum>();
    UintGetter<KxEmu_Override_KX_USB_GetSyncTimeOut>();
    UintGetter<KxEmu_Override_KX_GIGE_GetGvcpTimeout>();
    UintGetter<KxEmu_Override_KX_GIGE_GetRetryGvcpTimes>();
    UintGetter<KxEmu_Override_KX_CAML_GetDeviceBaudrate>();
    UintGetter<KxEmu_Override_KX_CAML_GetSupportBaudrates>();
    UintGetter<KxEmu_Override_KX_USB_GetTransferSize>();
    UintGetter<KxEmu_Override_KX_USB_GetTransferWays>();
    NodeMetadata<KxEmu_Override_KX_XML_GetNodeInterfaceType>();
    NodeMetadata<KxEmu_Override_KX_XML_GetNodeAccessMode>();
    NodeGetter<KxEmu_Override_KX_CC_GetIntValueEx, KXCC_INTVALUE>();
    NodeGetter<KxEmu_Override_KX_CC_GetEnumValue, KXCC_ENUMVALUE>();
    NodeGetter<KxEmu_Override_KX_CC_GetEnumEntrySymbolic, KXCC_ENUMENTRY>();
    NodeGetter<KxEmu_Override_KX_CC_GetFloatValue, KXCC_FLOATVALUE>();
    NodeGetter<KxEmu_Override_KX_CC_GetBoolValue, unsigned char>();
    NodeGetter<KxEmu_Override_KX_CC_GetStringValue, KXCC_STRINGVALUE>();
    kxemu::Override<KxEmu_Override_KX_CC_FeatureSaveEx>([](void*, const char*, const KXCC_NODE_LIST* list) {
        if (!Present("KX_CC_FeatureSaveEx", list)) return KXCC_E_PARAMETER;
        ReadWhole(list);
        // Checked before the loop, which would otherwise index nodes beyond the end of the table.
        if (list->nNodeNum > KXCC_NODE_LIST_MAX) {
            Violation("KX_CC_FeatureSaveEx: " + std::to_string(list->nNodeNum) + " nodes in a list of 256");
            return KXCC_E_PARAMETER;
        }
        for (uint32_t i = 0; i < list->nNodeNum; ++i) CheckNodeSlot(i, list->nodes[i].Name);
        return KXCC_OK;
    });
    kxemu::Override<KxEmu_Override_KX_CC_FeatureLoadEx>([](void*, const char*, KXCC_FEATURE_LOAD_RESULT* r) {
        if (!Present("KX_CC_FeatureLoadEx", r)) return KXCC_E_PARAMETER;
        FillWhole(r);  // nEntryNum far above the table, names without terminators
        return KXCC_OK;
    });
    kxemu::Override<KxEmu_Override_KX_XML_GetGenICamXML>(
        [](void*, unsigned char* b, unsigned int size, unsigned int* length) {
            if (!TakeBuffer("KX_XML_GetGenICamXML", b, size) || !Present("KX_XML_GetGenICamXML", length))
                return KXCC_E_PARAMETER;
            *length = sizeof kXml;
            // The length is stored before this test, so a caller with too small a buffer learns
            // that it needs 11 bytes: ten characters and the terminator. In a larger buffer the
            // bytes after those 11 keep the fill.
            if (size < sizeof kXml) return KXCC_E_BUFFER_TOO_SMALL;
            std::memcpy(b, kXml, sizeof kXml);
            return KXCC_OK;
        });
}

}  // namespace

// Takes the length of the shortest array handed over, or -1 when there is none. The chunks and
// devices are built before the overrides that hand out pointers to them are registered.
void InstallGuardedSdk(jsize arrayLength) {
    g.limit = arrayLength;
    g.chunks.reset(new KX_CHUNK_DATA_CONTENT[2]);
    const uint32_t lengths[2] = {8, 4};
    for (int i = 0; i < 2; ++i) {
        FillWhole(&g.chunks[i]);
        g.chunks[i].nChunkID = i == 0 ? KXEMU_CHUNK_TIMESTAMP : KXEMU_CHUNK_FRAME_COUNTER;
        g.chunks[i].nChunkLen = lengths[i];
        // Exactly 8 and 4 bytes, matching nChunkLen, so a read beyond the stated length leaves the
        // allocation.
        g.chunks[i].pChunkData = NewPayload(lengths[i]);
    }
    for (size_t i = 0; i < std::size(g.devices); ++i) {
        FillWhole(&g.devices[i]);
        g.devices[i].transportLayerType = kTransports[i];
    }
    InstallFrames();
    InstallDevices();
    InstallFeatures();
}

std::vector<std::string> RemoveGuardedSdk() {
// Expands to one call per function listed in the .def, so an override of a listed function needs
// no line here. This comes before the state is dropped, because the overrides use it.
#define KXEMU_FN(ret, name, params, args) KxEmu_Override_##name(nullptr);
#include "kxemu/sdk_functions.def"
#undef KXEMU_FN
    std::lock_guard<std::mutex> lock(g.mutex);
    g.lent.clear();
    g.payloads.clear();
    g.chunks.reset();
    g.limit = -1;
    // Leaves the list empty, so the next call under test does not inherit these findings.
    return std::exchange(g.violations, {});
}

}  // namespace kxtest::hostile
