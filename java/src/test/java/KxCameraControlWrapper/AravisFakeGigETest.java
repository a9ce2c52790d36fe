package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import KxCameraControlWrapper.emulator.KxEmulator;
import java.io.IOException;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetAddress;
import java.net.NetworkInterface;
import java.net.SocketException;
import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;

/**
 * A real GigE Vision camera that no one here wrote: Aravis's fake camera, a process of its own on
 * the loopback interface, found through the SDK's Aravis backend and grabbed over GVCP and GVSP.
 * It runs where the SDK lists Aravis's GigE cameras (KX_ARAVIS=gige) inside a network namespace
 * holding only lo, as ./kx test runs it, since Aravis's discovery broadcasts on every interface.
 */
@Tag("aravis")
class AravisFakeGigETest extends CameraTestBase {

    private static final String FAKE_CAMERA = "arv-fake-gv-camera-0.8";
    /** Waits are long so that a slow machine never times out; no assertion depends on time. */
    private static final long WAIT_S = 30;
    private static final int FRAMES = 100;
    private static final int WIDTH = 320;
    private static final int HEIGHT = 240;
    /** The camera's control channel privilege register. */
    private static final int CONTROL_PRIVILEGE = 0x0A00;

    private Process camera;
    private final String serial = "KX" + ProcessHandle.current().pid();

    @BeforeEach
    void startTheFakeCamera() throws IOException, SocketException {
        List<String> others = new ArrayList<>();
        for (NetworkInterface i : Collections.list(NetworkInterface.getNetworkInterfaces())) {
            if (!i.isLoopback()) {
                others.add(i.getName());
            }
        }
        Assumptions.assumeTrue(others.isEmpty(),
            "Aravis discovery would broadcast on " + others + ": run inside a network namespace holding only lo");
        Assumptions.assumeTrue(System.getenv("KX_ARAVIS") != null, "KX_ARAVIS=gige lists Aravis's cameras");
        camera = new ProcessBuilder(FAKE_CAMERA, "-i", "127.0.0.1", "-s", serial)
            .redirectErrorStream(true).redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
    }

    @AfterEach
    void stopTheFakeCamera() throws InterruptedException {
        if (camera != null) {
            camera.destroy();
            camera.waitFor(WAIT_S, TimeUnit.SECONDS);
        }
    }

