package KxCameraControlWrapper.camera;

import java.io.IOException;
import java.io.StringReader;
import java.lang.ref.Cleaner;
import java.lang.ref.Reference;
import java.lang.ref.WeakReference;
import java.nio.file.Files;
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
import KxCameraControlWrapper.KxCameraControlDefines.KX_GRAB_STRATEGY;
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
 * stream. A camera that comes back has its power-on settings: give {@link #open(String, Consumer)}
 * a configuration step, which runs on the first open and again on every reconnect, before grabbing
 * resumes.
 *
 * <h2>Threads and callbacks</h2>
 * Any thread may use a camera, the threads of its listeners and of its stream's consumer
 * included: every method may be called from inside a {@link CameraListener} or a
 * {@link FrameStream} consumer, of this camera or of another. As in the raw API, the calls that end
 * acquisition ({@link #stopGrabbing()}, {@link #close()}, {@link #reconnect(Duration)},
 * {@link #stream} and {@link FrameStream#close()}) return, when called from a thread of your own,
 * only when no callback of the camera runs any more; called from inside a listener or consumer
 * they return at once, and take effect when that callback returns: no further frame or event of
 * the camera is delivered after it. No method waits for a callback while it holds anything a
 * callback needs. Starts, stops and reconnects from several threads of your own take turns; one
 * from inside a callback never waits for another thread's turn. Each method's documentation says
 * what it does inside a callback.
 *
 * <h2 id="dropped">A camera that is dropped</h2>
 * A camera that the program no longer references (neither it nor its features or stream) is
 * released once the garbage collector finds it unreachable: a {@link Cleaner} stops its grabbing,
 * closes it and destroys its handle, as {@link #close()} would, so that the device can be opened
 * again. The SDK reaches the camera's listeners and stream only weakly, so a registered listener
 * or a running stream keeps nothing alive, and a kept {@link Frame} does not hold its camera
 * either. A dropped camera that still grabs keeps grabbing (and its stream delivering) until then;
 * close cameras when you are done with them rather than wait for the collector.
 */
public final class Camera implements AutoCloseable {
    private static final Cleaner CLEANER = Cleaner.create();
    // How deep the current thread is in the layer's callbacks, of any camera.
    private static final ThreadLocal<int[]> CALLBACK_DEPTH = ThreadLocal.withInitial(() -> new int[1]);

    // Guards the state below. Never held while the SDK waits for a callback (a start, stop, close or
    // destroy) or for a frame, so that a callback may always take it.
    private final Object lock = new Object();
    private final CameraHandle device;
    private final Cleaner.Cleanable cleanable;
    private final Relay relay = new Relay(this);
    private final List<CameraListener> listeners = new CopyOnWriteArrayList<>();
    private final AtomicReference<FrameStream> stream = new AtomicReference<>();
    private final Set<String> events = new LinkedHashSet<>();
    // The fetch buffer, lent to one fetch at a time; a fetch beside it makes its own.
    private final AtomicReference<byte[]> spare = new AtomicReference<>();
    private volatile boolean lost;
    private volatile boolean grabbing;
    private volatile boolean closed;
    private boolean listening;
    // Counts stops and releases, so that a start that met one undoes what it started.
    private long stops;
    // The thread whose start, stop or reconnect runs now; others of the program wait their turn.
    private Thread turn;

    // How the camera is opened, and reopened on a reconnect.
    private final AccessMode access;
    // The user's configuration step, run on every open; null for none.
    private final Consumer<Camera> configuration;
    // The SDK's buffer settings this camera was given, restored on a reconnect; null until set.
    private volatile Integer bufferCount;
    private volatile KX_GRAB_STRATEGY grabStrategy;

    private Camera(CameraInfo info, Handle handle, AccessMode access, Consumer<Camera> configuration) {
        device = new CameraHandle(info, handle);
        cleanable = CLEANER.register(this, device);
        this.access = access;
        this.configuration = configuration;
        watchForLoss(handle);
    }

    /** How a camera is opened: the SDK's access modes. */
    public enum AccessMode {
        /** Control and stream, alone: no other application opens the camera meanwhile. */
        EXCLUSIVE(1),
        /** Control and stream; other applications may still open it to monitor. */
        CONTROL(3),
        /**
         * Read only, beside the application that controls the camera: features are read, and a
         * write fails with {@link KxStatus#KXCC_E_ACCESS_DENIED} or
         * {@link KxStatus#KXCC_E_ACCESS_MODE}.
         */
        MONITOR(7);

        final int sdkMode;

        AccessMode(int sdkMode) {
            this.sdkMode = sdkMode;
        }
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
     * @throws CameraException with {@link KxStatus#KXCC_E_NOT_FOUND} when no camera matches the
     *         key; with the SDK's status when it cannot be opened, such as
     *         {@link KxStatus#KXCC_E_ACCESS_DENIED} for a camera another application holds, or
     *         {@link KxStatus#KXCC_E_NOT_CONNECTED} for one that does not answer; with the status
     *         of the enumeration or of the SDK's initialisation when those fail
     */
    public static Camera open(String key) {
        return open(find(key));
    }

    /**
     * Opens a camera for exclusive use and configures it: {@code configuration} runs now, and
     * again each time {@link #reconnect(Duration)} opens the camera anew, before grabbing
     * resumes, so that a camera that came back at its power-on settings gets its settings again.
     *
     * <pre>{@code
     * Camera camera = Camera.open("GE0001", c -> {
     *     c.setExposureTime(5000);
     *     c.setTriggerMode(true);
     * });
     * }</pre>
     *
     * @param key its serial number, address or index, as {@link #find(String)} takes them
     * @param configuration the settings to make on every open; an exception it throws closes the
     *        camera (on a reconnect: releases the new handle, the camera staying lost) and is
     *        thrown by this method or by {@code reconnect}
     * @return the open, configured camera
     * @throws CameraException as {@link #open(String)}, and whatever the configuration throws
     */
    public static Camera open(String key, Consumer<Camera> configuration) {
        return open(find(key), AccessMode.EXCLUSIVE, configuration);
    }

    /**
     * Opens a camera read only, beside the application that controls it ({@link AccessMode#MONITOR}).
     *
     * @param key its serial number, address or index, as {@link #find(String)} takes them
     * @return the open camera
     * @throws CameraException as {@link #open(String)}
     */
    public static Camera openMonitor(String key) {
        return open(find(key), AccessMode.MONITOR, null);
    }

    /**
     * Opens a camera for exclusive use.
     *
     * @param camera a camera {@link #list()} gave
     * @return the open camera
     * @throws CameraException as {@link #open(String)}, but for the search
     */
    public static Camera open(CameraInfo camera) {
        return open(camera, AccessMode.EXCLUSIVE, null);
    }

    /**
     * Opens a camera in an access mode and configures it, as {@link #open(String, Consumer)} does.
     *
     * @param camera a camera {@link #list()} gave
     * @param access how to open it
     * @param configuration the settings to make on every open, or null for none
     * @return the open camera
     * @throws CameraException as {@link #open(String)}, but for the search, and whatever the
     *         configuration throws
     */
    public static Camera open(CameraInfo camera, AccessMode access, Consumer<Camera> configuration) {
        Camera c = new Camera(camera, createAndOpen(camera, access), access, configuration);
        try {
            c.configure();
        } catch (RuntimeException | Error e) {
            try {
                c.close();
            } catch (RuntimeException suppressed) {
                e.addSuppressed(suppressed);
            }
            throw e;
        }
        return c;
    }

    // The layer's own buffer settings, then the user's step: on every open, before any grab.
    private void configure() {
        Handle h = handle();
        Integer count = bufferCount;
        if (count != null)
            check(KxCameraControl.KX_CC_SetImageNodeNum(h, count), "set " + count + " image buffers on");
        KX_GRAB_STRATEGY strategy = grabStrategy;
        if (strategy != null)
            check(KxCameraControl.KX_CC_SetGrabStrategy(h, strategy), "set the grab strategy " + strategy + " on");
        if (configuration != null)
            configuration.accept(this);
    }

    private static Handle createAndOpen(CameraInfo camera, AccessMode access) {
        Sdk.ensureInitialised();
        String what = "open " + camera.serialNumber() + (access == AccessMode.EXCLUSIVE ? "" : " as " + access);
        Handle h;
        try {
            h = KxCameraControl.KX_CC_CreateHandle(camera.record());
        } catch (CameraControlException e) {
            throw new CameraException(e, what);
        }
        int status = access == AccessMode.EXCLUSIVE ? KxCameraControl.KX_CC_OpenDevice(h)
                                                    : KxCameraControl.KX_CC_OpenDevice(h, access.sdkMode, (short) 0);
        if (status != KxStatus.KX_OK) {
            KxCameraControl.KX_CC_DestroyHandle(h);
            throw new CameraException(status, what);
        }
        return h;
    }

    /** @return how the camera was opened */
    public AccessMode accessMode() {
        return access;
    }

    /** @return the camera as it was listed when it was opened or reconnected */
    public CameraInfo info() {
        return device.info();
    }

    /** @return its serial number */
    public String serialNumber() {
        return info().serialNumber();
    }

    /**
     * The raw API's handle, for the methods of {@code KxCameraControl} that this class does not
     * offer. It changes with {@link #reconnect(Duration)}; do not destroy it. Callbacks registered
     * on it replace the camera's own, and are no callbacks of the camera: from inside them, call
     * only the raw API.
     *
     * @return the current handle
     * @throws IllegalStateException when the camera is closed, or while it reconnects
     */
    public Handle handle() {
        Handle h = device.get();
        if (h == null)
            throw notOpen();
        return h;
    }

    private IllegalStateException notOpen() {
        return new IllegalStateException("camera " + serialNumber() + (closed ? " is closed" : " is not open"));
    }

    CameraHandle device() {
        return device;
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

    // ---- Standard features ----

    /** @return the exposure time in microseconds ({@code ExposureTime}) */
    public double exposureTime() {
        return feature("ExposureTime").getDouble();
    }

    /** @param microseconds the new exposure time ({@code ExposureTime}) */
    public void setExposureTime(double microseconds) {
        feature("ExposureTime").setDouble(microseconds);
    }

    /** @return the gain in decibels ({@code Gain}) */
    public double gain() {
        return feature("Gain").getDouble();
    }

    /** @param decibels the new gain ({@code Gain}) */
    public void setGain(double decibels) {
        feature("Gain").setDouble(decibels);
    }

    /**
     * @return the frame rate the camera is paced at in Hz ({@code AcquisitionFrameRate}), or 0
     *         when it runs as fast as it can ({@code AcquisitionFrameRateEnable} off)
     */
    public double frameRate() {
        return feature("AcquisitionFrameRateEnable").getBoolean() ? feature("AcquisitionFrameRate").getDouble() : 0;
    }

    /**
     * Paces the camera at a frame rate, or lets it run as fast as it can.
     *
     * @param hertz the frame rate; 0 for no pacing
     * @throws IllegalArgumentException for a negative or not finite rate
     */
    public void setFrameRate(double hertz) {
        if (!(hertz >= 0) || Double.isInfinite(hertz))
            throw new IllegalArgumentException("a frame rate of " + hertz + " Hz: 0 (no pacing) or more");
        if (hertz == 0) {
            feature("AcquisitionFrameRateEnable").setBoolean(false);
            return;
        }
        feature("AcquisitionFrameRateEnable").setBoolean(true);
        feature("AcquisitionFrameRate").setDouble(hertz);
    }

    /** @return the pixel format's name, such as {@code "Mono8"} ({@code PixelFormat}) */
    public String pixelFormat() {
        return feature("PixelFormat").getEnum();
    }

    /**
     * @param name the new pixel format, one of {@code feature("PixelFormat").enumEntries()}, such as
     *        {@code "Mono12"}
     */
    public void setPixelFormat(String name) {
        feature("PixelFormat").setEnum(name);
    }

    /** @return the region of interest on the sensor ({@code OffsetX}, {@code OffsetY}, {@code Width}, {@code Height}) */
    public Region region() {
        return new Region((int) feature("OffsetX").getLong(), (int) feature("OffsetY").getLong(),
                          (int) feature("Width").getLong(), (int) feature("Height").getLong());
    }

    /**
     * Sets the region of interest. The offsets go to 0 first, so that the new size fits whatever
     * the old offsets were, and then to their new values.
     *
     * @param region the new region, on the increments the camera takes
     */
    public void setRegion(Region region) {
        feature("OffsetX").setLong(0);
        feature("OffsetY").setLong(0);
        feature("Width").setLong(region.width());
        feature("Height").setLong(region.height());
        feature("OffsetX").setLong(region.x());
        feature("OffsetY").setLong(region.y());
    }

    /** @return whether the camera takes one frame per trigger ({@code TriggerMode} On) */
    public boolean isTriggerMode() {
        return feature("TriggerMode").getEnum().equals("On");
    }

    /**
     * Chooses between free run and one frame per trigger.
     *
     * @param on true for one frame per trigger ({@code TriggerMode} On)
     */
    public void setTriggerMode(boolean on) {
        feature("TriggerMode").setEnum(on ? "On" : "Off");
    }

    /** @param source where triggers come from ({@code TriggerSource}), such as {@code "Software"} or {@code "Line0"} */
    public void setTriggerSource(String source) {
        feature("TriggerSource").setEnum(source);
    }

    /**
     * Triggers one frame from software ({@code TriggerSoftware}). It works only while the camera
     * grabs (after {@link #startGrabbing()}, the first {@link #grab(Duration)} or with a
     * {@link #stream}), in trigger mode from the software source.
     *
     * @throws IllegalStateException when the camera is not grabbing
     * @throws CameraException when the camera refuses it, saying why
     */
    public void triggerSoftware() {
        if (!grabbing)
            throw new IllegalStateException("trigger " + serialNumber()
                                            + " from software: grabbing has not started (startGrabbing() first)");
        feature("TriggerSoftware").execute();
    }

    /**
     * Has the camera append its chunks (timestamp, frame counter and the like) to each frame
     * ({@code ChunkModeActive}), read with {@link Frame#chunk(int)}.
     *
     * @param on whether frames carry chunks
     */
    public void setChunkMode(boolean on) {
        feature("ChunkModeActive").setBoolean(on);
    }

    /**
     * @param name a chunk's name among the {@code ChunkSelector} entries, such as {@code "Timestamp"}
     * @return the chunk's ID in a frame, for {@link Frame#chunk(int)}
     * @throws CameraException when the camera has no such chunk, listing those it has
     */
    public int chunkId(String name) {
        return feature("ChunkSelector").enumValue(name);
    }

    /**
     * Sets how many image buffers the SDK keeps for the camera's frames, those that
     * {@link #grab(Duration)} takes; kept over a {@link #reconnect}. Takes effect from the next
     * start of grabbing.
     *
     * @param count the number of buffers, 1 or more
     * @throws IllegalArgumentException for fewer than 1
     */
    public void setBufferCount(int count) {
        if (count < 1)
            throw new IllegalArgumentException(count + " image buffers: 1 or more");
        check(KxCameraControl.KX_CC_SetImageNodeNum(handle(), count), "set " + count + " image buffers on");
        bufferCount = count;
    }

    /**
     * Chooses which frames the SDK keeps for {@link #grab(Duration)} and in what order: every
     * frame oldest first ({@code OneByOne}, the default), only the newest
     * ({@code LatestImagesOnly}), the newest few, or only those that arrive after the grab
     * ({@code UpcomingImage}); kept over a {@link #reconnect}.
     *
     * @param strategy the strategy
     */
    public void setGrabStrategy(KX_GRAB_STRATEGY strategy) {
        check(KxCameraControl.KX_CC_SetGrabStrategy(handle(), strategy), "set the grab strategy " + strategy + " on");
        grabStrategy = strategy;
    }

    /** @param file where the camera's features are saved */
    public void saveFeatures(Path file) {
        int status = KxCameraControl.KX_CC_FeatureSave(handle(), file.toString());
        if (status == KxStatus.KX_OK)
            return;
        String what = "save the features of " + serialNumber() + " to " + file;
        Path folder = file.toAbsolutePath().getParent();
        if (folder != null && !Files.isDirectory(folder))
            throw new CameraException(status, what, "the folder " + folder + " does not exist");
        if (Files.isDirectory(file))
            throw new CameraException(status, what, file + " is a folder");
        check(status, "save the features to " + file + " of");
    }

    // Why a feature file could not be read, when the file system tells; null otherwise.
    private static String unreadable(Path file) {
        if (!Files.exists(file))
            return "the file " + file + " does not exist";
        if (!Files.isRegularFile(file))
            return file + " is no file";
        if (!Files.isReadable(file))
            return "the file " + file + " cannot be read";
        return null;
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
            String what = "load the features of " + serialNumber() + " from " + file;
            String why = unreadable(file);
            throw why == null ? new CameraException(e, what) : new CameraException(e, what, why);
        }
        List<Feature.NotRestored> failed = new ArrayList<>();
        for (KX_FEATURE_LOAD_ERROR e : errors)
            failed.add(new Feature.NotRestored(e.nodeName, e.status));
        return failed;
    }

    // ---- Frames ----

    // Starts, stops and reconnects take turns. A thread inside a callback never waits for the turn
    // (the thread that has it may be waiting for that callback): it takes the turn when it is free
    // and otherwise goes on beside the other thread.
    private boolean takeTurn() {
        Thread me = Thread.currentThread();
        boolean interrupted = false;
        synchronized (lock) {
            try {
                if (turn == me)
                    return false;
                while (turn != null && !inCallback()) {
                    try {
                        lock.wait();
                    } catch (InterruptedException e) {
                        interrupted = true;
                    }
                }
                if (turn != null)
                    return false;
                turn = me;
                return true;
            } finally {
                if (interrupted)
                    me.interrupt();
            }
        }
    }

    private void endTurn(boolean taken) {
        if (!taken)
            return;
        synchronized (lock) {
            turn = null;
            lock.notifyAll();
        }
    }

    /**
     * Starts grabbing, for {@link #grab(Duration)}; it also starts on the first grab. From inside a
     * callback it starts as from any other thread.
     */
    public void startGrabbing() {
        boolean taken = takeTurn();
        try {
            start();
        } finally {
            endTurn(taken);
        }
    }

    private void start() {
        Handle h;
        long stopsBefore;
        synchronized (lock) {
            h = handle();
            if (grabbing)
                return;
            grabbing = true;
            stopsBefore = stops;
        }
        check(startOn(h, stopsBefore), "start grabbing on");
    }

    // The SDK's start, outside the lock: it may wait for the end of a callback that stopped the
    // grab before. A stop or release that came meanwhile may have reached the SDK first: the start
    // is then stopped again, so that it keeps no grab that the camera no longer counts.
    private int startOn(Handle h, long stopsBefore) {
        int status = KxCameraControl.KX_CC_StartGrabbing(h);
        boolean stopped;
        synchronized (lock) {
            stopped = stops != stopsBefore;
            if (status != KxStatus.KX_OK && !stopped)
                grabbing = false;
        }
        if (status == KxStatus.KX_OK && stopped)
            KxCameraControl.KX_CC_StopGrabbing(h);
        return status;
    }

    /**
     * Stops grabbing. From a thread of your own it returns once no frame or event of the camera is
     * delivered any more; from inside a callback it returns at once, and takes effect when that
     * callback returns.
     */
    public void stopGrabbing() {
        boolean taken = takeTurn();
        try {
            stop();
        } finally {
            endTurn(taken);
        }
    }

    private void stop() {
        Handle h;
        synchronized (lock) {
            h = device.get();
            if (!grabbing || h == null)
                return;
            grabbing = false;
            stops++;
        }
        int status = KxCameraControl.KX_CC_StopGrabbing(h);  // outside the lock: it waits for the callbacks
        // Not grabbing (a start on another thread has not reached the SDK yet, and is stopped
        // again when it does) is what the stop wants.
        if (!lost && status != KxStatus.KXCC_E_CALL_ORDER)
            check(status, "stop grabbing on");
    }

    /**
     * Waits for the next frame, grabbing from the first call on. Inside a callback it works as
     * anywhere, but it holds up the callback's thread, and so the camera's other callbacks, while
     * it waits.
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
     * (Bayer formats among them), as {@link #grab(Duration)} does.
     *
     * @param timeout how long to wait
     * @return the converted frame
     */
    public Frame grabRgb(Duration timeout) {
        return fetch(timeout, true);
    }

    private Frame fetch(Duration timeout, boolean rgb) {
        int ms = (int) Math.min(Integer.MAX_VALUE, timeout.toMillis());
        Handle h;
        boolean taken = takeTurn();
        try {
            if (stream.get() != null)
                throw new IllegalStateException("camera " + serialNumber() + " delivers its frames to a stream");
            start();
            h = handle();
        } finally {
            endTurn(taken);
        }
        // The wait for the frame holds nothing that a callback, a stop or a close needs.
        byte[] buffer = spare.getAndSet(null);
        for (int attempt = 0;; attempt++) {
            if (buffer == null || attempt > 0)
                buffer = new byte[frameBytes(rgb)];
            KX_FRAME_OUT_INFO frameInfo = new KX_FRAME_OUT_INFO();
            int status = rgb ? KxCameraControl.KX_CC_GetImageForRGB(h, buffer, buffer.length, frameInfo, ms)
                             : KxCameraControl.KX_CC_GetOneFrameTimeout(h, buffer, frameInfo, ms);
            if (status == KxStatus.ERR_BUFFER && attempt == 0)
                continue;  // the frame grew: measured again
            try {
                check(status, "grab a frame from");
                return Frame.owning(device, buffer, frameInfo);
            } finally {
                if (device.get() == h)
                    spare.compareAndSet(null, buffer);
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
     * closed (see {@link FrameStream} for what the consumer may do and keep). Grabbing for
     * {@link #grab(Duration)} is stopped first, as {@link #stopGrabbing()} stops it: inside a
     * callback of the camera, the stream then starts before that callback has returned.
     *
     * @param consumer receives each frame
     * @return the stream; close it to stop
     * @throws IllegalStateException when the camera already streams
     */
    public FrameStream stream(Consumer<Frame> consumer) {
        return stream(consumer, 0);
    }

    /**
     * Delivers every frame to a consumer as {@link #stream(Consumer)} does, from a pool of a fixed
     * number of frames that are lent to the consumer and come back when it closes them: no copy
     * and no allocation per frame (see {@link FrameStream} and <a href="Frame.html#pooled">pooled
     * frames</a>). The pool is the stream's alone; the SDK's own buffers ({@link #setBufferCount})
     * are separate.
     *
     * @param buffers how many frames the consumer may hold at once, 1 or more
     * @param consumer receives each frame, and closes it when done with it
     * @return the stream; close it to stop
     * @throws IllegalArgumentException for fewer than 1 buffer
     * @throws IllegalStateException when the camera already streams
     */
    public FrameStream stream(int buffers, Consumer<Frame> consumer) {
        if (buffers < 1)
            throw new IllegalArgumentException("a pool of " + buffers + " frames: 1 or more");
        return stream(consumer, buffers);
    }

    /**
     * Keeps the frames in a pool of a fixed number of frames for {@link FrameStream#next(Duration)}
     * to take on a thread of your own, the grab strategy deciding which frames wait when the pool
     * is full (see {@link FrameStream}). Each frame is copied once into its frame of the pool, and
     * nothing is allocated per frame.
     *
     * <pre>{@code
     * try (FrameStream frames = camera.queueFrames(3, KX_GRAB_STRATEGY.KX_GrabStrategy_LatestImagesOnly)) {
     *     while (showing)
     *         try (Frame newest = frames.next(Duration.ofSeconds(1))) {
     *             show(newest);
     *         }
     * }
     * }</pre>
     *
     * @param buffers how many frames wait or are held at once, 1 or more
     * @param strategy which frames wait when the pool is full
     * @return the stream; close it to stop
     * @throws IllegalArgumentException for fewer than 1 buffer
     * @throws IllegalStateException when the camera already streams
     */
    public FrameStream queueFrames(int buffers, KX_GRAB_STRATEGY strategy) {
        if (buffers < 1)
            throw new IllegalArgumentException("a pool of " + buffers + " frames: 1 or more");
        java.util.Objects.requireNonNull(strategy, "strategy");
        return stream(null, buffers, strategy);
    }

    private FrameStream stream(Consumer<Frame> consumer, int buffers) {
        return stream(consumer, buffers, null);
    }

    private FrameStream stream(Consumer<Frame> consumer, int buffers, KX_GRAB_STRATEGY strategy) {
        boolean taken = takeTurn();
        try {
            if (stream.get() != null)
                throw new IllegalStateException("camera " + serialNumber() + " already streams");
            handle();
            stop();
            FrameStream s = new FrameStream(this, consumer, buffers, strategy);
            startStream(s, null);
            return s;
        } finally {
            endTurn(taken);
        }
    }

    // Registers the stream's callback and starts. A new stream replaces none; a stream restarted
    // after a reconnect replaces itself, and is not restarted once it was closed meanwhile.
    private void startStream(FrameStream s, FrameStream current) {
        Handle h;
        long stopsBefore;
        synchronized (lock) {
            h = handle();
            if (!stream.compareAndSet(current, s)) {
                if (current == null)
                    throw new IllegalStateException("camera " + serialNumber() + " already streams");
                return;
            }
            // Under the lock, as every registration: never beside the release of the handle.
            int status = KxCameraControl.KX_CC_RegisterImageCallBack(h, FrameStream.relay(s));
            if (status != KxStatus.KX_OK) {
                stream.set(null);
                check(status, "stream the frames of");
            }
            grabbing = true;
            stopsBefore = stops;
        }
        int status = startOn(h, stopsBefore);
        if (status != KxStatus.KX_OK) {
            synchronized (lock) {
                if (stream.compareAndSet(s, null) && device.get() == h)
                    KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) null);
            }
            check(status, "start grabbing on");
        }
    }

    boolean isStreaming(FrameStream s) {
        return stream.get() == s;
    }

    // Also from inside the stream's consumer: there, the stop takes effect when the consumer returns.
    void endStream(FrameStream s) {
        boolean taken = takeTurn();
        try {
            Handle h;
            synchronized (lock) {
                if (!stream.compareAndSet(s, null))
                    return;
                h = device.get();
                if (h == null)
                    return;
                grabbing = false;
                stops++;
            }
            KxCameraControl.KX_CC_StopGrabbing(h);  // outside the lock: it waits for the callbacks
            synchronized (lock) {
                // Unless the handle was released or another stream registered meanwhile.
                if (device.get() == h && stream.get() == null)
                    KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) null);
            }
        } finally {
            endTurn(taken);
        }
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
        boolean usb = info().transport() == CameraInfo.Transport.USB3;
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
        check(KxCameraControl.KX_GIGE_GetMulticastStatusEx(info().record(), multicast), "read the multicast status of");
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

    /**
     * Adds a listener; from inside a callback too, where it hears the events after that callback.
     *
     * @param listener hears the camera's events and its loss from now on
     * @throws IllegalStateException when the camera is closed
     */
    public void addListener(CameraListener listener) {
        synchronized (lock) {
            if (closed)
                throw notOpen();
            listeners.add(listener);
            listenForEvents();
        }
    }

    /**
     * Removes a listener; inside a callback, an event being delivered may still reach it.
     *
     * @param listener no longer hears the camera
     */
    public void removeListener(CameraListener listener) {
        listeners.remove(listener);
    }

    /**
     * Asks the camera for device events, which reach the listeners' {@link CameraListener#onEvent}.
     * It may be called from inside any callback. While the camera reconnects the events are noted,
     * and asked for once it is open again.
     *
     * @param names the events, such as {@code "ExposureEnd"}
     * @throws IllegalStateException when the camera is closed
     */
    public void enableEvents(String... names) {
        synchronized (lock) {
            if (closed)
                throw notOpen();
            listenForEvents();
            Handle h = device.get();
            for (String name : names) {
                if (h != null)
                    check(KxCameraControl.KX_CC_EventNotificationOn(h, name), "enable the event " + name + " on");
                events.add(name);
            }
        }
    }

    // Under the lock, as every registration: never beside the release of the handle.
    private void listenForEvents() {
        Handle h = device.get();
        if (!listening && h != null) {
            check(KxCameraControl.KX_CC_RegisterAllEventCallBack(h, (CameraAllEventCallBack) relay),
                  "listen to the events of");
            listening = true;
        }
    }

    // Loss is tracked whether or not anyone listens, for isLost() and reconnect().
    private void watchForLoss(Handle h) {
        KxCameraControl.KX_CC_RegisterExceptionCallBack(h, (CameraExceptionCallBack) relay);
    }

    static boolean inCallback() {
        return CALLBACK_DEPTH.get()[0] > 0;
    }

    // Around each delivery to a listener or a stream's consumer.
    static void enterCallback() {
        CALLBACK_DEPTH.get()[0]++;
    }

    static void leaveCallback() {
        CALLBACK_DEPTH.get()[0]--;
    }

    /**
     * What the SDK holds for the camera's events and loss, until the handle is destroyed: it
     * reaches the camera only weakly, so that a camera the program dropped becomes unreachable
     * and its Cleaner runs.
     */
    private static final class Relay implements CameraAllEventCallBack, CameraExceptionCallBack {
        private final WeakReference<Camera> camera;

        Relay(Camera camera) {
            this.camera = new WeakReference<>(camera);
        }

        @Override
        public int OnAllEventCallBack(KX_EVENT_OUT_INFO record) {
            Camera c = camera.get();
            if (c == null)
                return 0;
            enterCallback();
            try {
                return c.onEvent(record);
            } finally {
                leaveCallback();
                Reference.reachabilityFence(c);
            }
        }

        @Override
        public int OnExceptionCallBack(int messageType) {
            Camera c = camera.get();
            if (c == null)
                return 0;
            enterCallback();
            try {
                return c.onException(messageType);
            } finally {
                leaveCallback();
                Reference.reachabilityFence(c);
            }
        }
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
            synchronized (lock) {
                lost = true;
                grabbing = false;
            }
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
        nameThread(prefix + serial);
    }

    static void nameThread(String name) {
        Thread t = Thread.currentThread();
        if (!t.getName().equals(name))
            t.setName(name);
    }

    /**
     * The way back after the camera was lost: its old handle stays lost, so it is released, and
     * once an enumeration lists the camera again (by its serial number) it is opened anew, in the
     * same {@link AccessMode}. While it runs, the camera's other calls answer as for a camera that
     * is not open.
     *
     * <p>What it restores: the listeners, the enabled events, the buffer count and grab strategy
     * set through this class ({@link #setBufferCount}, {@link #setGrabStrategy}), then the
     * configuration step given to {@link #open(String, Consumer)}, and only then a running stream,
     * which starts grabbing again; grabbing for {@link #grab(Duration)} starts again with the next
     * grab. Nothing else: a camera that lost its power comes back at its power-on settings, so
     * every feature set outside the configuration step (its exposure, trigger mode, frame rate,
     * format) has the camera's default value again. A configuration step that throws releases the
     * new handle, leaves the camera lost, and its exception is thrown here.
     *
     * <p>It may be called from inside a callback, such as {@link CameraListener#onDisconnected}:
     * the old handle's release then takes effect when that callback returns, and the callback's
     * thread waits for the camera's return (up to the timeout) before it can deliver anything else.
     *
     * @param timeout how long to wait for the camera to be listed and opened
     * @throws CameraException when it is not back in time, with the last status met
     * @throws IllegalStateException when the camera is closed, before or while it reconnects
     */
    public void reconnect(Duration timeout) {
        boolean taken = takeTurn();
        try {
            FrameStream s;
            Handle old;
            synchronized (lock) {
                if (closed)
                    throw notOpen();
                s = stream.get();  // stays the camera's: closing it meanwhile ends it for good
                old = detach();
            }
            CameraHandle.release(old);  // outside the lock: it waits for the old handle's callbacks
            Handle h = null;
            CameraInfo found = null;
            long deadline = System.nanoTime() + timeout.toNanos();
            int lastStatus = KxStatus.KXCC_E_NOT_CONNECTED;
            while (h == null) {
                if (closed)
                    throw notOpen();
                for (CameraInfo c : list()) {
                    if (!c.serialNumber().equals(serialNumber()))
                        continue;
                    try {
                        h = createAndOpen(c, access);
                        found = c;
                    } catch (CameraException e) {
                        lastStatus = e.status();
                    }
                    break;
                }
                if (h == null && System.nanoTime() - deadline > 0)
                    throw new CameraException(lastStatus, "reconnect within " + timeout + " to " + serialNumber());
                if (h == null)
                    pause();
            }
            synchronized (lock) {
                if (!closed) {
                    device.set(found, h);
                    lost = false;
                    watchForLoss(h);
                    if (!listeners.isEmpty() || !events.isEmpty())
                        listenForEvents();
                    for (String name : events)
                        check(KxCameraControl.KX_CC_EventNotificationOn(h, name), "enable the event " + name + " on");
                    h = null;
                }
            }
            if (h != null) {  // closed while it reconnected: the new handle is nobody's
                CameraHandle.release(h);
                throw notOpen();
            }
            try {
                configure();
            } catch (RuntimeException | Error e) {
                Handle failed;
                synchronized (lock) {
                    failed = detach();
                    lost = true;
                }
                CameraHandle.release(failed);
                throw e;
            }
            if (s != null) {
                s.restarted();
                startStream(s, s);
            }
        } finally {
            endTurn(taken);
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

    // Under the lock: the handle is no longer the camera's, and the caller releases it outside.
    private Handle detach() {
        grabbing = false;
        listening = false;
        stops++;
        spare.set(null);
        return device.detach();
    }

    /**
     * Stops grabbing and any stream, closes the camera and releases its handle. From a thread of
     * your own it returns once no callback of the camera runs any more; from inside a callback (of
     * this camera or another) it returns at once, and the release takes effect when that callback
     * returns. Afterwards the calls that need the camera open throw {@link IllegalStateException};
     * a second close does nothing. A camera that is never closed is released once it is unreachable
     * (see <a href="#dropped">above</a>).
     *
     * @throws CameraException when the SDK refuses to release the handle
     */
    @Override
    public void close() {
        Handle h;
        FrameStream s;
        synchronized (lock) {
            if (closed)
                return;
            closed = true;
            s = stream.getAndSet(null);
            h = detach();
        }
        int status = CameraHandle.release(h);  // outside the lock: it waits for the callbacks
        if (s != null)
            s.ended();
        cleanable.clean();
        CameraException.check(status, "release " + serialNumber());
    }

    @Override
    public String toString() {
        return info() + (closed ? " (closed)" : lost ? " (lost)" : "");
    }
}
