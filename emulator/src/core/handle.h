// A live handle: its device, its open/grab state, the settings the plain calls keep, and the parts
// that the subsystems above core keep for it. Core drives a handle's acquisition only through
// the two faces below, which acquisition/ implements.
#pragma once

#include <cstdint>
#include <memory>

#include "core/events.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace kxemu {

class BackendDevice;    // external/backend.h
class HandleCallbacks;  // callbacks/handle_callbacks.h
struct NodeState;       // features/node_state.h
struct ImagingState;    // imaging/imaging_state.h
struct FileTransfer;    // files/storage.h
class RemoteDevice;     // core/remote.h

// Settings that the plain per-handle calls store and the getters read back.
struct HandleSettings {
    uint32_t imageNodeNum = 3;
    uint32_t outputQueueSize = 1;
    int grabStrategy = KXCC_GRAB_ONE_BY_ONE;
    uint32_t gvspTimeout = 300, gvcpTimeout = 500, retryGvcpTimes = 3;
    uint32_t resendEnable = 1, resendPercent = 10, resendTimeout = 50;
    uint32_t resendMaxRetryTimes = 20, resendTimeInterval = 10;
    uint32_t netTransMode = 0;
    uint32_t syncTimeout = 1000, transferSize = 0x100000, transferWays = 2, eventNodeNum = 8;
    uint32_t baudrate = KXCC_BAUDRATE_9600, genCPTimeout = 1000;
    uint32_t bayerCvtQuality = 1;
    bool bayerFilter = false;
    float bayerGamma = 1.0f;
    uint32_t upgradeProgress = 0;
    // Where the GigE stream goes (KX_GIGE_SetTransmissionType).
    uint32_t transmissionType = KXCC_TRANS_UNICAST, destIp = 0;
    uint16_t destPort = 0;
};

enum class HandleState { Created, Open, OpenForUpgrade, Grabbing };

KXEMU_IMAGE_SETTINGS DefaultImageSettings();

// One grab, from its start until the next: stopped, it keeps its queue and its statistics.
class Grab {
  public:
    virtual ~Grab() = default;
    // Ends the grab: none of its frames reaches a callback after the one running now returns.
    // It does not wait for the grab's thread (AwaitThreads does), so the registry may be held.
    virtual void Stop() = 0;
    virtual void Clear() = 0;  // drops the queued frames
    virtual uint32_t QueuedCount() = 0;
    virtual void SetStrategy(int strategy, uint32_t queueSize) = 0;
};

// A handle's acquisition engine, used under the registry's lock.
class Acquisition {
  public:
    virtual ~Acquisition() = default;
    // Starts a new grab with the handle's settings as they are now; a KXCC_* status.
    virtual int Start(const KXEMU_IMAGE_SETTINGS& image, const HandleSettings& settings) = 0;
    // The running grab, or the last one; null before the first start.
    virtual std::shared_ptr<Grab> Current() = 0;
};

struct HandleRecord {
    uint32_t deviceId = 0;
    HandleState state = HandleState::Created;
    bool lost = false;  // its device was disconnected: the handle stays unusable, even after a reconnect
    uint32_t accessMode = 0;
    HandleSettings settings;
    KXEMU_IMAGE_SETTINGS image = DefaultImageSettings();
    std::shared_ptr<EventSwitches> events = std::make_shared<EventSwitches>();
    // Given when the handle is made (devices/).
    std::shared_ptr<HandleCallbacks> callbacks;
    std::shared_ptr<Acquisition> acquisition;
    // The feature nodes' own values, made by features/ when a node is first used.
    std::shared_ptr<NodeState> nodes;
    // Conversion settings, the display overlay and the recording, made by imaging/ when first used.
    std::shared_ptr<ImagingState> imaging;
    // The open device of a backend module, while a handle of such a device is open.
    std::shared_ptr<BackendDevice> backend;
    // The progress of its current or last file transfer, made by files/ at the first one.
    std::shared_ptr<FileTransfer> transfer;
    // Set for a device behind a GenTL producer, which stands in for the device list's entry.
    std::shared_ptr<RemoteDevice> remote;
};

}  // namespace kxemu
