/*
 * Loads GenTL producer files, opens each one's system, and keeps the loaded ones in a process-wide
 * table that callers address by index. A load goes from the table to a still-living producer of
 * the same file, and only then to the file itself, where functions are resolved before the library
 * is initialised and its system opened. Handles share ownership with the table, so a producer
 * closes when its last owner lets go, not necessarily when it is unloaded. The table and each
 * producer's interface map have separate mutexes.
 */
#include "interfaces/gentl_producer.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/library.h"
#include "core/native_library.h"
#include "kxcc.h"

namespace kxemu {
namespace {

// Functions the emulator can do without; every other one of the interface a producer must offer.
const char* const kOptional[] = {"GCGetInfo",
                                 "GCGetLastError",
                                 "GCGetPortInfo",
                                 "EventGetDataInfo",
                                 "EventGetInfo",
                                 "EventFlush",
                                 "TLGetInfo",
                                 "IFGetInfo",
                                 "DevGetNumDataStreams",
                                 "DevGetInfo",
                                 "DSAllocAndAnnounceBuffer",
                                 "DSGetBufferID"};

bool Optional(const char* name) {
    for (const char* o : kOptional)
        if (std::strcmp(o, name) == 0) return true;
    return false;
}

// The file's own path, so that two spellings of one file are one producer.
std::string Canonical(const std::string& path) {
    // A path that cannot be resolved, such as one to a missing file, is used as given; the load
    // that follows then reports the failure.
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

struct Loaded {
    // Guards both `slots` and `alive`.
    std::mutex mutex;
    std::vector<std::shared_ptr<Producer>> slots;  // by index; an unloaded one leaves its slot empty
    // Every producer still alive, loaded or held by a handle, by its canonical path: a file is
    // initialised once in the process, so loading it again while it lives takes the same one.
    std::map<std::string, std::weak_ptr<Producer>> alive;
};

Loaded& TheLoaded() {
    static Loaded* loaded = [] {
        AddResetHook([] {
            std::vector<std::shared_ptr<Producer>> gone;
            {
                // The slots are emptied under the lock, but the producers are released after it,
                // since their destructors call into producer code. Indices start from 0 again
                // afterwards, while `alive` still finds producers that handles hold.
                std::lock_guard<std::mutex> lock(TheLoaded().mutex);
                gone.swap(TheLoaded().slots);
            }
        });
        return new Loaded();  // never destroyed: handles may hold producers at exit
    }();
    return *loaded;
}

}  // namespace

// Several GenTL codes share one status, so the exact cause cannot be recovered from the result.
// Codes without a case, including a producer's own, become KXCC_E_NOT_SUPPORTED.
int StatusOf(GC_ERROR error) {
    switch (error) {
        case GC_ERR_SUCCESS:
            return KXCC_OK;
        case GC_ERR_INVALID_HANDLE:
            return KXCC_E_INVALID_HANDLE;
        case GC_ERR_INVALID_ID:
        case GC_ERR_INVALID_INDEX:
        case GC_ERR_NOT_AVAILABLE:
            return KXCC_E_NOT_FOUND;
        case GC_ERR_INVALID_PARAMETER:
        case GC_ERR_INVALID_VALUE:
        case GC_ERR_INVALID_ADDRESS:
            return KXCC_E_PARAMETER;
        case GC_ERR_ACCESS_DENIED:
        case GC_ERR_RESOURCE_IN_USE:
        case GC_ERR_BUSY:
            return KXCC_E_ACCESS_DENIED;
        case GC_ERR_TIMEOUT:
        case GC_ERR_NO_DATA:
            return KXCC_E_NO_DATA;
        case GC_ERR_BUFFER_TOO_SMALL:
            return KXCC_E_BUFFER_TOO_SMALL;
        case GC_ERR_OUT_OF_MEMORY:
        case GC_ERR_RESOURCE_EXHAUSTED:
            return KXCC_E_RESOURCE;
        case GC_ERR_IO:
            return KXCC_E_NOT_CONNECTED;
        case GC_ERR_NOT_INITIALIZED:
            return KXCC_E_CALL_ORDER;
        default:
            return KXCC_E_NOT_SUPPORTED;
    }
}

std::shared_ptr<Producer> Producer::Load(const std::string& path, int* status) {
    NativeLibrary::Fault fault;
    std::string why;
    std::unique_ptr<NativeLibrary> library = NativeLibrary::Load(path, nullptr, &fault, &why);
    if (library == nullptr) {
        *status = fault == NativeLibrary::Fault::kMissing ? KXCC_E_NOT_FOUND : KXCC_E_NOT_SUPPORTED;
        if (fault != NativeLibrary::Fault::kMissing)
            std::fprintf(stderr, "KxCameraControl: the GenTL producer is not loaded: %s\n", why.c_str());
        return nullptr;
    }
    // From here each early return destroys `p`, and the destructor undoes just the steps that
    // succeeded.
    std::shared_ptr<Producer> p(new Producer());
    p->path_ = library->path();
    p->library_ = std::move(library);
    *status = KXCC_E_NOT_SUPPORTED;
    bool complete = true;
// An absent optional function leaves its pointer null, so code calling one through gc() must test
// it first.
#define KXEMU_GENTL_FIND(name, params)                                   \
    p->gc_.name = reinterpret_cast<P##name>(p->library_->Symbol(#name)); \
    complete = complete && (p->gc_.name != nullptr || Optional(#name));
    GENTL_FUNCTIONS(KXEMU_GENTL_FIND)
#undef KXEMU_GENTL_FIND
    if (!complete) return nullptr;
    if ((*status = StatusOf(p->gc_.GCInitLib())) != KXCC_OK) return nullptr;
    // Set only after GCInitLib succeeds, so that a failed initialisation is not paired with
    // GCCloseLib.
    p->initialised_ = true;
    if ((*status = StatusOf(p->gc_.TLOpen(&p->tl_))) != KXCC_OK) return nullptr;
    return p;
}

// Children close before parents: interfaces, then the system, then the library. The file is
// unmapped only after this body, when `library_` is destroyed.
Producer::~Producer() {
    for (auto& entry : interfaces_) gc_.IFClose(entry.second);
    if (tl_ != nullptr) gc_.TLClose(tl_);
    if (initialised_) gc_.GCCloseLib();
}

int Producer::Interface(const std::string& id, IF_HANDLE* out) {
    // Held across the open, so two threads asking for the same id cannot both open it. A failed
    // open is not stored, and the next call tries again.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = interfaces_.find(id);
    if (it != interfaces_.end()) {
        *out = it->second;
        return KXCC_OK;
    }
    IF_HANDLE opened = nullptr;
    if (int status = StatusOf(gc_.TLOpenInterface(tl_, id.c_str(), &opened))) return status;
    interfaces_[id] = opened;
    *out = opened;
    return KXCC_OK;
}

namespace producers {

// Indices are never reused between resets: load A and B for 0 and 1, unload A, load A again, and
// it gets 2 while B stays 1.
int Load(const std::string& path, std::shared_ptr<Producer>* producer, uint32_t* index) {
    Loaded& l = TheLoaded();
    std::lock_guard<std::mutex> lock(l.mutex);
    std::string key = Canonical(path);
    for (uint32_t i = 0; i < l.slots.size(); ++i)
        if (l.slots[i] && l.slots[i]->path() == key) {
            *producer = l.slots[i];
            *index = i;
            return KXCC_OK;
        }
    // Finds a producer that was unloaded but is still held by a handle; it gets a new slot without
    // a second initialisation.
    std::shared_ptr<Producer> p = l.alive[key].lock();
    int status = KXCC_OK;
    if (!p && !(p = Producer::Load(path, &status))) return status;
    l.alive[key] = p;
    l.slots.push_back(p);
    *producer = p;
    *index = static_cast<uint32_t>(l.slots.size() - 1);
    return KXCC_OK;
}

std::shared_ptr<Producer> At(uint32_t index) {
    Loaded& l = TheLoaded();
    std::lock_guard<std::mutex> lock(l.mutex);
    // An index past the end and an unloaded slot both give null. The returned pointer keeps the
    // producer alive even if it is unloaded meanwhile.
    return index < l.slots.size() ? l.slots[index] : nullptr;
}

int Unload(const std::string& path) {
    std::shared_ptr<Producer> gone;  // let go after the lock: closing it calls the producer
    Loaded& l = TheLoaded();
    std::lock_guard<std::mutex> lock(l.mutex);
    std::string key = Canonical(path);
    for (auto& slot : l.slots)
        if (slot && slot->path() == key) {
            // The slot is emptied rather than erased, which would shift the indices of later
            // producers.
            gone.swap(slot);
            return KXCC_OK;
        }
    return KXCC_E_NOT_FOUND;
}

}  // namespace producers
}  // namespace kxemu
