// The part of a handle's feature node map that no other state of the handle holds. The image and
// acquisition nodes are backed by the handle's KXEMU_IMAGE_SETTINGS, the device nodes by the
// device record and the event notifications by the handle's event switches, so the SDK's own calls,
// the control API and the nodes always agree.
#pragma once

#include <cstdint>
#include <string>

namespace kxemu {

// Entry values of TriggerSource.
enum TriggerSource : uint32_t { kTriggerSoftware = 0, kTriggerLine0 = 1, kTriggerAction1 = 2 };

struct NodeState {
    double frameRate = 30.0;  // AcquisitionFrameRate, kept while AcquisitionFrameRateEnable is off
    uint32_t testPattern = 0;
    uint32_t acquisitionMode = 0;
    uint32_t triggerSource = kTriggerSoftware;
    uint32_t exposureAuto = 0;
    uint32_t gainAuto = 0;
    uint32_t chunkSelector = 0x0A000001u;  // the chunk ID of the timestamp chunk
    uint32_t eventSelector = 0x9001u;      // ExposureEnd
    int64_t packetSize = 1500;
    int64_t timestampLatch = 0;  // the device clock when TimestampLatch last ran
    std::string userId;  // DeviceUserID where the device record has no field for it
};

}  // namespace kxemu