    /** The fake camera as enumeration lists it, once it answers discovery. */
    private KX_CC_DEVICE_INFO find() throws InterruptedException {
        long until = System.nanoTime() + TimeUnit.SECONDS.toNanos(WAIT_S);
        do {
            try {
                for (KX_CC_DEVICE_INFO d : KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE)) {
                    if (serial.equals(d.gigEInfo.serialNumber)) {
                        return d;
                    }
                }
            } catch (CameraControlException e) {
                fail("enumerate: " + e);
            }
            Thread.sleep(100);
        } while (System.nanoTime() < until);
        return fail("the fake camera " + serial + " was not listed");
    }

    @Test
    void grabsOverLoopbackAndHearsOfTheCameraGoing() throws Exception {
        KX_CC_DEVICE_INFO info = find();
        assertEquals(KxCameraControlDefines.KX_TLAYER_GIGE, info.transportLayerType);
        assertEquals("127.0.0.1", info.gigEInfo.currentIp);
        assertEquals("Aravis", info.gigEInfo.manufacturerName);

        Handle h = opened(info);
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", WIDTH), "Width");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Height", HEIGHT), "Height");
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "AcquisitionFrameRate", 100.0f), "AcquisitionFrameRate");
        // The fake camera scales its pattern by exposure and gain; these leave it as drawn.
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", 10000.0f), "ExposureTime");
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "Gain", 0.0f), "Gain");

        AtomicInteger frames = new AtomicInteger();
        CountDownLatch enough = new CountDownLatch(FRAMES);
        ConcurrentLinkedQueue<String> wrong = new ConcurrentLinkedQueue<>();
        ok(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) (byte[] data, KX_FRAME_OUT_INFO f) -> {
            if (f.width != WIDTH || f.height != HEIGHT || data.length < WIDTH * HEIGHT) {
                wrong.add(f.width + "x" + f.height + ", " + data.length + " bytes");
            } else if (!isFakePattern(data)) {
                wrong.add("frame " + f.frameNum + " is not the fake camera's pattern");
            }
            frames.incrementAndGet();
            enough.countDown();
            return 0;
        }), "register the image callback");
        CountDownLatch lost = new CountDownLatch(1);
        AtomicInteger lostType = new AtomicInteger();
        ok(KxCameraControl.KX_CC_RegisterExceptionCallBack(h, (CameraExceptionCallBack) (int msgType) -> {
            lostType.set(msgType);
            lost.countDown();
            return 0;
        }), "register the exception callback");

        ok(KxCameraControl.KX_CC_StartGrabbing(h), "start grabbing");
        assertTrue(enough.await(WAIT_S, TimeUnit.SECONDS), FRAMES + " frames, " + frames.get() + " came");
        assertEquals(List.of(), new ArrayList<>(wrong));
        KxEmulator.StreamStats stats = KxEmulator.streamStats(h);
        assertEquals(0, stats.copiedBytes(), "the callback reads Aravis's buffer as it arrived: " + stats);
        assertTrue(stats.produced() >= FRAMES, stats.toString());

        camera.destroy();
        assertTrue(camera.waitFor(WAIT_S, TimeUnit.SECONDS), "the fake camera ends");
        assertTrue(lost.await(WAIT_S, TimeUnit.SECONDS), "the exception callback");
        assertEquals(KxCameraControlDefines.KX_EXCEPTION_DEVICE_DISCONNECTED, lostType.get());
        assertEquals(0, KxCameraControl.KX_CC_IsDeviceConnected(h));
    }

    private Handle openedIn(KX_CC_DEVICE_INFO info, int mode) throws CameraControlException {
        Handle h = KxCameraControl.KX_CC_CreateHandle(info);
        handles.add(h);
        ok(KxCameraControl.KX_CC_OpenDevice(h, mode, (short) 0), "open in mode " + mode);
        return h;
    }

    private static String stringNode(Handle h, String name) {
        KxCameraControlDefines.KXCC_STRINGVALUE v = new KxCameraControlDefines.KXCC_STRINGVALUE();
        ok(KxCameraControl.KX_CC_GetStringValue(h, name, v), name);
        return v.curValue;
    }

    /** Its record holds what its bootstrap registers hold, read anew by each enumeration. */
    @Test
    void isListedWithWhatItsBootstrapHolds() throws Exception {
        KX_CC_DEVICE_INFO info = find();
        Handle h = opened(info);
        String version = stringNode(h, "DeviceVersion");
        assertTrue(!version.isEmpty(), "the fake camera names its version");
        assertEquals(version, info.gigEInfo.deviceVersion);
        assertEquals(stringNode(h, "DeviceManufacturerInfo"), info.gigEInfo.manufacturerSpecificInfo);
        assertEquals("", info.gigEInfo.userDefinedName, "the fake camera starts without a name");

        // The user-defined name register of the bootstrap: 16 bytes at 0xE8.
        byte[] name = java.util.Arrays.copyOf("kx-line-7".getBytes(java.nio.charset.StandardCharsets.US_ASCII), 16);
        ok(KxCameraControl.KX_CC_WriteMemory(h, name, 0xE8, name.length), "write the user-defined name");
        assertEquals("kx-line-7", find().gigEInfo.userDefinedName, "the next enumeration reads it");
        KX_CC_DEVICE_INFO own = new KX_CC_DEVICE_INFO();
        ok(KxCameraControl.KX_CC_GetDeviceInfo(h, own), "device info");
        assertEquals("kx-line-7", own.gigEInfo.userDefinedName);
        assertEquals("127.0.0.1", own.gigEInfo.currentIp);
    }

    /** The packet size and the IP configuration reach the camera; its record shows what it reports. */
    @Test
    void packetSizeAndIpConfigurationAreTheCamerasOwn() throws Exception {
        KX_CC_DEVICE_INFO info = find();
        Handle h = openedIn(info, KxCameraControlDefines.KX_ACCESS_CONTROL);
        int size = KxCameraControl.KX_CC_GetOptimalPacketSize(h);
        assertTrue(size > 0, "a packet size, not a status: " + hex(size));
        byte[] scps = new byte[4];
        ok(KxCameraControl.KX_CC_ReadMemory(h, scps, 0xD04, 4), "read the stream channel's packet size");
        assertEquals(size, ((scps[2] & 0xFF) << 8) | (scps[3] & 0xFF), "the size the camera was set to");

        KX_CC_DEVICE_INFO own = new KX_CC_DEVICE_INFO();
        for (KxCameraControlDefines.KX_GIGE_IP_CONFIG_TYPE mode : KxCameraControlDefines.KX_GIGE_IP_CONFIG_TYPE.values()) {
            ok(KxCameraControl.KX_GIGE_SetIpConfig(h, mode), "IP configuration " + mode);
            byte[] config = new byte[4];
            ok(KxCameraControl.KX_CC_ReadMemory(h, config, 0x14, 4), "read the IP configuration register");
            // Link-local addressing is what a camera falls back to with neither of the other two on.
            int expected = mode == KxCameraControlDefines.KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_LLA ? 0 : mode.value;
            assertEquals(expected, config[3] & 0x3, mode + " set on the camera");
            ok(KxCameraControl.KX_CC_GetDeviceInfo(h, own), "device info");
            assertEquals(config[3] & 0x7, own.gigEInfo.ipCfgCurrent, mode + " in the record");
            assertEquals("127.0.0.1", own.gigEInfo.currentIp);
        }
    }

    private static final int[] MODES = {
        KxCameraControlDefines.KX_ACCESS_EXCLUSIVE, KxCameraControlDefines.KX_ACCESS_CONTROL, KxCameraControlDefines.KX_ACCESS_MONITOR,
    };

    /** What KX_CC_IsDeviceAccessible answers for each of MODES, in their order. */
    private static List<Integer> accessible(KX_CC_DEVICE_INFO info) {
        List<Integer> answers = new ArrayList<>();
        for (int mode : MODES) {
            answers.add(KxCameraControl.KX_CC_IsDeviceAccessible(info, mode));
        }
        return answers;
    }

    /** Another application: a GVCP register write of its own to the camera, which it acknowledges. */
    private static void writeRegister(DatagramSocket other, int address, int value) throws IOException {
        ByteBuffer packet = ByteBuffer.allocate(16).put((byte) 0x42).put((byte) 0x01).putShort((short) 0x0082)
            .putShort((short) 8).putShort((short) 1).putInt(address).putInt(value);
        other.send(new DatagramPacket(packet.array(), 16, InetAddress.getLoopbackAddress(), 3956));
        byte[] ack = new byte[12];
        other.receive(new DatagramPacket(ack, ack.length));
        ByteBuffer a = ByteBuffer.wrap(ack);
        assertEquals(0, a.getShort(0), "the camera acknowledges 0x" + Integer.toHexString(address) + " = " + value);
        assertEquals(0x0083, a.getShort(2));
    }

    /** The control another application holds of the camera, told by the camera before this process opens it. */
    @Test
    void isAccessibleAsAnotherControllerLeavesIt() throws Exception {
        KX_CC_DEVICE_INFO info = find();
        assertEquals(List.of(1, 1, 1), accessible(info), "no one controls the camera");
        try (DatagramSocket other = new DatagramSocket()) {
            other.setSoTimeout((int) TimeUnit.SECONDS.toMillis(WAIT_S));
            writeRegister(other, CONTROL_PRIVILEGE, 2);  // control access
            // Its heartbeats stop: a long heartbeat time-out keeps its control while the test runs.
            writeRegister(other, 0x0938, (int) TimeUnit.SECONDS.toMillis(WAIT_S));
            assertEquals(List.of(0, 0, 1), accessible(info), "another application controls the camera");

            // A monitor here leaves the camera's privilege to the other application.
            Handle monitor = openedIn(info, KxCameraControlDefines.KX_ACCESS_MONITOR);
            assertEquals(List.of(0, 0, 1), accessible(info), "controlled elsewhere, monitored here");

            writeRegister(other, CONTROL_PRIVILEGE, 1);  // exclusive access
            assertEquals(List.of(0, 0, 0), accessible(info), "another application holds the camera exclusively");
            ok(KxCameraControl.KX_CC_CloseDevice(monitor), "close the monitor");
            assertEquals(List.of(0, 0, 0), accessible(info), "held exclusively, not open here");

            writeRegister(other, CONTROL_PRIVILEGE, 0);
        }
        assertEquals(List.of(1, 1, 1), accessible(info), "the other application let the camera go");
    }

    /** Aravis's fake camera draws (x + y + n) modulo 255 at each pixel of its frame n (at 10 ms and no gain). */
    private static boolean isFakePattern(byte[] data) {
        int base = data[0] & 0xFF;
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                if ((data[y * WIDTH + x] & 0xFF) != (base + x + y) % 255) {
                    return false;
                }
            }
        }
        return true;
    }
}
