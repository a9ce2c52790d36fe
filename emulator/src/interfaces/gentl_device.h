// A device behind a GenTL producer: opened on its interface, its node map served by the backend
// module's GenICam interpreter over the device's remote port (external/backend.h), its frames
// from the producer's stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/stream.h"
#include "core/remote.h"
#include "external/backend.h"
#include "interfaces/gentl_producer.h"

namespace kxemu {

// The device open on its interface, until its node map and the last of its grabs let go.
struct GenTLSession {
    GenTLSession(std::shared_ptr<Producer> producer, DEV_HANDLE device)
        : producer(std::move(producer)), device(device) {}
    ~GenTLSession();
    GenTLSession(const GenTLSession&) = delete;
    GenTLSession& operator=(const GenTLSession&) = delete;

    const std::shared_ptr<Producer> producer;
    const DEV_HANDLE device;
    PORT_HANDLE port = nullptr;
};

// What opening the device gives: the session, and its node map in the module, which holds the
// session as long as it reads through its port.
struct GenTLOpened {
    std::shared_ptr<GenTLSession> session;
    std::shared_ptr<BackendDevice> nodes;
};

class GenTLDevice final : public RemoteDevice {
  public:
    // `device` describes it to KX_CC_GetDeviceInfo; `record` is as KX_CC_EnumDevicesByGenTL listed it.
    GenTLDevice(std::shared_ptr<Producer> producer, IF_HANDLE iface, const KX_GENTL_DEV_INFO& record);
    ~GenTLDevice() override;

    // Opens the device in a KXCC_ACCESS_* mode and its node map from the description its port's
    // URL names.
    int Open(const KxArvModule& module, uint32_t accessMode, GenTLOpened* opened);

    // A new source of frames for a grab with `buffers` buffers: the producer's stream, started.
    static int StartFrames(const GenTLOpened& opened, uint32_t buffers, std::shared_ptr<FrameSource>* source);

    // How many exist now: while none does, no handle is one of theirs.
    static size_t Live();

  private:
    int OpenWith(const KxArvModule& module, uint32_t accessMode, GenTLOpened* opened);

    const std::shared_ptr<Producer> producer_;
    const IF_HANDLE iface_;
    const std::string id_;
};

}  // namespace kxemu
