package KxCameraControlWrapper.camera;

import java.util.Arrays;

import KxCameraControlWrapper.KxCameraControlDefines.KX_EVENT_OUT_INFO;

/** A device event, such as {@code ExposureEnd}, copied out of the library's reused record. */
public final class CameraEvent {
    private final String name;
    private final int id;
    private final long blockId;
    private final long timestamp;
    private final byte[] data;

    CameraEvent(KX_EVENT_OUT_INFO info) {
        name = info.eventName;
        id = info.eventIDUnsigned();
        blockId = Integer.toUnsignedLong(info.blockIdHigh) << 32 | Integer.toUnsignedLong(info.blockIdLow);
        timestamp = Integer.toUnsignedLong(info.timestampHigh) << 32 | Integer.toUnsignedLong(info.timestampLow);
        int size = info.eventData == null ? 0
                                          : (int) Math.min(Integer.toUnsignedLong(info.eventDataSize), info.eventData.length);
        data = info.eventData == null ? new byte[0] : Arrays.copyOf(info.eventData, size);
    }

    /** @return the event's name */
    public String name() {
        return name;
    }

    /** @return the event's identifier, 0 to 65535 */
    public int id() {
        return id;
    }

    /** @return the frame (block) the event refers to */
    public long blockId() {
        return blockId;
    }

    /** @return the camera's timestamp of the event */
    public long timestamp() {
        return timestamp;
    }

    /** @return the event's data bytes, a copy of its own */
    public byte[] data() {
        return data.clone();
    }

    @Override
    public String toString() {
        return String.format("%s (0x%04X) of frame %d", name, id, blockId);
    }
}
