package KxCameraControlWrapper.camera;

import java.io.IOException;
import java.io.StringReader;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;
import java.util.function.ToIntFunction;

import javax.xml.parsers.DocumentBuilderFactory;
import javax.xml.parsers.ParserConfigurationException;

import org.w3c.dom.Element;
import org.w3c.dom.Node;
import org.w3c.dom.NodeList;
import org.xml.sax.InputSource;
import org.xml.sax.SAXException;

import KxCameraControlWrapper.CameraAllEventCallBack;
import KxCameraControlWrapper.CameraControlException;
import KxCameraControlWrapper.CameraExceptionCallBack;
import KxCameraControlWrapper.CameraImageCallBack;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_ALL_MATCH_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_BOOL_VALUE_HOLDER;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CAML_SERIAL_PORT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_EVENT_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FEATURE_LOAD_ERROR;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_IP_CONFIG_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_TRANSMISSION_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_INT_VALUE_HOLDER;
import KxCameraControlWrapper.KxCameraControlDefines.KX_NETTRANS_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_TRANSMISSION_TYPE;
import KxCameraControlWrapper.KxStatus;

/**
 * An open camera. Made by {@link #open(String)}, it is closed by {@link #close()}, which stops
 * grabbing and releases the camera in the order the SDK needs:
 *
 * <pre>{@code
 * try (Camera camera = Camera.open("GE0001")) {
 *     camera.feature("ExposureTime").setDouble(5000);
 *     Frame frame = camera.grab(Duration.ofSeconds(1));
 *     ImageIO.write(frame.toBufferedImage(), "png", new File("frame.png"));
 * }
 * }</pre>
 *
 * <p>Every failure throws {@link CameraException} with the camera's status. The SDK is initialised
 * on the first use of this class and stays initialised.
 *
 * <p>A camera that stops answering stays lost: its calls fail with
 * {@link KxStatus#KXCC_E_NOT_CONNECTED} even after it is back. {@link #reconnect(Duration)} waits
 * until an enumeration lists it again and opens it anew, keeping its listeners, events and frame
 * stream.
 *
 * <p>Any thread may use a camera. {@link #close()} and {@link #reconnect(Duration)} wait for the
 * SDK's threads of the camera; call them from a thread of your own, not from a listener or a
 * stream's consumer.
 */
public final class Camera implements AutoCloseable {
    private final Object lock = new Object();
    // Held by the image functions while they use the handle, and by the release of the handle.
    private final Object imaging = new Object();
    private final List<CameraListener> listeners = new CopyOnWriteArrayList<>();
    private final AtomicReference<FrameStream> stream = new AtomicReference<>();
    private final Set<String> events = new LinkedHashSet<>();
    private volatile CameraInfo info;
    private volatile Handle handle;
    private volatile boolean lost;
    private volatile boolean grabbing;
    private boolean closed;
    private boolean listening;
    private byte[] buffer = new byte[0];

    private Camera(CameraInfo info, Handle handle) {
        this.info = info;
        this.handle = handle;
        watchForLoss();
    }

