#include "external/backend.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kxemu/control.h"

namespace kxemu::external {
namespace {

struct Listing {
    unsigned int interfaces = 0;
    bool only = false;
};

// KX_ARAVIS: a comma-separated list of gige, usb3, fake or all, and "only" to list no virtual
// device beside them. Its presence also loads the module, from KX_ARAVIS_MODULE when set.
Listing ListingFromEnvironment() {
    Listing l;
    const char* text = std::getenv("KX_ARAVIS");
    if (text == nullptr) return l;
    std::string all(text);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(',', start);
        if (end == std::string::npos) end = all.size();
        std::string word = all.substr(start, end - start);
        if (word == "gige") l.interfaces |= KXARV_LIST_GIGE;
        if (word == "usb3") l.interfaces |= KXARV_LIST_USB3;
        if (word == "fake") l.interfaces |= KXARV_LIST_FAKE;
        if (word == "all" || word == "1") l.interfaces |= KXARV_LIST_GIGE | KXARV_LIST_USB3;
        if (word == "only") l.only = true;
        start = end + 1;
    }
    return l;
}

class State {
  public:
    static State& Get() {
        static State* instance = new State();  // never destroyed: the module stays loaded
        return *instance;
    }

    std::mutex mutex;
    const KxArvModule* module = nullptr;
    Listing listing;
    bool environmentRead = false;

    void ReadEnvironmentLocked() {
        if (environmentRead) return;
        environmentRead = true;
        listing = ListingFromEnvironment();
    }
};

// The folder of this SDK, so that the module is found beside it wherever the SDK was loaded from.
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return "";
    std::string path(info.dli_fname);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Every path named is tried, so that a caller hears whether it is a module; the first module
// that loads is the one the SDK uses.
int LoadLocked(State& s, const char* path) {
    const bool named = path != nullptr && *path != '\0';
    if (!named && s.module != nullptr) return KXCC_OK;
    std::string file = named ? std::string(path) : OwnFolder() + KXARV_MODULE_FILE;
    void* so = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (so == nullptr) {
        // dlerror names what is missing: the module itself, or libaravis-0.8 that it needs.
        std::fprintf(stderr, "KxCameraControl: the Aravis backend is not available: %s\n", dlerror());
        return KXCC_E_NOT_FOUND;
    }
    auto entry = reinterpret_cast<KxArvModuleFn>(dlsym(so, KXARV_MODULE_ENTRY));
    const KxArvModule* m = entry == nullptr ? nullptr : entry();
    if (m == nullptr || m->version != KXARV_MODULE_VERSION) {
        std::fprintf(stderr, "KxCameraControl: %s is not an Aravis backend of this SDK\n", file.c_str());
        dlclose(so);
        return KXCC_E_NOT_FOUND;
    }
    if (s.module != nullptr) return KXCC_OK;
    s.module = m;  // never unloaded: Aravis's threads may run its code until the process ends
    std::fprintf(stderr, "KxCameraControl: Aravis backend loaded (Aravis %s)\n", m->aravisVersion());
    return KXCC_OK;
}

std::atomic<size_t> g_backendDevices{0};

}  // namespace

const KxArvModule* Module() {
    State& s = State::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.module == nullptr && !s.environmentRead) {
        s.ReadEnvironmentLocked();
        if (std::getenv("KX_ARAVIS") != nullptr) LoadLocked(s, std::getenv("KX_ARAVIS_MODULE"));
    }
    return s.module;
}

int LoadModule(const char* path) {
    State& s = State::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ReadEnvironmentLocked();
    return LoadLocked(s, path);
}

void SetListing(unsigned int interfaces, bool only) {
    State& s = State::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ReadEnvironmentLocked();
    s.listing = Listing{interfaces, only};
}

bool ListsOnlyBackend() {
    Module();  // reads the environment
    State& s = State::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.module != nullptr && s.listing.only;
}

void ResetListing() {
    State& s = State::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.listing = ListingFromEnvironment();
}

Discovery Discover(unsigned int transportMask) {
    Discovery d;
    const KxArvModule* m = Module();
    if (m == nullptr) return d;
    unsigned int listing;
    {
        State& s = State::Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        listing = s.listing.interfaces;
    }
    // The fake camera is listed as a GigE camera.
    unsigned int wanted = 0;
    if (transportMask & KXCC_TLAYER_GIGE) wanted |= KXARV_LIST_GIGE | KXARV_LIST_FAKE;
    if (transportMask & KXCC_TLAYER_USB3) wanted |= KXARV_LIST_USB3;
    for (unsigned int bit : {KXARV_LIST_GIGE, KXARV_LIST_USB3, KXARV_LIST_FAKE}) {
        if ((wanted & bit) == 0) continue;
        if ((listing & bit) == 0) {
            d.asked |= bit;  // not listed: its devices leave the list
            continue;
        }
        std::vector<KxArvFound> found(KXCC_MAX_DEVICE_NUM);
        unsigned int count = 0;
        if (m->discover(bit, found.data(), static_cast<unsigned int>(found.size()), &count) != KXCC_OK)
            continue;
        d.asked |= bit;
        found.resize(count);
        for (const KxArvFound& f : found) d.found.push_back({f, bit});
    }
    return d;
}

void Merge(Registry::Locked& registry, const Discovery& discovery) {
    for (size_t i = registry.DeviceCount(); i-- > 0;) {
        Device& d = registry.DeviceAt(i);
        if (d.backendId.empty() || (d.backendInterface & discovery.asked) == 0) continue;
        bool still = false;
        for (const Discovery::Found& f : discovery.found) still = still || d.backendId == f.device.id;
        if (!still) registry.RemoveDevice(i);
    }
    for (const Discovery::Found& f : discovery.found) {
        Device* known = nullptr;
        for (size_t i = 0; i < registry.DeviceCount() && known == nullptr; ++i)
            if (registry.DeviceAt(i).backendId == f.device.id) known = &registry.DeviceAt(i);
        if (known == nullptr) known = &registry.DeviceAt(registry.AddDevice(f.device.info));
        known->info = f.device.info;
        known->connected = true;  // found again after its connection was lost
        known->backendId = f.device.id;
        known->backendInterface = f.interface;
    }
    size_t count = 0;
    for (size_t i = 0; i < registry.DeviceCount(); ++i)
        count += registry.DeviceAt(i).backendId.empty() ? 0 : 1;
    g_backendDevices = count;
}

std::optional<uint32_t> AccessToAsk(Registry::Locked& registry, const Device& device) {
    const uint32_t ip = device.info.gigEInfo.currentIp;
    if (device.backendInterface != KXARV_LIST_GIGE || ip == 0) return std::nullopt;
    // A handle here that controls the camera makes this process the one the camera names; its
    // monitors leave the camera's privilege to others.
    bool controlledHere = false;
    registry.ForEachHandle([&](void*, const HandleRecord& r) {
        controlledHere =
            controlledHere || (r.deviceId == device.id && !r.remote && !r.lost &&
                               r.state != HandleState::Created && r.accessMode != KXCC_ACCESS_MONITOR);
    });
    if (controlledHere) return std::nullopt;
    return ip;
}

int LeftByOthers(uint32_t ip, unsigned int accessMode) {
    const KxArvModule* m = Module();
    return m == nullptr ? -1 : m->leftByOthers(ip, accessMode);
}

bool IsBackendHandle(void* handle) {
    if (g_backendDevices == 0) return false;
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = registry.FindHandle(handle);
    if (r == nullptr) return false;
    Device* d = registry.FindDevice(r->deviceId);
    return d != nullptr && !d->backendId.empty();
}

}  // namespace kxemu::external
