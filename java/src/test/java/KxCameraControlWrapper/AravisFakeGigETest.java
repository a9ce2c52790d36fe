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
 * A frame's number is the camera's own frame id: frames grabbed without loss are numbered without
 * a gap, and where the camera is made to lose packets, each frame lost is a gap in the numbers and
 * counted in both of the SDK's loss counters.
 */
@Tag("aravis")
class AravisFakeGigETest extends CameraTestBase {

    private static final String FAKE_CAMERA = "arv-fake-gv-camera-0.8";
    /** Waits are long so that a slow machine never times out; no assertion depends on time. */
    private static final long WAIT_S = 30;
    private static final int CALLBACK_FRAMES = 200;
    private static final int FETCHED_FRAMES = 50;
    private static final int WIDTH = 320;
    private static final int HEIGHT = 240;
    /** The camera's control channel privilege register. */
    private static final int CONTROL_PRIVILEGE = 0x0A00;

    private Process camera;
    private final String serial = "KX" + ProcessHandle.current().pid();

    @BeforeEach
    void startTheFakeCamera() throws IOException, SocketException {
        startCamera();
    }

    /** The fake camera, started with {@code options} beside its address and serial number. */
    private void startCamera(String... options) throws IOException, SocketException {
        List<String> others = new ArrayList<>();
        for (NetworkInterface i : Collections.list(NetworkInterface.getNetworkInterfaces())) {
            if (!i.isLoopback()) {
                others.add(i.getName());
            }
        }
        Assumptions.assumeTrue(others.isEmpty(),
            "Aravis discovery would broadcast on " + others + ": run inside a network namespace holding only lo");
        Assumptions.assumeTrue(System.getenv("KX_ARAVIS") != null, "KX_ARAVIS=gige lists Aravis's cameras");
        List<String> command = new ArrayList<>(List.of(FAKE_CAMERA, "-i", "127.0.0.1", "-s", serial));
        command.addAll(List.of(options));
        camera = new ProcessBuilder(command)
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

    /** Its model, as listed and as its node names it, its geometry, and its exposure under either name. */
    @Test
    void readsItsModelAndGeometryAndSetsItsExposureUnderEitherName() throws Exception {
        KX_CC_DEVICE_INFO info = find();
        Handle h = opened(info);
        assertTrue(!info.gigEInfo.modelName.isEmpty(), "a model name");
        assertEquals(info.gigEInfo.modelName, stringNode(h, "DeviceModelName"));

        KxCameraControlDefines.KXCC_INTVALUE width = intNode(h, "Width");
        KxCameraControlDefines.KXCC_INTVALUE height = intNode(h, "Height");
        assertTrue(width.curValue > 0 && width.curValue <= width.max, "Width " + width.curValue + " of " + width.max);
        assertTrue(width.max <= intNode(h, "SensorWidth").curValue, "no wider than its sensor");
        assertTrue(height.max <= intNode(h, "SensorHeight").curValue, "no higher than its sensor");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", WIDTH), "Width");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Height", HEIGHT), "Height");
        assertEquals(WIDTH, intNode(h, "Width").curValue);
        assertEquals(HEIGHT, intNode(h, "Height").curValue);
        assertEquals((long) WIDTH * HEIGHT, intNode(h, "PayloadSize").curValue, "Mono8: a byte a pixel");

