// A device behind a GenTL producer: opened on its interface, its node map read from the
// producer's description through the remote device port, its frames from the producer's stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/stream.h"
#include "core/remote.h"
#include "interfaces/gentl_producer.h"

namespace kxemu {

// The device open on its interface, until the last of its handle's node map and grabs lets go.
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

class GenTLDevice final : public RemoteDevice {
  public:
    // `device` describes it to KX_CC_GetDeviceInfo; `record` is as KX_CC_EnumDevicesByGenTL listed it.
    GenTLDevice(std::shared_ptr<Producer> producer, IF_HANDLE iface, const KX_GENTL_DEV_INFO& record);

    int Open(uint32_t accessMode) override;
    void Close() override;
    std::shared_ptr<RemoteNodeMap> Nodes() override { return nodes_; }

    // A new source of frames for a grab with `buffers` buffers: the producer's stream, started.
    int StartFrames(uint32_t buffers, std::shared_ptr<FrameSource>* source);

  private:
    int OpenWith(uint32_t accessMode);

    const std::shared_ptr<Producer> producer_;
    const IF_HANDLE iface_;
    const std::string id_;
    std::shared_ptr<GenTLSession> session_;
    std::shared_ptr<RemoteNodeMap> nodes_;
};

}  // namespace kxemu
