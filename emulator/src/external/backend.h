// Devices that a loaded backend module serves (the Aravis module of emulator/src/aravis/): the
// module, found and loaded with dlopen only when asked; discovery merged into the registry's
// device list; and the open device that a handle of such a device holds. Everything else about
// such a handle (state, access, settings, callbacks, the acquisition engine) is core's.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "aravis/module_api.h"
#include "core/backends.h"
#include "core/registry.h"

namespace kxemu {

// A device of the module, open for one handle; the module closes it with the last share, and then
// lets go of `owner`, what the module's device reaches the camera through (a GenTL device's port).
class BackendDevice {
  public:
    BackendDevice(const KxArvModule& module, KxArvDevice* device, std::shared_ptr<void> owner = nullptr)
        : module_(module), device_(device), owner_(std::move(owner)) {}
    ~BackendDevice() { module_.close(device_); }
    BackendDevice(const BackendDevice&) = delete;
    BackendDevice& operator=(const BackendDevice&) = delete;

    const KxArvModule& module() const { return module_; }
    KxArvDevice* get() const { return device_; }

    // Writes through the module; one that succeeds reads the frame values again, since it may
    // have changed them (external/grab_calls.cpp).
    int WriteNode(const char* name, const KxArvWrite& value);
    int WriteMemory(uint64_t address, const void* buffer, uint32_t size);

    // The camera's exposure time and gain as its nodes read when a grab started or after the
    // last write, for frames whose chunk data carries none.
    struct FrameValues {
        float exposureTime = 0, gain = 0;
    };
    void ReadFrameValues();
    FrameValues frameValues() const;

  private:
    const KxArvModule& module_;
    KxArvDevice* const device_;
    const std::shared_ptr<void> owner_;  // destroyed after the destructor closed the device
    mutable std::mutex valuesMutex_;
    FrameValues values_;
};

// The answers of a backend device's handle to the functions that external/routes.def routes.
namespace backend {
#define KXEMU_FN(ret, name, params, args) ret name params;
#include "kxemu/sdk_functions.def"
#undef KXEMU_FN
}  // namespace backend

namespace external {

// The loaded module; null until one was loaded. The first call loads the one KX_ARAVIS names.
const KxArvModule* Module();
// The module for GenTL devices, whose node maps it interprets: loaded now if it was not, from
// KX_ARAVIS_MODULE when set, without asking Aravis to discover anything; null, said on stderr,
// where it cannot load.
const KxArvModule* ModuleForGenTL();
// Loads the module at `path` (null: libKxAravis.so beside this SDK). A module that is missing, or
// cannot load because libaravis is not installed, is KXCC_E_NOT_FOUND and a line on stderr.
int LoadModule(const char* path);

// Which interfaces enumeration asks the module for (KXARV_LIST_*), and whether it then lists
// the module's devices only.
void SetListing(unsigned int interfaces, bool only);
bool ListsOnlyBackend();
void ResetListing();  // back to what KX_ARAVIS says

// What discovery found for one enumeration, asked outside the registry's lock (it waits for
// cameras to answer).
struct Discovery {
    struct Found {
        KxArvFound device;
        unsigned int interface;  // the KXARV_LIST_* bit that found it
    };
    unsigned int asked = 0;  // the interfaces asked
    std::vector<Found> found;
};
Discovery Discover(unsigned int transportMask);
// The devices found join the device list (once each, by the module's id); those of the asked
// interfaces that were not found leave it.
void Merge(Registry::Locked& registry, const Discovery& discovery);

// Access to a GigE camera of the module that no handle here controls is also the camera's to
// tell, since another application may control it: its address then, to ask outside the
// registry's lock with LeftByOthers (1 or 0, -1 when it does not answer).
std::optional<uint32_t> AccessToAsk(Registry::Locked& registry, const Device& device);
int LeftByOthers(uint32_t ip, unsigned int accessMode);

// Whether `handle` is a live handle of a device the module discovered; cheap while there is none.
bool IsBackendHandle(void* handle);

// The SDK functions that a handle of a module's device answers in its own way (routes.def).
Backend Routes();

}  // namespace external
}  // namespace kxemu
