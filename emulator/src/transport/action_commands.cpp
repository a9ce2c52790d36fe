// Action commands: a broadcast that the GigE cameras whose keys and groups match acknowledge,
// each acting on it at once or at its time on the device clock. A camera grabbing in trigger mode
// with the trigger source Action1 grabs a frame on it.
#include <arpa/inet.h>

#include <memory>
#include <vector>

#include "acquisition/handle_acquisition.h"
#include "core/device_clock.h"
#include "core/dispatch.h"
#include "core/registry.h"
#include "features/node_state.h"

namespace kxemu {
namespace {

// Whether a command sent to `target` reaches the camera: the limited broadcast reaches every
// camera, a subnet's broadcast address the cameras of that subnet, a camera's address that camera.
bool Reaches(uint32_t target, const KX_GIGE_DEVICE_INFO& g) {
    return target == 0xFFFFFFFFu || target == g.currentIp || target == (g.currentIp | ~g.currentSubNetMask);
}

bool OnSpecialNet(const KX_ACTION_CMD_INFO& c, const KX_GIGE_DEVICE_INFO& g) {
    return !c.bSpecialNetEnable ||
           (c.nSpecialNetIP & g.currentSubNetMask) == (g.currentIp & g.currentSubNetMask);
}

bool Accepts(const KX_ACTION_CMD_INFO& c, const ActionKeys& k) {
    return c.nDeviceKey == k.deviceKey && c.nGroupKey == k.groupKey && (c.nGroupMask & k.groupMask) != 0;
}

bool TriggersOnAction(const HandleRecord& r) {
    return r.state == HandleState::Grabbing && !r.lost && r.image.triggerMode != 0 && r.nodes != nullptr &&
           r.nodes->triggerSource == kTriggerAction1;
}

// The acknowledgements the last command of each thread received, as its result list points to them.
thread_local std::vector<KX_ACTION_CMD_RESULT> t_results;

}  // namespace

namespace impl {

int KX_GIGE_IssueActionCommand(const KX_ACTION_CMD_INFO* command, KX_ACTION_CMD_RESULT_LIST* results) {
    if (command == nullptr || results == nullptr || command->pBroadcastAddress == nullptr)
        return KXCC_E_PARAMETER;
    in_addr target{};
    if (inet_pton(AF_INET, command->pBroadcastAddress, &target) != 1) return KXCC_E_PARAMETER;
    if (command->nGroupMask == 0) return KXCC_E_PARAMETER;
    if (command->bSpecialNetEnable && (command->nSpecialNetIP == 0 || command->nSpecialNetIP == 0xFFFFFFFFu))
        return KXCC_E_PARAMETER;

    const bool scheduled = command->bActionTimeEnable != 0;
    const bool late = scheduled && command->nActionTime <= static_cast<int64_t>(DeviceClockNs());
    std::vector<std::shared_ptr<Stream>> triggered;
    t_results.clear();
    {
        Registry::Locked registry = Registry::Lock();
        for (size_t i = 0; i < registry.DeviceCount(); ++i) {
            Device& d = registry.DeviceAt(i);
            const KX_GIGE_DEVICE_INFO& g = d.info.gigEInfo;
            if (!d.connected || d.transport() != Transport::GigE) continue;
            if (!Reaches(ntohl(target.s_addr), g) || !OnSpecialNet(*command, g) ||
                !Accepts(*command, d.action))
                continue;
            KX_ACTION_CMD_RESULT ack{};
            uint32_t address = htonl(g.currentIp);
            inet_ntop(AF_INET, &address, ack.strDeviceAddress, sizeof ack.strDeviceAddress);
            ack.nStatus = late ? KXCC_ACTION_ACK_LATE : KXCC_ACTION_ACK_OK;
            t_results.push_back(ack);
            registry.ForEachHandle([&](void*, HandleRecord& r) {
                if (r.deviceId == d.id && TriggersOnAction(r))
                    triggered.push_back(AcquisitionOf(r).CurrentStream());
            });
        }
    }
    // The acknowledgements come at once, whatever the time-out; the frames follow.
    for (const std::shared_ptr<Stream>& stream : triggered) {
        if (scheduled && !late)
            stream->TriggerAt(DeviceClockMoment(command->nActionTime));
        else
            stream->Trigger();
    }
    results->nNumResults = static_cast<uint32_t>(t_results.size());
    results->pResults = t_results.empty() ? nullptr : t_results.data();
    return KXCC_OK;
}

}  // namespace impl
}  // namespace kxemu
