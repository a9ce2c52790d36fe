package KxCameraControlWrapper;

import java.util.ArrayList;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GRAB_STRATEGY;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * The camera SDK for Java: each method calls the SDK function of the same name in the native
 * library {@code libKxCameraControlWrapper.so}, which loads with this class from
 * {@code java.library.path} or from the jar (see {@link KxCameraControlWrapper.loader.NativeLoader}).
 *
 * <p>Loading the class does not initialise the SDK: call {@link #KX_CC_Initialize()} first and
 * {@link #KX_CC_Finalize()} last. A typical session enumerates devices, creates a
 * {@link Handle} for one, opens it, grabs frames, then stops, closes and destroys the handle.
 *
 * <h2 id="statuses">Statuses</h2>
 * Methods that return a status return {@link #KX_OK} (0) on success, the SDK's own nonzero status
 * unchanged when the SDK fails, or one of the library's codes ({@link #ERR_HANDLE} and the other
 * {@code ERR_} constants) when the library refuses a call itself. They never throw
 * {@link CameraControlException}. The library tests its arguments before it calls the SDK: the
 * {@code Handle} first ({@link #ERR_HANDLE} when null), then the other arguments
 * ({@link #ERR_PARAMETER}); a refused call reaches the SDK not at all and writes nothing.
 * {@link KxStatus#describe(int)} names any status and says what it means.
 * A {@code Handle} whose {@code handle} is 0, or one already destroyed, is not refused: the SDK
 * receives it and answers.
 *
 * <h2 id="boxed">Boxed getters</h2>
 * Each getter comes in two forms that store the SDK's 32-bit result in an int field
 * {@code value} of the object passed in:
 * <ul>
 * <li>The {@code ...Ex} form takes any object with a non-final int field {@code value}. Use a
 * {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER}:
 * <pre>{@code
 * KX_INT_VALUE_HOLDER timeout = new KX_INT_VALUE_HOLDER();
 * int status = KxCameraControl.KX_GIGE_GetGvspTimeoutEx(handle, timeout);
 * }</pre>
 * An object without such a field is refused with {@link #ERR_PARAMETER} before the SDK is
 * called. A shared {@code Integer} box is refused here as in the plain form.</li>
 * <li>The plain form takes a {@link java.lang.Integer} and overwrites the box's own (final)
 * {@code value} in place. Pass a box made for the purpose with {@code new Integer(0)} (deprecated for
 * removal, but the only way to get a box no one else holds) and read it afterwards. A shared box, such as
 * an autoboxed {@code 0} or any result of {@link Integer#valueOf(int)} from its cache (-128 to 127
 * by default), is refused with {@link #ERR_PARAMETER} before the SDK is called, because writing it
 * would change that number for every user of the box in the JVM. Even with an unshared box, the
 * JIT compiler may assume a box's final {@code value} never changes and keep using the old number;
 * prefer the {@code ...Ex} form.</li>
 * </ul>
 * Each getter says when it writes: <em>always</em> means whatever the SDK answers (after a failure
 * the object holds what the SDK left in the result, 0 if it wrote nothing); <em>on success</em>
 * means only when the SDK answers 0, so after a failure the object keeps its value. Every
 * {@code ...Ex} form writes always. A null {@code Handle} or a null or refused output object
 * writes nothing.
 *
 * <h2 id="threads">Threads</h2>
 * Any thread may call any method, the threads of callbacks included. Registering callbacks on one
 * {@code Handle} and destroying it must not happen on two threads at once (see {@link Handle}).
 *
 * <h2 id="callbacks">Callbacks</h2>
 * Frames, events and exceptional conditions reach their callbacks on threads of the SDK. Every
 * method may be called from inside any callback, of the same {@code Handle} or of another:
 * <ul>
 * <li>{@link #KX_CC_StopGrabbing}, {@link #KX_CC_CloseDevice} and {@link #KX_CC_DestroyHandle}
 * called from an application thread return only when no callback of the handle can run any more.
 * Called from inside a callback, they return at once and take effect when that callback returns:
 * no further frame or event of the handle is delivered after it. A destroy from the handle's own
 * callback thus returns before that callback has ended, and the callback's arguments (the array,
 * the record, the {@code Handle}) stay valid until it returns.</li>
 * <li>Registering again while callbacks run is safe: each delivery goes wholly to either the old
 * or the new callback. A registration the SDK refuses changes nothing: the previous
 * registration, if any, stays, and nothing of the refused one is kept (its callback object can be
 * collected).</li>
 * <li>The named-event and the all-event registrations of a {@code Handle} share one record, so
 * the later registration, of either kind, decides which object every later event calls (see
 * {@link #KX_CC_RegisterEventCallBack(Handle, String, CameraEventCallBack)}).</li>
 * <li>Each registration takes a null callback to unregister, and comes in two overloads, one per
 * callback interface, both of which a plain {@code null} fits: write the null with its type, as in
 * {@code KX_CC_RegisterImageCallBack(handle, (CameraImageCallBack) null)}, or it does not compile.</li>
 * <li>The SDK's threads are attached to the JVM as non-daemon threads: a program whose
 * {@code main} returns while a device grabs keeps running until grabbing stops or the handle is
 * destroyed. Programs that do all their work in callbacks rely on this.</li>
 * </ul>
 *
 * <h2 id="paths">Paths</h2>
 * A path of a host file (a method's argument or a request's field; the SDK's log folder alone
 * excepted, see {@link #KX_CC_SetSDKLogPath}) reaches the SDK as its bytes in
 * standard UTF-8, zero-terminated: the bytes Java's own file methods name the file by in a UTF-8
 * locale, a character beyond U+FFFF (an emoji) as its four bytes. Every other String keeps the JVM's
 * modified UTF-8. A path with a NUL character (which would end the name early) or an unpaired
 * surrogate (which has no UTF-8 form) names no file faithfully: it is refused with
 * {@link #ERR_PARAMETER} before the SDK is called, or, by a method that returns an object, thrown
 * as a {@link CameraControlException} with that code.
 *
 * <h2 id="aravis">Cameras served through Aravis</h2>
 * Where the SDK lists GigE Vision and USB3 Vision cameras through its Aravis module (see the
 * README), their records hold what the camera reports: a GigE camera's versions, manufacturer
 * information, user-defined name and IP configuration come from its bootstrap registers at each
 * enumeration; a USB3 camera's version, family and user-defined name once a handle has opened it.
 * {@link #KX_CC_GetOptimalPacketSize} has the camera negotiate its packet size and use it (a monitor,
 * or a grabbing handle, hears the size in use), and {@link #KX_GIGE_SetIpConfig} sets the camera's
 * IP configuration (persistent addressing keeps its current address). On such a camera these
 * answer {@code KXCC_E_NOT_SUPPORTED}: {@code KX_GIGE_ForceIp} and {@code KX_GIGE_ForceIpEx},
 * {@code KX_GIGE_SetTransmissionType}, {@code KX_GIGE_SetGvspTimeout}, {@code KX_GIGE_SetResend},
 * {@code KX_GIGE_SetResendMaxRetryTimes}, {@code KX_GIGE_SetResendTimeInterval}, the GVCP time-out
 * and retry setters, {@code KX_GIGE_SetNetTransMode} and the getters of all these, the USB3
 * transfer settings ({@code KX_USB_SetSyncTimeOut}, {@code KX_USB_SetTransferSize},
 * {@code KX_USB_SetTransferWays}, {@code KX_USB_SetEventNodeNum} and their getters), the Camera
 * Link baud rate and GenCP time-out, {@code KX_CC_OpenDeviceForUpgrade}, {@code KX_CC_LocalUpgrade},
 * {@code KX_CC_GetUpgradeProcess}, {@code KX_CC_EventNotificationOn} and {@code Off}, and the
 * device file access.
 */
public final class KxCameraControl {

    static {
        KxCameraControlWrapper.loader.NativeLoader.load();
    }

    private KxCameraControl() {
    }

    /** Success. */
    public static final int KX_OK = 0;
    /** A {@code Handle} argument is null; also the null path of {@link #KX_CC_SetSDKLogPath}. */
    public static final int ERR_HANDLE = 0x80000000;
    /** A kind or mode that the library does not convert. */
    public static final int ERR_SUPPORT = 0x80000001;
    /**
     * A required argument, output object, String or enum is null, an argument is out of its range,
     * or an enum class the library needs is missing.
     */
    public static final int ERR_PARAMETER = 0x80000004;
    /**
     * A Java object or array could not be created, or the SDK gave no chunk table for a frame that
     * has chunks.
     */
    public static final int ERR_RESOURCE = 0x80000006;
    /** A Java class, constructor, method or field that the library needs was not found. */
    public static final int ERR_LOOKUP = 0x80000008;
    /**
     * A buffer is too small or could not be provided; the SDK reports a too-small buffer with this
     * code too.
     */
    public static final int ERR_BUFFER = 0x8000000A;
    /** The class of an enum argument could not be obtained. */
    public static final int ERR_UNKNOWN = 0x800000FF;

    // ---- Library set-up, without a Handle ----

    /**
     * Initialises the SDK. Call it once before any other SDK call.
     *
     * @return 0 on success, otherwise the SDK's status
     */
    public static native int KX_CC_Initialize();

    /**
     * Releases what the SDK holds. Call it last, after every handle is destroyed.
     *
     * @return 0 on success, otherwise the SDK's status
     */
    public static native int KX_CC_Finalize();

    /**
     * Returns the SDK's version.
     *
     * @return four dotted numbers, most significant first, such as {@code 3.2.1.16}
     */
    public static native String KX_CC_GetSDKVersion();

    /**
     * Looks for the transport layers the SDK can use.
     *
     * @return the SDK's answer unchanged: the number of transport layers found, not a status
     */
    public static native int KX_CC_EnumerateTls();

    /**
     * Sets how long a GigE device enumeration waits for cameras to answer.
     *
     * @param milliseconds the time-out, 0 or more
     * @return 0 on success; {@link #ERR_PARAMETER} if {@code milliseconds} is negative; otherwise
     *         the SDK's status
     */
    public static native int KX_GIGE_SetEnumDevTimeout(int milliseconds);

    /**
     * Sets the GigE discovery mode.
     *
     * @param mode the SDK's mode number, passed untested
     * @return 0 on success, otherwise the SDK's status
     */
    public static native int KX_GIGE_SetDiscoveryMode(int mode);

    /**
     * Sets the folder the SDK writes its log files to. Unlike every other path (see
     * <a href="#paths">Paths</a>), this one reaches the SDK in the GBK encoding, which is what the
     * SDK reads it as; an empty one reaches it as a null path.
     *
     * @param path the folder; an empty String restores the SDK's default folder
     * @return 0 on success; {@link #ERR_HANDLE} (not {@code ERR_PARAMETER}) if {@code path} is
     *         null; {@link #ERR_PARAMETER} if it holds a NUL or a character GBK cannot represent
     *         (an emoji, say), since the SDK would be given another folder than the one named;
     *         otherwise the SDK's status
     */
    public static native int KX_CC_SetSDKLogPath(String path);

    /**
     * Unloads a GenTL producer that the SDK loaded. The path reaches the SDK as UTF-8 bytes (see
     * <a href="#paths">Paths</a>).
     *
     * @param producerPath the producer file's path, as it was loaded
     * @return 0 on success; {@link #ERR_PARAMETER} if {@code producerPath} is null or holds a NUL
     *         or an unpaired surrogate; otherwise the SDK's status
     */
    public static native int KX_CC_UnloadGenTLLibrary(String producerPath);

    // ---- Per-handle calls with plain values ----

    /**
     * Opens the device for exclusive access: access mode 1, switchover key 0.
     *
     * @param handle the device
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_OpenDevice(Handle handle);

    /**
     * Opens the device with an access mode and a switchover key.
     *
     * @param handle the device
     * @param accessMode 1 exclusive, 3 control, 7 monitor
     * @param switchoverKey the key that lets another application take control over; the SDK reads
     *        its 16 bits unsigned, so {@code (short) 0xFFFF} means 65535
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_OpenDevice(Handle handle, int accessMode, short switchoverKey);

    /**
     * Closes the device; the handle stays valid and can be opened again.
     *
     * <p>Called from an application thread, it returns only when no callback of the handle can run
     * any more. Called from inside a callback, of this handle or another, it returns at once and
     * takes effect when that callback returns: no further frame or event of the handle is delivered
     * after it (see <a href="#callbacks">Callbacks</a>).
     *
     * @param handle the device
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_CloseDevice(Handle handle);

    /**
     * Starts acquisition: frames then reach the registered image callback or wait to be fetched.
     *
     * <p>The SDK's threads that deliver frames and events are attached to the JVM as non-daemon
     * threads, so a JVM whose {@code main} returns while the device grabs keeps running until
     * grabbing stops ({@link #KX_CC_StopGrabbing}) or the handle is destroyed
     * ({@link #KX_CC_DestroyHandle}). Programs that do all their work in callbacks rely on this;
     * others stop grabbing before {@code main} returns.
     *
     * @param handle an open device
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_StartGrabbing(Handle handle);

    /**
     * Stops acquisition.
     *
     * <p>Called from an application thread, it returns only when no callback of the handle can run
     * any more. Called from inside a callback, of this handle or another, it returns at once and
     * takes effect when that callback returns: no further frame or event of the handle is delivered
     * after it (see <a href="#callbacks">Callbacks</a>).
     *
     * @param handle a grabbing device
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_StopGrabbing(Handle handle);

    /**
     * Sets how many image buffers the SDK keeps for the device's frames.
     *
     * @param handle the device
     * @param count the number of buffers, passed untested
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetImageNodeNum(Handle handle, int count);

    /**
     * Asks the SDK for the largest stream packet size the network path to a GigE device carries.
     *
     * @param handle the device
     * @return the SDK's answer unchanged: the packet size in bytes when positive, otherwise a
     *         status; {@link #ERR_HANDLE} if {@code handle} is null
     */
    public static native int KX_CC_GetOptimalPacketSize(Handle handle);

    /**
     * Switches the resending of lost GigE stream packets on or off, with the defaults of at most
     * 10 % of a frame's packets resent and a resend time-out of 50 ms.
     *
     * @param handle the device
     * @param enable nonzero to switch on, 0 to switch off
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code enable} is negative; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetResend(Handle handle, int enable);

    /**
     * Switches the resending of lost GigE stream packets on or off, with its limits.
     *
     * @param handle the device
     * @param enable nonzero to switch on, 0 to switch off
     * @param maxResendPercent the largest share of a frame's packets that may be resent, in percent
     * @param resendTimeoutMs how long to wait for resent packets, in milliseconds
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if any of the three ints is negative; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetResend(Handle handle, int enable, int maxResendPercent,
                                               int resendTimeoutMs);

    /**
     * Makes the device send an event; it reaches the event callbacks registered for it.
     *
     * @param handle the device
     * @param eventName the event's feature name
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code eventName} is null; otherwise the SDK's status
     */
    public static native int KX_CC_EventNotificationOn(Handle handle, String eventName);

    /**
     * Stops the device sending an event.
     *
     * @param handle the device
     * @param eventName the event's feature name
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code eventName} is null; otherwise the SDK's status
     */
    public static native int KX_CC_EventNotificationOff(Handle handle, String eventName);

    /**
     * Sets how long the GigE stream receiver waits for the packets of a frame.
     *
     * @param handle the device
     * @param milliseconds the time-out, 0 or more
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code milliseconds} is negative; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetGvspTimeout(Handle handle, int milliseconds);

    /**
     * Sets how many times a lost GigE stream packet is asked for again.
     *
     * @param handle the device
     * @param times the number of requests, 0 or more
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code times} is negative; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetResendMaxRetryTimes(Handle handle, int times);

    /**
     * Sets the time between two requests for the same lost GigE stream packet.
     *
     * @param handle the device
     * @param milliseconds the interval, 0 or more
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code milliseconds} is negative; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetResendTimeInterval(Handle handle, int milliseconds);

    /**
     * Opens the device for a firmware upgrade by {@link #KX_CC_LocalUpgrade}.
     *
     * @param handle the device
     * @param accessMode 1 exclusive, 3 control, 7 monitor
     * @param switchoverKey the switchover key; the SDK reads its 16 bits unsigned
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_OpenDeviceForUpgrade(Handle handle, int accessMode, short switchoverKey);

    /**
     * Writes a firmware file to the device. {@link #KX_CC_GetUpgradeProcess} reports the progress.
     * The path reaches the SDK as UTF-8 bytes (see <a href="#paths">Paths</a>).
     *
     * @param handle a device opened by {@link #KX_CC_OpenDeviceForUpgrade}
     * @param firmwarePath the firmware file
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code firmwarePath} is null or holds a NUL or an unpaired surrogate; otherwise the
     *         SDK's status
     */
    public static native int KX_CC_LocalUpgrade(Handle handle, String firmwarePath);

    /**
     * Tells whether the device still answers.
     *
     * @param handle the device
     * @return the SDK's answer unchanged: 1 when the device answers, 0 when not; 0 also when
     *         {@code handle} is null
     */
    public static native int KX_CC_IsDeviceConnected(Handle handle);

    /**
     * Discards the frames waiting in the device's image buffers.
     *
     * @param handle the device
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_ClearImageBuffer(Handle handle);

    /**
     * Sets the time-out of a USB3 device's synchronous control transfers.
     *
     * @param handle the device
     * @param milliseconds the time-out, 0 or more
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code milliseconds} is negative; otherwise the SDK's status
     */
    public static native int KX_USB_SetSyncTimeOut(Handle handle, int milliseconds);

    /**
     * Sets how long a GigE control command waits for the device's acknowledgement.
     *
     * @param handle the device
     * @param milliseconds the time-out, passed untested
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetGvcpTimeout(Handle handle, int milliseconds);

    /**
     * Sets how many times an unanswered GigE control command is sent again.
     *
     * @param handle the device
     * @param times the number of retries, passed untested
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetRetryGvcpTimes(Handle handle, int times);

    /**
     * Sets the quality of the SDK's Bayer-to-colour conversion of frames.
     *
     * @param handle the device
     * @param quality the SDK's quality level, passed untested
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetBayerCvtQuality(Handle handle, int quality);

    /**
     * Ends the recording that {@code KX_CC_StartRecord} began and closes its file.
     *
     * @param handle the device
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_StopRecord(Handle handle);

    /**
     * Drops the feature values the SDK has cached, so that the next reads ask the device.
     *
     * @param handle the device
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_InvalidateNodes(Handle handle);

    /**
     * Forces an IP configuration on a GigE device, for example one outside this host's subnet.
     * Each address is an int with the first dotted number in the most significant byte:
     * 192.168.1.10 is {@code 0xC0A8010A}.
     *
     * @param handle the device
     * @param ip the new address, nonzero
     * @param subnetMask the new subnet mask, nonzero
     * @param gateway the new default gateway, nonzero
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if any of the three is 0; otherwise the SDK's status
     */
    public static native int KX_GIGE_ForceIpEx(Handle handle, int ip, int subnetMask, int gateway);

    /**
     * Sets the baud rate of a Camera Link device's serial line.
     *
     * @param handle the device
     * @param baudrate the rate as the SDK codes it, one of those {@link #KX_CAML_GetSupportBaudrates}
     *        reports; nonzero
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code baudrate} is 0; otherwise the SDK's status
     */
    public static native int KX_CAML_SetDeviceBaudrate(Handle handle, int baudrate);

    /**
     * Sets the time-out of control commands on a Camera Link device's serial line.
     *
     * @param handle the device
     * @param milliseconds the time-out, nonzero
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code milliseconds} is 0; otherwise the SDK's status
     */
    public static native int KX_CAML_SetGenCPTimeOut(Handle handle, int milliseconds);

    /**
     * Sets the size of one USB3 stream transfer.
     *
     * @param handle the device
     * @param bytes the size, nonzero
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code bytes} is 0; otherwise the SDK's status
     */
    public static native int KX_USB_SetTransferSize(Handle handle, int bytes);

    /**
     * Sets how many USB3 stream transfers are kept in flight at once.
     *
     * @param handle the device
     * @param ways the number of transfers, nonzero
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code ways} is 0; otherwise the SDK's status
     */
    public static native int KX_USB_SetTransferWays(Handle handle, int ways);

    /**
     * Sets how many buffers a USB3 device's events are queued in.
     *
     * @param handle the device
     * @param count the number of buffers, nonzero
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code count} is 0; otherwise the SDK's status
     */
    public static native int KX_USB_SetEventNodeNum(Handle handle, int count);

    /**
     * Opens the SDK's own feature dialog for the device, where the SDK has one.
     *
     * @param handle the device
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_OpenParamsGUI(Handle handle);

    /**
     * Switches the filter of the SDK's Bayer-to-colour conversion on or off.
     *
     * @param handle the device
     * @param enable true to switch on
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetBayerFilterEnable(Handle handle, boolean enable);

    /**
     * Sets the gamma the SDK applies when it converts Bayer frames to colour.
     *
     * @param handle the device
     * @param gamma the gamma value, passed untested
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetBayerGammaValue(Handle handle, float gamma);

    /**
     * Sets how many frames the output queue holds, as used by
     * {@link KX_GRAB_STRATEGY#KX_GrabStrategy_LatestImages}.
     *
     * @param handle the device
     * @param size the number of frames, passed untested
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetOutputQueueSize(Handle handle, int size);

    /**
     * Sets the GigE network transfer mode.
     *
     * @param handle the device
     * @param mode the SDK's mode number, passed untested
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetNetTransMode(Handle handle, int mode);

    /**
     * Opens a frame-grabber interface, with no configuration.
     *
     * @param interfaceHandle a {@code Handle} holding an interface handle, not a device handle
     * @return 0 on success; {@link #ERR_HANDLE} if {@code interfaceHandle} is null; otherwise the
     *         SDK's status
     */
    public static native int KX_CC_OpenInterface(Handle interfaceHandle);

    /**
     * Closes a frame-grabber interface.
     *
     * @param interfaceHandle a {@code Handle} holding an interface handle, not a device handle
     * @return 0 on success; {@link #ERR_HANDLE} if {@code interfaceHandle} is null; otherwise the
     *         SDK's status
     */
    public static native int KX_CC_CloseInterface(Handle interfaceHandle);

    /**
     * Chooses which frames the SDK keeps for the device and in what order it hands them out.
     *
     * @param handle the device
     * @param strategy the strategy
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code strategy} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetGrabStrategy(Handle handle, KX_GRAB_STRATEGY strategy);

    // ---- Boxed getters: the result overwrites an Integer's value ----

    /**
     * Reads the GigE stream packet time-out, in milliseconds. Writes {@code value} always.
     * Prefer {@link #KX_GIGE_GetGvspTimeoutEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetGvspTimeout(Handle handle, Integer value);

    /**
     * Reads how many times a lost GigE stream packet is asked for again. Writes {@code value}
     * always. Prefer {@link #KX_GIGE_GetResendMaxRetryTimesEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetResendMaxRetryTimes(Handle handle, Integer value);

    /**
     * Reads the time between two requests for a lost GigE stream packet, in milliseconds. Writes
     * {@code value} always. Prefer {@link #KX_GIGE_GetResendTimeIntervalEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetResendTimeInterval(Handle handle, Integer value);

    /**
     * Reads the progress of a firmware upgrade, in percent. Writes {@code value} always.
     * Prefer {@link #KX_CC_GetUpgradeProcessEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_CC_GetUpgradeProcess(Handle handle, Integer value);

    /**
     * Reads how many frames wait in the image buffers to be fetched. Writes {@code value} always.
     * Prefer {@link #KX_CC_GetValidImageNumEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_CC_GetValidImageNum(Handle handle, Integer value);

    /**
     * Reads the time-out of a USB3 device's synchronous control transfers, in milliseconds.
     * Writes {@code value} on success only. Prefer {@link #KX_USB_GetSyncTimeOutEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_USB_GetSyncTimeOut(Handle handle, Integer value);

    /**
     * Reads the GigE control command time-out, in milliseconds. Writes {@code value} on success
     * only. Prefer {@link #KX_GIGE_GetGvcpTimeoutEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetGvcpTimeout(Handle handle, Integer value);

    /**
     * Reads how many times an unanswered GigE control command is sent again. Writes {@code value}
     * on success only. Prefer {@link #KX_GIGE_GetRetryGvcpTimesEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetRetryGvcpTimes(Handle handle, Integer value);

    /**
     * Reads the baud rate of a Camera Link device's serial line, as the SDK codes it. Writes
     * {@code value} on success only. Prefer {@link #KX_CAML_GetDeviceBaudrateEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_CAML_GetDeviceBaudrate(Handle handle, Integer value);

    /**
     * Reads the baud rates a Camera Link device supports, one bit per rate (9600 is bit 0 up to
     * 921600 at bit 7). Writes {@code value} on success only. Prefer
     * {@link #KX_CAML_GetSupportBaudratesEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_CAML_GetSupportBaudrates(Handle handle, Integer value);

    /**
     * Reads the size of one USB3 stream transfer, in bytes. Writes {@code value} on success only.
     * Prefer {@link #KX_USB_GetTransferSizeEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_USB_GetTransferSize(Handle handle, Integer value);

    /**
     * Reads how many USB3 stream transfers are kept in flight at once. Writes {@code value} on
     * success only. Prefer {@link #KX_USB_GetTransferWaysEx}.
     *
     * @param handle the device
     * @param value an unshared box made with {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_USB_GetTransferWays(Handle handle, Integer value);

    // ---- Holder getters: the result lands in the int field value of any object ----

    /**
     * Reads the GigE stream packet time-out, in milliseconds. Writes {@code value} always.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetGvspTimeoutEx(Handle handle, Object value);

    /**
     * Reads how many times a lost GigE stream packet is asked for again. Writes {@code value}
     * always.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetResendMaxRetryTimesEx(Handle handle, Object value);

    /**
     * Reads the time between two requests for a lost GigE stream packet, in milliseconds. Writes
     * {@code value} always.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetResendTimeIntervalEx(Handle handle, Object value);

    /**
     * Reads the progress of a firmware upgrade, in percent. Writes {@code value} always.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_CC_GetUpgradeProcessEx(Handle handle, Object value);

    /**
     * Reads how many frames wait in the image buffers to be fetched. Writes {@code value} always.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_CC_GetValidImageNumEx(Handle handle, Object value);

    /**
     * Reads the time-out of a USB3 device's synchronous control transfers, in milliseconds.
     * Writes {@code value} always, unlike {@link #KX_USB_GetSyncTimeOut}.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_USB_GetSyncTimeOutEx(Handle handle, Object value);

    /**
     * Reads the GigE control command time-out, in milliseconds. Writes {@code value} always,
     * unlike {@link #KX_GIGE_GetGvcpTimeout}.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetGvcpTimeoutEx(Handle handle, Object value);

    /**
     * Reads how many times an unanswered GigE control command is sent again. Writes {@code value}
     * always, unlike {@link #KX_GIGE_GetRetryGvcpTimes}.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetRetryGvcpTimesEx(Handle handle, Object value);

    /**
     * Reads the baud rate of a Camera Link device's serial line, as the SDK codes it. Writes
     * {@code value} always, unlike {@link #KX_CAML_GetDeviceBaudrate}.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_CAML_GetDeviceBaudrateEx(Handle handle, Object value);

    /**
     * Reads the baud rates a Camera Link device supports, one bit per rate (9600 is bit 0 up to
     * 921600 at bit 7). Writes {@code value} always, unlike {@link #KX_CAML_GetSupportBaudrates}.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_CAML_GetSupportBaudratesEx(Handle handle, Object value);

    /**
     * Reads the size of one USB3 stream transfer, in bytes. Writes {@code value} always, unlike
     * {@link #KX_USB_GetTransferSize}.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_USB_GetTransferSizeEx(Handle handle, Object value);

    /**
     * Reads how many USB3 stream transfers are kept in flight at once. Writes {@code value}
     * always, unlike {@link #KX_USB_GetTransferWays}.
     *
     * @param handle the device
     * @param value an object with a non-final int field {@code value}, best a
     *        {@link KxCameraControlDefines.KX_INT_VALUE_HOLDER} (see <a href="#boxed">Boxed getters</a>)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code value} is null or a shared box; otherwise the SDK's status
     */
    public static native int KX_USB_GetTransferWaysEx(Handle handle, Object value);

    // ---- Devices: enumeration, device information and handle creation ----

    /**
     * Lists the devices the SDK finds on the transport layers of a mask.
     *
     * @param transportMask an OR of {@code KX_TLAYER_} constants of {@link KxCameraControlDefines},
     *        {@link KxCameraControlDefines#KX_TLAYER_ALL} for every transport; passed to the SDK
     *        unchanged
     * @return a new list of new records, one per device (at most 256) in the order the SDK gives
     *         them; empty when no device is found. Each record holds the header and the nested
     *         object of its transport; one of a transport the library does not know holds the
     *         header only.
     * @throws CameraControlException when the SDK fails: {@code errCode} is the SDK's status,
     *         {@code errMsg} "EnumDevices Failed!"
     */
    public static ArrayList<KX_CC_DEVICE_INFO> KX_CC_EnumDevices(int transportMask)
        throws CameraControlException {
        byte[][] slot = DeviceRecords.slot();
        return DeviceRecords.list(slot, listDevices(transportMask, slot[0]));
    }

    // The enumerations' records as bytes, in the thread's array when they fit, else in a new one;
    // DeviceRecords builds the objects from them.
    private static native byte[] listDevices(int transportMask, byte[] reused) throws CameraControlException;

    private static native byte[] listDevicesOf(int transportMask, String manufacturerName, byte[] reused)
        throws CameraControlException;

    private static native byte[] listDevicesSorted(int transportMask, String manufacturerName, int sortMethod,
            byte[] reused) throws CameraControlException;

    private static native byte[] listInterfaceDevices(Handle interfaceHandle, byte[] reused)
        throws CameraControlException;

    /** Checks the Java reader's rows against the library's: the record's size, each row's offset and width. */
    static native int deviceRecordRows(String rows, int[] places);

    /** A text field as the library's field-by-field copy makes it, for bytes the Java decoding leaves. */
    static native String deviceText(byte[] bytes, int offset, int width, boolean checked);

    /**
     * Lists the devices of one manufacturer that the SDK finds on the transport layers of a mask,
     * as {@link #KX_CC_EnumDevices} does.
     *
     * @param transportMask an OR of {@code KX_TLAYER_} constants, passed to the SDK unchanged
     * @param manufacturerName the manufacturer name the devices must carry, in modified UTF-8 for
     *        the SDK; an empty String lists the devices of every manufacturer
     * @return a new list of new records, one per device, in the SDK's order; empty when none matches
     * @throws CameraControlException with {@code errCode} {@link #ERR_PARAMETER} and {@code errMsg}
     *         "EnumDevices Failed!" if {@code manufacturerName} is null (the SDK is not called);
     *         with the SDK's status and the same message when the SDK fails
     */
    public static ArrayList<KX_CC_DEVICE_INFO> KX_CC_EnumDevicesEx(int transportMask,
                                                                 String manufacturerName)
        throws CameraControlException {
        byte[][] slot = DeviceRecords.slot();
        return DeviceRecords.list(slot, listDevicesOf(transportMask, manufacturerName, slot[0]));
    }

    /**
     * Lists the devices of one manufacturer, as {@link #KX_CC_EnumDevicesEx} does, in the order of
     * a sort method.
     *
     * @param transportMask an OR of {@code KX_TLAYER_} constants, passed to the SDK unchanged
     * @param manufacturerName the manufacturer name the devices must carry; an empty String lists
     *        the devices of every manufacturer
     * @param sortMethod one of the {@code KX_SORT_} constants of {@link KxCameraControlDefines},
     *        passed to the SDK unchanged
     * @return a new list of new records, one per device, in the order the SDK sorted them; empty
     *         when none matches
     * @throws CameraControlException with {@code errCode} {@link #ERR_PARAMETER} and {@code errMsg}
     *         "EnumDevices Failed!" if {@code manufacturerName} is null (the SDK is not called);
     *         with the SDK's status and the same message when the SDK fails
     */
    public static ArrayList<KX_CC_DEVICE_INFO> KX_CC_EnumDevicesEx2(int transportMask,
                                                                  String manufacturerName,
                                                                  int sortMethod)
        throws CameraControlException {
        byte[][] slot = DeviceRecords.slot();
        return DeviceRecords.list(slot, listDevicesSorted(transportMask, manufacturerName, sortMethod, slot[0]));
    }

    /**
     * Lists the cameras connected to a frame-grabber interface.
     *
     * @param interfaceHandle an opened interface (see {@link #KX_CC_OpenInterface})
     * @return a new list of new records, one per camera, in the SDK's order; empty when none
     * @throws CameraControlException with {@code errCode} {@link #ERR_HANDLE} and {@code errMsg}
     *         "Handle is null!" if {@code interfaceHandle} is null (the SDK is not called); with the
     *         SDK's status and {@code errMsg} "EnumDevicesByInterface failed!" when the SDK fails
     */
    public static ArrayList<KX_CC_DEVICE_INFO> KX_CC_EnumDevicesByInterface(Handle interfaceHandle)
        throws CameraControlException {
        byte[][] slot = DeviceRecords.slot();
        return DeviceRecords.list(slot, listInterfaceDevices(interfaceHandle, slot[0]));
    }

    /**
     * Fills a record with the SDK's description of a device. The header is written, and the
     * nested object of the device's transport that {@code info} already holds; a null nested
     * object stays null. Never throws.
     *
     * @param handle the device; the SDK may require it opened
     * @param info the record to fill, usually a new {@link KX_CC_DEVICE_INFO}
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code info} is null; otherwise the SDK's status, and {@code info} is left as it was
     */
    public static native int KX_CC_GetDeviceInfo(Handle handle, KX_CC_DEVICE_INFO info);

    /**
     * Creates a handle for the device a record describes, with the SDK's log for it; the device is
     * not opened. The SDK receives the record rebuilt from {@code info}'s fields: the header and the
     * nested object its {@code transportLayerType} selects, or the header only when the library
     * does not know that transport. Release the handle with {@code KX_CC_DestroyHandle}.
     *
     * @param info the device, usually a record from an enumeration
     * @return a new {@link Handle} whose {@code handle} holds the SDK's handle
     * @throws CameraControlException with {@code errCode} {@link #ERR_PARAMETER} and {@code errMsg}
     *         "device info is null" if {@code info} is null (the SDK is not called); with the SDK's
     *         status and {@code errMsg} "CreateHandle fail" when the SDK fails, for example when it
     *         knows no such device
     */
    public static native Handle KX_CC_CreateHandle(KX_CC_DEVICE_INFO info) throws CameraControlException;

    /**
     * Creates a handle for the device a record describes, as {@link #KX_CC_CreateHandle(KX_CC_DEVICE_INFO)}
     * does, with or without the SDK's log for it.
     *
     * @param info the device, usually a record from an enumeration
     * @param withLog true to have the SDK keep its log for the handle, false for none
     * @return a new {@link Handle} whose {@code handle} holds the SDK's handle
     * @throws CameraControlException with {@code errCode} {@link #ERR_PARAMETER} and {@code errMsg}
     *         "device info is null" if {@code info} is null (the SDK is not called); with the SDK's
     *         status and {@code errMsg} "CreateHandle fail" when the SDK fails
     */
    public static native Handle KX_CC_CreateHandle(KX_CC_DEVICE_INFO info, boolean withLog)
        throws CameraControlException;

    /**
     * Tells whether the device a record describes can be opened in an access mode now. The SDK
     * receives the record rebuilt from {@code info}'s fields, as for {@link #KX_CC_CreateHandle}.
     * Never throws.
     *
     * @param info the device, usually a record from an enumeration
     * @param accessMode one of the {@code KX_ACCESS_} constants of {@link KxCameraControlDefines}
     *        (1 exclusive, 3 control, 7 monitor), passed to the SDK unchanged
     * @return the SDK's answer unchanged, not a status: 1 when the device can be opened so, 0 when
     *         not; 0 also when {@code info} is null (the SDK is not called)
     */
    public static native int KX_CC_IsDeviceAccessible(KX_CC_DEVICE_INFO info, int accessMode);

    // ---- Handle release ----

    /**
     * Destroys a device handle. The SDK handle goes first: grabbing stops and the device closes if
     * they have not. Then the library frees the native state of every callback registered on the
     * {@link Handle} (image, event and exception) and sets {@code imageCallParam},
     * {@code eventCallParam} and {@code exceptionCallParam} to 0; afterwards it keeps no reference
     * to the callback objects or to the {@code Handle}, so they can be collected. Call it once per
     * handle; afterwards the {@code Handle} must not be used again: its {@code handle} field still
     * holds the old number, which the SDK no longer knows.
     *
     * <p>Called from an application thread, it returns only when no callback of the handle can run
     * any more. It may also be called from inside any callback, of this handle or another: it then
     * returns at once and takes effect when that callback returns, and no further frame or event of
     * the handle is delivered after it. From the handle's own callback it thus returns before that
     * callback has ended; the callback's arguments (the array, the record, the {@code Handle}) stay
     * valid until it returns (see <a href="#callbacks">Callbacks</a>).
     *
     * @param handle the device handle
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_DestroyHandle(Handle handle);

    // ---- Frames ----

    /**
     * Copies the next frame the grabbing device delivers into {@code data} and describes it in
     * {@code info}, waiting up to {@code timeoutMs} for it.
     *
     * <p>The SDK writes at most {@code data.length} bytes, from index 0; {@code info.frameLen} says
     * how many are the frame's. A frame that does not fit is refused with {@link #ERR_BUFFER}, and
     * the SDK keeps it queued for the next fetch; size the array for the largest frame the device
     * may send (for Mono8, width × height bytes). On any failure {@code info} is left as it was (the
     * array may hold what the SDK wrote). Chunks of the frame are copied into
     * {@link KX_FRAME_OUT_INFO#chuckInfos} as new objects.
     *
     * @param handle a grabbing device
     * @param data the array that receives the image bytes
     * @param info the record that receives the frame's description
     * @param timeoutMs how long to wait for a frame, in milliseconds, 0 or more
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code data} or {@code info} is null or {@code timeoutMs} negative (the SDK is not
     *         called), or if the frame has chunks and {@code info.chuckInfos} is null;
     *         {@link #ERR_RESOURCE} if the SDK reports chunks but gives none; otherwise the SDK's
     *         status: {@link #ERR_BUFFER} (0x8000000A) when the frame does not fit in {@code data},
     *         0x80000102 when no frame came within the time-out, 0x80000101 when the device is not
     *         grabbing
     */
    public static int KX_CC_GetOneFrameTimeout(Handle handle, byte[] data, KX_FRAME_OUT_INFO info,
                                               int timeoutMs) {
        long[] slots = FETCH_SLOTS.get();
        boolean javaMayWrite = info != null && info.getClass() == KX_FRAME_OUT_INFO.class;
        int status = fetchOneFrame(handle, data, info, timeoutMs, slots, javaMayWrite);
        if (slots[SLOT_JAVA_WRITES] != 0)
            ImageDelivery.fillWithChunkCount(info, slots, pixelTypeAt(slots), 0);
        return status;
    }

    /*
     * The fetches over private natives: the native fills this thread's array with the record's
     * values as the frame callback's writer takes them (then whether Java writes the record, a
     * lent buffer's address and the pixel type's ordinal), and Java writes the record, which costs
     * a fraction of writing its fields one by one through JNI. The native writes the record itself
     * where Java's writes would not be its own: a record of a subclass, a frame with chunks, a
     * pixel type the enum's table does not answer. A nested call on the same thread (from a
     * callback) finds the array free again: the native writes it last, whatever the outcome, and
     * nothing runs before it is read.
     */
    private static final int SLOT_JAVA_WRITES = 27;
    private static final int SLOT_ADDRESS = 28;
    private static final int SLOT_PIXEL_TYPE = 29;
    private static final ThreadLocal<long[]> FETCH_SLOTS = ThreadLocal.withInitial(() -> new long[30]);
    private static final KxGvspPixelType[] PIXEL_TYPES = KxGvspPixelType.values();

    private static KxGvspPixelType pixelTypeAt(long[] slots) {
        int ordinal = (int) slots[SLOT_PIXEL_TYPE];
        return ordinal >= 0 ? PIXEL_TYPES[ordinal] : null;
    }

    /** A thread's arrays for the typed getters: the record's values, then what Java appends. */
    private static final class ThreadSlots {
        final long[] longs = new long[5];
        final int[] ints = new int[3 + 68];  // written, current value, count, KXCC_ENUM_SUPPORTED_MAX values
        final Integer[] boxes = new Integer[68];
    }

    private static final ThreadLocal<ThreadSlots> THREAD_SLOTS = ThreadLocal.withInitial(ThreadSlots::new);

    private static native int fetchOneFrame(Handle handle, byte[] data, KX_FRAME_OUT_INFO info, int timeoutMs,
            long[] slots, boolean javaMayWrite);

    private static native int lendImageBuffer(Handle handle, KX_FRAME_OUT frame, int timeoutMs, long[] slots,
            boolean javaMayWrite);

    /**
     * Borrows the buffer of the next frame from the SDK and copies its bytes into
     * {@code frame.buffer}, waiting up to {@code timeoutMs} for it. Hand the buffer back with
     * {@link #KX_CC_FreeImageBuffer} passing the same {@code frame}: until then the SDK cannot use
     * it for new frames.
     *
     * <p>On success {@code frame.buffer} holds {@code frameLen} image bytes from index 0: the array
     * found there is reused when it is at least that long, its further elements untouched;
     * otherwise it is replaced by a new array of exactly {@code frameLen} bytes. {@code bufAddr}
     * receives the buffer's SDK address and {@code kxFrameOutInfo} the frame's description, its
     * chunks as new objects in {@code chuckInfos}. When a chunk error ends the call,
     * {@code buffer} and {@code bufAddr} are already written, so the buffer can still be returned.
     * On an SDK failure {@code frame} is left as it was.
     *
     * @param handle a grabbing device
     * @param frame the frame-out that receives the buffer, its copy and its description
     * @param timeoutMs how long to wait for a frame, in milliseconds; passed to the SDK unchanged,
     *        which reads it unsigned, so a negative value is not refused but waits for a very long
     *        time (-1: about 49 days)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code frame} or its {@code kxFrameOutInfo} is null (the SDK is not called), or if
     *         the frame has chunks and {@code chuckInfos} is null; {@link #ERR_BUFFER} if the Java
     *         copy cannot be created; {@link #ERR_RESOURCE} if the SDK reports chunks but gives
     *         none; otherwise the SDK's status: 0x80000102 when no frame came within the time-out,
     *         0x80000101 when the device is not grabbing
     */
    public static int KX_CC_GetImageBuffer(Handle handle, KX_FRAME_OUT frame, int timeoutMs) {
        long[] slots = FETCH_SLOTS.get();
        KX_FRAME_OUT_INFO info = frame != null ? frame.kxFrameOutInfo : null;
        boolean javaMayWrite = frame != null && frame.getClass() == KX_FRAME_OUT.class && info != null
                && info.getClass() == KX_FRAME_OUT_INFO.class;
        int status = lendImageBuffer(handle, frame, timeoutMs, slots, javaMayWrite);
        if (slots[SLOT_JAVA_WRITES] != 0) {
            frame.bufAddr = slots[SLOT_ADDRESS];
            ImageDelivery.fillWithChunkCount(info, slots, pixelTypeAt(slots), 0);
        }
        return status;
    }

    /**
     * Hands a buffer lent by {@link #KX_CC_GetImageBuffer} back to the SDK. The SDK identifies it by
     * {@code frame.bufAddr}; it receives {@code kxFrameOutInfo} rebuilt from its fields too, without
     * chunks. {@code frame.buffer} is not touched and stays valid.
     *
     * <p>The library keeps no list of lent buffers: an address this handle did not lend, or one
     * returned already, is the SDK's to refuse, with a nonzero status.
     *
     * @param handle the device that lent the buffer
     * @param frame the frame-out the buffer was lent into, its {@code bufAddr} unchanged
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code frame}, its {@code kxFrameOutInfo} or that record's {@code pixelType} is
     *         null (the SDK is not called and the buffer stays lent); otherwise the SDK's status
     */
    public static int KX_CC_FreeImageBuffer(Handle handle, KX_FRAME_OUT frame) {
        KX_FRAME_OUT_INFO info = frame != null ? frame.kxFrameOutInfo : null;
        if (handle == null || info == null || info.pixelType == null || frame.getClass() != KX_FRAME_OUT.class
                || info.getClass() != KX_FRAME_OUT_INFO.class)
            return giveBackImageBuffer(handle, frame, null, 0);  // the native reads the record and refuses
        int pixelType = info.pixelType.getnValue();  // before the array is filled: it runs Java code
        long[] slots = FETCH_SLOTS.get();
        ImageDelivery.carriersOf(info, slots);
        slots[SLOT_ADDRESS] = frame.bufAddr;
        return giveBackImageBuffer(handle, frame, slots, pixelType);
    }

    /** With {@code slots} null the native reads {@code frame} itself; otherwise the record Java read. */
    private static native int giveBackImageBuffer(Handle handle, KX_FRAME_OUT frame, long[] slots, int pixelType);

    /**
     * Copies the next frame, converted by the SDK to 24-bit RGB (red, green, blue bytes for each
     * pixel, rows top-down, width × 3 bytes a row without padding), into {@code data}, waiting up to
     * {@code timeoutMs} for it. {@code info} describes the converted bytes: {@code frameLen} is
     * width × height × 3 and {@code pixelType} RGB8.
     *
     * <p>Unlike {@link #KX_CC_GetOneFrameTimeout}, {@code info} is written whatever the SDK
     * answers: after a failure it holds what the SDK left in the record, zeros if nothing. Chunks
     * of the frame are copied into {@link KX_FRAME_OUT_INFO#chuckInfos} as new objects.
     *
     * @param handle a grabbing device
     * @param data the array that receives the converted image; at least width × height × 3 bytes
     * @param dataSize not read: the SDK is given {@code data.length}
     * @param info the record that receives the description
     * @param timeoutMs how long to wait for a frame, in milliseconds, 0 or more
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code data} or {@code info} is null or {@code timeoutMs} negative (the SDK is not
     *         called and nothing is written), or if the frame has chunks and
     *         {@code info.chuckInfos} is null; {@link #ERR_RESOURCE} if the SDK reports chunks but
     *         gives none; otherwise the SDK's status: {@link #ERR_BUFFER} (0x8000000A) when the
     *         converted frame does not fit in {@code data}, 0x80000102 when no frame came within the
     *         time-out, 0x80000101 when the device is not grabbing
     */
    public static native int KX_CC_GetImageForRGB(Handle handle, byte[] data, int dataSize, KX_FRAME_OUT_INFO info,
                                                  int timeoutMs);

    /**
     * Copies the next frame, converted by the SDK to 24-bit BGR (blue, green, red bytes for each
     * pixel), into {@code data}, as {@link #KX_CC_GetImageForRGB} does for RGB; {@code pixelType}
     * of {@code info} is then BGR8.
     *
     * @param handle a grabbing device
     * @param data the array that receives the converted image; at least width × height × 3 bytes
     * @param dataSize not read: the SDK is given {@code data.length}
     * @param info the record that receives the description, whatever the SDK answers
     * @param timeoutMs how long to wait for a frame, in milliseconds, 0 or more
     * @return as {@link #KX_CC_GetImageForRGB}
     */
    public static native int KX_CC_GetImageForBGR(Handle handle, byte[] data, int dataSize, KX_FRAME_OUT_INFO info,
                                                  int timeoutMs);

    /**
     * Writes the next frame into {@code data} as a complete Windows bitmap file image, waiting up to
     * {@code timeoutMs} for it; write {@code data} to a {@code .bmp} file as it is.
     *
     * <p>The bitmap: a 54-byte header (14-byte file header, 40-byte information header, no colour
     * table), then the pixels at 24 bits, blue, green, red, rows top-down (the header's height is
     * negative). Rows are NOT padded to a multiple of 4 bytes as the format asks: each row is exactly
     * width × 3 bytes, the pixel area width × height × 3. Readers that expect padding, such as
     * {@code javax.imageio}, read these bitmaps correctly only when width × 3 is a multiple of 4,
     * that is, when the width is a multiple of 4. A monochrome frame becomes grey, each byte
     * repeated as blue, green and red.
     *
     * <p>The call first measures the waiting frame, writing {@code info}'s fields from that
     * measurement whatever its result, then fetches the frame into the bitmap and writes them again.
     * After success {@code frameLen} is the size of the whole bitmap, 54 + width × height × 3.
     *
     * <p>An array too small for the bitmap is refused with {@link #ERR_BUFFER} before anything is
     * written to it. {@code frameLen} then holds the raw frame length the SDK reported when
     * {@code data} is shorter than the raw frame, and the bitmap's size when it is not; in both
     * cases {@code width} and {@code height} tell the array needed:
     * {@code 54 + width * height * 3} bytes. A frame refused for its size stays queued, so a
     * retry with a large enough array gets that frame.
     *
     * <p>{@link KX_FRAME_OUT_INFO#UnparsedChunkNum} counts the frame's chunks, and only the first
     * chunk is copied, into {@link KX_FRAME_OUT_INFO#chuckInfo} if that is not null.
     *
     * @param handle a grabbing device
     * @param data the array that receives the bitmap; 54 + width × height × 3 bytes
     * @param info the record that receives the description
     * @param timeoutMs how long to wait for a frame, in milliseconds, 0 or more
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code data} or {@code info} is null or {@code timeoutMs} negative (the SDK is not
     *         called and nothing is written), if the frame's width or height is 0, or if the frame
     *         has chunks and {@code info.chuckInfo} has no {@code ChunkData} array;
     *         {@link #ERR_RESOURCE} if the SDK reports chunks but gives none; {@link #ERR_BUFFER}
     *         (0x8000000A) when {@code data} is too small; otherwise the SDK's status: 0x80000102
     *         when no frame came within the time-out, 0x80000101 when the device is not grabbing
     */
    public static native int KX_CC_GetBitmapTimeout(Handle handle, byte[] data, KX_FRAME_OUT_INFO info,
                                                    int timeoutMs);

    // ---- Callbacks ----
    //
    // Each registration keeps its native state in a context field of the Handle, made on the first
    // registration and kept, through unregistrations, until KX_CC_DestroyHandle frees it.

    /**
     * Has every frame of the device delivered to {@code callback} on the SDK's acquisition thread,
     * instead of queued for {@link #KX_CC_GetOneFrameTimeout} and the other fetches. Register before
     * {@link #KX_CC_StartGrabbing} to receive every frame from the first. See
     * {@link CameraImageCallBack} for what the callback may and may not do.
     *
     * <p>A later registration, of either image-callback kind, replaces the object for the frames
     * that follow. A null {@code callback} unregisters: frames are queued for the fetches again.
     * A registration the SDK refuses leaves the callbacks as they were: the previous registration,
     * if any, stays.
     *
     * <p>The registration may be made from inside any callback, of this handle or another, and
     * while frames are delivered: each frame goes wholly to either the old or the new callback
     * (see <a href="#callbacks">Callbacks</a>).
     *
     * <p>The first registration stores the library's native state for the image callback in
     * {@link Handle#imageCallParam}; it stays there, through unregistrations and failed
     * registrations, until {@link #KX_CC_DestroyHandle}, and it holds the registered object and
     * the {@code Handle}, so neither can be garbage-collected before then.
     * {@code KX_CC_DestroyHandle} destroys the SDK handle first, then, once no callback of the
     * handle can run any more, frees that state and sets the context fields to 0; afterwards the
     * library keeps no reference to the callback objects or the {@code Handle}.
     *
     * @param handle the device
     * @param callback the object to call for each frame, or null to unregister
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_RegisterImageCallBack(Handle handle, CameraImageCallBack callback);

    /**
     * Has every frame of the device delivered to {@code callback}, with the {@code Handle}, as
     * {@link #KX_CC_RegisterImageCallBack(Handle, CameraImageCallBack)} does. See
     * {@link KxCameraControlDefines.ImageCallBack} for what the callback may and may not do.
     *
     * <p>A later registration, of either image-callback kind, replaces the object for the frames
     * that follow; one the SDK refuses leaves the callbacks as they were. A null {@code callback}
     * unregisters; the library's native state, in {@link Handle#imageCallParam}, stays until
     * {@link #KX_CC_DestroyHandle}, holding the registered object and the {@code Handle}. As with
     * the other form, the registration may be made from inside any callback and while frames are
     * delivered: each frame goes wholly to either the old or the new callback.
     *
     * @param handle the device; it is the third argument of every call of {@code callback}
     * @param callback the object to call for each frame, or null to unregister
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_RegisterImageCallBack(Handle handle, KxCameraControlDefines.ImageCallBack callback);

    /**
     * Has the device events named {@code eventName} delivered to a callback on an SDK thread. The
     * device sends an event only after {@link #KX_CC_EventNotificationOn} for its name. See
     * {@link CameraEventCallBack} for what the callback may and may not do.
     *
     * <p><b>One object for all events.</b> The named and all-event registrations of one
     * {@code Handle} share one record, which holds one callback object: the later registration of
     * either kind, for any name, decides which object, and with which of the two signatures,
     * receives every later event. Only the method depends on the kind of delivery:
     * events of a registered name call {@code OnEventCallBack}, all events call
     * {@code OnAllEventCallBack}. So after registering A for {@code "ExposureEnd"} and then B with
     * {@link #KX_CC_RegisterAllEventCallBack(Handle, CameraAllEventCallBack)}, the
     * {@code "ExposureEnd"} events call B's {@code OnEventCallBack}: B must implement
     * {@link CameraEventCallBack} as well. An event whose method the object lacks is not delivered
     * (the library prints the {@link NoSuchMethodError}). Registering one object that implements
     * both interfaces of a kind keeps this simple.
     *
     * <p>A null {@code callback} unregisters the name; it leaves the shared object as it is, so the
     * registrations that remain keep calling the latest registered object. The record, in
     * {@link Handle#eventCallParam}, stays until {@link #KX_CC_DestroyHandle} and holds that object
     * and the {@code Handle} until then.
     *
     * <p>The registration may be made from inside any callback, of this handle or another, and
     * while events are delivered: each event goes wholly to either the old or the new object. A
     * registration the SDK refuses, such as one for a name the device does not send, leaves the
     * callbacks as they were: the previous registration, if any, stays (see
     * <a href="#callbacks">Callbacks</a>).
     *
     * @param handle the device
     * @param eventName the event's feature name, such as {@code "ExposureEnd"}
     * @param callback the object whose {@code OnEventCallBack} the events of that name call, or
     *        null to unregister the name
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code eventName} is null, also with a null {@code callback}; otherwise the SDK's
     *         status, nonzero for a name the device does not send
     */
    public static native int KX_CC_RegisterEventCallBack(Handle handle, String eventName, CameraEventCallBack callback);

    /**
     * Has the device events named {@code eventName} delivered to {@code callback}, with the
     * {@code Handle}, as {@link #KX_CC_RegisterEventCallBack(Handle, String, CameraEventCallBack)}
     * does. The same sharing rule holds: the named and all-event registrations share one record per
     * {@code Handle}, so the later event registration of either kind decides which object, and which
     * signature, receives every later event. The registration may be made from inside any callback
     * and while events are delivered: each event goes wholly to either the old or the new object;
     * one the SDK refuses leaves the callbacks as they were. See
     * {@link KxCameraControlDefines.EventCallBack} for what the callback may and may not do.
     *
     * @param handle the device; it is the second argument of every call of {@code callback}
     * @param eventName the event's feature name, such as {@code "ExposureEnd"}
     * @param callback the object whose {@code OnEventCallBack} the events of that name call, or
     *        null to unregister the name
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code eventName} is null, also with a null {@code callback}; otherwise the SDK's
     *         status, nonzero for a name the device does not send
     */
    public static native int KX_CC_RegisterEventCallBack(Handle handle, String eventName,
                                                         KxCameraControlDefines.EventCallBack callback);

    /**
     * Has every device event delivered to {@code callback}'s {@code OnAllEventCallBack} on an SDK
     * thread, beside the callbacks registered for single names. The device sends an event only
     * after {@link #KX_CC_EventNotificationOn} for its name. See {@link CameraAllEventCallBack} for
     * what the callback may and may not do.
     *
     * <p>This registration shares one record per {@code Handle} with
     * {@link #KX_CC_RegisterEventCallBack(Handle, String, CameraEventCallBack)}: the later
     * registration of either kind decides which object, and with which of the two signatures,
     * receives every later event, named ones included. After this registration the events of
     * registered names therefore call {@code callback}'s {@code OnEventCallBack}; let
     * {@code callback} implement {@link CameraEventCallBack} too if names are registered. A null
     * {@code callback} unregisters and leaves the shared object as it is; the record, in
     * {@link Handle#eventCallParam}, stays until {@link #KX_CC_DestroyHandle}.
     *
     * <p>The registration may be made from inside any callback, of this handle or another, and
     * while events are delivered: each event goes wholly to either the old or the new object. A
     * registration the SDK refuses leaves the callbacks as they were: the previous registration, if
     * any, stays (see <a href="#callbacks">Callbacks</a>).
     *
     * @param handle the device
     * @param callback the object to call for each event, or null to unregister
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_RegisterAllEventCallBack(Handle handle, CameraAllEventCallBack callback);

    /**
     * Has every device event delivered to {@code callback}, with the {@code Handle}, as
     * {@link #KX_CC_RegisterAllEventCallBack(Handle, CameraAllEventCallBack)} does. The same
     * sharing rule holds: the named and all-event registrations share one record per
     * {@code Handle} and the later one decides which object is called, so with names registered
     * {@code callback} should implement {@link KxCameraControlDefines.EventCallBack} too. The
     * registration may be made from inside any callback and while events are delivered: each event
     * goes wholly to either the old or the new object; one the SDK refuses leaves the callbacks as
     * they were. See {@link KxCameraControlDefines.AllEventCallBack} for what the callback may and
     * may not do.
     *
     * @param handle the device; it is the second argument of every call of {@code callback}
     * @param callback the object to call for each event, or null to unregister
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_RegisterAllEventCallBack(Handle handle, KxCameraControlDefines.AllEventCallBack callback);

    /**
     * Has the SDK tell {@code callback} of exceptional conditions of the device or interface, such
     * as {@link KxCameraControlDefines#KX_EXCEPTION_DEVICE_DISCONNECTED}, on a thread of its own.
     * See {@link CameraExceptionCallBack} for what the callback may and may not do.
     *
     * <p>A later registration, of either kind, replaces the object; one the SDK refuses leaves the
     * callbacks as they were: the previous registration, if any, stays. A null {@code callback}
     * unregisters; the library's native state, in {@link Handle#exceptionCallParam}, stays until
     * {@link #KX_CC_DestroyHandle} (or the release of the interface) and holds the registered object
     * and the {@code Handle} until then.
     *
     * <p>The registration may be made from inside any callback, of this handle or another, and
     * while a condition is reported: each report goes wholly to either the old or the new object
     * (see <a href="#callbacks">Callbacks</a>).
     *
     * @param handle the device or interface
     * @param callback the object to tell, or null to unregister
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_RegisterExceptionCallBack(Handle handle, CameraExceptionCallBack callback);

    /**
     * Has the SDK tell {@code callback} of exceptional conditions, with the {@code Handle}, as
     * {@link #KX_CC_RegisterExceptionCallBack(Handle, CameraExceptionCallBack)} does, and as
     * safely from inside any callback or while a condition is reported: each report goes wholly to
     * either the old or the new object; a registration the SDK refuses leaves the callbacks as they
     * were. See {@link KxCameraControlDefines.ExceptionCallBack} for what the callback may and may
     * not do.
     *
     * @param handle the device or interface; it is the second argument of every call of
     *        {@code callback}
     * @param callback the object to tell, or null to unregister
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; otherwise the SDK's status
     */
    public static native int KX_CC_RegisterExceptionCallBack(Handle handle,
                                                             KxCameraControlDefines.ExceptionCallBack callback);

    // ---- Features: node values ----
    //
    // A node is a camera feature of the device's GenICam description, named as there ("Width",
    // "ExposureTime", "PixelFormat"). Each method makes one SDK call and returns its status; none
    // throws. A null Handle gives ERR_HANDLE, a null node name, output object or value String
    // ERR_PARAMETER, and then the SDK is not called and nothing is written. A getter writes its
    // output whatever the SDK answers: after a failure it holds what the SDK left in a record that
    // starts as zeros (0, 0.0, false or "" unless the SDK wrote something).

    /**
     * Sets an integer node.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "Width"}
     * @param value the new value, all 64 bits
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} is null; otherwise the SDK's status, for example when the node is
     *         unknown, not writable now, or the value is outside its range or increment
     */
    public static native int KX_CC_SetIntValue(Handle handle, String name, long value);

    /**
     * Sets an enumeration node by the number of one of its entries.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "PixelFormat"}
     * @param value the entry's number, an unsigned 32-bit value (Mono8 is 0x01080001)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} is null; otherwise the SDK's status, for example when the node has no
     *         such entry
     */
    public static native int KX_CC_SetEnumValue(Handle handle, String name, int value);

    /**
     * Sets an enumeration node by the symbolic name of one of its entries.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "PixelFormat"}
     * @param symbolic the entry's name, such as {@code "Mono8"}
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code symbolic} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetEnumValueByString(Handle handle, String name, String symbolic);

    /**
     * Sets a floating-point node.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "ExposureTime"}
     * @param value the new value
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetFloatValue(Handle handle, String name, float value);

    /**
     * Sets a boolean node; the SDK receives 1 for true and 0 for false.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "ChunkModeActive"}
     * @param value the new value
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetBoolValue(Handle handle, String name, boolean value);

    /**
     * Sets a string node. The SDK receives the value's modified UTF-8 bytes.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "DeviceUserID"}
     * @param value the new value
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code value} is null; otherwise the SDK's status, for example when
     *         the value is longer than the node's maximum length
     */
    public static native int KX_CC_SetStringValue(Handle handle, String name, String value);

    /**
     * Executes a command node. A command may be available only in some states: the camera takes
     * {@code "TriggerSoftware"} only while it grabs ({@link #KX_CC_StartGrabbing} first), in trigger
     * mode from the software source, and refuses it otherwise with an access-mode status.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "AcquisitionStart"} or {@code "TriggerSoftware"}
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} is null; otherwise the SDK's status
     */
    public static native int KX_CC_SetCommandValue(Handle handle, String name);

    /**
     * Reads an integer node into a box: its {@code value} receives the low 32 bits of the node's
     * 64-bit value, always (see <a href="#boxed">boxed getters</a>; a shared box is refused).
     * {@link #KX_CC_GetIntValue(Handle, String, KxCameraControlDefines.KXCC_INTVALUE)} gives all 64
     * bits and the limits.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "Width"}
     * @param value a box of its own, such as {@code new Integer(0)}, overwritten in place
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code value} is null or {@code value} is a shared box; otherwise
     *         the SDK's status
     */
    public static native int KX_CC_GetIntValue(Handle handle, String name, Integer value);

    /**
     * Reads an integer node's value and limits into a record, every field whole 64 bits, always.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "Width"}
     * @param value the record to fill
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code value} is null; otherwise the SDK's status
     */
    public static int KX_CC_GetIntValue(Handle handle, String name, KxCameraControlDefines.KXCC_INTVALUE value) {
        if (value == null || value.getClass() != KxCameraControlDefines.KXCC_INTVALUE.class)
            return getIntValue(handle, name, value, null);  // the native writes the record
        long[] slots = THREAD_SLOTS.get().longs;
        slots[0] = 0;
        int status = getIntValue(handle, name, value, slots);
        if (slots[0] != 0) {
            value.curValue = slots[1];
            value.max = slots[2];
            value.min = slots[3];
            value.inc = slots[4];
        }
        return status;
    }

    private static native int getIntValue(Handle handle, String name, KxCameraControlDefines.KXCC_INTVALUE value,
            long[] slots);

    /**
     * Reads an enumeration node's current entry number into a box, always (see
     * <a href="#boxed">boxed getters</a>; a shared box is refused).
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "PixelFormat"}
     * @param value a box of its own, such as {@code new Integer(0)}, overwritten in place
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code value} is null or {@code value} is a shared box; otherwise
     *         the SDK's status
     */
    public static native int KX_CC_GetEnumValue(Handle handle, String name, Integer value);

    /**
     * Reads an enumeration node's current entry number and the numbers it accepts into a record,
     * always. The accepted numbers are appended to {@code value.supportValue} as new Integers, after
     * what the list already holds; {@code nSupportedNum} receives how many were appended (at most
     * 68, the most the SDK's record carries).
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "PixelFormat"}
     * @param value the record to fill; its {@code supportValue} must be a list
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name}, {@code value} or {@code value.supportValue} is null; otherwise the
     *         SDK's status
     */
    @SuppressWarnings("removal")  // new Integer: each value a distinct object, as the native one makes them
    public static int KX_CC_GetEnumValue(Handle handle, String name, KxCameraControlDefines.KXCC_ENUMVALUE value) {
        if (value == null || value.getClass() != KxCameraControlDefines.KXCC_ENUMVALUE.class)
            return getEnumValue(handle, name, value, null, null);  // the native writes the record
        ArrayList<Integer> list = value.supportValue;
        ThreadSlots thread = THREAD_SLOTS.get();
        int[] slots = thread.ints;
        slots[0] = 0;
        int status = getEnumValue(handle, name, value, list, slots);
        if (slots[0] != 0) {
            value.curValue = slots[1];
            int count = slots[2];
            value.nSupportedNum = count;
            // every Integer is made before the first add, as a native fill makes them
            Integer[] boxes = thread.boxes;
            try {
                for (int i = 0; i < count; i++)
                    boxes[i] = new Integer(slots[3 + i]);
                for (int i = 0; i < count; i++)
                    list.add(boxes[i]);
            } finally {  // the thread's array keeps no value
                java.util.Arrays.fill(boxes, 0, count, null);
            }
        }
        return status;
    }

    private static native int getEnumValue(Handle handle, String name, KxCameraControlDefines.KXCC_ENUMVALUE value,
            ArrayList<Integer> list, int[] slots);

    /**
     * Reads a floating-point node into a box: its {@code value} receives the node's value, always
     * (0.0 after a failure unless the SDK wrote one).
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "ExposureTime"}
     * @param value a box of its own, such as {@code new Float(0)}, overwritten in place (the JIT
     *        compiler may keep using the box's old value; prefer the record form)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code value} is null; otherwise the SDK's status
     */
    public static native int KX_CC_GetFloatValue(Handle handle, String name, Float value);

    /**
     * Reads a floating-point node's value and limits into a record, always.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "ExposureTime"}
     * @param value the record to fill
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code value} is null; otherwise the SDK's status
     */
    public static int KX_CC_GetFloatValue(Handle handle, String name, KxCameraControlDefines.KXCC_FLOATVALUE value) {
        if (value == null || value.getClass() != KxCameraControlDefines.KXCC_FLOATVALUE.class)
            return getFloatValue(handle, name, value, null);  // the native writes the record
        long[] slots = THREAD_SLOTS.get().longs;
        slots[0] = 0;
        int status = getFloatValue(handle, name, value, slots);
        if (slots[0] != 0) {
            value.curValue = Float.intBitsToFloat((int) slots[1]);
            value.max = Float.intBitsToFloat((int) slots[2]);
            value.min = Float.intBitsToFloat((int) slots[3]);
        }
        return status;
    }

    private static native int getFloatValue(Handle handle, String name, KxCameraControlDefines.KXCC_FLOATVALUE value,
            long[] slots);

    /**
     * Reads a boolean node into a box, always. {@link Boolean#TRUE} and {@link Boolean#FALSE} are
     * refused, being shared by the whole JVM; a box of its own can only be made with the
     * deprecated {@code new Boolean(false)}, so prefer {@link #KX_CC_GetBoolValueEx}.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "ChunkModeActive"}
     * @param value a box of its own, overwritten in place
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code value} is null or {@code value} is {@code Boolean.TRUE} or
     *         {@code Boolean.FALSE}; otherwise the SDK's status
     */
    public static native int KX_CC_GetBoolValue(Handle handle, String name, Boolean value);

    /**
     * Reads a boolean node into a holder's {@code value}, always.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "ChunkModeActive"}
     * @param value the holder to fill
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code value} is null; otherwise the SDK's status
     */
    public static native int KX_CC_GetBoolValueEx(Handle handle, String name,
                                                  KxCameraControlDefines.KX_BOOL_VALUE_HOLDER value);

    /**
     * Reads a string node's value and maximum length into a record, always; {@code curValue}
     * receives a new String (the empty String after a failure unless the SDK wrote text).
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "DeviceUserID"}
     * @param value the record to fill
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code value} is null; otherwise the SDK's status
     */
    public static native int KX_CC_GetStringValue(Handle handle, String name,
                                                  KxCameraControlDefines.KXCC_STRINGVALUE value);

    /**
     * Finds the symbolic name of the entry of an enumeration node whose number {@code entry.Value}
     * holds. Always writes {@code entry.Symbolic} (a new String, empty after a failure unless the
     * SDK wrote one) and then {@code entry.Value} as the SDK left it.
     *
     * @param handle an opened device
     * @param name the node's name, such as {@code "PixelFormat"}
     * @param entry the entry, its {@code Value} set to the number to look up
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code name} or {@code entry} is null; otherwise the SDK's status, for example when
     *         the node has no entry of that number
     */
    public static native int KX_CC_GetEnumEntrySymbolic(Handle handle, String name,
                                                        KxCameraControlDefines.KXCC_ENUMENTRY entry);

    // ---- Features: files, description and node metadata ----

    /**
     * Saves the device's features to a file on the host. The file name reaches the SDK as UTF-8
     * bytes (see <a href="#paths">Paths</a>).
     *
     * @param handle an opened device
     * @param fileName the file to write
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code fileName} is null or holds a NUL or an unpaired surrogate; otherwise the
     *         SDK's status
     */
    public static native int KX_CC_FeatureSave(Handle handle, String fileName);

    /**
     * Loads the device's features from a file that {@link #KX_CC_FeatureSave} wrote, restoring
     * every node it can. {@link #KX_CC_FeatureLoadEx} also tells which nodes could not be restored.
     * The file name reaches the SDK as UTF-8 bytes (see <a href="#paths">Paths</a>).
     *
     * @param handle an opened device
     * @param fileName the file to read
     * @return 0 when every node was restored; {@link #ERR_HANDLE} if {@code handle} is null;
     *         {@link #ERR_PARAMETER} if {@code fileName} is null or holds a NUL or an unpaired
     *         surrogate; otherwise the SDK's status: the
     *         file could not be read or parsed, or (for the emulated cameras) the reason the first
     *         node could not be restored
     */
    public static native int KX_CC_FeatureLoad(Handle handle, String fileName);

    /**
     * Saves only the named features of the device to a file.
     *
     * <p>Each element of {@code nodes} is a {@link KxCameraControlDefines.KXCC_NODE_NAME} or any
     * object with a String field {@code Name}. Null elements and null or empty names are skipped;
     * the SDK receives the other names in array order, the first 256 of them, each cut to 79 bytes
     * of modified UTF-8 at a character boundary. A null or empty array, or one with no name, saves
     * no feature. The file name reaches the SDK as UTF-8 bytes (see <a href="#paths">Paths</a>);
     * the node names keep modified UTF-8.
     *
     * @param handle an opened device
     * @param fileName the file to write
     * @param nodes the nodes to save, or null
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code fileName} is null or holds a NUL or an unpaired surrogate, or an element has
     *         no String field {@code Name} (the SDK is not called); otherwise the SDK's status
     */
    public static native int KX_CC_FeatureSaveEx(Handle handle, String fileName, Object[] nodes);

    /**
     * Loads the device's features from a file and tells which nodes could not be restored. The
     * file name reaches the SDK as UTF-8 bytes (see <a href="#paths">Paths</a>).
     *
     * @param handle an opened device
     * @param fileName the file to read
     * @return a new list of the nodes the SDK could not restore, one record each in the file's
     *         order (the SDK reports at most 64); empty when every node was restored
     * @throws CameraControlException with {@code errMsg} "FeatureLoadEx Failed!" and
     *         {@code errCode} {@link #ERR_HANDLE} if {@code handle} is null, {@link #ERR_PARAMETER}
     *         if {@code fileName} is null or holds a NUL or an unpaired surrogate (the SDK is not
     *         called), or the SDK's status when the
     *         file cannot be read or parsed
     */
    public static native ArrayList<KxCameraControlDefines.KX_FEATURE_LOAD_ERROR> KX_CC_FeatureLoadEx(
        Handle handle, String fileName) throws CameraControlException;

    /**
     * Copies the device's GenICam description, zero-terminated XML text, into {@code buffer} from
     * index 0. {@code length} receives the bytes the description takes with its terminating zero,
     * always: also when {@code buffer} is too small, which the SDK answers with {@link #ERR_BUFFER}
     * leaving the buffer untouched. A call with an empty array measures the description.
     *
     * @param handle an opened device
     * @param buffer the array to fill; all its bytes are offered to the SDK
     * @param length a box of its own, such as {@code new Integer(0)}, overwritten in place (see
     *        <a href="#boxed">boxed getters</a>; a shared box is refused)
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code buffer} or {@code length} is null or {@code length} is a shared box;
     *         {@link #ERR_BUFFER} also when the JVM cannot lend the array's elements; otherwise the
     *         SDK's status
     */
    public static native int KX_XML_GetGenICamXML(Handle handle, byte[] buffer, Integer length);

    /**
     * Returns the device's GenICam description as a String, read into a 3 MiB buffer of the
     * library's; for a longer one use {@link #KX_XML_GetGenICamXML} with an array as large as it
     * measures.
     *
     * @param handle an opened device
     * @return the XML text
     * @throws CameraControlException with {@code errCode} {@link #ERR_HANDLE} and {@code errMsg}
     *         "handle Failed!" if {@code handle} is null (the SDK is not called); with the SDK's
     *         status and {@code errMsg} "GetGenICamXML Failed!" when the SDK fails, for example
     *         with {@link #ERR_BUFFER} for a description longer than 3 MiB less one byte
     */
    public static native String KX_XML_GetGenICamXMLEx(Handle handle) throws CameraControlException;

    /**
     * Tells a node's interface type (integer, float, enumeration, command and so on).
     *
     * @param handle an opened device
     * @param name the node's name
     * @return the constant of the SDK's answer; null, without an exception, for a number that no
     *         constant of {@link KxCameraControlDefines.KX_XML_InterfaceType} carries
     * @throws CameraControlException with {@code errMsg} "GetNodeInterfaceType fail" and
     *         {@code errCode} {@link #ERR_HANDLE} if {@code handle} is null, {@link #ERR_PARAMETER}
     *         if {@code name} is null (the SDK is not called), or the SDK's status when it fails,
     *         for example for an unknown node
     */
    public static native KxCameraControlDefines.KX_XML_InterfaceType KX_XML_GetNodeInterfaceType(
        Handle handle, String name) throws CameraControlException;

    /**
     * Tells a node's access mode now; it can change with the device's state (a node writable
     * while the device is idle may be read-only while it grabs).
     *
     * @param handle an opened device
     * @param name the node's name
     * @return the constant of the SDK's answer; null, without an exception, for a number that no
     *         constant of {@link KxCameraControlDefines.KX_XML_AccessMode} carries
     * @throws CameraControlException with {@code errMsg} "GetNodeAccessMode fail" and
     *         {@code errCode} {@link #ERR_HANDLE} if {@code handle} is null, {@link #ERR_PARAMETER}
     *         if {@code name} is null (the SDK is not called), or the SDK's status when it fails,
     *         for example for an unknown node
     */
    public static native KxCameraControlDefines.KX_XML_AccessMode KX_XML_GetNodeAccessMode(
        Handle handle, String name) throws CameraControlException;

    // ---- Image processing ----
    //
    // Each method takes a Handle and one request object, whose fields it reads and (where a method
    // says so) writes back. A length the request states beside an array ("dataLen", "nDstBufSize"
    // ...) may not exceed that array's length, compared as unsigned: a larger or negative one is
    // refused with ERR_PARAMETER before the SDK is called, as is a null Handle (ERR_HANDLE), a null
    // request, a required array, enum or path that is null. A refused call writes nothing.

    /**
     * Encodes an image into {@code param.imageBuffer}: a BMP, JPEG (at {@code param.jpgQuality}),
     * PNG or TIFF file image of Mono8, Mono10 to 16, Bayer, RGB8, BGR8, RGBA8, BGRA8, YUV422_8 or
     * HB-coded pixels (colour and Bayer pixels as 24-bit colour, the others as grey).
     *
     * @param handle the handle the SDK works for
     * @param param the request; {@code imageLen} is written whatever the SDK answers
     * @return 0; {@link #ERR_BUFFER} when the image does not fit (nothing written into the array,
     *         {@code imageLen} tells the length it needs); {@link #ERR_HANDLE}, {@link #ERR_PARAMETER}
     *         as above; otherwise the SDK's status
     */
    public static native int KX_CC_SaveImage(Handle handle, KxCameraControlDefines.KX_SAVE_IMAGE_PARAM param);

    /**
     * As {@link #KX_CC_SaveImage} with 32-bit sizes.
     *
     * @param handle the handle the SDK works for
     * @param param the request; {@code imageLen} is written whatever the SDK answers
     * @return as {@link #KX_CC_SaveImage}
     */
    public static native int KX_CC_SaveImageEx3(Handle handle, KxCameraControlDefines.KX_SAVE_IMAGE_PARAM_EX3 param);

    /**
     * Encodes an image into the file {@code param.imagePath}. The file appears whole or not at all.
     * The path reaches the SDK as UTF-8 bytes (see <a href="#paths">Paths</a>), copied with its
     * zero into the request's 256-byte field.
     *
     * @param handle the handle the SDK works for
     * @param param the request; nothing is written back
     * @return 0; {@link #ERR_PARAMETER} also for a path longer than 255 bytes of UTF-8 or one
     *         holding a NUL or an unpaired surrogate;
     *         the SDK's status, for example when the file cannot be written
     */
    public static native int KX_CC_SaveImageToFile(Handle handle, KxCameraControlDefines.KX_SAVE_IMAGE_TO_FILE_PARAM param);

    /**
     * As {@link #KX_CC_SaveImageToFile} with 32-bit sizes and a path of any length, which reaches
     * the SDK as UTF-8 bytes by address (see <a href="#paths">Paths</a>).
     *
     * @param handle the handle the SDK works for
     * @param param the request; nothing is written back
     * @return as {@link #KX_CC_SaveImageToFile}, without the path's length limit
     */
    public static native int KX_CC_SaveImageToFileEx(Handle handle,
        KxCameraControlDefines.KX_SAVE_IMAGE_TO_FILE_PARAM_EX param);

    /**
     * Converts pixels into Mono8, RGB8, BGR8, RGBA8 or BGRA8 (Bayer by the handle's
     * {@link #KX_CC_SetBayerCvtQuality}: 0 nearest, otherwise bilinear).
     *
     * @param handle the handle whose conversion settings apply
     * @param param the request; {@code dstLen} is written on success only
     * @return 0; {@link #ERR_BUFFER} when the result does not fit {@code dstBuffer}; otherwise as above
     */
    public static native int KX_CC_ConvertPixelType(Handle handle, KxCameraControlDefines.KX_CC_PIXEL_CONVERT_PARAM param);

    /**
     * As {@link #KX_CC_ConvertPixelType} with 32-bit sizes.
     *
     * @param handle the handle whose conversion settings apply
     * @param param the request; {@code dstLen} is written on success only
     * @return as {@link #KX_CC_ConvertPixelType}
     */
    public static native int KX_CC_ConvertPixelTypeEx(Handle handle,
        KxCameraControlDefines.KX_CC_PIXEL_CONVERT_PARAM_EX param);

    /**
     * Decodes an HB-coded frame losslessly into {@code param.pDstBuf}.
     *
     * @param handle the handle the SDK works for
     * @param param the request; on success {@code nWidth}, {@code nHeight}, {@code nDstBufLen}, the
     *        fields of {@code stFrameSpecInfo} and {@code enDstPixelType} are written
     * @return 0; {@link #ERR_PARAMETER} also when {@code stFrameSpecInfo} is null after a successful
     *         decoding (the sizes and the pixels are there); otherwise the SDK's status, such as
     *         {@link #ERR_BUFFER} or the status of data that is not a whole HB frame
     */
    public static native int KX_CC_HB_Decode(Handle handle, KxCameraControlDefines.KX_CC_HB_DECODE_PARAM param);

    /**
     * Rotates an image clockwise by a quarter, half or three quarter turn.
     *
     * @param handle the handle the SDK works for
     * @param param the request; on success {@code nDstBufLen}, {@code nWidth} and {@code nHeight}
     *        describe the result
     * @return 0; otherwise as above, or the SDK's status
     */
    public static native int KX_CC_RotateImage(Handle handle, KxCameraControlDefines.KX_CC_ROTATE_IMAGE_PARAM param);

    /**
     * Mirrors an image top to bottom or left to right.
     *
     * @param handle the handle the SDK works for
     * @param param the request; written back as by {@link #KX_CC_RotateImage}
     * @return 0; otherwise as above, or the SDK's status
     */
    public static native int KX_CC_FlipImage(Handle handle, KxCameraControlDefines.KX_CC_FLIP_IMAGE_PARAM param);

    /**
     * Changes an image's contrast into {@code param.pDstBuf}; no field is written back.
     *
     * @param handle the handle the SDK works for
     * @param param the request
     * @return 0; otherwise as above, or the SDK's status
     */
    public static native int KX_CC_ImageContrast(Handle handle, KxCameraControlDefines.KX_CC_CONTRAST_PARAM param);

    /**
     * Sets the gamma that the handle's conversions of one pixel format apply.
     *
     * @param handle the handle
     * @param pixelType the format; null is refused with {@link #ERR_PARAMETER}
     * @param gamma 0.1 to 4.0; 1.0 turns gamma off
     * @return 0, {@link #ERR_HANDLE}, {@link #ERR_PARAMETER} or the SDK's status
     */
    public static native int KX_CC_SetGammaValue(Handle handle, KxCameraControlDefines.KxGvspPixelType pixelType,
        float gamma);

    /**
     * Sets the gamma of the handle's Bayer conversions: none, a value, or a curve.
     *
     * @param handle the handle
     * @param param the request; {@code GammaCurveBuf} is required whatever the type
     * @return 0; otherwise as above, or the SDK's status
     */
    public static native int KX_CC_SetBayerGammaParam(Handle handle, KxCameraControlDefines.KX_CC_BAYER_GAMMA_PARAM param);

    /**
     * Computes lens-shading calibration data from an image of a flat, evenly lit target.
     *
     * @param handle the handle the SDK works for
     * @param param the request; {@code calibBufLen} is written on success only
     * @return 0; {@link #ERR_BUFFER} when the calibration does not fit; otherwise as above
     */
    public static native int KX_CC_LSCCalib(Handle handle, KxCameraControlDefines.KX_CC_LSC_CALIB_PARAM param);

    /**
     * Corrects an image's lens shading with calibration data of {@link #KX_CC_LSCCalib}.
     *
     * @param handle the handle the SDK works for
     * @param param the request; {@code dstBufLen} is written on success only
     * @return 0; otherwise as above, or the SDK's status
     */
    public static native int KX_CC_LSCCorrect(Handle handle, KxCameraControlDefines.KX_CC_LSC_CORRECT_PARAM param);

    /**
     * Draws a rectangle's outline into the next frame the handle converts for display
     * ({@link #KX_CC_GetImageForRGB}, {@link #KX_CC_GetImageForBGR}, and
     * {@link #KX_CC_GetBitmapTimeout} for frames that are not RGB8). Shapes wait until then, at
     * most 4096 of them; each such frame takes all that wait. Raw frames never carry them.
     *
     * @param handle the handle
     * @param rect the rectangle; its colour is required
     * @return 0; otherwise as above, or the SDK's status (also when 4096 shapes wait already)
     */
    public static native int KX_CC_DrawRect(Handle handle, KxCameraControlDefines.KXCC_RECT_INFO rect);

    /**
     * Draws an ellipse's outline, as {@link #KX_CC_DrawRect} draws a rectangle.
     *
     * @param handle the handle
     * @param circle the ellipse; its centre and colour are required
     * @return as {@link #KX_CC_DrawRect}
     */
    public static native int KX_CC_DrawCircle(Handle handle, KxCameraControlDefines.KXCC_CIRCLE_INFO circle);

    /**
     * Draws a line segment, as {@link #KX_CC_DrawRect} draws a rectangle.
     *
     * @param handle the handle
     * @param line the segment; both points and the colour are required
     * @return as {@link #KX_CC_DrawRect}
     */
    public static native int KX_CC_DrawLines(Handle handle, KxCameraControlDefines.KXCC_LINES_INFO line);

    /**
     * Starts recording the frames that {@link #KX_CC_InputOneFrame} feeds into an AVI file of
     * Motion-JPEG frames; {@link #KX_CC_StopRecord} finishes it. The path {@code strFilePath}
     * reaches the SDK as UTF-8 bytes (see <a href="#paths">Paths</a>) and is read during the call only.
     *
     * @param handle an opened device
     * @param param the request; nothing is written back
     * @return 0; otherwise as above ({@link #ERR_PARAMETER} also for a path holding a NUL or an
     *         unpaired surrogate), or the SDK's status (a recording already running, a file that
     *         cannot be made)
     */
    public static native int KX_CC_StartRecord(Handle handle, KxCameraControlDefines.KX_CC_RECORD_PARAM param);

    /**
     * Adds one frame to the running recording. A frame that cannot be written, or one fed after the
     * stop, gets the SDK's status and leaves the file as it was.
     *
     * @param handle the recording handle
     * @param frame the frame
     * @return 0; otherwise as above, or the SDK's status
     */
    public static native int KX_CC_InputOneFrame(Handle handle, KxCameraControlDefines.KX_CC_INPUT_FRAME_INFO frame);

    /**
     * Saves point data as a point-cloud file image (binary PLY, CSV or OBJ) into {@code param.pDstBuf}.
     * No length is written back: the output marks its own end (see
     * {@link KxCameraControlDefines.KX_CC_SAVE_POINT_CLOUD_PARAM}).
     *
     * @param handle the handle the SDK works for
     * @param param the request
     * @return 0; {@link #ERR_BUFFER} when the output does not fit (nothing written); otherwise as above
     */
    public static native int KX_CC_SavePointCloudData(Handle handle,
        KxCameraControlDefines.KX_CC_SAVE_POINT_CLOUD_PARAM param);

    // ---- Transport: GigE network configuration and statistics ----

    /**
     * Forces an IP configuration on a GigE device, given as dotted text, as
     * {@link #KX_GIGE_ForceIpEx} does with numbers. Each text is read as the C library's
     * {@code inet_addr} reads it, so short forms such as {@code 10.1} pass; text that is no address
     * becomes 255.255.255.255, which the SDK refuses as an address.
     *
     * @param handle the device
     * @param ip the new address, such as {@code "192.168.1.10"}
     * @param subnetMask the new subnet mask, such as {@code "255.255.255.0"}
     * @param gateway the new default gateway
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if any of the three is null; otherwise the SDK's status
     */
    public static native int KX_GIGE_ForceIp(Handle handle, String ip, String subnetMask, String gateway);

    /**
     * Chooses how a GigE device gets its IP address.
     *
     * @param handle the device
     * @param mode one of the modes its {@link KxCameraControlDefines.KX_GIGE_DEVICE_INFO#ipCfgOption}
     *        offers
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code mode} is null; an exception that {@code getnValue()} throws reaches the
     *         caller; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetIpConfig(Handle handle, KxCameraControlDefines.KX_GIGE_IP_CONFIG_TYPE mode);

    /**
     * Chooses where a GigE device streams to: this host, a multicast group or another address.
     *
     * @param handle the device
     * @param type the kind of transmission and, where it needs them, the destination address and port
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code type} or its {@code transmissionType} is null; otherwise the SDK's status
     */
    public static native int KX_GIGE_SetTransmissionType(Handle handle,
                                                         KxCameraControlDefines.KX_TRANSMISSION_TYPE type);

    /**
     * Reads what the host received of a GigE device's stream: frames, bytes and resent packets.
     * Writes {@code info} always: after a failure it holds what the SDK left, zeros unless it
     * wrote something.
     *
     * @param handle the device
     * @param info the record to fill
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code info} is null; otherwise the SDK's status
     */
    public static native int KX_GIGE_GetNetTransInfo(Handle handle, KxCameraControlDefines.KX_NETTRANS_INFO info);

    /**
     * Reads the statistics of the device's transport: with {@code info.type}
     * {@link KxCameraControlDefines#KX_MATCH_TYPE_NET_DETECT} those of a GigE device into
     * {@code info.matchInfoNetDetect}, with {@link KxCameraControlDefines#KX_MATCH_TYPE_USB_DETECT}
     * those of a USB3 device into {@code info.matchInfoUsbDetect}. The record is written
     * whatever the SDK answers.
     *
     * @param handle the device
     * @param info the request
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER}
     *         if {@code info} is null or its type is neither (the SDK is not called), and also when
     *         the record of the type is null, which hides the SDK's status; otherwise the SDK's status
     */
    public static native int KX_CC_GetAllMatchInfo(Handle handle, KxCameraControlDefines.KX_ALL_MATCH_INFO info);

    // ---- Transport: multicast status and action commands, without a Handle ----

    /**
     * Tells whether a GigE camera streams to a multicast group now, in a {@link Boolean} that is
     * overwritten in place. {@link Boolean#TRUE} and {@link Boolean#FALSE} are refused, being shared
     * by the whole JVM; a box of its own can only be made with the deprecated
     * {@code new Boolean(false)}, and the JIT compiler may assume a box never changes, so prefer
     * {@link #KX_GIGE_GetMulticastStatusEx} with a {@link KxCameraControlDefines.KX_BOOL_VALUE_HOLDER}.
     *
     * <p>Only the header and the GigE details of {@code device} are passed; null GigE details pass
     * the header alone. The box is written on success only.
     *
     * @param device a GigE camera's description, as an enumeration lists it
     * @param multicast a box of its own
     * @return 0 on success; {@link #ERR_PARAMETER} if {@code device} or {@code multicast} is null or
     *         {@code multicast} is a shared box; {@link #ERR_SUPPORT} if {@code device} is no GigE
     *         camera (the SDK is not called then); otherwise the SDK's status
     */
    public static native int KX_GIGE_GetMulticastStatus(KX_CC_DEVICE_INFO device, Boolean multicast);

    /**
     * Tells whether a GigE camera streams to a multicast group now, in the boolean field
     * {@code value} of {@code multicast}, such as a {@link KxCameraControlDefines.KX_BOOL_VALUE_HOLDER};
     * written on success only.
     *
     * @param device a GigE camera's description with its GigE details
     * @param multicast any object with a boolean field {@code value}
     * @return 0 on success; {@link #ERR_PARAMETER} if {@code device} or {@code multicast} is null,
     *         {@code multicast} has no such field or is a shared {@link Boolean}, {@code device} has
     *         null GigE details or is no GigE camera (the SDK is not called then); otherwise the
     *         SDK's status
     */
    public static native int KX_GIGE_GetMulticastStatusEx(KX_CC_DEVICE_INFO device, Object multicast);

    /**
     * Sends an action command and collects the acknowledgements of the cameras that act on it, in
     * {@code results}: {@code nNumResults} and, in {@code pResults}, emptied first, one
     * {@link KxCameraControlDefines.KX_ACTION_CMD_RESULT} per camera. After a failure of the SDK
     * {@code results} is left alone.
     *
     * @param command the command; its {@code pBroadcastAddress} must not be null
     * @param results where the acknowledgements go
     * @return 0 on success; {@link #ERR_PARAMETER} if {@code command}, its
     *         {@code pBroadcastAddress} or {@code results} is null (the SDK is not called then),
     *         and also when {@code results.pResults} is null, found once the command has gone out
     *         and {@code nNumResults} is written; an exception of the list reaches the caller;
     *         otherwise the SDK's status
     */
    public static native int KX_GIGE_IssueActionCommand(KxCameraControlDefines.KX_ACTION_CMD_INFO command,
                                                        KxCameraControlDefines.KX_ACTION_CMD_RESULT_LIST results);

    // ---- Transport: Camera Link serial ports, without a Handle ----

    /**
     * Chooses the serial ports that enumeration searches for Camera Link cameras. The names are
     * taken in array order from the String field {@code serialPort} of each element, such as a
     * {@link KxCameraControlDefines.KX_CAML_SERIAL_PORT}: null elements, null or empty names and
     * elements without such a field are skipped, at most 64 names are passed and the rest dropped,
     * and a name longer than 79 bytes of UTF-8 is cut to fit. A null or empty array passes no name,
     * which the SDK may take as every port.
     *
     * @param ports the ports to search
     * @return the SDK's status
     */
    public static native int KX_CAML_SetEnumSerialPorts(Object[] ports);

    /**
     * Lists the serial ports the SDK knows.
     *
     * @return a new list of the ports, possibly empty
     * @throws CameraControlException with the SDK's status and {@code errMsg} "GetSerialPort Failed!"
     *         when the SDK fails
     */
    public static native ArrayList<KxCameraControlDefines.KX_CAML_SERIAL_PORT> KX_CAML_GetSerialPortList()
        throws CameraControlException;

    // ---- Frame-grabber interfaces ----

    /**
     * Lists the frame-grabber interfaces of some transport layers. Open one with
     * {@link #KX_CC_CreateInterface} and {@link #KX_CC_OpenInterface}, then list its cameras with
     * {@link #KX_CC_EnumDevicesByInterface}.
     *
     * @param transportMask any combination of the {@code KX_TLAYER_FG_} bits of
     *        {@link KxCameraControlDefines}, passed to the SDK unchanged
     * @return a new list of new records in the SDK's order, at most 64; empty when none
     * @throws CameraControlException with the SDK's status and {@code errMsg} "EnumInterfaces Failed!"
     *         when the SDK fails
     */
    public static native ArrayList<KxCameraControlDefines.KX_INTERFACE_INFO> KX_CC_EnumInterfaces(int transportMask)
        throws CameraControlException;

    /**
     * Makes an interface handle for a listed interface; the SDK finds it by the record's fields (the
     * emulator by {@code InterfaceID}).
     *
     * @param info a record as {@link #KX_CC_EnumInterfaces} lists it
     * @return a new {@code Handle} holding the interface handle, zero-extended
     * @throws CameraControlException with {@link #ERR_PARAMETER} and {@code errMsg} "Interface info is
     *         null" if {@code info} is null (the SDK is not called); with the SDK's status and
     *         {@code errMsg} "CreateInterface fail" when the SDK fails, or with {@link #ERR_LOOKUP}
     *         or {@link #ERR_RESOURCE} and that message when the {@code Handle} cannot be made (the
     *         SDK's interface handle is destroyed again)
     */
    public static native Handle KX_CC_CreateInterface(KxCameraControlDefines.KX_INTERFACE_INFO info)
        throws CameraControlException;

    /**
     * Makes an interface handle for the interface with this ID.
     *
     * @param interfaceID the interface's {@code InterfaceID}
     * @return a new {@code Handle} holding the interface handle, zero-extended
     * @throws CameraControlException with {@code errMsg} "CreateInterface fail" and
     *         {@code errCode} {@link #ERR_PARAMETER} if {@code interfaceID} is null (the SDK is not
     *         called), the SDK's status when it fails, or {@link #ERR_LOOKUP} or
     *         {@link #ERR_RESOURCE} when the {@code Handle} cannot be made (the SDK's interface
     *         handle is destroyed again)
     */
    public static native Handle KX_CC_CreateInterfaceByID(String interfaceID) throws CameraControlException;

    /**
     * Destroys an interface handle. When the SDK succeeds, the native context of the exception
     * callback registered on it is freed and {@code exceptionCallParam} becomes 0; when the SDK
     * fails, the interface and its callback stay as they were, and so does the context.
     *
     * @param interfaceHandle a {@code Handle} made by {@link #KX_CC_CreateInterface} or
     *        {@link #KX_CC_CreateInterfaceByID}
     * @return 0 on success; {@link #ERR_HANDLE} if {@code interfaceHandle} is null; otherwise the
     *         SDK's status
     */
    public static native int KX_CC_DestroyInterface(Handle interfaceHandle);

    // ---- GenTL producers ----

    /**
     * Lists the interfaces of a GenTL producer, loading the producer file first (once: a loaded
     * producer is used again until {@link #KX_CC_UnloadGenTLLibrary}). Each record's
     * {@code ctiIndex} names the loaded producer in later calls. The path reaches the SDK as UTF-8
     * bytes (see <a href="#paths">Paths</a>).
     *
     * @param ctiPath the producer file (a {@code .cti} shared library)
     * @return a new list of new records in the producer's order; empty when it has no interface
     * @throws CameraControlException with {@link #ERR_PARAMETER} and {@code errMsg} "NULL parameter"
     *         if {@code ctiPath} is null, or "A NUL or an unpaired surrogate in the path" (the SDK is
     *         not called in either case); with {@link #ERR_RESOURCE} and "No memory for the path";
     *         with the SDK's status and {@code errMsg} "EnumInterfacesByGenTL error" when the SDK
     *         fails, for example for a file that is not a GenTL producer; with {@link #ERR_LOOKUP}
     *         or {@link #ERR_RESOURCE} and {@code errMsg} "Add KX_GENTL_IF_INFO to list failed"
     *         when the list cannot be built (no partial list is returned)
     */
    public static native ArrayList<KxCameraControlDefines.KX_GENTL_IF_INFO> KX_CC_EnumInterfacesByGenTL(String ctiPath)
        throws CameraControlException;

    /**
     * Lists the devices on an interface of a loaded GenTL producer.
     *
     * @param ifInfo a record as {@link #KX_CC_EnumInterfacesByGenTL} lists it; its
     *        {@code interfaceID}, {@code displayName}, {@code TLType} and {@code ctiIndex} go to the SDK
     * @return a new list of new records, at most 256; empty when no device is there
     * @throws CameraControlException with {@link #ERR_PARAMETER} and {@code errMsg} "NULL parameter"
     *         if {@code ifInfo} is null (the SDK is not called); with the SDK's status and
     *         {@code errMsg} "EnumDevicesByGenTL failed" when the SDK fails; with
     *         {@link #ERR_LOOKUP} or {@link #ERR_RESOURCE} and {@code errMsg} "Add KX_GENTL_DEV_INFO
     *         to list failed" when the list cannot be built
     */
    public static native ArrayList<KxCameraControlDefines.KX_GENTL_DEV_INFO> KX_CC_EnumDevicesByGenTL(
        KxCameraControlDefines.KX_GENTL_IF_INFO ifInfo) throws CameraControlException;

    /**
     * Makes a device handle for a device of a GenTL producer. The handle is used as any other:
     * {@link #KX_CC_OpenDevice} opens the device through the producer, its features are the nodes
     * of the producer's own description, and it grabs through the producer's stream.
     *
     * <p>What the producer reports is bounded before the SDK takes memory for it. The payload size
     * of its stream may be at most what the device's {@code Width}, {@code Height} and
     * {@code PixelFormat} imply, plus 64 KiB for each chunk the stream says a buffer may carry (64
     * chunks at most), and at most 1 GiB per buffer (256 MiB in a 32-bit JVM): otherwise
     * {@link #KX_CC_StartGrabbing} answers {@link KxStatus#KXCC_E_NOT_SUPPORTED} (more than the
     * device can fill) or {@link KxStatus#KXCC_E_RESOURCE} (beyond the limit) and takes no buffer.
     * A new-buffer event of the producer that names a buffer the SDK never announced, or a buffer
     * that is empty, has no width or height, or states a frame larger than itself, delivers no
     * frame: it is dropped and counted with the stream's lost frames.
     *
     * @param devInfo a record as {@link #KX_CC_EnumDevicesByGenTL} lists it
     * @return a new {@code Handle} holding the device handle, zero-extended
     * @throws CameraControlException with {@link #ERR_PARAMETER} and {@code errMsg} "NULL parameter"
     *         if {@code devInfo} is null (the SDK is not called); otherwise with {@code errMsg}
     *         "Create handle failed" and the SDK's status, or {@link #ERR_LOOKUP} or
     *         {@link #ERR_RESOURCE} when the {@code Handle} cannot be made. A handle the SDK made
     *         is destroyed again in every failure.
     */
    public static native Handle KX_CC_CreateHandleByGenTL(KxCameraControlDefines.KX_GENTL_DEV_INFO devInfo)
        throws CameraControlException;

    // ---- Device files and memory ----

    /**
     * Copies a file of the device's file store to a file on the host. The transfer runs inside the
     * call; {@link #KX_CC_GetFileAccessProgress} on another thread follows it. The host file's name
     * {@code userFileName} reaches the SDK as UTF-8 bytes (see <a href="#paths">Paths</a>); the
     * device file's name keeps modified UTF-8.
     *
     * @param handle an opened device
     * @param access the device file to read and the host file to write
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER} if
     *         {@code access} or either of its names is null, or the host file's name holds a NUL or
     *         an unpaired surrogate (the SDK is not called); otherwise the SDK's status
     */
    public static native int KX_CC_FileAccessRead(Handle handle, KxCameraControlDefines.KX_CC_FILE_ACCESS access);

    /**
     * Copies a file on the host into the device's file store. The host file's name
     * {@code userFileName} reaches the SDK as UTF-8 bytes (see <a href="#paths">Paths</a>); the
     * device file's name keeps modified UTF-8.
     *
     * @param handle an opened device
     * @param access the host file to read and the device file to write
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER} if
     *         {@code access} or either of its names is null, or the host file's name holds a NUL or
     *         an unpaired surrogate (the SDK is not called); otherwise the SDK's status
     */
    public static native int KX_CC_FileAccessWrite(Handle handle, KxCameraControlDefines.KX_CC_FILE_ACCESS access);

    /**
     * Reads a whole device file into {@code access.userFileData}, of which the SDK may fill
     * {@code pFileBufSize} bytes; {@code pFileBufLen} receives the file's length whatever the SDK
     * answers (0 unless it wrote one), and the array what the SDK wrote into it.
     *
     * @param handle an opened device
     * @param access the device file and the array to fill
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER} if
     *         {@code access}, its array or its name is null or {@code pFileBufSize}, taken unsigned,
     *         exceeds the array's length (the SDK is not called and nothing is written);
     *         {@link #ERR_BUFFER} when the JVM cannot lend the array; otherwise the SDK's status,
     *         such as {@code KXCC_E_BUFFER_TOO_SMALL} (0x8000000A) with the length the file needs
     */
    public static native int KX_CC_FileAccessReadEx(Handle handle, KxCameraControlDefines.KX_CC_FILE_ACCESS_EX access);

    /**
     * Writes the first {@code pFileBufLen} bytes of {@code access.userFileData} as a whole device
     * file. Without an array only an empty write (length 0) reaches the SDK.
     *
     * @param handle an opened device
     * @param access the device file and the data
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER} if
     *         {@code access} or its name is null, or {@code pFileBufLen}, taken unsigned, exceeds
     *         the array's length (that of a null array being 0); {@link #ERR_BUFFER} when the JVM
     *         cannot lend the array; otherwise the SDK's status
     */
    public static native int KX_CC_FileAccessWriteEx(Handle handle, KxCameraControlDefines.KX_CC_FILE_ACCESS_EX access);

    /**
     * Tells how far the handle's current or last file transfer has come; both fields are written
     * whatever the SDK answers (0 unless it wrote them).
     *
     * @param handle a device handle
     * @param progress the record to fill
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER} if
     *         {@code progress} is null; otherwise the SDK's status
     */
    public static native int KX_CC_GetFileAccessProgress(Handle handle,
                                                         KxCameraControlDefines.KX_CC_FILE_ACCESS_PROGRESS progress);

    /**
     * Reads {@code length} bytes of the device's register space at {@code address} into the start
     * of {@code buffer}. Both are passed to the SDK as 64-bit values.
     *
     * @param handle an opened device
     * @param buffer receives the bytes; after the call it holds what the SDK wrote, also on failure
     * @param address the first address
     * @param length bytes to read, at most {@code buffer.length}
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER} if
     *         {@code buffer} is null or {@code length} is negative or longer than the array (the SDK
     *         is not called); {@link #ERR_BUFFER} when the JVM cannot lend the array; otherwise the
     *         SDK's status
     */
    public static native int KX_CC_ReadMemory(Handle handle, byte[] buffer, long address, long length);

    /**
     * Writes the first {@code length} bytes of {@code buffer} to the device's register space at
     * {@code address}.
     *
     * @param handle an opened device
     * @param buffer the bytes to write
     * @param address the first address
     * @param length bytes to write, at most {@code buffer.length}
     * @return 0 on success; {@link #ERR_HANDLE} if {@code handle} is null; {@link #ERR_PARAMETER} if
     *         {@code buffer} is null or {@code length} is negative or longer than the array (the SDK
     *         is not called); {@link #ERR_BUFFER} when the JVM cannot lend the array; otherwise the
     *         SDK's status
     */
    public static native int KX_CC_WriteMemory(Handle handle, byte[] buffer, long address, long length);
}
