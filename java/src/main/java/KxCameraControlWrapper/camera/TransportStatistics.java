package KxCameraControlWrapper.camera;

import KxCameraControlWrapper.KxCameraControlDefines.KX_MATCH_INFO_NET_DETECT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_MATCH_INFO_USB_DETECT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_NETTRANS_INFO;

/**
 * What the host received of a camera's stream since it was opened, from
 * {@link Camera#transportStatistics()}. A counter the camera's transport does not keep reads 0:
 * GigE cameras count lost and resent packets and frames thrown away, USB3 cameras damaged frames.
 */
public final class TransportStatistics {
    private final CameraInfo.Transport transport;
    private final long framesReceived;
    private final long bytesReceived;
    private final long framesLost;
    private final long packetsLost;
    private final long packetsRequestedAgain;
    private final long packetsResent;
    private final long framesThrownAway;
    private final long framesDamaged;

    private TransportStatistics(CameraInfo.Transport transport, long framesReceived, long bytesReceived,
                                long framesLost, long packetsLost, long packetsRequestedAgain, long packetsResent,
                                long framesThrownAway, long framesDamaged) {
        this.transport = transport;
        this.framesReceived = framesReceived;
        this.bytesReceived = bytesReceived;
        this.framesLost = framesLost;
        this.packetsLost = packetsLost;
        this.packetsRequestedAgain = packetsRequestedAgain;
        this.packetsResent = packetsResent;
        this.framesThrownAway = framesThrownAway;
        this.framesDamaged = framesDamaged;
    }

    static TransportStatistics ofGige(KX_MATCH_INFO_NET_DETECT net, KX_NETTRANS_INFO trans) {
        return new TransportStatistics(CameraInfo.Transport.GIGE, Integer.toUnsignedLong(net.netRecvFrameCount),
                                       net.receiveDataSize, Integer.toUnsignedLong(net.lostFrameCount),
                                       net.lostPacketCount, net.requestResendPacketCount, net.resendPacketCount,
                                       Integer.toUnsignedLong(trans.throwFrameCount), 0);
    }

    static TransportStatistics ofUsb(KX_MATCH_INFO_USB_DETECT usb) {
        return new TransportStatistics(CameraInfo.Transport.USB3, Integer.toUnsignedLong(usb.receivedFrameCount),
                                       usb.receiveDataSize, 0, 0, 0, 0, 0,
                                       Integer.toUnsignedLong(usb.errorFrameCount));
    }

    /** @return the transport the counters are of */
    public CameraInfo.Transport transport() {
        return transport;
    }

    /** @return frames received */
    public long framesReceived() {
        return framesReceived;
    }

    /** @return bytes of image data received */
    public long bytesReceived() {
        return bytesReceived;
    }

    /** @return frames lost on the way (GigE) */
    public long framesLost() {
        return framesLost;
    }

    /** @return packets that did not arrive (GigE) */
    public long packetsLost() {
        return packetsLost;
    }

    /** @return lost packets the host asked the camera to send again (GigE) */
    public long packetsRequestedAgain() {
        return packetsRequestedAgain;
    }

    /** @return packets the camera sent again (GigE) */
    public long packetsResent() {
        return packetsResent;
    }

    /** @return frames received and thrown away, for example because the image buffers were full (GigE) */
    public long framesThrownAway() {
        return framesThrownAway;
    }

    /** @return frames that arrived damaged (USB3) */
    public long framesDamaged() {
        return framesDamaged;
    }

    /** @return the counters of the transport, one "name: value" a line */
    @Override
    public String toString() {
        StringBuilder s = new StringBuilder();
        line(s, "frames received", framesReceived);
        line(s, "bytes received", bytesReceived);
        if (transport == CameraInfo.Transport.GIGE) {
            line(s, "frames lost", framesLost);
            line(s, "frames thrown away", framesThrownAway);
            line(s, "packets lost", packetsLost);
            line(s, "packets requested again", packetsRequestedAgain);
            line(s, "packets resent", packetsResent);
        } else {
            line(s, "frames damaged", framesDamaged);
        }
        return s.toString();
    }

    private static void line(StringBuilder s, String name, long value) {
        s.append(String.format("%-24s: %d%n", name, value));
    }
}
