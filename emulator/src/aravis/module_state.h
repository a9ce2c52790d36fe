// The module's own objects behind the opaque pointers of module_api.h.
#pragma once

#include <arv.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "aravis/module_api.h"
#include "core/record_text.h"

// Whether the control connection was lost, and who to tell. The signal's closure holds a share,
// so an emission that runs while the device closes still finds it.
struct KxArvLostState {
    std::mutex mutex;
    KxArvLostFn fn = nullptr;
    void* user = nullptr;
    std::atomic<bool> lost{false};
};

struct KxArvDevice {
    ArvDevice* device = nullptr;  // one reference, dropped by close
    std::mutex mutex;             // the node map is not safe for concurrent use
    std::shared_ptr<KxArvLostState> lost = std::make_shared<KxArvLostState>();
    gulong lostSignal = 0;
    std::string id;  // what it was opened by
};

// A stream lives until it was stopped and every frame it lent came back.
struct KxArvStream {
    ~KxArvStream() {
        if (chunks != nullptr) g_object_unref(chunks);
    }
    KxArvDevice* device = nullptr;
    ArvStream* stream = nullptr;
    ArvChunkParser* chunks = nullptr;  // reads the frames' chunk data, on the grab's thread only
    std::mutex mutex;
    unsigned int lent = 0;  // frames popped and not given back
    bool stopped = false;
    int infos[4] = {-1, -1, -1, -1};  // where Aravis keeps the transfer counts of KxArvStreamStats
    std::atomic<uint64_t> completed{0}, failures{0}, bytes{0};
};

namespace kxarv {

// A GError that frees itself, and the SDK status that stands for it.
struct Error {
    GError* error = nullptr;
    ~Error() {
        if (error != nullptr) g_error_free(error);
    }
    GError** out() { return &error; }
    explicit operator bool() const { return error != nullptr; }
};
int StatusOf(const GError* error);
// The domain of a port's failures (port_device.cpp), whose codes are the port's KXCC_* statuses.
GQuark PortErrorQuark();

using kxemu::PutText;  // texts into the records' fields, always ending in a zero

// One GVCP memory read of a GigE camera at its address: once answered, the acknowledge's status
// and, when that is a success, the bytes read into `data`.
struct GvcpRead {
    uint32_t ip = 0;
    uint8_t* data = nullptr;
    bool answered = false;
    uint16_t status = 0;
};
// Reads `size` bytes at `address` (a multiple of 4, at most 512) of every camera at once and
// waits a bounded time for their answers; needs no control of the cameras.
void ReadMemories(std::vector<GvcpRead>& reads, uint32_t address, uint32_t size);

// A GigE camera's bootstrap registers, asked at its address.
struct BootstrapRead {
    uint32_t ip = 0;
    bool answered = false;
    uint8_t block[0xF8];
};
// Asks every camera at once and waits a bounded time for their answers.
void ReadBootstraps(std::vector<BootstrapRead>& reads);
void DescribeFromBootstrap(const uint8_t* block, KX_CC_DEVICE_INFO& record);
// What the last opening of the device `id` told, for what discovery cannot ask.
void DescribeFromLastOpening(const char* id, KX_CC_DEVICE_INFO& record);

int Discover(unsigned int interfaces, KxArvFound* found, unsigned int capacity, unsigned int* count);
int Open(const char* id, unsigned int accessMode, KxArvDevice** device);
int OpenPort(const KxArvPort* port, const char* url, KxArvDevice** device);
int ReadRegister(KxArvDevice* device, const char* name, void* buffer, uint32_t capacity, uint32_t* length);
int WriteRegister(KxArvDevice* device, const char* name, const void* buffer, uint32_t size);
int LeftByOthers(uint32_t ip, unsigned int accessMode);
void Close(KxArvDevice* device);
void SetLostCallback(KxArvDevice* device, KxArvLostFn lost, void* user);
int ReadNode(KxArvDevice* device, const char* name, KxArvNode* node);
int WriteNode(KxArvDevice* device, const char* name, const KxArvWrite* value);
const char* Xml(KxArvDevice* device, size_t* size);
int FeatureNames(KxArvDevice* device, KxArvEachFeature each, void* user);
int SelectedFeatures(KxArvDevice* device, KxArvEachSelected each, void* user);
int ReadMemory(KxArvDevice* device, uint64_t address, void* buffer, uint32_t size);
int WriteMemory(KxArvDevice* device, uint64_t address, const void* buffer, uint32_t size);
int Describe(KxArvDevice* device, KX_CC_DEVICE_INFO* info);
int PacketSize(KxArvDevice* device, int negotiate, unsigned int* size);
int SetIpConfig(KxArvDevice* device, unsigned int mode);
int StartStream(KxArvDevice* device, unsigned int buffers, KxArvStream** stream);
int NextFrame(KxArvStream* stream, unsigned int timeoutMs, KxArvFrame* frame);
void ReturnFrame(KxArvStream* stream, const KxArvFrame* frame);
void StreamStats(KxArvStream* stream, KxArvStreamStats* stats);
void StopStream(KxArvStream* stream);

}  // namespace kxarv
