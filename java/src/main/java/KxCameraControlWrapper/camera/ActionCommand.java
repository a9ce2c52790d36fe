package KxCameraControlWrapper.camera;

import java.time.Duration;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines.KX_ACTION_CMD_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_ACTION_CMD_RESULT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_ACTION_CMD_RESULT_LIST;
import KxCameraControlWrapper.KxStatus;

/**
 * A GigE action command: every camera whose device key and group key equal the command's, and
 * whose group mask shares a bit with the command's, acts on it (grabs a frame on
 * {@code Action1}, for example) and acknowledges it. {@link Camera#setActionKeys} gives a camera its
 * keys.
 *
 * <pre>{@code
 * List<ActionCommand.Acknowledgement> acks =
 *     new ActionCommand(0x5EED, 0x6A, 0b11).to("255.255.255.255").issue();
 * }</pre>
 */
public final class ActionCommand {
    private final int deviceKey;
    private final int groupKey;
    private final int groupMask;
    private String address = "255.255.255.255";
    private Duration timeout = Duration.ofMillis(500);
    private Integer actionTime;

    /**
     * @param deviceKey the device key the cameras must have (unsigned 32 bits)
     * @param groupKey the group key the cameras must have
     * @param groupMask the groups addressed
     */
    public ActionCommand(int deviceKey, int groupKey, int groupMask) {
        this.deviceKey = deviceKey;
        this.groupKey = groupKey;
        this.groupMask = groupMask;
    }

    /**
     * @param broadcastAddress where the command goes: 255.255.255.255 (the default), a subnet's
     *        broadcast address or one camera's address
     * @return this command
     */
    public ActionCommand to(String broadcastAddress) {
        address = broadcastAddress;
        return this;
    }

    /**
     * @param wait how long to wait for the acknowledgements (default half a second)
     * @return this command
     */
    public ActionCommand waitingFor(Duration wait) {
        timeout = wait;
        return this;
    }

    /**
     * @param deviceTime when the cameras act, on their clock in the SDK's unit (nanoseconds on the
     *        emulator); a time that has passed makes them act at once, as without it
     * @return this command
     */
    public ActionCommand at(int deviceTime) {
        actionTime = deviceTime;
        return this;
    }

    /**
     * Sends the command and collects the acknowledgements.
     *
     * @return one acknowledgement per camera that acts on it, in the order they came
     * @throws CameraException with the SDK's status when the command cannot go out
     */
    public List<Acknowledgement> issue() {
        Sdk.ensureInitialised();
        KX_ACTION_CMD_INFO command = new KX_ACTION_CMD_INFO(deviceKey, groupKey, groupMask, address);
        command.nTimeOut = (int) Math.min(Integer.MAX_VALUE, timeout.toMillis());
        if (actionTime != null) {
            command.bActionTimeEnable = 1;
            command.nActionTime = actionTime;
        }
        KX_ACTION_CMD_RESULT_LIST results = new KX_ACTION_CMD_RESULT_LIST();
        CameraException.check(KxCameraControl.KX_GIGE_IssueActionCommand(command, results),
                              "issue the action command " + this);
        List<Acknowledgement> acks = new ArrayList<>();
        for (KX_ACTION_CMD_RESULT r : results.pResults)
            acks.add(new Acknowledgement(r.strDeviceAddress, r.nStatus));
        return Collections.unmodifiableList(acks);
    }

    @Override
    public String toString() {
        return String.format("device key 0x%X, group key 0x%X, mask 0x%X to %s", deviceKey, groupKey, groupMask, address);
    }

    /** One camera's answer to an action command. */
    public static final class Acknowledgement {
        private final String address;
        private final int status;

        Acknowledgement(String address, int status) {
            this.address = address;
            this.status = status;
        }

        /** @return the camera's address */
        public String address() {
            return address;
        }

        /** @return the camera's status: 0 when it acts as asked */
        public int status() {
            return status;
        }

        /** @return whether the camera acts as asked */
        public boolean isOk() {
            return status == KxStatus.KX_OK;
        }

        /** @return the address and the status in words */
        @Override
        public String toString() {
            return address + ": " + (isOk() ? "acts" : KxStatus.describe(status));
        }
    }
}