        // The fake camera has the older name, ExposureTimeAbs; the standard one reaches it too.
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", 12000.0f), "ExposureTime");
        assertEquals(12000.0f, floatNode(h, "ExposureTimeAbs"), 0.5f, "written as ExposureTime");
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTimeAbs", 8000.0f), "ExposureTimeAbs");
        assertEquals(8000.0f, floatNode(h, "ExposureTime"), 0.5f, "read as ExposureTime");
    }

    /** The frames of one grab with the camera's frame ids, as they came. */
    private static final class Numbers {
        final int width;
        final int height;
        final List<Long> seen = Collections.synchronizedList(new ArrayList<>());
        final ConcurrentLinkedQueue<String> wrong = new ConcurrentLinkedQueue<>();

        Numbers(int width, int height) {
            this.width = width;
            this.height = height;
        }

        void add(byte[] data, KX_FRAME_OUT_INFO f) {
            if (f.width != width || f.height != height || data.length < width * height) {
                wrong.add(f.width + "x" + f.height + ", " + data.length + " bytes");
            } else if (!isFakePattern(data, width, height)) {
                wrong.add("frame " + Integer.toUnsignedString(f.frameNum) + " is not the fake camera's pattern");
            }
            seen.add(Integer.toUnsignedLong(f.frameNum));
        }

        /** The frames missing between those that came, which must be increasing. */
        long gaps() {
            long gaps = 0;
            synchronized (seen) {
                for (int i = 1; i < seen.size(); i++) {
                    assertTrue(seen.get(i) > seen.get(i - 1), "increasing at " + i + ": " + seen.get(i - 1) + ", " + seen.get(i));
                    gaps += seen.get(i) - seen.get(i - 1) - 1;
                }
            }
            return gaps;
        }
    }

    /** Sets the geometry the pattern check expects, the rate, and room for the frames of a late callback. */
    private static void prepare(Handle h, int width, int height, float rate) {
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", width), "Width");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Height", height), "Height");
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "AcquisitionFrameRate", rate), "AcquisitionFrameRate");
        // The fake camera scales its pattern by exposure and gain; these leave it as drawn.
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", 10000.0f), "ExposureTime");
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "Gain", 0.0f), "Gain");
        ok(KxCameraControl.KX_CC_SetImageNodeNum(h, 64), "image nodes");
    }

    private static KxCameraControlDefines.KX_NETTRANS_INFO netTrans(Handle h) {
        KxCameraControlDefines.KX_NETTRANS_INFO net = new KxCameraControlDefines.KX_NETTRANS_INFO();
        ok(KxCameraControl.KX_GIGE_GetNetTransInfo(h, net), "network transfer information");
        return net;
    }

    private static KxCameraControlDefines.KX_MATCH_INFO_NET_DETECT matchInfo(Handle h) {
        KxCameraControlDefines.KX_ALL_MATCH_INFO match =
            new KxCameraControlDefines.KX_ALL_MATCH_INFO(KxCameraControlDefines.KX_MATCH_TYPE_NET_DETECT);
        ok(KxCameraControl.KX_CC_GetAllMatchInfo(h, match), "match information");
        return match.matchInfoNetDetect;
    }

    /** One grab of {@code frames} frames, started and stopped, with the numbers they came with. */
    private interface Grab {
        Numbers run(Handle h, int frames) throws Exception;
    }

    private static final int GAPLESS_RUNS = 3;

    private static long lostFrames(Handle h) {
        return Integer.toUnsignedLong(matchInfo(h).lostFrameCount);
    }

    /**
     * A grab at {@code rate} whose frames are numbered without a gap. On a loaded machine the
     * loopback network may lose a frame on the way: such a run, whose every gap is a frame counted
     * as lost and none of them dropped by the SDK, is run again; a gap of any other kind fails.
     */
    private static Numbers withoutAGap(Handle h, float rate, int frames, Grab grab) throws Exception {
        List<String> lossy = new ArrayList<>();
        for (int run = 1; run <= GAPLESS_RUNS; run++) {
            prepare(h, WIDTH, HEIGHT, rate);
            long lostBefore = lostFrames(h);
            Numbers numbers = grab.run(h, frames);
            assertEquals(List.of(), new ArrayList<>(numbers.wrong));
            long gaps = numbers.gaps();
            if (gaps == 0) {
                return numbers;
            }
            long lost = lostFrames(h) - lostBefore;
            KxEmulator.StreamStats stats = KxEmulator.streamStats(h);
            String seen = gaps + " missing of " + numbers.seen.size() + ", " + lost + " lost; " + stats;
            assertEquals(0, stats.dropped(), "no frame dropped by the SDK: " + seen);
            assertTrue(gaps <= lost, "each gap a frame lost on the way: " + seen);
            lossy.add(seen);
        }
        return fail("the network lost frames in every run at " + rate + " frames/s: " + lossy);
    }

    /**
     * 50 frames fetched at 25 frames/s, then 200 by callback at 200 frames/s, each numbered by the
     * camera without a gap; then the camera is killed while it streams and the exception callback
     * tells of it.
     */
    @Test
    void grabsWithoutAGapAndHearsOfTheCameraGoing() throws Exception {
        KX_CC_DEVICE_INFO info = find();
        assertEquals(KxCameraControlDefines.KX_TLAYER_GIGE, info.transportLayerType);
        assertEquals("127.0.0.1", info.gigEInfo.currentIp);
        assertEquals("Aravis", info.gigEInfo.manufacturerName);
        Handle h = opened(info);

        Numbers fetched = withoutAGap(h, 25.0f, FETCHED_FRAMES, (handle, frames) -> {
            Numbers numbers = new Numbers(WIDTH, HEIGHT);
            ok(KxCameraControl.KX_CC_StartGrabbing(handle), "start grabbing");
            byte[] frame = new byte[WIDTH * HEIGHT];
            for (int i = 0; i < frames; i++) {
                KX_FRAME_OUT_INFO f = new KX_FRAME_OUT_INFO();
                ok(KxCameraControl.KX_CC_GetOneFrameTimeout(handle, frame, f, (int) TimeUnit.SECONDS.toMillis(WAIT_S)),
                    "frame " + i);
                numbers.add(frame, f);
            }
            ok(KxCameraControl.KX_CC_StopGrabbing(handle), "stop grabbing");
            return numbers;
        });

        Numbers[] called = {new Numbers(WIDTH, HEIGHT)};
        CountDownLatch[] enough = {new CountDownLatch(0)};
        ok(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) (byte[] data, KX_FRAME_OUT_INFO f) -> {
            if (enough[0].getCount() > 0) {
                called[0].add(data, f);
                enough[0].countDown();
            }
            return 0;
        }), "register the image callback");
        Numbers byCallback = withoutAGap(h, 200.0f, CALLBACK_FRAMES, (handle, frames) -> {
            called[0] = new Numbers(WIDTH, HEIGHT);
            enough[0] = new CountDownLatch(frames);
            ok(KxCameraControl.KX_CC_StartGrabbing(handle), "start grabbing");
            assertTrue(enough[0].await(WAIT_S, TimeUnit.SECONDS), frames + " frames, " + called[0].seen.size() + " came");
            ok(KxCameraControl.KX_CC_StopGrabbing(handle), "stop grabbing");
            return called[0];
        });
        assertTrue(!byCallback.seen.get(0).equals(fetched.seen.get(0)), "each grab goes on with the camera's ids, not from 1 again");
        KxEmulator.StreamStats stats = KxEmulator.streamStats(h);
        assertEquals(0, stats.copiedBytes(), "the callback reads Aravis's buffer as it arrived: " + stats);

        CountDownLatch lost = new CountDownLatch(1);
        AtomicInteger lostType = new AtomicInteger();
        ok(KxCameraControl.KX_CC_RegisterExceptionCallBack(h, (CameraExceptionCallBack) (int msgType) -> {
            lostType.set(msgType);
            lost.countDown();
            return 0;
        }), "register the exception callback");
        ok(KxCameraControl.KX_CC_StartGrabbing(h), "start grabbing");
        camera.destroy();
        assertTrue(camera.waitFor(WAIT_S, TimeUnit.SECONDS), "the fake camera ends");
        assertTrue(lost.await(WAIT_S, TimeUnit.SECONDS), "the exception callback");
        assertEquals(KxCameraControlDefines.KX_EXCEPTION_DEVICE_DISCONNECTED, lostType.get());
        assertEquals(0, KxCameraControl.KX_CC_IsDeviceConnected(h));
    }

    /** Packets the fake camera loses of every thousand it sends: of frames of 57 packets, about one in nine. */
    private static final String LOST_PER_THOUSAND = "2";
    private static final int LOSSY_FRAMES = 300;
    private static final int LOSSY_RUNS = 3;
    /**
     * Frames that may be lost before the first one delivered, or after the last one and before the
     * stop: lost, so counted, but with no frame on both sides whose numbers would show the gap.
     */
    private static final long LOST_AT_THE_ENDS = 64;

    /**
     * The camera loses packets (as a camera asked for more than the network delivers does: here
     * by its own lost-packet ratio, at 1000 frames/s asked): every frame that came incomplete or
     * not at all is a gap in the numbers of those that came, and is counted, no more and no less,
     * in throwFrameCount and lostFrameCount. A run in which nothing was lost proves nothing: it is
     * run again, and the test is skipped, saying so, if nothing is ever lost.
     */
    @Test
    void everyLostFrameIsAGapInTheNumbersAndInBothLossCounters() throws Exception {
        stopTheFakeCamera();
        startCamera("-r", LOST_PER_THOUSAND);
        Handle h = opened(find());
        for (int run = 1; run <= LOSSY_RUNS; run++) {
            prepare(h, WIDTH, HEIGHT, 1000.0f);
            Numbers called = new Numbers(WIDTH, HEIGHT);
            CountDownLatch enough = new CountDownLatch(LOSSY_FRAMES);
            ok(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) (byte[] data, KX_FRAME_OUT_INFO f) -> {
                called.add(data, f);
                enough.countDown();
                return 0;
            }), "register the image callback");
            ok(KxCameraControl.KX_CC_StartGrabbing(h), "start grabbing");
            assertTrue(enough.await(WAIT_S, TimeUnit.SECONDS), LOSSY_FRAMES + " frames, " + called.seen.size() + " came");
            ok(KxCameraControl.KX_CC_StopGrabbing(h), "stop grabbing");
            assertEquals(List.of(), new ArrayList<>(called.wrong), "only whole frames are delivered");

            long gaps = called.gaps();
            KxCameraControlDefines.KX_NETTRANS_INFO net = netTrans(h);
            KxCameraControlDefines.KX_MATCH_INFO_NET_DETECT match = matchInfo(h);
            String seen = "run " + run + ": " + gaps + " missing of " + called.seen.size() + " numbers; " + net
                + "; " + match + "; " + KxEmulator.streamStats(h);
            if (gaps == 0 && net.throwFrameCount == 0) {
                continue;
            }
            long thrown = Integer.toUnsignedLong(net.throwFrameCount);
            long lostFrames = Integer.toUnsignedLong(match.lostFrameCount);
            assertEquals(thrown, lostFrames, "both counters count the same frames: " + seen);
            assertTrue(gaps <= lostFrames, "every gap is a frame counted as lost: " + seen);
            assertTrue(lostFrames - gaps <= LOST_AT_THE_ENDS, "no frame counted that is not a gap: " + seen);
            assertTrue(match.lostPacketCount > 0, "the packets lost: " + seen);
            return;
        }
        Assumptions.abort("the fake camera lost no frame in " + LOSSY_RUNS + " runs of " + LOSSY_FRAMES
            + " frames at " + LOST_PER_THOUSAND + " packets lost per thousand: nothing to check");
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

    private static KxCameraControlDefines.KXCC_INTVALUE intNode(Handle h, String name) {
        KxCameraControlDefines.KXCC_INTVALUE v = new KxCameraControlDefines.KXCC_INTVALUE();
        ok(KxCameraControl.KX_CC_GetIntValue(h, name, v), name);
        return v;
    }

    private static float floatNode(Handle h, String name) {
        KxCameraControlDefines.KXCC_FLOATVALUE v = new KxCameraControlDefines.KXCC_FLOATVALUE();
        ok(KxCameraControl.KX_CC_GetFloatValue(h, name, v), name);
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
    private static boolean isFakePattern(byte[] data, int width, int height) {
        int base = data[0] & 0xFF;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                if ((data[y * width + x] & 0xFF) != (base + x + y) % 255) {
                    return false;
                }
            }
        }
        return true;
    }
}