    /**
     * @return every camera the SDK finds, over every transport
     * @throws CameraException when the enumeration fails
     */
    public static List<CameraInfo> list() {
        Sdk.ensureInitialised();
        ArrayList<KX_CC_DEVICE_INFO> found;
        try {
            found = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL);
        } catch (CameraControlException e) {
            throw new CameraException(e, "list the cameras");
        }
        List<CameraInfo> cameras = new ArrayList<>();
        for (KX_CC_DEVICE_INFO d : found)
            cameras.add(new CameraInfo(d));
        return Collections.unmodifiableList(cameras);
    }

    /**
     * @return every frame grabber the SDK finds (CoaXPress, CML and XOF), each with the cameras
     *         behind it; each is opened for the listing and released again
     * @throws CameraException when the listing fails
     */
    public static List<FrameGrabber> interfaces() {
        return FrameGrabber.list();
    }

    /**
     * Finds a camera by its serial number, its address (such as an IP address) or its index in
     * {@link #list()}, in that order.
     *
     * @param key the serial number, address or index
     * @return the camera
     * @throws CameraException with {@link KxStatus#KXCC_E_NOT_FOUND} when none matches
     */
    public static CameraInfo find(String key) {
        List<CameraInfo> all = list();
        for (CameraInfo c : all)
            if (c.serialNumber().equals(key))
                return c;
        for (CameraInfo c : all)
            if (c.address().equals(key))
                return c;
        if (key.matches("\\d{1,6}") && Integer.parseInt(key) < all.size())
            return all.get(Integer.parseInt(key));
        throw new CameraException(KxStatus.KXCC_E_NOT_FOUND,
                                  "find camera '" + key + "' among the " + all.size() + " listed");
    }

    /**
     * Opens a camera for exclusive use.
     *
     * @param key its serial number, address or index, as {@link #find(String)} takes them
     * @return the open camera
     */
    public static Camera open(String key) {
        return open(find(key));
    }

    /**
     * Opens a camera for exclusive use.
     *
     * @param camera a camera {@link #list()} gave
     * @return the open camera
     */
    public static Camera open(CameraInfo camera) {
        return new Camera(camera, createAndOpen(camera));
    }

    private static Handle createAndOpen(CameraInfo camera) {
        Sdk.ensureInitialised();
        String what = "open " + camera.serialNumber();
        Handle h;
        try {
            h = KxCameraControl.KX_CC_CreateHandle(camera.record());
        } catch (CameraControlException e) {
            throw new CameraException(e, what);
        }
        int status = KxCameraControl.KX_CC_OpenDevice(h);
        if (status != KxStatus.KX_OK) {
            KxCameraControl.KX_CC_DestroyHandle(h);
            throw new CameraException(status, what);
        }
        return h;
    }

    /** @return the camera as it was listed when it was opened or reconnected */
    public CameraInfo info() {
        return info;
    }

    /** @return its serial number */
    public String serialNumber() {
        return info.serialNumber();
    }

    /**
     * The raw API's handle, for the methods of {@code KxCameraControl} that this class does not
     * offer. It changes with {@link #reconnect(Duration)}; do not destroy it.
     *
     * @return the current handle
     * @throws IllegalStateException when the camera is closed
     */
    public Handle handle() {
        Handle h = handle;
        if (h == null)
            throw new IllegalStateException("camera " + serialNumber() + (closed ? " is closed" : " is not open"));
        return h;
    }

    /** @return whether the camera stopped answering since it was opened or reconnected */
    public boolean isLost() {
        return lost;
    }

    /** @return whether the camera grabs */
    public boolean isGrabbing() {
        return grabbing;
    }

    private void check(int status, String what) {
        if (status == KxStatus.KXCC_E_NOT_CONNECTED)
            lost = true;
        CameraException.check(status, what + " " + serialNumber());
    }

    // ---- Features ----

    /**
     * @param name a feature's name, such as {@code "ExposureTime"}
     * @return the feature; nothing is asked of the camera until it is read or written
     */
    public Feature feature(String name) {
        return new Feature(this, name, null, 0);
    }

    /**
     * Every feature of the camera's node map, in the order of its tree of categories: each
     * category is followed by its features, one {@link Feature#depth()} deeper. Features that no
     * category lists come last.
     *
     * @return the features
     */
    public List<Feature> features() {
        Element root = parse(xml()).getDocumentElement();
        Map<String, Element> nodes = new LinkedHashMap<>();
        for (Node n = root.getFirstChild(); n != null; n = n.getNextSibling())
            if (n instanceof Element && ((Element) n).hasAttribute("Name"))
                nodes.put(((Element) n).getAttribute("Name"), (Element) n);
        Map<String, List<String>> children = new LinkedHashMap<>();
        Set<String> listed = new HashSet<>();
        for (Map.Entry<String, Element> e : nodes.entrySet()) {
            List<String> members = new ArrayList<>();
            NodeList refs = e.getValue().getElementsByTagName("pFeature");
            for (int i = 0; i < refs.getLength(); i++)
                members.add(refs.item(i).getTextContent().trim());
            children.put(e.getKey(), members);
            listed.addAll(members);
        }
        List<Feature> tree = new ArrayList<>();
        Set<String> seen = new HashSet<>();
        for (String name : nodes.keySet())
            if (!listed.contains(name) && !children.get(name).isEmpty())
                walk(name, null, 0, nodes, children, seen, tree);
        for (String name : nodes.keySet())
            walk(name, null, 0, nodes, children, seen, tree);
        return tree;
    }

    private void walk(String name, String parent, int depth, Map<String, Element> nodes,
                      Map<String, List<String>> children, Set<String> seen, List<Feature> tree) {
        if (!nodes.containsKey(name) || !seen.add(name))
            return;
        tree.add(new Feature(this, name, parent, depth));
        for (String child : children.get(name))
            walk(child, name, depth + 1, nodes, children, seen, tree);
    }

    private static org.w3c.dom.Document parse(String xml) {
        try {
            DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
            factory.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
            return factory.newDocumentBuilder().parse(new InputSource(new StringReader(xml)));
        } catch (ParserConfigurationException | SAXException | IOException e) {
            throw new IllegalStateException("the camera's description is not XML: " + e.getMessage(), e);
        }
    }

    /** @return the camera's GenICam description, XML text */
    public String xml() {
        try {
            return KxCameraControl.KX_XML_GetGenICamXMLEx(handle());
        } catch (CameraControlException e) {
            throw new CameraException(e, "read the description of " + serialNumber());
        }
    }

    /** @param file where the camera's features are saved */
    public void saveFeatures(Path file) {
        check(KxCameraControl.KX_CC_FeatureSave(handle(), file.toString()), "save the features of");
    }

    /**
     * Restores the features a file saved, every one the camera accepts.
     *
     * @param file a file {@link #saveFeatures(Path)} wrote
     * @return the features that could not be restored, empty when all were
     */
    public List<Feature.NotRestored> loadFeatures(Path file) {
        List<KX_FEATURE_LOAD_ERROR> errors;
        try {
            errors = KxCameraControl.KX_CC_FeatureLoadEx(handle(), file.toString());
        } catch (CameraControlException e) {
            throw new CameraException(e, "load the features of " + serialNumber() + " from " + file);
        }
        List<Feature.NotRestored> failed = new ArrayList<>();
        for (KX_FEATURE_LOAD_ERROR e : errors)
            failed.add(new Feature.NotRestored(e.nodeName, e.status));
        return failed;
    }

    // ---- Frames ----

    /** Starts grabbing, for {@link #grab(Duration)}; it also starts on the first grab. */
    public void startGrabbing() {
        synchronized (lock) {
            if (!grabbing) {
                check(KxCameraControl.KX_CC_StartGrabbing(handle()), "start grabbing on");
                grabbing = true;
            }
        }
    }

    /** Stops grabbing. */
    public void stopGrabbing() {
        synchronized (lock) {
            if (grabbing) {
                grabbing = false;
                int status = KxCameraControl.KX_CC_StopGrabbing(handle());
                if (!lost)
                    check(status, "stop grabbing on");
            }
        }
    }

    /**
     * Waits for the next frame, grabbing from the first call on.
     *
     * @param timeout how long to wait
     * @return the frame, the caller's own
     * @throws CameraException with {@link KxStatus#KXCC_E_NO_DATA} when none came in time
     * @throws IllegalStateException while a {@link #stream} delivers the frames
     */
    public Frame grab(Duration timeout) {
        return fetch(timeout, false);
    }

    /**
     * Waits for the next frame converted by the SDK to RGB8, whatever the camera's pixel format
     * (Bayer formats among them).
     *
     * @param timeout how long to wait
     * @return the converted frame
     */
    public Frame grabRgb(Duration timeout) {
        return fetch(timeout, true);
    }

    private Frame fetch(Duration timeout, boolean rgb) {
        int ms = (int) Math.min(Integer.MAX_VALUE, timeout.toMillis());
        synchronized (lock) {
            if (stream.get() != null)
                throw new IllegalStateException("camera " + serialNumber() + " delivers its frames to a stream");
            startGrabbing();
            for (int attempt = 0;; attempt++) {
                if (buffer.length == 0 || attempt > 0)
                    buffer = new byte[frameBytes(rgb)];
                KX_FRAME_OUT_INFO frameInfo = new KX_FRAME_OUT_INFO();
                int status = rgb ? KxCameraControl.KX_CC_GetImageForRGB(handle(), buffer, buffer.length, frameInfo, ms)
                                 : KxCameraControl.KX_CC_GetOneFrameTimeout(handle(), buffer, frameInfo, ms);
                if (status == KxStatus.ERR_BUFFER && attempt == 0)
                    continue;  // the frame grew: measured again
                check(status, "grab a frame from");
                return Frame.owning(this, buffer, frameInfo);
            }
        }
    }

    // The payload the camera announces, three bytes a pixel at most for RGB; when it announces
    // none, the largest frame of its size.
    private int frameBytes(boolean rgb) {
        long bytes;
        try {
            bytes = feature("PayloadSize").getLong();
            if (rgb)
                bytes = Math.max(bytes, feature("Width").getLong() * feature("Height").getLong()) * 3;
        } catch (CameraException e) {
            bytes = feature("Width").getLong() * feature("Height").getLong() * 8;
        }
        return (int) Math.min(bytes, Integer.MAX_VALUE - 8);
    }

    /**
     * Delivers every frame to a consumer, on the SDK's acquisition thread, until the stream is
     * closed (see {@link FrameStream} for what the consumer may do and keep).
     *
     * @param consumer receives each frame
     * @return the stream; close it to stop
     */
    public FrameStream stream(Consumer<Frame> consumer) {
        synchronized (lock) {
            if (stream.get() != null)
                throw new IllegalStateException("camera " + serialNumber() + " already streams");
            stopGrabbing();
            FrameStream s = new FrameStream(this, consumer);
            startStream(s);
            return s;
        }
    }

    private void startStream(FrameStream s) {
        check(KxCameraControl.KX_CC_RegisterImageCallBack(handle(), (CameraImageCallBack) s::deliver),
              "stream the frames of");
        stream.set(s);
        int status = KxCameraControl.KX_CC_StartGrabbing(handle());
        if (status != KxStatus.KX_OK) {
            stream.set(null);
            KxCameraControl.KX_CC_RegisterImageCallBack(handle(), (CameraImageCallBack) null);
            check(status, "start grabbing on");
        }
        grabbing = true;
    }

    boolean isStreaming(FrameStream s) {
        return stream.get() == s;
    }

    // Also from inside the stream's consumer: there, the stop takes effect when the consumer returns.
    void endStream(FrameStream s) {
        if (!stream.compareAndSet(s, null))
            return;
        Handle h = handle;
        if (h == null)
            return;
        grabbing = false;
        KxCameraControl.KX_CC_StopGrabbing(h);
        KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) null);
    }

    /**
     * Runs an image function of the SDK on the camera's handle, whose conversion settings apply;
     * once the camera is closed (or while it reconnects), on a handle made for the call from its
     * listing, with the SDK's default settings. Never waits for the camera's other calls.
     */
    void imageCall(ToIntFunction<Handle> call, String what) {
        int status;
        synchronized (imaging) {
            Handle h = handle;
            if (h != null) {
                CameraException.check(call.applyAsInt(h), what);
                return;
            }
        }
        Handle own;
        try {
            own = KxCameraControl.KX_CC_CreateHandle(info.record());
        } catch (CameraControlException e) {
            throw new CameraException(e, what);
        }
        try {
            status = call.applyAsInt(own);
        } finally {
            KxCameraControl.KX_CC_DestroyHandle(own);
        }
        CameraException.check(status, what);
    }

    // ---- Transport ----

    /**
     * What the host received of the camera's stream since it was opened: for a GigE camera its
     * network statistics, for a USB3 camera those of its link.
     *
     * @return the counters
     * @throws CameraException with the SDK's status, such as {@link KxStatus#KXCC_E_NOT_SUPPORTED}
     *         for a transport without statistics
     */
    public TransportStatistics transportStatistics() {
        boolean usb = info.transport() == CameraInfo.Transport.USB3;
        KX_ALL_MATCH_INFO match = new KX_ALL_MATCH_INFO(usb ? KxCameraControlDefines.KX_MATCH_TYPE_USB_DETECT
                                                            : KxCameraControlDefines.KX_MATCH_TYPE_NET_DETECT);
        check(KxCameraControl.KX_CC_GetAllMatchInfo(handle(), match), "read the transport statistics of");
        if (usb)
            return TransportStatistics.ofUsb(match.matchInfoUsbDetect);
        KX_NETTRANS_INFO trans = new KX_NETTRANS_INFO();
        check(KxCameraControl.KX_GIGE_GetNetTransInfo(handle(), trans), "read the network statistics of");
        return TransportStatistics.ofGige(match.matchInfoNetDetect, trans);
    }

    /**
     * @return the largest stream packet size the network path to this GigE camera carries, in bytes
     * @throws CameraException with the SDK's status
     */
    public int optimalPacketSize() {
        int answer = KxCameraControl.KX_CC_GetOptimalPacketSize(handle());
        // A size is positive, a status negative; 0 is neither, and no size to use.
        if (answer <= 0)
            check(answer == 0 ? KxStatus.KXCC_E_NOT_SUPPORTED : answer, "find the optimal packet size of");
        return answer;
    }

    /**
     * Sets the camera's stream packet size ({@code GevSCPSPacketSize}) to {@link #optimalPacketSize()}.
     *
     * @return the packet size set
     */
    public int useOptimalPacketSize() {
        int size = optimalPacketSize();
        feature("GevSCPSPacketSize").setLong(size);
        return size;
    }

    /**
     * Chooses how this GigE camera gets its IP address from its next start on.
     *
     * @param mode one of the modes the camera offers
     */
    public void setIpConfig(KX_GIGE_IP_CONFIG_TYPE mode) {
        check(KxCameraControl.KX_GIGE_SetIpConfig(handle(), mode), "set the IP configuration " + mode + " of");
    }

    /**
     * Gives a GigE camera a new IP configuration, such as one on the host's subnet for a camera
     * that cannot be opened where it is. The camera is not opened for it; the next {@link #list()}
     * finds it at its new address.
     *
     * @param camera a GigE camera as {@link #list()} gave it
     * @param ip the new address, dotted
     * @param subnetMask the new subnet mask, dotted
     * @param gateway the new default gateway, dotted
     * @throws CameraException with the SDK's status
     */
    public static void forceIp(CameraInfo camera, String ip, String subnetMask, String gateway) {
        Sdk.ensureInitialised();
        String what = "force the address " + ip + " on " + camera.serialNumber();
        Handle h;
        try {
            h = KxCameraControl.KX_CC_CreateHandle(camera.record());
        } catch (CameraControlException e) {
            throw new CameraException(e, what);
        }
        try {
            CameraException.check(KxCameraControl.KX_GIGE_ForceIp(h, ip, subnetMask, gateway), what);
        } finally {
            KxCameraControl.KX_CC_DestroyHandle(h);
        }
    }

    /**
     * Chooses where this GigE camera streams to.
     *
     * @param type the kind of transmission
     * @param destination the destination address, dotted, for the types that take one; else null
     * @param port the destination UDP port for the types that take one; else 0
     */
    public void setTransmission(KX_GIGE_TRANSMISSION_TYPE type, String destination, int port) {
        long ip = destination == null ? 0 : dotted(destination);
        check(KxCameraControl.KX_GIGE_SetTransmissionType(handle(), new KX_TRANSMISSION_TYPE(type, ip, port)),
              "stream " + type + (destination == null ? "" : " to " + destination + ":" + port) + " from");
    }

    private static long dotted(String address) {
        String[] parts = address.split("\\.", -1);
        long ip = 0;
        try {
            if (parts.length != 4)
                throw new NumberFormatException();
            for (String part : parts) {
                int b = Integer.parseInt(part);
                if (b < 0 || b > 255)
                    throw new NumberFormatException();
                ip = ip << 8 | b;
            }
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("'" + address + "' is no dotted IPv4 address");
        }
        return ip;
    }

    /** @return whether this GigE camera streams to a multicast group now */
    public boolean isMulticast() {
        KX_BOOL_VALUE_HOLDER multicast = new KX_BOOL_VALUE_HOLDER(false);
        check(KxCameraControl.KX_GIGE_GetMulticastStatusEx(info.record(), multicast), "read the multicast status of");
        return multicast.value;
    }

    /**
     * Gives this GigE camera the keys of the {@link ActionCommand}s it acts on.
     *
     * @param deviceKey its device key
     * @param groupKey its group key
     * @param groupMask the groups it belongs to
     */
    public void setActionKeys(int deviceKey, int groupKey, int groupMask) {
        feature("ActionDeviceKey").setLong(Integer.toUnsignedLong(deviceKey));
        feature("ActionGroupKey").setLong(Integer.toUnsignedLong(groupKey));
        feature("ActionGroupMask").setLong(Integer.toUnsignedLong(groupMask));
    }

    /** The baud rates of a Camera Link serial line, one bit each as the SDK codes them. */
    private static final int[] BAUD_RATES = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

    /** @return the baud rates this Camera Link camera's serial line supports, slowest first */
    public List<Integer> supportedBaudRates() {
        KX_INT_VALUE_HOLDER bits = new KX_INT_VALUE_HOLDER();
        check(KxCameraControl.KX_CAML_GetSupportBaudratesEx(handle(), bits), "read the baud rates of");
        List<Integer> rates = new ArrayList<>();
        for (int i = 0; i < BAUD_RATES.length; i++)
            if ((bits.value & 1 << i) != 0)
                rates.add(BAUD_RATES[i]);
        return Collections.unmodifiableList(rates);
    }

    /** @return the baud rate of this Camera Link camera's serial line */
    public int baudRate() {
        KX_INT_VALUE_HOLDER bit = new KX_INT_VALUE_HOLDER();
        check(KxCameraControl.KX_CAML_GetDeviceBaudrateEx(handle(), bit), "read the baud rate of");
        int i = Integer.numberOfTrailingZeros(bit.value);
        if (Integer.bitCount(bit.value) != 1 || i >= BAUD_RATES.length)
            throw new CameraException(KxStatus.KXCC_E_NOT_SUPPORTED,
                                      String.format("read the baud rate (code 0x%X) of %s", bit.value, serialNumber()));
        return BAUD_RATES[i];
    }

    /**
     * Sets the baud rate of this Camera Link camera's serial line.
     *
     * @param baud one of {@link #supportedBaudRates()}, such as 115200
     * @throws IllegalArgumentException for a rate the SDK has no code of
     */
    public void setBaudRate(int baud) {
        for (int i = 0; i < BAUD_RATES.length; i++) {
            if (BAUD_RATES[i] == baud) {
                check(KxCameraControl.KX_CAML_SetDeviceBaudrate(handle(), 1 << i), "set " + baud + " baud on");
                return;
            }
        }
        throw new IllegalArgumentException("no baud rate " + baud + " in " + java.util.Arrays.toString(BAUD_RATES));
    }

    /**
     * @return the host's serial ports the SDK knows, where Camera Link cameras are looked for
     * @throws CameraException with the SDK's status
     */
    public static List<String> serialPorts() {
        Sdk.ensureInitialised();
        List<String> ports = new ArrayList<>();
        try {
            for (KX_CAML_SERIAL_PORT p : KxCameraControl.KX_CAML_GetSerialPortList())
                ports.add(p.serialPort);
        } catch (CameraControlException e) {
            throw new CameraException(e, "list the serial ports");
        }
        return Collections.unmodifiableList(ports);
    }

    /**
     * Chooses the serial ports that {@link #list()} searches for Camera Link cameras.
     *
     * @param ports port names such as {@code ttyS0}; none means every port
     */
    public static void searchSerialPorts(List<String> ports) {
        Sdk.ensureInitialised();
        KX_CAML_SERIAL_PORT[] chosen = new KX_CAML_SERIAL_PORT[ports.size()];
        for (int i = 0; i < chosen.length; i++)
            chosen[i] = new KX_CAML_SERIAL_PORT(ports.get(i));
        CameraException.check(KxCameraControl.KX_CAML_SetEnumSerialPorts(chosen), "search the serial ports " + ports);
    }

    // ---- Events and loss ----

    /** @param listener hears the camera's events and its loss from now on */
    public void addListener(CameraListener listener) {
        synchronized (lock) {
            listeners.add(listener);
            listenForEvents();
        }
    }

    /** @param listener no longer hears the camera */
    public void removeListener(CameraListener listener) {
        listeners.remove(listener);
    }

    /**
     * Asks the camera for device events, which reach the listeners' {@link CameraListener#onEvent}.
     *
     * @param names the events, such as {@code "ExposureEnd"}
     */
    public void enableEvents(String... names) {
        synchronized (lock) {
            listenForEvents();
            for (String name : names) {
                check(KxCameraControl.KX_CC_EventNotificationOn(handle(), name), "enable the event " + name + " on");
                events.add(name);
            }
        }
    }

    private void listenForEvents() {
        if (!listening) {
            check(KxCameraControl.KX_CC_RegisterAllEventCallBack(handle(), (CameraAllEventCallBack) this::onEvent),
                  "listen to the events of");
            listening = true;
        }
    }

    // Loss is tracked whether or not anyone listens, for isLost() and reconnect().
    private void watchForLoss() {
        KxCameraControl.KX_CC_RegisterExceptionCallBack(handle, (CameraExceptionCallBack) this::onException);
    }

    private int onEvent(KX_EVENT_OUT_INFO record) {
        nameThread("kx-acquisition-", serialNumber());
        CameraEvent event = new CameraEvent(record);
        for (CameraListener l : listeners) {
            try {
                l.onEvent(this, event);
            } catch (RuntimeException e) {
                report(e);
            }
        }
        return 0;
    }

    private int onException(int messageType) {
        nameThread("kx-exception-", serialNumber());
        boolean disconnected = messageType == KxCameraControlDefines.KX_EXCEPTION_DEVICE_DISCONNECTED;
        if (disconnected) {
            lost = true;
            grabbing = false;
        }
        for (CameraListener l : listeners) {
            try {
                if (disconnected)
                    l.onDisconnected(this);
                else
                    l.onException(this, messageType);
            } catch (RuntimeException e) {
                report(e);
            }
        }
        return 0;
    }

    private static void report(RuntimeException e) {
        Thread t = Thread.currentThread();
        t.getUncaughtExceptionHandler().uncaughtException(t, e);
    }

    static void nameThread(String prefix, String serial) {
        Thread t = Thread.currentThread();
        String name = prefix + serial;
        if (!t.getName().equals(name))
            t.setName(name);
    }

    /**
     * The way back after the camera was lost: its old handle stays lost, so it is released, and
     * once an enumeration lists the camera again (by its serial number) it is opened anew. The
     * listeners, the enabled events and a running stream carry over; grabbing for
     * {@link #grab(Duration)} starts again with the next grab.
     *
     * @param timeout how long to wait for the camera to be listed and opened
     * @throws CameraException when it is not back in time, with the last status met
     */
    public void reconnect(Duration timeout) {
        synchronized (lock) {
            if (closed)
                throw new IllegalStateException("camera " + serialNumber() + " is closed");
            FrameStream s = stream.getAndSet(null);
            release();
            long deadline = System.nanoTime() + timeout.toNanos();
            int lastStatus = KxStatus.KXCC_E_NOT_CONNECTED;
            while (handle == null) {
                for (CameraInfo c : list()) {
                    if (!c.serialNumber().equals(info.serialNumber()))
                        continue;
                    try {
                        handle = createAndOpen(c);
                        info = c;
                    } catch (CameraException e) {
                        lastStatus = e.status();
                    }
                    break;
                }
                if (handle == null && System.nanoTime() - deadline > 0)
                    throw new CameraException(lastStatus, "reconnect within " + timeout + " to " + serialNumber());
                if (handle == null)
                    pause();
            }
            lost = false;
            watchForLoss();
            if (!listeners.isEmpty() || !events.isEmpty())
                listenForEvents();
            for (String name : events)
                check(KxCameraControl.KX_CC_EventNotificationOn(handle(), name), "enable the event " + name + " on");
            if (s != null) {
                s.restarted();
                startStream(s);
            }
        }
    }

    private void pause() {
        try {
            Thread.sleep(20);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new CameraException(KxStatus.KXCC_E_NOT_CONNECTED, "reconnect (interrupted) to " + serialNumber());
        }
    }

    // Stop, close, destroy; a lost camera refuses the first two, which is no reason to keep it.
    private int release() {
        Handle h = handle;
        if (h == null)
            return KxStatus.KX_OK;
        synchronized (imaging) {
            handle = null;
        }
        grabbing = false;
        listening = false;
        buffer = new byte[0];
        KxCameraControl.KX_CC_StopGrabbing(h);
        KxCameraControl.KX_CC_CloseDevice(h);
        return KxCameraControl.KX_CC_DestroyHandle(h);
    }

    /**
     * Stops grabbing and any stream, closes the camera and releases its handle. A second call does
     * nothing.
     *
     * @throws CameraException when the SDK refuses to release the handle
     */
    @Override
    public void close() {
        synchronized (lock) {
            if (closed)
                return;
            closed = true;
            stream.set(null);
            int status = release();
            CameraException.check(status, "release " + serialNumber());
        }
    }

    @Override
    public String toString() {
        return info + (closed ? " (closed)" : lost ? " (lost)" : "");
    }
}
