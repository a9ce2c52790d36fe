package KxCameraControlWrapper;

/**
 * The records, holders and enums that {@link KxCameraControl} exchanges with the camera SDK.
 *
 * <p>The native library finds these classes and their fields by name and JNI type, so names,
 * field types and nesting are part of the binary contract: renaming a field breaks the library at
 * run time, not at compile time.
 *
 * <p>Every enum here carries the SDK's number for each constant in an int field {@code value} and
 * answers it from {@code getnValue()}; the library reads one or the other, and builds constants back
 * from SDK numbers by scanning {@code values()} for the matching {@code value}. Where two constants
 * carried the same number the first declared would win, so each enum keeps its numbers distinct.
 */
public final class KxCameraControlDefines {

    private KxCameraControlDefines() {
    }

    /**
     * A device or interface handle of the SDK, together with the native state of its callbacks.
     *
     * <p>The library creates these when a device or interface handle is made and fills
     * {@link #handle}. The three context fields are written only by the library: a callback
     * registration sets one to the address of a native context, and destroying the handle frees the
     * contexts and clears the fields. Java code reads them at most; writing them leaks or frees
     * native memory the library still uses.
     *
     * <p>Native addresses are stored zero-extended, so a field is set exactly when it is nonzero.
     *
     * <p>Any number of threads may call methods with one {@code Handle}, but registering callbacks
     * on it and destroying it must not happen on two threads at once. Both may happen while its
     * callbacks run and from inside them (see the
     * <a href="KxCameraControl.html#callbacks">callback rules</a>).
     */
    public static class Handle {
        /** The SDK's device or interface handle; 0 when none. Never cleared, not even on destroy. */
        public long handle;
        /** Native context of the image callback; 0 when none is registered. */
        public long imageCallParam;
        /** Native context of the exception callback; 0 when none is registered. */
        public long exceptionCallParam;
        /** Native context shared by the event and all-event callbacks; 0 when none. */
        public long eventCallParam;

        /** Makes an empty handle; the library fills it when it creates a device or interface handle. */
        public Handle() {
        }
    }

    /**
     * A mutable int for the {@code ...Ex} getters of {@link KxCameraControl}, which store their
     * result in its {@link #value}.
     *
     * <p>Use this rather than a {@link Integer} with the plain getters: a holder is an ordinary
     * object, so writing it from native code is safe and visible to Java as usual.
     */
    public static class KX_INT_VALUE_HOLDER {
        /** The value the getter wrote, or what the caller put there if the getter wrote nothing. */
        public int value;

        /** Makes a holder of 0. */
        public KX_INT_VALUE_HOLDER() {
        }

        /**
         * Makes a holder of a given value, useful to tell "not written" from a result.
         *
         * @param value the initial value
         */
        public KX_INT_VALUE_HOLDER(int value) {
            this.value = value;
        }

        /** @return the value as decimal text */
        @Override
        public String toString() {
            return Integer.toString(value);
        }
    }

    /**
     * A mutable boolean for getters that store a boolean result in its {@link #value}, the
     * counterpart of {@link KX_INT_VALUE_HOLDER}.
     */
    public static class KX_BOOL_VALUE_HOLDER {
        /** The value the getter wrote, or what the caller put there if the getter wrote nothing. */
        public boolean value;

        /** Makes a holder of false. */
        public KX_BOOL_VALUE_HOLDER() {
        }

        /**
         * Makes a holder of a given value.
         *
         * @param value the initial value
         */
        public KX_BOOL_VALUE_HOLDER(boolean value) {
            this.value = value;
        }

        /** @return "true" or "false" */
        @Override
        public String toString() {
            return Boolean.toString(value);
        }
    }

    // ---- Device information ----

    /**
     * Transport-layer type of a GigE Vision camera; its record uses
     * {@link KX_CC_DEVICE_INFO#gigEInfo}. Transport-layer types are single bits, so an OR of them
     * is a mask for the enumeration methods of {@link KxCameraControl}.
     */
    public static final int KX_TLAYER_GIGE = 0x1;
    /** Transport-layer type of a USB3 Vision camera; its record uses {@link KX_CC_DEVICE_INFO#usb3VInfo}. */
    public static final int KX_TLAYER_USB3 = 0x4;
    /** Transport-layer type of a Camera Link camera; its record uses {@link KX_CC_DEVICE_INFO#camLinfo}. */
    public static final int KX_TLAYER_CAML = 0x8;
    /** A further transport the SDK describes like GigE; its record uses {@link KX_CC_DEVICE_INFO#gigEInfo}. */
    public static final int KX_TLAYER_GIGE_B = 0x10;
    /** A further transport the SDK describes like USB3; its record uses {@link KX_CC_DEVICE_INFO#usb3VInfo}. */
    public static final int KX_TLAYER_USB3_B = 0x20;
    /** A further transport the SDK describes like GigE; its record uses {@link KX_CC_DEVICE_INFO#gigEInfo}. */
    public static final int KX_TLAYER_GIGE_C = 0x40;
    /**
     * Transport-layer type of a CML camera behind a frame-grabber interface; its record uses
     * {@link KX_CC_DEVICE_INFO#cmlInfo}.
     */
    public static final int KX_TLAYER_FG_CML = 0x80;
    /**
     * Transport-layer type of a CoaXPress camera behind a frame-grabber interface; its record uses
     * {@link KX_CC_DEVICE_INFO#cxpInfo}.
     */
    public static final int KX_TLAYER_FG_CXP = 0x100;
    /**
     * Transport-layer type of an XOF camera behind a frame-grabber interface; its record uses
     * {@link KX_CC_DEVICE_INFO#xofInfo}.
     */
    public static final int KX_TLAYER_FG_XOF = 0x200;
    /** The mask of every transport-layer type above, for enumerating all devices. */
    public static final int KX_TLAYER_ALL = KX_TLAYER_GIGE | KX_TLAYER_USB3 | KX_TLAYER_CAML
        | KX_TLAYER_GIGE_B | KX_TLAYER_USB3_B | KX_TLAYER_GIGE_C
        | KX_TLAYER_FG_CML | KX_TLAYER_FG_CXP | KX_TLAYER_FG_XOF;

    /** Sort method of {@link KxCameraControl#KX_CC_EnumDevicesEx2}: in the order the SDK found them. */
    public static final int KX_SORT_AS_FOUND = 0;
    /** Sort method of {@link KxCameraControl#KX_CC_EnumDevicesEx2}: by serial number. */
    public static final int KX_SORT_BY_SERIAL_NUMBER = 1;
    /**
     * Sort method of {@link KxCameraControl#KX_CC_EnumDevicesEx2}: by address, the current IP for
     * GigE and the device address for USB3.
     */
    public static final int KX_SORT_BY_ADDRESS = 2;
    /** Sort method of {@link KxCameraControl#KX_CC_EnumDevicesEx2}: by user-defined name. */
    public static final int KX_SORT_BY_USER_DEFINED_NAME = 3;

    /**
     * Access mode: this application alone reads and writes the device; another application can
     * neither open it nor take it over.
     */
    public static final int KX_ACCESS_EXCLUSIVE = 1;
    /** Access mode: this application controls the device; others may only monitor it. */
    public static final int KX_ACCESS_CONTROL = 3;
    /** Access mode: read only, beside an application that controls the device. */
    public static final int KX_ACCESS_MONITOR = 7;

    /**
     * Description of one camera: a header common to every transport, and one nested object per
     * transport layer of which only the one that {@link #transportLayerType} selects is meaningful.
     *
     * <p>Enumeration creates these through the no-argument constructor and fills them; a record
     * passed back to the library (handle creation, the accessibility test) is rebuilt from its
     * fields. Which nested object is read and written:
     * <table>
     * <caption>Nested object by transport-layer type</caption>
     * <tr><th>{@code transportLayerType}</th><th>nested object</th></tr>
     * <tr><td>{@link KxCameraControlDefines#KX_TLAYER_GIGE}, {@code KX_TLAYER_GIGE_B},
     *     {@code KX_TLAYER_GIGE_C}</td><td>{@link #gigEInfo}</td></tr>
     * <tr><td>{@link KxCameraControlDefines#KX_TLAYER_USB3}, {@code KX_TLAYER_USB3_B}</td>
     *     <td>{@link #usb3VInfo}</td></tr>
     * <tr><td>{@link KxCameraControlDefines#KX_TLAYER_CAML}</td><td>{@link #camLinfo}</td></tr>
     * <tr><td>{@link KxCameraControlDefines#KX_TLAYER_FG_CML}</td><td>{@link #cmlInfo}</td></tr>
     * <tr><td>{@link KxCameraControlDefines#KX_TLAYER_FG_CXP}</td><td>{@link #cxpInfo}</td></tr>
     * <tr><td>{@link KxCameraControlDefines#KX_TLAYER_FG_XOF}</td><td>{@link #xofInfo}</td></tr>
     * <tr><td>any other value</td><td>none: only the header is exchanged</td></tr>
     * </table>
     * The library never creates nested objects: it fills and reads the ones the record holds. With
     * the selected one null, only the header is exchanged.
     *
     * <p>Numbers are exchanged bit for bit. The SDK's numbers are unsigned, so a value with its top
     * bit set reads as negative in the signed Java type: read the 16-bit ones (in a {@code short})
     * with {@link Short#toUnsignedInt(short)} and the 32-bit ones (in an {@code int}) with
     * {@link Integer#toUnsignedLong(int)}.
     *
     * <p>Texts are the SDK's byte strings. Toward the SDK a String goes as its JNI modified UTF-8
     * bytes (UTF-8 but for U+0000 and characters beyond U+FFFF), cut to fit its field, possibly
     * inside a character; each text field names its width in bytes. A null String leaves the field
     * empty. Toward Java a text ends at its first zero byte or at the end of its field.
     *
     * <p>Field names and types are part of the native library's contract and must stay as they are.
     */
    public static class KX_CC_DEVICE_INFO {
        /** Major version number, as the SDK reports it; unsigned 16 bits. */
        public short majorVer;
        /** Minor version number; unsigned 16 bits. */
        public short minorVer;
        /** MAC address, high part, as the SDK gives it; unsigned. */
        public int macAddrHigh;
        /** MAC address, low part, as the SDK gives it; unsigned. */
        public int macAddrLow;
        /** Transport-layer type, one of the {@code KX_TLAYER_} constants; it selects the nested object. */
        public int transportLayerType;
        /** Device type information, as the SDK codes it. */
        public int devTypeInfo;

        /** Details of a GigE Vision camera ({@code KX_TLAYER_GIGE}, {@code _GIGE_B}, {@code _GIGE_C}). */
        public KX_GIGE_DEVICE_INFO gigEInfo;
        /** Details of a USB3 Vision camera ({@code KX_TLAYER_USB3}, {@code KX_TLAYER_USB3_B}). */
        public KX_USB3_DEVICE_INFO usb3VInfo;
        /** Details of a Camera Link camera ({@code KX_TLAYER_CAML}). */
        public KX_CamL_DEV_INFO camLinfo;
        /** Details of a CML camera behind a frame grabber ({@code KX_TLAYER_FG_CML}). */
        public KX_CML_DEVICE_INFO cmlInfo;
        /** Details of a CoaXPress camera behind a frame grabber ({@code KX_TLAYER_FG_CXP}). */
        public KX_CXP_DEVICE_INFO cxpInfo;
        /** Details of an XOF camera behind a frame grabber ({@code KX_TLAYER_FG_XOF}). */
        public KX_XOF_DEVICE_INFO xofInfo;

        /**
         * Makes an empty record with all six nested objects, so that whatever transport the SDK
         * reports finds its nested object to fill.
         */
        public KX_CC_DEVICE_INFO() {
            gigEInfo = new KX_GIGE_DEVICE_INFO();
            usb3VInfo = new KX_USB3_DEVICE_INFO();
            camLinfo = new KX_CamL_DEV_INFO();
            cmlInfo = new KX_CML_DEVICE_INFO();
            cxpInfo = new KX_CXP_DEVICE_INFO();
            xofInfo = new KX_XOF_DEVICE_INFO();
        }

        /**
         * Describes the device for a log: transport, model, serial number and address (IP for GigE,
         * device address and GUID for USB3, port for Camera Link, interface ID behind a frame
         * grabber), as in {@code GigE KX-GE500M, serial GE0001, IP 127.0.10.1}.
         *
         * @return the description; without nested details when the transport is unknown or its
         *         nested object is null
         */
        @Override
        public String toString() {
            int t = transportLayerType;
            String name = transportName(t);
            if ((t == KX_TLAYER_GIGE || t == KX_TLAYER_GIGE_B || t == KX_TLAYER_GIGE_C) && gigEInfo != null) {
                return name + " " + gigEInfo.modelName + ", serial " + gigEInfo.serialNumber
                    + ", IP " + gigEInfo.currentIp;
            }
            if ((t == KX_TLAYER_USB3 || t == KX_TLAYER_USB3_B) && usb3VInfo != null) {
                return name + " " + usb3VInfo.modelName + ", serial " + usb3VInfo.serialNumber
                    + ", device address " + Integer.toUnsignedString(usb3VInfo.nDeviceAddress)
                    + ", GUID " + usb3VInfo.deviceGUID;
            }
            if (t == KX_TLAYER_CAML && camLinfo != null) {
                return name + " " + camLinfo.modelName + ", serial " + camLinfo.serialNumber
                    + ", port " + camLinfo.portID;
            }
            if (t == KX_TLAYER_FG_CML && cmlInfo != null) {
                return name + " " + cmlInfo.modelName + ", serial " + cmlInfo.serialNumber
                    + ", interface " + cmlInfo.interfaceID;
            }
            if (t == KX_TLAYER_FG_CXP && cxpInfo != null) {
                return name + " " + cxpInfo.modelName + ", serial " + cxpInfo.serialNumber
                    + ", interface " + cxpInfo.interfaceID;
            }
            if (t == KX_TLAYER_FG_XOF && xofInfo != null) {
                return name + " " + xofInfo.modelName + ", serial " + xofInfo.serialNumber
                    + ", interface " + xofInfo.interfaceID;
            }
            return name + String.format(", MAC %04X%08X", Integer.toUnsignedLong(macAddrHigh), macAddrLow);
        }

        private static String transportName(int type) {
            switch (type) {
                case KX_TLAYER_GIGE: return "GigE";
                case KX_TLAYER_USB3: return "USB3";
                case KX_TLAYER_CAML: return "Camera Link";
                case KX_TLAYER_FG_CML: return "CML";
                case KX_TLAYER_FG_CXP: return "CoaXPress";
                case KX_TLAYER_FG_XOF: return "XOF";
                case KX_TLAYER_GIGE_B:
                case KX_TLAYER_GIGE_C: return String.format("GigE-like (0x%X)", type);
                case KX_TLAYER_USB3_B: return String.format("USB3-like (0x%X)", type);
                default: return String.format("transport 0x%X", type);
            }
        }
    }

    /**
     * The details of a GigE Vision camera, in {@link KX_CC_DEVICE_INFO#gigEInfo}.
     *
     * <p>Addresses are dotted-decimal text such as {@code 192.168.1.10}. Toward the SDK they are
     * parsed as the C library's {@code inet_addr} parses them, so it also accepts short forms such
     * as {@code 127.1}; text that is no address becomes 255.255.255.255, a null String 0.0.0.0.
     */
    public static class KX_GIGE_DEVICE_INFO {
        /** Which IP configurations the camera supports, as the SDK codes it; unsigned. */
        public int ipCfgOption;
        /** The IP configuration in use, as the SDK codes it; unsigned. */
        public int ipCfgCurrent;
        /** Current IP address, dotted. */
        public String currentIp;
        /** Current subnet mask, dotted. */
        public String currentSubNetMask;
        /** Default gateway, dotted. */
        public String defultGateWay;
        /** Manufacturer name, at most 32 bytes. */
        public String manufacturerName;
        /** Model name, at most 32 bytes. */
        public String modelName;
        /** Device version, at most 32 bytes. */
        public String deviceVersion;
        /** Manufacturer-specific information, at most 48 bytes. */
        public String manufacturerSpecificInfo;
        /** Serial number, at most 16 bytes. */
        public String serialNumber;
        /**
         * User-defined name, at most 16 bytes. Toward Java only its leading well-formed UTF-8 is
         * kept: the text ends before the first byte that is not.
         */
        public String userDefinedName;
        /** Network export address, dotted. */
        public String netExport;
        /** Reserved; passed through both ways. */
        public int Reserved0;
        /** Reserved; passed through both ways. */
        public int Reserved1;

        /** Makes empty details: numbers 0, texts and addresses null. */
        public KX_GIGE_DEVICE_INFO() {
        }

        /** @return the model, serial number, name, addresses and vendor, for a log */
        @Override
        public String toString() {
            return "GigE{model=" + modelName + ", serial=" + serialNumber + ", name=" + userDefinedName
                + ", ip=" + currentIp + ", mask=" + currentSubNetMask + ", gateway=" + defultGateWay
                + ", manufacturer=" + manufacturerName + ", version=" + deviceVersion + "}";
        }
    }

    /** The details of a USB3 Vision camera, in {@link KX_CC_DEVICE_INFO#usb3VInfo}. */
    public static class KX_USB3_DEVICE_INFO {
        /** Control-in endpoint, 0 to 255; toward the SDK only the low 8 bits count. */
        public char crtlInEndPoint;
        /** Control-out endpoint, 0 to 255; toward the SDK only the low 8 bits count. */
        public char crtlOutEndPoint;
        /** Stream endpoint, 0 to 255; toward the SDK only the low 8 bits count. */
        public char streamEndPoint;
        /** Event endpoint, 0 to 255; toward the SDK only the low 8 bits count. */
        public char eventEndPoint;
        /**
         * USB vendor ID, unsigned 16 bits: IDs from 0x8000 read as negative; use
         * {@link Short#toUnsignedInt(short)}.
         */
        public short idVendor;
        /**
         * USB product ID, unsigned 16 bits: IDs from 0x8000 read as negative; use
         * {@link Short#toUnsignedInt(short)}.
         */
        public short idProduct;
        /** Device number; unsigned. */
        public int deviceNumber;
        /** Device GUID, at most 64 bytes. */
        public String deviceGUID;
        /** Vendor name, at most 64 bytes. */
        public String vendorName;
        /** Model name, at most 64 bytes. */
        public String modelName;
        /** Family name, at most 64 bytes. */
        public String familyName;
        /** Device version, at most 64 bytes. */
        public String deviceVersion;
        /** Manufacturer name, at most 64 bytes. */
        public String manufacturerName;
        /** Serial number, at most 64 bytes. */
        public String serialNumber;
        /**
         * User-defined name, at most 64 bytes. Toward Java only its leading well-formed UTF-8 is
         * kept: the text ends before the first byte that is not.
         */
        public String userDefinedName;
        /**
         * USB specification release number in binary-coded decimal (0x0300 for USB 3.0). Read from
         * the SDK with all 32 bits, but it reaches the SDK as its low 16 bits only, the upper ones
         * cleared.
         */
        public int bcdUSB;
        /** Device address on the bus; unsigned. */
        public int nDeviceAddress;
        /** Reserved; passed through both ways. */
        public int nReserved0;
        /** Reserved; passed through both ways. */
        public int nReserved1;

        /** Makes empty details: numbers 0, texts null. */
        public KX_USB3_DEVICE_INFO() {
        }

        /** @return the model, serial number, name, bus identity and vendor, for a log */
        @Override
        public String toString() {
            return "USB3{model=" + modelName + ", serial=" + serialNumber + ", name=" + userDefinedName
                + ", guid=" + deviceGUID + ", address=" + Integer.toUnsignedString(nDeviceAddress)
                + String.format(", id=%04X:%04X, bcdUSB=0x%X", idVendor & 0xFFFF, idProduct & 0xFFFF, bcdUSB)
                + ", vendor=" + vendorName + ", version=" + deviceVersion + "}";
        }
    }

    /** The details of a Camera Link camera, in {@link KX_CC_DEVICE_INFO#camLinfo}. */
    public static class KX_CamL_DEV_INFO {
        /** Port the camera's serial line is reached through, at most 64 bytes. */
        public String portID;
        /** Model name, at most 64 bytes. */
        public String modelName;
        /** Family name, at most 64 bytes. */
        public String familyName;
        /** Device version, at most 64 bytes. */
        public String deviceVersion;
        /** Manufacturer name, at most 64 bytes. */
        public String manufacturerName;
        /** Serial number, at most 64 bytes. */
        public String serialNumber;

        /** Makes empty details: all texts null. */
        public KX_CamL_DEV_INFO() {
        }

        /** @return the model, serial number, port and manufacturer, for a log */
        @Override
        public String toString() {
            return "CameraLink{model=" + modelName + ", serial=" + serialNumber + ", port=" + portID
                + ", manufacturer=" + manufacturerName + ", version=" + deviceVersion + "}";
        }
    }

    /**
     * The details of a CML camera behind a frame-grabber interface, in
     * {@link KX_CC_DEVICE_INFO#cmlInfo}. {@link KX_CXP_DEVICE_INFO} and {@link KX_XOF_DEVICE_INFO}
     * have the same fields, with one difference: of a CML record, {@link #vendorName} and
     * {@link #manufacturerInfo} reach Java but are never passed to the SDK, which receives them empty.
     */
    public static class KX_CML_DEVICE_INFO {
        /** ID of the frame-grabber interface the camera is connected to, at most 64 bytes. */
        public String interfaceID;
        /** Vendor name, at most 64 bytes; for CML read from the SDK only. */
        public String vendorName;
        /** Model name, at most 64 bytes. */
        public String modelName;
        /** Manufacturer information, at most 64 bytes; for CML read from the SDK only. */
        public String manufacturerInfo;
        /** Device version, at most 64 bytes. */
        public String deviceVersion;
        /** Serial number, at most 64 bytes. */
        public String serialNumber;
        /** User-defined name, at most 64 bytes. */
        public String userDefinedName;
        /** Device ID, at most 64 bytes. */
        public String DeviceID;

        /** Makes empty details: all texts null. */
        public KX_CML_DEVICE_INFO() {
        }

        /** @return the model, serial number, name, interface and device IDs and vendor, for a log */
        @Override
        public String toString() {
            return describeGrabberCamera("CML", modelName, serialNumber, userDefinedName, interfaceID,
                                         DeviceID, vendorName, deviceVersion);
        }
    }

    /**
     * The details of a CoaXPress camera behind a frame-grabber interface, in
     * {@link KX_CC_DEVICE_INFO#cxpInfo}; the fields of {@link KX_CML_DEVICE_INFO}, all of them
     * exchanged both ways.
     */
    public static class KX_CXP_DEVICE_INFO {
        /** ID of the frame-grabber interface the camera is connected to, at most 64 bytes. */
        public String interfaceID;
        /** Vendor name, at most 64 bytes. */
        public String vendorName;
        /** Model name, at most 64 bytes. */
        public String modelName;
        /** Manufacturer information, at most 64 bytes. */
        public String manufacturerInfo;
        /** Device version, at most 64 bytes. */
        public String deviceVersion;
        /** Serial number, at most 64 bytes. */
        public String serialNumber;
        /** User-defined name, at most 64 bytes. */
        public String userDefinedName;
        /** Device ID, at most 64 bytes. */
        public String DeviceID;

        /** Makes empty details: all texts null. */
        public KX_CXP_DEVICE_INFO() {
        }

        /** @return the model, serial number, name, interface and device IDs and vendor, for a log */
        @Override
        public String toString() {
            return describeGrabberCamera("CoaXPress", modelName, serialNumber, userDefinedName, interfaceID,
                                         DeviceID, vendorName, deviceVersion);
        }
    }

    /**
     * The details of an XOF camera behind a frame-grabber interface, in
     * {@link KX_CC_DEVICE_INFO#xofInfo}; the fields of {@link KX_CML_DEVICE_INFO}, all of them
     * exchanged both ways.
     */
    public static class KX_XOF_DEVICE_INFO {
        /** ID of the frame-grabber interface the camera is connected to, at most 64 bytes. */
        public String interfaceID;
        /** Vendor name, at most 64 bytes. */
        public String vendorName;
        /** Model name, at most 64 bytes. */
        public String modelName;
        /** Manufacturer information, at most 64 bytes. */
        public String manufacturerInfo;
        /** Device version, at most 64 bytes. */
        public String deviceVersion;
        /** Serial number, at most 64 bytes. */
        public String serialNumber;
        /** User-defined name, at most 64 bytes. */
        public String userDefinedName;
        /** Device ID, at most 64 bytes. */
        public String DeviceID;

        /** Makes empty details: all texts null. */
        public KX_XOF_DEVICE_INFO() {
        }

        /** @return the model, serial number, name, interface and device IDs and vendor, for a log */
        @Override
        public String toString() {
            return describeGrabberCamera("XOF", modelName, serialNumber, userDefinedName, interfaceID,
                                         DeviceID, vendorName, deviceVersion);
        }
    }

    private static String describeGrabberCamera(String transport, String model, String serial, String name,
                                                String interfaceId, String deviceId, String vendor,
                                                String version) {
        return transport + "{model=" + model + ", serial=" + serial + ", name=" + name
            + ", interface=" + interfaceId + ", deviceId=" + deviceId + ", vendor=" + vendor
            + ", version=" + version + "}";
    }

    /**
     * Pixel formats, numbered by the GigE Vision streaming protocol and the GenICam pixel format
     * naming convention: the top byte is 0x01 for monochrome (Bayer included) and 0x02 for colour,
     * the next byte the bits one pixel occupies, the low 16 bits the format's identifier.
     *
     * <p>The library converts both ways: Java to SDK through {@link #getnValue()}, and SDK to Java
     * (frame information, decoded images) by finding the constant whose {@link #value} equals the
     * SDK's number. A format the SDK reports that no constant carries leaves the Java field as it was.
     *
     * <p>The {@code HB_} formats are the camera's own lossless coding of the format they name, with
     * the custom bit 31 set (their numbers are negative as Java ints).
     *
     * <p>{@link #PixelType_Gvsp_Undefined} is 0, which no standard format uses; being 0 it stays the
     * same whether a record widens it with or without sign, and a zero-filled record reads as it.
     */
    public enum KxGvspPixelType {
        /** No or unknown pixel format. */
        PixelType_Gvsp_Undefined(0),

        /** Monochrome, 1 bit per pixel, packed. */
        PixelType_Gvsp_Mono1p(0x01010037),
        /** Monochrome, 2 bits per pixel, packed. */
        PixelType_Gvsp_Mono2p(0x01020038),
        /** Monochrome, 4 bits per pixel, packed. */
        PixelType_Gvsp_Mono4p(0x01040039),
        /** Monochrome, 8 bits. */
        PixelType_Gvsp_Mono8(0x01080001),
        /** Monochrome, 8 bits, signed. */
        PixelType_Gvsp_Mono8s(0x01080002),
        /** Monochrome, 10 bits in 16. */
        PixelType_Gvsp_Mono10(0x01100003),
        /** Monochrome, 10 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_Mono10Packed(0x010C0004),
        /** Monochrome, 12 bits in 16. */
        PixelType_Gvsp_Mono12(0x01100005),
        /** Monochrome, 12 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_Mono12Packed(0x010C0006),
        /** Monochrome, 14 bits in 16. */
        PixelType_Gvsp_Mono14(0x01100025),
        /** Monochrome, 16 bits. */
        PixelType_Gvsp_Mono16(0x01100007),
        /** Monochrome, 10 bits, packed without gaps, least significant bits first. */
        PixelType_Gvsp_Mono10p(0x010A0046),
        /** Monochrome, 12 bits, packed without gaps, least significant bits first. */
        PixelType_Gvsp_Mono12p(0x010C0047),

        /** Bayer green-red, 8 bits. */
        PixelType_Gvsp_BayerGR8(0x01080008),
        /** Bayer red-green, 8 bits. */
        PixelType_Gvsp_BayerRG8(0x01080009),
        /** Bayer green-blue, 8 bits. */
        PixelType_Gvsp_BayerGB8(0x0108000A),
        /** Bayer blue-green, 8 bits. */
        PixelType_Gvsp_BayerBG8(0x0108000B),
        /** Bayer green-red, 10 bits in 16. */
        PixelType_Gvsp_BayerGR10(0x0110000C),
        /** Bayer red-green, 10 bits in 16. */
        PixelType_Gvsp_BayerRG10(0x0110000D),
        /** Bayer green-blue, 10 bits in 16. */
        PixelType_Gvsp_BayerGB10(0x0110000E),
        /** Bayer blue-green, 10 bits in 16. */
        PixelType_Gvsp_BayerBG10(0x0110000F),
        /** Bayer green-red, 12 bits in 16. */
        PixelType_Gvsp_BayerGR12(0x01100010),
        /** Bayer red-green, 12 bits in 16. */
        PixelType_Gvsp_BayerRG12(0x01100011),
        /** Bayer green-blue, 12 bits in 16. */
        PixelType_Gvsp_BayerGB12(0x01100012),
        /** Bayer blue-green, 12 bits in 16. */
        PixelType_Gvsp_BayerBG12(0x01100013),
        /** Bayer green-red, 10 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_BayerGR10Packed(0x010C0026),
        /** Bayer red-green, 10 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_BayerRG10Packed(0x010C0027),
        /** Bayer green-blue, 10 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_BayerGB10Packed(0x010C0028),
        /** Bayer blue-green, 10 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_BayerBG10Packed(0x010C0029),
        /** Bayer green-red, 12 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_BayerGR12Packed(0x010C002A),
        /** Bayer red-green, 12 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_BayerRG12Packed(0x010C002B),
        /** Bayer green-blue, 12 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_BayerGB12Packed(0x010C002C),
        /** Bayer blue-green, 12 bits, two pixels in 3 bytes. */
        PixelType_Gvsp_BayerBG12Packed(0x010C002D),
        /** Bayer green-red, 16 bits. */
        PixelType_Gvsp_BayerGR16(0x0110002E),
        /** Bayer red-green, 16 bits. */
        PixelType_Gvsp_BayerRG16(0x0110002F),
        /** Bayer green-blue, 16 bits. */
        PixelType_Gvsp_BayerGB16(0x01100030),
        /** Bayer blue-green, 16 bits. */
        PixelType_Gvsp_BayerBG16(0x01100031),

        /** Red, green, blue, 8 bits each, interleaved. */
        PixelType_Gvsp_RGB8(0x02180014),
        /** Blue, green, red, 8 bits each, interleaved. */
        PixelType_Gvsp_BGR8(0x02180015),
        /** Red, green, blue, alpha, 8 bits each, interleaved. */
        PixelType_Gvsp_RGBA8(0x02200016),
        /** Blue, green, red, alpha, 8 bits each, interleaved. */
        PixelType_Gvsp_BGRA8(0x02200017),
        /** Red, green, blue, 10 bits each in 16, interleaved. */
        PixelType_Gvsp_RGB10(0x02300018),
        /** Blue, green, red, 10 bits each in 16, interleaved. */
        PixelType_Gvsp_BGR10(0x02300019),
        /** Red, green, blue, 12 bits each in 16, interleaved. */
        PixelType_Gvsp_RGB12(0x0230001A),
        /** Blue, green, red, 12 bits each in 16, interleaved. */
        PixelType_Gvsp_BGR12(0x0230001B),
        /** Red, green, blue, 16 bits each, interleaved. */
        PixelType_Gvsp_RGB16(0x02300033),
        /** Red, green, blue, 10 bits each, one pixel in 32 bits, packing variant 1. */
        PixelType_Gvsp_RGB10V1Packed(0x0220001C),
        /** Red, green, blue, 10 bits each, one pixel in 32 bits, packing variant 2. */
        PixelType_Gvsp_RGB10V2Packed(0x0220001D),
        /** Red, green, blue, 12 bits each, two pixels in 9 bytes. */
        PixelType_Gvsp_RGB12V1Packed(0x02240034),
        /** Red 5, green 6, blue 5 bits, one pixel in 16 bits. */
        PixelType_Gvsp_RGB565p(0x02100035),
        /** Blue 5, green 6, red 5 bits, one pixel in 16 bits. */
        PixelType_Gvsp_BGR565p(0x02100036),
        /** Red, green, blue, 8 bits each, one plane per colour. */
        PixelType_Gvsp_RGB8_Planar(0x02180021),
        /** Red, green, blue, 10 bits each in 16, one plane per colour. */
        PixelType_Gvsp_RGB10_Planar(0x02300022),
        /** Red, green, blue, 12 bits each in 16, one plane per colour. */
        PixelType_Gvsp_RGB12_Planar(0x02300023),
        /** Red, green, blue, 16 bits each, one plane per colour. */
        PixelType_Gvsp_RGB16_Planar(0x02300024),

        /** YUV 4:1:1, 8 bits, byte order U Y Y V Y Y. */
        PixelType_Gvsp_YUV411_8_UYYVYY(0x020C001E),
        /** YUV 4:2:2, 8 bits, byte order U Y V Y. */
        PixelType_Gvsp_YUV422_8_UYVY(0x0210001F),
        /** YUV 4:2:2, 8 bits, byte order Y U Y V. */
        PixelType_Gvsp_YUV422_8(0x02100032),
        /** YUV 4:4:4, 8 bits, byte order U Y V. */
        PixelType_Gvsp_YUV8_UYV(0x02180020),

        /** 3D points: X, Y, Z as 32-bit floats each, interleaved. */
        PixelType_Gvsp_Coord3D_ABC32f(0x026000C0),
        /** 3D: the Z (depth) coordinate alone, 16 bits. */
        PixelType_Gvsp_Coord3D_C16(0x011000B8),

        /** Mono8 coded losslessly by the camera (HB); {@link KxCameraControl#KX_CC_HB_Decode} decodes it. */
        PixelType_Gvsp_HB_Mono8(0x81080001),
        /** Mono10 coded losslessly by the camera (HB). */
        PixelType_Gvsp_HB_Mono10(0x81100003),
        /** Mono12 coded losslessly by the camera (HB). */
        PixelType_Gvsp_HB_Mono12(0x81100005),
        /** Mono16 coded losslessly by the camera (HB). */
        PixelType_Gvsp_HB_Mono16(0x81100007),
        /** BayerRG8 coded losslessly by the camera (HB). */
        PixelType_Gvsp_HB_BayerRG8(0x81080009),
        /** BayerGB8 coded losslessly by the camera (HB). */
        PixelType_Gvsp_HB_BayerGB8(0x8108000A),
        /** RGB8 coded losslessly by the camera (HB). */
        PixelType_Gvsp_HB_RGB8(0x82180014),
        /** BGR8 coded losslessly by the camera (HB). */
        PixelType_Gvsp_HB_BGR8(0x82180015),
        /** YUV422_8 coded losslessly by the camera (HB). */
        PixelType_Gvsp_HB_YUV422_8(0x82100032);

        /** The format's number as the SDK and the streaming protocol code it. */
        public final int value;

        KxGvspPixelType(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this format, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    // ---- Frames ----

    /**
     * Description of one frame, filled by the frame fetches of {@link KxCameraControl}
     * ({@link KxCameraControl#KX_CC_GetOneFrameTimeout}, {@link KxCameraControl#KX_CC_GetImageBuffer}
     * through {@link KX_FRAME_OUT#kxFrameOutInfo}, {@link KxCameraControl#KX_CC_GetImageForRGB},
     * {@link KxCameraControl#KX_CC_GetImageForBGR}, {@link KxCameraControl#KX_CC_GetBitmapTimeout})
     * and by the image callback, and read back by {@link KxCameraControl#KX_CC_FreeImageBuffer}.
     * Each fetch says whether it writes the record after a failure.
     *
     * <p>The library writes the fields of an object the caller made; it never creates the record
     * itself, nor its {@link #chuckInfos} list. One record can serve any number of fetches: each
     * fetch overwrites every field, except that {@link #chuckInfos} and {@link #chuckInfo} change
     * only when the frame carries chunks, and {@link #pixelType} only when the SDK reports a format
     * that {@link KxGvspPixelType} has a constant for.
     *
     * <p>Numbers are the SDK's bits unchanged, and the SDK's numbers are unsigned:
     * <ul>
     * <li>{@link #width}, {@link #height}, {@link #offsetX}, {@link #offsetY}, {@link #chunkWidth}
     * and {@link #chunkHeight} are unsigned 16-bit values held in Java {@code short}s: from 32768
     * up they read as negative. Read them with {@link Short#toUnsignedInt(short)} (or
     * {@link #widthUnsigned()}, {@link #heightUnsigned()}). A frame wider or higher than 65535
     * pixels keeps only the low 16 bits here; its true size is in {@link #ExtendWidth} and
     * {@link #ExtendHeight}.</li>
     * <li>{@link #devTimeStampHigh} and {@link #devTimeStampLow} are unsigned 32-bit values held
     * in {@code long}s, so each lies from 0 to 4294967295 and never reads as negative;
     * {@link #devTimeStamp()} joins them.</li>
     * <li>The other {@code int} fields are unsigned 32-bit values: read large ones with
     * {@link Integer#toUnsignedLong(int)}.</li>
     * </ul>
     *
     * <p>Field names and types are part of the native library's contract and must stay as they are.
     */
    public static class KX_FRAME_OUT_INFO {
        /** Image width in pixels; unsigned 16 bits (see {@link #ExtendWidth} for larger widths). */
        public short width;
        /** Image height in pixels; unsigned 16 bits (see {@link #ExtendHeight} for larger heights). */
        public short height;
        /**
         * Pixel format of the image bytes. A format the SDK reports that no constant carries leaves
         * this field as it was. {@link KxCameraControl#KX_CC_FreeImageBuffer} refuses a record whose
         * format is null.
         */
        public KxGvspPixelType pixelType = KxGvspPixelType.PixelType_Gvsp_Undefined;
        /**
         * Frame number; unsigned 32 bits. A camera that numbers its frames (GigE Vision, USB3
         * Vision and GenTL devices) gives its own frame id, so a gap is a frame lost.
         */
        public int frameNum;
        /** Device timestamp, high 32 bits: an unsigned 32-bit value, 0 to 4294967295. */
        public long devTimeStampHigh;
        /** Device timestamp, low 32 bits: an unsigned 32-bit value, 0 to 4294967295. */
        public long devTimeStampLow;
        /** Host timestamp, as the SDK gives it (64 bits, signed). */
        public long hostTimeStamp;
        /**
         * Length in bytes of the image data delivered with this record; unsigned 32 bits. After
         * {@link KxCameraControl#KX_CC_GetBitmapTimeout} it is the length of the whole bitmap, or
         * after a refusal for a too small array the raw frame's length (array shorter than the raw
         * frame) or the bitmap's.
         */
        public int frameLen;
        /** Seconds counter of the frame; unsigned 32 bits. */
        public int secondCount;
        /** Cycle counter of the frame; unsigned 32 bits. */
        public int cycleCount;
        /** Cycle offset of the frame; unsigned 32 bits. */
        public int cycleOffset;
        /** Gain the frame was taken with. */
        public float gain;
        /** Exposure time the frame was taken with. */
        public float exposureTime;
        /** Average brightness; unsigned 32 bits. */
        public int averageBrightness;
        /** Red value reported with the frame; unsigned 32 bits. */
        public int red;
        /** Green value reported with the frame; unsigned 32 bits. */
        public int green;
        /** Blue value reported with the frame; unsigned 32 bits. */
        public int blue;
        /** Frame counter; unsigned 32 bits. */
        public int frameCounter;
        /** Trigger index; unsigned 32 bits. */
        public int triggerIndex;
        /** Input value reported with the frame; unsigned 32 bits. */
        public int input;
        /** Output value reported with the frame; unsigned 32 bits. */
        public int output;
        /** Region offset X; unsigned 16 bits. */
        public short offsetX;
        /** Region offset Y; unsigned 16 bits. */
        public short offsetY;
        /** Chunk width; unsigned 16 bits. */
        public short chunkWidth;
        /** Chunk height; unsigned 16 bits. */
        public short chunkHeight;
        /** Packets lost in this frame; unsigned 32 bits. */
        public int lostPacket;
        /**
         * Number of chunks the SDK left unparsed. Written by the synchronous fetches; the image
         * callback and the second pass of {@link KxCameraControl#KX_CC_GetBitmapTimeout} leave it.
         */
        public int UnparsedChunkNum;
        /** Image width in pixels with all 32 bits, for frames wider than {@link #width} can say. */
        public int ExtendWidth;
        /** Image height in pixels with all 32 bits, for frames higher than {@link #height} can say. */
        public int ExtendHeight;

        /**
         * The unparsed chunks of the last frame that had any, one new object per chunk, in the
         * SDK's order. A fetch of a frame with chunks clears the list and refills it; a frame without
         * chunks leaves the list as it is, old elements included, so check {@link #UnparsedChunkNum}
         * before reading it. Keep it non-null: a frame with chunks and a null list makes the fetch
         * fail with {@link KxCameraControl#ERR_PARAMETER}. The library calls only {@code clear()}
         * and {@code add(Object)} on it.
         */
        public java.util.ArrayList<KX_CHUNK_DATA_CONTENT> chuckInfos;
        /**
         * A chunk object of the caller's for {@link KxCameraControl#KX_CC_GetBitmapTimeout} only,
         * which fills it with the first chunk of a frame that has chunks; null (the default) to skip
         * chunks. Its {@link KX_CHUNK_DATA_CONTENT#ChunkData} must then be an array the caller made,
         * which receives the payload from index 0; a null array fails that fetch with
         * {@link KxCameraControl#ERR_PARAMETER}.
         */
        public KX_CHUNK_DATA_CONTENT chuckInfo;

        /** Makes an empty record: numbers 0, format undefined, an empty chunk list, no chunk object. */
        public KX_FRAME_OUT_INFO() {
            chuckInfos = new java.util.ArrayList<>();
        }

        /** @return {@link #width} read unsigned, 0 to 65535 */
        public int widthUnsigned() {
            return Short.toUnsignedInt(width);
        }

        /** @return {@link #height} read unsigned, 0 to 65535 */
        public int heightUnsigned() {
            return Short.toUnsignedInt(height);
        }

        /**
         * @return the 64-bit device timestamp, {@link #devTimeStampHigh} above
         *         {@link #devTimeStampLow}, with the bits of each above 32 ignored
         */
        public long devTimeStamp() {
            return (devTimeStampHigh << 32) | (devTimeStampLow & 0xFFFFFFFFL);
        }

        /** @return the frame number, size, format and length, for a log */
        @Override
        public String toString() {
            return "Frame{num=" + Integer.toUnsignedString(frameNum) + ", " + widthUnsigned() + "x"
                + heightUnsigned() + ", " + pixelType + ", len=" + Integer.toUnsignedString(frameLen)
                + ", chunks=" + Integer.toUnsignedString(UnparsedChunkNum) + "}";
        }
    }

    /**
     * One chunk of frame data the SDK left unparsed, copied out of the SDK's memory: its payload is a
     * Java array the caller may keep.
     *
     * <p>The fetches that fill {@link KX_FRAME_OUT_INFO#chuckInfos} create these with the public
     * no-argument constructor, which must leave {@link #ChunkData} null: the library then creates
     * each new object's own array of exactly {@link #nChunkLen} bytes.
     */
    public static class KX_CHUNK_DATA_CONTENT {
        /** Chunk ID; unsigned 32 bits. */
        public int nChunkID;
        /** Payload length in bytes; unsigned 32 bits. */
        public int nChunkLen;
        /**
         * The payload from index 0. New objects the library creates get a new array of exactly
         * {@link #nChunkLen} bytes; the caller's object in {@link KX_FRAME_OUT_INFO#chuckInfo} keeps
         * the array the caller gave it.
         */
        public byte[] ChunkData;

        /** Makes an empty chunk: numbers 0, {@link #ChunkData} null. */
        public KX_CHUNK_DATA_CONTENT() {
        }

        /** @return the chunk ID and length, for a log */
        @Override
        public String toString() {
            return String.format("Chunk{id=0x%08X, len=%s}", nChunkID, Integer.toUnsignedString(nChunkLen));
        }
    }

    /**
     * The per-frame values that the image decoder reports, the same values as the fields
     * {@link KX_FRAME_OUT_INFO#secondCount} to {@link KX_FRAME_OUT_INFO#height} of a frame record.
     * The 16-bit fields are unsigned values held in {@code short}s (use
     * {@link Short#toUnsignedInt(short)}); the {@code int} ones are unsigned 32-bit values.
     */
    public static class KX_CC_FRAME_SPEC_INFO {
        /** Seconds counter; unsigned 32 bits. */
        public int nSecondCount;
        /** Cycle counter; unsigned 32 bits. */
        public int nCycleCount;
        /** Cycle offset; unsigned 32 bits. */
        public int nCycleOffset;
        /** Gain. */
        public float fGain;
        /** Exposure time. */
        public float fExposureTime;
        /** Average brightness; unsigned 32 bits. */
        public int nAverageBrightness;
        /** Red value; unsigned 32 bits. */
        public int nRed;
        /** Green value; unsigned 32 bits. */
        public int nGreen;
        /** Blue value; unsigned 32 bits. */
        public int nBlue;
        /** Frame counter; unsigned 32 bits. */
        public int nFrameCounter;
        /** Trigger index; unsigned 32 bits. */
        public int nTriggerIndex;
        /** Input value; unsigned 32 bits. */
        public int nInput;
        /** Output value; unsigned 32 bits. */
        public int nOutput;
        /** Offset X; unsigned 16 bits. */
        public short nOffsetX;
        /** Offset Y; unsigned 16 bits. */
        public short nOffsetY;
        /** Frame width; unsigned 16 bits. */
        public short nFrameWidth;
        /** Frame height; unsigned 16 bits. */
        public short nFrameHeight;

        /** Makes an empty record of zeros. */
        public KX_CC_FRAME_SPEC_INFO() {
        }
    }

    /**
     * A frame buffer lent by the SDK through {@link KxCameraControl#KX_CC_GetImageBuffer}, with a
     * Java copy of its bytes. Hand it back with {@link KxCameraControl#KX_CC_FreeImageBuffer}.
     *
     * <p>{@link #bufAddr} is the SDK's address of the buffer, a number to hand back unchanged, never
     * memory Java can reach: the bytes are in {@link #buffer}, a copy that stays valid after the
     * buffer is returned.
     */
    public static class KX_FRAME_OUT {
        /**
         * Description of the lent frame; the constructor creates it, keep it non-null. The library
         * fills it on a successful lend and reads it back when the buffer is returned.
         */
        public KX_FRAME_OUT_INFO kxFrameOutInfo;
        /**
         * The SDK's address of the lent buffer, never negative: what
         * {@link KxCameraControl#KX_CC_FreeImageBuffer} hands back to identify it. It is not memory
         * Java may touch; 0 until a buffer is lent.
         */
        public long bufAddr;
        /**
         * A copy of the frame's bytes from index 0, {@link KX_FRAME_OUT_INFO#frameLen} of them. A
         * lend reuses the array found here when it holds at least {@code frameLen} bytes (leaving
         * the elements beyond untouched), and otherwise replaces it with a new array of exactly
         * {@code frameLen} bytes; so keep the reference only if a later lend may overwrite it.
         */
        public byte[] buffer;

        /** Makes an empty frame-out: a new, empty {@link #kxFrameOutInfo}, no buffer, address 0. */
        public KX_FRAME_OUT() {
            kxFrameOutInfo = new KX_FRAME_OUT_INFO();
        }
    }

    /** File format in which the image save methods encode an image. */
    public enum KX_SAVE_IAMGE_TYPE {
        /** No format chosen; not valid in a request. */
        KX_Image_Undefined(0),
        /** Windows bitmap. */
        KX_Image_Bmp(1),
        /** JPEG, at the quality the save request gives. */
        KX_Image_Jpeg(2),
        /** PNG. */
        KX_Image_Png(3),
        /** TIFF. */
        KX_Image_Tif(4);

        /** The SDK's number for this file format. */
        public final int value;

        KX_SAVE_IAMGE_TYPE(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this file format, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /**
     * Which frames the SDK keeps for a grabbing handle and in what order it hands them out, set by
     * {@link KxCameraControl#KX_CC_SetGrabStrategy}.
     */
    public enum KX_GRAB_STRATEGY {
        /** Every frame, oldest first, as far as the image buffers hold them. */
        KX_GrabStrategy_OneByOne(0),
        /** Only the newest frame is kept; each new one replaces the one before. */
        KX_GrabStrategy_LatestImagesOnly(1),
        /** The newest frames, as many as the output queue size allows, oldest of them first. */
        KX_GrabStrategy_LatestImages(2),
        /** No frame is kept in advance: a fetch waits for the next frame to arrive after it. */
        KX_GrabStrategy_UpcomingImage(3);

        /** The SDK's number for this strategy. */
        public final int value;

        KX_GRAB_STRATEGY(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this strategy, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /**
     * How a GigE Vision camera streams its frames. The destination address and port of the
     * transmission request matter only where a constant says so.
     */
    public enum KX_GIGE_TRANSMISSION_TYPE {
        /** To this host, on a port the SDK picks. */
        KX_GIGE_TransType_Unicast(0),
        /** To the multicast group and port of the request; this host joins the group. */
        KX_GIGE_TransType_Multicast(1),
        /** To the limited broadcast address 255.255.255.255. */
        KX_GIGE_TransType_LimitedBroadcast(2),
        /** To the broadcast address of the camera's subnet. */
        KX_GIGE_TransType_SubnetBroadcast(3),
        /** Wherever the camera is already configured to send. */
        KX_GIGE_TransType_CameraDefined(4),
        /** To this host, on the port of the request. */
        KX_GIGE_TransType_UnicastDefinedPort(5),
        /** To the unicast address and port of the request; this host does not receive the stream. */
        KX_GIGE_TransType_UnicastWithoutRecv(6),
        /** To the multicast group and port of the request; this host does not join the group. */
        KX_GIGE_TransType_MulticastWithoutRecv(7);

        /** The SDK's number for this transmission type. */
        public final int value;

        KX_GIGE_TRANSMISSION_TYPE(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this transmission type, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /** Container format of a recording. */
    public enum KX_RECORD_FORMAT_TYPE {
        /** No format chosen; not valid in a request. */
        KX_FormatType_Undefined(0),
        /** AVI. */
        KX_FormatType_AVI(1);

        /** The SDK's number for this container format. */
        public final int value;

        KX_RECORD_FORMAT_TYPE(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this container format, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /** File format in which point data are saved as a point cloud. */
    public enum KX_SAVE_POINT_CLOUD_FILE_TYPE {
        /** No format chosen; not valid in a request. */
        KX_PointCloudFile_Undefined(0),
        /** Polygon file format (PLY). */
        KX_PointCloudFile_PLY(1),
        /** Comma-separated values, one point per line. */
        KX_PointCloudFile_CSV(2),
        /** Wavefront OBJ. */
        KX_PointCloudFile_OBJ(3);

        /** The SDK's number for this file format. */
        public final int value;

        KX_SAVE_POINT_CLOUD_FILE_TYPE(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this file format, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /** Kind of gamma correction applied to Bayer images. */
    public enum KX_CC_GAMMA_TYPE {
        /** No gamma correction. */
        KX_Gamma_None(0),
        /** Correction by the single gamma value of the request. */
        KX_Gamma_Value(1),
        /** Correction by the lookup curve the request supplies. */
        KX_Gamma_UserCurve(2);

        /** The SDK's number for this gamma type. */
        public final int value;

        KX_CC_GAMMA_TYPE(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this gamma type, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /** Clockwise rotation of an image. */
    public enum KX_IMG_ROTATION_ANGLE {
        /** A quarter turn. */
        KX_Rotate_90(1),
        /** A half turn. */
        KX_Rotate_180(2),
        /** Three quarter turns. */
        KX_Rotate_270(3);

        /** The SDK's number for this angle. */
        public final int value;

        KX_IMG_ROTATION_ANGLE(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this angle, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /** Mirroring of an image. */
    public enum KX_IMG_FLIP_TYPE {
        /** Top and bottom swap. */
        KX_Flip_Vertical(1),
        /** Left and right swap. */
        KX_Flip_Horizontal(2);

        /** The SDK's number for this flip. */
        public final int value;

        KX_IMG_FLIP_TYPE(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this flip, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /**
     * Interface type of a GenICam node, numbered as the GenICam standard numbers its node
     * interfaces. The library builds these from the SDK's answer.
     */
    public enum KX_XML_InterfaceType {
        /** A value node of no more specific type. */
        KX_XML_IValue(0),
        /** A base node. */
        KX_XML_IBase(1),
        /** An integer feature. */
        KX_XML_IInteger(2),
        /** A boolean feature. */
        KX_XML_IBoolean(3),
        /** A command feature. */
        KX_XML_ICommand(4),
        /** A floating-point feature. */
        KX_XML_IFloat(5),
        /** A string feature. */
        KX_XML_IString(6),
        /** A register feature (raw bytes). */
        KX_XML_IRegister(7),
        /** A category grouping other features. */
        KX_XML_ICategory(8),
        /** An enumeration feature. */
        KX_XML_IEnumeration(9),
        /** An entry of an enumeration. */
        KX_XML_IEnumEntry(10),
        /** A port node. */
        KX_XML_IPort(11);

        /** The SDK's number for this interface type. */
        public final int value;

        KX_XML_InterfaceType(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this interface type, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /**
     * Access mode of a GenICam node, numbered as in the GenICam standard. The library builds these
     * from the SDK's answer.
     */
    public enum KX_XML_AccessMode {
        /** Not implemented on this device. */
        KX_XML_AccessMode_NI(0),
        /** Implemented but not available now (for example while grabbing). */
        KX_XML_AccessMode_NA(1),
        /** Write only. */
        KX_XML_AccessMode_WO(2),
        /** Read only. */
        KX_XML_AccessMode_RO(3),
        /** Read and write. */
        KX_XML_AccessMode_RW(4),
        /** Not yet evaluated. */
        KX_XML_AccessMode_Undefined(5),
        /** Being evaluated; seen only while the node map resolves a cycle. */
        KX_XML_AccessMode_CycleDetect(6);

        /** The SDK's number for this access mode. */
        public final int value;

        KX_XML_AccessMode(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this access mode, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    // ---- Events ----

    /**
     * Message type of the exception callback: the device stopped answering; its acquisition has
     * ended and calls on its handle fail from then on, even after the device is back. To go on,
     * destroy the handle and create a new one from a fresh enumeration once the device is listed
     * again.
     */
    public static final int KX_EXCEPTION_DEVICE_DISCONNECTED = 1;
    /** Message type of the exception callback: the frame-grabber interface stopped answering. */
    public static final int KX_EXCEPTION_INTERFACE_DISCONNECTED = 2;

    /**
     * One device event, handed to {@link CameraEventCallBack}, {@link CameraAllEventCallBack} and
     * their counterparts with a {@link Handle}.
     *
     * <p>The library makes one record per {@code Handle} with the no-argument constructor, on the
     * first event, and overwrites every field but {@link #eventData} itself for each later event;
     * the data go into the array the record holds, which the library never replaces. A callback
     * therefore reads the record during the call only and copies what it keeps.
     *
     * <p>Numbers are the SDK's bits unchanged, and the SDK's numbers are unsigned: {@link #eventID}
     * and {@link #streamChannel} are 16-bit values held in {@code short}s (the emulated cameras'
     * IDs, from 0x9000 up, read as negative; use {@link #eventIDUnsigned()}), the {@code int}
     * fields 32-bit values ({@link Integer#toUnsignedLong(int)}).
     *
     * <p>Field names and types are part of the native library's contract and must stay as they are.
     */
    public static class KX_EVENT_OUT_INFO {
        /**
         * Length of the {@link #eventData} array the constructor makes. An event with more data
         * bytes than the array holds arrives cut at the array's length.
         */
        public static final int EVENT_DATA_CAPACITY = 256;

        /**
         * The event's name, such as {@code "ExposureEnd"}: the SDK's text of at most 128 bytes, cut
         * before the first byte that is not valid UTF-8.
         */
        public String eventName;
        /** The event's identifier; unsigned 16 bits. */
        public short eventID;
        /** The stream channel the event belongs to; unsigned 16 bits. */
        public short streamChannel;
        /** Block (frame) identifier the event refers to, high 32 bits; unsigned. */
        public int blockIdHigh;
        /** Block (frame) identifier the event refers to, low 32 bits; unsigned. */
        public int blockIdLow;
        /** Device timestamp of the event, high 32 bits; unsigned. */
        public int timestampHigh;
        /** Device timestamp of the event, low 32 bits; unsigned. */
        public int timestampLow;
        /**
         * The event's data from index 0; {@link #eventDataSize} says how many bytes are this event's,
         * the rest is left from earlier events. The library writes into this array and never makes
         * one: a record whose array is null, or shorter than the data, gets none of the data, or
         * only as many bytes as fit.
         */
        public byte[] eventData;
        /**
         * Number of data bytes the SDK reported for the event; unsigned 32 bits. It can exceed
         * {@code eventData.length}, and then only {@code eventData.length} bytes arrived.
         */
        public int eventDataSize;

        /** Makes an empty record: numbers 0, no name, an {@link #eventData} of {@value #EVENT_DATA_CAPACITY} zeros. */
        public KX_EVENT_OUT_INFO() {
            eventData = new byte[EVENT_DATA_CAPACITY];
        }

        /** @return {@link #eventID} read unsigned, 0 to 65535 */
        public int eventIDUnsigned() {
            return Short.toUnsignedInt(eventID);
        }

        /** @return the 64-bit block identifier, {@link #blockIdHigh} above {@link #blockIdLow} */
        public long blockId() {
            return ((long) blockIdHigh << 32) | Integer.toUnsignedLong(blockIdLow);
        }

        /** @return the 64-bit device timestamp, {@link #timestampHigh} above {@link #timestampLow} */
        public long timestamp() {
            return ((long) timestampHigh << 32) | Integer.toUnsignedLong(timestampLow);
        }

        /**
         * @return the data bytes that arrived for the event, a new array of
         *         {@link #eventDataSize} bytes or of {@code eventData.length} if fewer arrived
         */
        public byte[] receivedData() {
            if (eventData == null) {
                return new byte[0];
            }
            long size = Math.min(Integer.toUnsignedLong(eventDataSize), eventData.length);
            return java.util.Arrays.copyOf(eventData, (int) size);
        }

        /** @return the name, ID, block ID and data size, for a log */
        @Override
        public String toString() {
            return String.format("Event{%s, id=0x%04X, block=%s, data=%s}", eventName, eventIDUnsigned(),
                                 Long.toUnsignedString(blockId()), Integer.toUnsignedString(eventDataSize));
        }
    }

    // ---- Callbacks with the Handle ----

    /**
     * {@link CameraImageCallBack} with the {@code Handle} passed along, registered with
     * {@link KxCameraControl#KX_CC_RegisterImageCallBack(Handle, ImageCallBack)}: one object can
     * serve several devices and tell them apart.
     *
     * <p><b>Thread.</b> The method runs on the SDK's acquisition thread of the handle, never on the
     * thread that registered it, and for one handle never on two threads at once. The device's next
     * frame waits until it returns.
     *
     * <p><b>Reused objects.</b> {@code data} and {@code info} are handed over again, overwritten,
     * with the next frame: copy what you need before returning. The library keeps one array for the
     * handle's image callback and replaces it by a larger one only when a frame does not fit, never
     * by a smaller one, so {@code data.length} can exceed {@code info.frameLen}: only the first
     * {@code frameLen} bytes are the frame's.
     *
     * <p><b>Result and exceptions.</b> The int result is ignored. An exception the method throws is
     * printed to standard error and cleared by the library; the next frame is delivered as usual.
     *
     * <p><b>Calls from inside.</b> The method may call any method of {@link KxCameraControl}, on
     * {@code handle} too, and register or unregister callbacks.
     * {@link KxCameraControl#KX_CC_StopGrabbing}, {@link KxCameraControl#KX_CC_CloseDevice} and
     * {@link KxCameraControl#KX_CC_DestroyHandle} return at once there and take effect when the
     * method returns: no later frame of the handle arrives, and {@code data}, {@code info} and
     * {@code handle} stay valid until the method returns. See the
     * <a href="KxCameraControl.html#callbacks">callback rules</a>.
     */
    @FunctionalInterface
    public interface ImageCallBack {

        /**
         * Receives one frame.
         *
         * @param data the frame's bytes from index 0; valid only until the method returns
         * @param info the frame's description; valid only until the method returns
         * @param handle the very {@code Handle} object the callback was registered on
         * @return ignored
         */
        int OnImageCallBack(byte[] data, KX_FRAME_OUT_INFO info, Handle handle);
    }

    /**
     * {@link CameraEventCallBack} with the {@code Handle} passed along, registered with
     * {@link KxCameraControl#KX_CC_RegisterEventCallBack(Handle, String, EventCallBack)}.
     *
     * <p>The event registrations of one {@code Handle}, named and all-event alike, share one record:
     * the later of them decides which object, and which of the two signatures, receives every later
     * event (see {@link KxCameraControl#KX_CC_RegisterEventCallBack}).
     *
     * <p><b>Thread.</b> The method runs on a thread of the SDK (for the emulated cameras the
     * handle's acquisition thread), never on the thread that registered it, and for one handle
     * never on two threads at once.
     *
     * <p><b>Reused object.</b> {@code info}, and the array in its {@code eventData}, are handed over
     * again, overwritten, with the next event of the {@code Handle}: copy what you need before
     * returning.
     *
     * <p><b>Result and exceptions.</b> The int result is ignored. An exception the method throws is
     * printed to standard error and cleared by the library; the next event is delivered as usual.
     *
     * <p><b>Calls from inside.</b> The method may call any method of {@link KxCameraControl}, on
     * {@code handle} too, and register or unregister callbacks.
     * {@link KxCameraControl#KX_CC_StopGrabbing}, {@link KxCameraControl#KX_CC_CloseDevice} and
     * {@link KxCameraControl#KX_CC_DestroyHandle} return at once there and take effect when the
     * method returns: no later event of the handle arrives, and {@code info} and {@code handle} stay
     * valid until the method returns. See the
     * <a href="KxCameraControl.html#callbacks">callback rules</a>.
     */
    @FunctionalInterface
    public interface EventCallBack {

        /**
         * Receives one event of the registered name.
         *
         * @param info the event; valid only until the method returns
         * @param handle the very {@code Handle} object the callback was registered on
         * @return ignored
         */
        int OnEventCallBack(KX_EVENT_OUT_INFO info, Handle handle);
    }

    /**
     * {@link CameraAllEventCallBack} with the {@code Handle} passed along, registered with
     * {@link KxCameraControl#KX_CC_RegisterAllEventCallBack(Handle, AllEventCallBack)}.
     *
     * <p>The event registrations of one {@code Handle}, named and all-event alike, share one record:
     * the later of them decides which object, and which of the two signatures, receives every later
     * event (see {@link KxCameraControl#KX_CC_RegisterAllEventCallBack}).
     *
     * <p><b>Thread.</b> The method runs on a thread of the SDK (for the emulated cameras the
     * handle's acquisition thread), never on the thread that registered it, and for one handle
     * never on two threads at once.
     *
     * <p><b>Reused object.</b> {@code info}, and the array in its {@code eventData}, are handed over
     * again, overwritten, with the next event of the {@code Handle}: copy what you need before
     * returning.
     *
     * <p><b>Result and exceptions.</b> The int result is ignored. An exception the method throws is
     * printed to standard error and cleared by the library; the next event is delivered as usual.
     *
     * <p><b>Calls from inside.</b> The method may call any method of {@link KxCameraControl}, on
     * {@code handle} too, and register or unregister callbacks.
     * {@link KxCameraControl#KX_CC_StopGrabbing}, {@link KxCameraControl#KX_CC_CloseDevice} and
     * {@link KxCameraControl#KX_CC_DestroyHandle} return at once there and take effect when the
     * method returns: no later event of the handle arrives, and {@code info} and {@code handle} stay
     * valid until the method returns. See the
     * <a href="KxCameraControl.html#callbacks">callback rules</a>.
     */
    @FunctionalInterface
    public interface AllEventCallBack {

        /**
         * Receives one event.
         *
         * @param info the event; {@link KX_EVENT_OUT_INFO#eventName} tells which; valid only until
         *        the method returns
         * @param handle the very {@code Handle} object the callback was registered on
         * @return ignored
         */
        int OnAllEventCallBack(KX_EVENT_OUT_INFO info, Handle handle);
    }

    /**
     * {@link CameraExceptionCallBack} with the {@code Handle} passed along, registered with
     * {@link KxCameraControl#KX_CC_RegisterExceptionCallBack(Handle, ExceptionCallBack)}.
     *
     * <p><b>Thread.</b> The method runs on a thread of the SDK that the library attaches to the JVM
     * for the call (and detaches afterwards, unless it was attached already), never on the thread
     * that registered it. It may run while other SDK threads deliver the handle's frames or events.
     *
     * <p><b>Result and exceptions.</b> The int result is ignored. An exception the method throws is
     * printed to standard error and cleared by the library; a later condition is reported as usual.
     *
     * <p><b>Calls from inside.</b> The method may call any method of {@link KxCameraControl}, on
     * {@code handle} too, and register or unregister callbacks. To release a lost device it may
     * call {@link KxCameraControl#KX_CC_DestroyHandle} on {@code handle}: the call returns at once
     * and takes effect when the method returns; no frame or event of the handle arrives after that.
     * See the <a href="KxCameraControl.html#callbacks">callback rules</a>.
     */
    @FunctionalInterface
    public interface ExceptionCallBack {

        /**
         * Is told of one condition.
         *
         * @param msgType the SDK's message type, its 32 bits unchanged, such as
         *        {@link KxCameraControlDefines#KX_EXCEPTION_DEVICE_DISCONNECTED}
         * @param handle the very {@code Handle} object the callback was registered on
         * @return ignored
         */
        int OnExceptionCallBack(int msgType, Handle handle);
    }

    // ---- Features ----

    /**
     * An integer node's value and limits, filled by
     * {@link KxCameraControl#KX_CC_GetIntValue(Handle, String, KXCC_INTVALUE)}: every field whole,
     * 64 bits, as the SDK reported it.
     */
    public static class KXCC_INTVALUE {
        /** The node's current value. */
        public long curValue;
        /** The largest value the node accepts. */
        public long max;
        /** The smallest value the node accepts. */
        public long min;
        /** The step between accepted values, counted from {@link #min}. */
        public long inc;

        /** Makes a record of zeros. */
        public KXCC_INTVALUE() {
        }

        /** @return the value and its limits, for a log */
        @Override
        public String toString() {
            return String.format("%d [%d..%d step %d]", curValue, min, max, inc);
        }
    }

    /**
     * An enumeration node's value and the values it accepts, filled by
     * {@link KxCameraControl#KX_CC_GetEnumValue(Handle, String, KXCC_ENUMVALUE)}. Values are the SDK's
     * unsigned 32-bit numbers held in {@code int}s (a pixel format such as Mono8 is 0x01080001).
     */
    public static class KXCC_ENUMVALUE {
        /** The node's current value. */
        public int curValue;
        /** How many values the last getter call appended to {@link #supportValue}; at most 68. */
        public int nSupportedNum;
        /**
         * The accepted values, in the SDK's order. The getter appends to this list and never
         * clears or replaces it, so a record used for two calls holds both calls' values: clear it
         * between calls. It must not be null when the record is passed to the getter.
         */
        public java.util.ArrayList<Integer> supportValue;

        /** Makes a record of zeros with an empty {@link #supportValue}. */
        public KXCC_ENUMVALUE() {
            supportValue = new java.util.ArrayList<>();
        }

        /** @return the value and the accepted values in hexadecimal, for a log */
        @Override
        public String toString() {
            StringBuilder text = new StringBuilder(String.format("0x%X of [", curValue));
            if (supportValue != null) {
                for (int i = 0; i < supportValue.size(); i++) {
                    text.append(i == 0 ? "" : ", ").append(String.format("0x%X", supportValue.get(i)));
                }
            }
            return text.append(']').toString();
        }
    }

    /**
     * A floating-point node's value and limits, filled by
     * {@link KxCameraControl#KX_CC_GetFloatValue(Handle, String, KXCC_FLOATVALUE)}.
     */
    public static class KXCC_FLOATVALUE {
        /** The node's current value. */
        public float curValue;
        /** The largest value the node accepts. */
        public float max;
        /** The smallest value the node accepts. */
        public float min;

        /** Makes a record of zeros. */
        public KXCC_FLOATVALUE() {
        }

        /** @return the value and its limits, for a log */
        @Override
        public String toString() {
            return curValue + " [" + min + ".." + max + "]";
        }
    }

    /**
     * A string node's value and length limit, filled by
     * {@link KxCameraControl#KX_CC_GetStringValue(Handle, String, KXCC_STRINGVALUE)}.
     */
    public static class KXCC_STRINGVALUE {
        /**
         * The node's current value: at most 255 bytes of the SDK's text, cut before the first byte
         * that is not valid UTF-8 (and before any four-byte UTF-8 sequence).
         */
        public String curValue;
        /** The longest value the node accepts, in bytes; the low 32 bits of the SDK's number. */
        public int maxLength;

        /** Makes a record without a value. */
        public KXCC_STRINGVALUE() {
        }

        /** @return the value */
        @Override
        public String toString() {
            return String.valueOf(curValue);
        }
    }

    /**
     * One entry of an enumeration node, for
     * {@link KxCameraControl#KX_CC_GetEnumEntrySymbolic(Handle, String, KXCC_ENUMENTRY)}: set
     * {@link #Value} to the entry's number; the getter fills {@link #Symbolic}.
     */
    public static class KXCC_ENUMENTRY {
        /** The entry's number: sent to the SDK, and written back as the SDK left it. */
        public int Value;
        /**
         * The entry's symbolic name, such as {@code "Mono8"}: at most 63 bytes of the SDK's text,
         * cut before the first byte that is not valid UTF-8.
         */
        public String Symbolic;

        /** Makes an entry of number 0. */
        public KXCC_ENUMENTRY() {
        }

        /**
         * Makes an entry that selects a number.
         *
         * @param value the entry's number, such as a pixel format
         */
        public KXCC_ENUMENTRY(int value) {
            this.Value = value;
        }

        /** @return the name and number, for a log */
        @Override
        public String toString() {
            return Symbolic + String.format(" (0x%X)", Value);
        }
    }

    /**
     * A node name for {@link KxCameraControl#KX_CC_FeatureSaveEx}, which saves only the nodes named
     * in its array. Any object with a public String field {@code Name} serves as well.
     */
    public static class KXCC_NODE_NAME {
        /**
         * The node's name, such as {@code "ExposureTime"}; at most 79 bytes in modified UTF-8 reach
         * the SDK (a longer name is cut at a character boundary). Null or empty: the element is
         * skipped.
         */
        public String Name;

        /** Makes an element without a name. */
        public KXCC_NODE_NAME() {
        }

        /**
         * Makes an element naming a node.
         *
         * @param name the node's name
         */
        public KXCC_NODE_NAME(String name) {
            this.Name = name;
        }

        /** @return the name */
        @Override
        public String toString() {
            return String.valueOf(Name);
        }
    }

    /**
     * A node that {@link KxCameraControl#KX_CC_FeatureLoadEx} could not restore from the file, and
     * why. The library makes these with the no-argument constructor.
     */
    public static class KX_FEATURE_LOAD_ERROR {
        /**
         * The node's name as the file gives it: at most 79 bytes of the SDK's text, cut before the
         * first byte that is not valid UTF-8.
         */
        public String nodeName;
        /**
         * Why the node was not restored: the SDK's nonzero status, as a setter of that node would
         * have returned it (for example the node is read-only, or the value is out of its range).
         */
        public int status;

        /** Makes an empty record. */
        public KX_FEATURE_LOAD_ERROR() {
        }

        /** @return the node name and the status in hexadecimal, for a log */
        @Override
        public String toString() {
            return String.format("%s: 0x%08X", nodeName, status);
        }
    }

    // ---- Image processing: save, convert and decode ----

    /**
     * An image to encode into an array, for {@link KxCameraControl#KX_CC_SaveImage}: the source
     * pixels, their format and size, the file format and the output array. Sizes are 16 bits here;
     * {@link KX_SAVE_IMAGE_PARAM_EX3} takes 32-bit ones.
     */
    public static class KX_SAVE_IMAGE_PARAM {
        /** The source pixels, row after row without padding. Required. */
        public byte[] data;
        /** How many bytes of {@link #data} hold the image; at most {@code data.length}. */
        public int dataLen;
        /** Format of the source pixels. Required. */
        public KxGvspPixelType pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** Width in pixels, unsigned 16 bits. */
        public short width;
        /** Height in pixels, unsigned 16 bits. */
        public short height;
        /**
         * Receives the encoded file image from index 0; all of it is offered. Null asks only for
         * the length, which {@link #imageLen} then tells.
         */
        public byte[] imageBuffer;
        /**
         * Written by the call whatever its status: the encoded length, also when the image did not
         * fit (then the status is {@link KxCameraControl#ERR_BUFFER} and {@link #imageBuffer} is
         * untouched); 0 when the SDK reported none.
         */
        public int imageLen;
        /** The file format. Required. */
        public KX_SAVE_IAMGE_TYPE imageType = KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg;
        /** JPEG quality from 1 to 100; 0 chooses the SDK's default (90). */
        public int jpgQuality;
        /** Handed to the SDK unchanged: how Bayer pixels are interpolated, 0 nearest, 1 bilinear. */
        public int methodValue = 1;

        /** Makes a request for a JPEG of Mono8 pixels; set the image and the output. */
        public KX_SAVE_IMAGE_PARAM() {
        }
    }

    /** As {@link KX_SAVE_IMAGE_PARAM} with 32-bit sizes, for {@link KxCameraControl#KX_CC_SaveImageEx3}. */
    public static class KX_SAVE_IMAGE_PARAM_EX3 {
        /** The source pixels, row after row without padding. Required. */
        public byte[] data;
        /** How many bytes of {@link #data} hold the image; at most {@code data.length}. */
        public int dataLen;
        /** Format of the source pixels. Required. */
        public KxGvspPixelType pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** Width in pixels. */
        public int width;
        /** Height in pixels. */
        public int height;
        /** Receives the encoded file image from index 0; null asks only for the length. */
        public byte[] imageBuffer;
        /** Written whatever the status: the encoded length (see {@link KX_SAVE_IMAGE_PARAM#imageLen}). */
        public int imageLen;
        /** The file format. Required. */
        public KX_SAVE_IAMGE_TYPE imageType = KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg;
        /** JPEG quality from 1 to 100; 0 chooses the SDK's default (90). */
        public int jpgQuality;
        /** Handed to the SDK unchanged: how Bayer pixels are interpolated, 0 nearest, 1 bilinear. */
        public int methodValue = 1;

        /** Makes a request for a JPEG of Mono8 pixels; set the image and the output. */
        public KX_SAVE_IMAGE_PARAM_EX3() {
        }
    }

    /**
     * An image to encode into a file, for {@link KxCameraControl#KX_CC_SaveImageToFile}. The path
     * travels in a 256-byte field: at most 255 bytes of UTF-8, a longer one is refused.
     */
    public static class KX_SAVE_IMAGE_TO_FILE_PARAM {
        /** Format of the source pixels. Required. */
        public KxGvspPixelType pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** The source pixels, row after row without padding. Required. */
        public byte[] data;
        /** How many bytes of {@link #data} hold the image; at most {@code data.length}. */
        public int dataLen;
        /** Width in pixels, unsigned 16 bits. */
        public short width;
        /** Height in pixels, unsigned 16 bits. */
        public short height;
        /** The file format. Required. */
        public KX_SAVE_IAMGE_TYPE imageType = KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg;
        /** JPEG quality from 1 to 100; 0 chooses the SDK's default (90). */
        public int jpgQuality;
        /** The file to write, replaced if it exists. Required. */
        public String imagePath;
        /** Handed to the SDK unchanged: how Bayer pixels are interpolated, 0 nearest, 1 bilinear. */
        public int methodValue = 1;

        /** Makes a request for a JPEG file of Mono8 pixels; set the image and the path. */
        public KX_SAVE_IMAGE_TO_FILE_PARAM() {
        }
    }

    /**
     * As {@link KX_SAVE_IMAGE_TO_FILE_PARAM} with 32-bit sizes and a path of any length, for
     * {@link KxCameraControl#KX_CC_SaveImageToFileEx}.
     */
    public static class KX_SAVE_IMAGE_TO_FILE_PARAM_EX {
        /** Width in pixels. */
        public int width;
        /** Height in pixels. */
        public int height;
        /** Format of the source pixels. Required. */
        public KxGvspPixelType pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** The source pixels, row after row without padding. Required. */
        public byte[] data;
        /** How many bytes of {@link #data} hold the image; at most {@code data.length}. */
        public int dataLen;
        /** The file format. Required. */
        public KX_SAVE_IAMGE_TYPE imageType = KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg;
        /** The file to write, replaced if it exists. Required. */
        public String imagePath;
        /** JPEG quality from 1 to 100; 0 chooses the SDK's default (90). */
        public int jpgQuality;
        /** Handed to the SDK unchanged: how Bayer pixels are interpolated, 0 nearest, 1 bilinear. */
        public int methodValue = 1;

        /** Makes a request for a JPEG file of Mono8 pixels; set the image and the path. */
        public KX_SAVE_IMAGE_TO_FILE_PARAM_EX() {
        }
    }

    /**
     * Pixels to convert from one format to another, for {@link KxCameraControl#KX_CC_ConvertPixelType};
     * sizes are 16 bits here, {@link KX_CC_PIXEL_CONVERT_PARAM_EX} takes 32-bit ones. The SDK converts
     * every format its cameras deliver (HB-coded ones included) into Mono8, RGB8, BGR8, RGBA8 and BGRA8.
     */
    public static class KX_CC_PIXEL_CONVERT_PARAM {
        /** Width in pixels, unsigned 16 bits. */
        public short width;
        /** Height in pixels, unsigned 16 bits. */
        public short height;
        /** Format of the source. Required. */
        public KxGvspPixelType srcPixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** The source pixels. Required. */
        public byte[] srcData;
        /** How many bytes of {@link #srcData} hold the image; at most {@code srcData.length}. */
        public int srcDataLen;
        /** Format to convert to. Required. */
        public KxGvspPixelType dstPixelType = KxGvspPixelType.PixelType_Gvsp_RGB8;
        /** Receives the converted pixels from index 0; all of it is offered. Required. */
        public byte[] dstBuffer;
        /** Written on success only: the converted length. */
        public int dstLen;

        /** Makes a request from Mono8 to RGB8; set the size and the arrays. */
        public KX_CC_PIXEL_CONVERT_PARAM() {
        }
    }

    /** As {@link KX_CC_PIXEL_CONVERT_PARAM} with 32-bit sizes, for {@link KxCameraControl#KX_CC_ConvertPixelTypeEx}. */
    public static class KX_CC_PIXEL_CONVERT_PARAM_EX {
        /** Width in pixels. */
        public int width;
        /** Height in pixels. */
        public int height;
        /** Format of the source. Required. */
        public KxGvspPixelType srcPixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** The source pixels. Required. */
        public byte[] srcData;
        /** How many bytes of {@link #srcData} hold the image; at most {@code srcData.length}. */
        public int srcDataLen;
        /** Format to convert to. Required. */
        public KxGvspPixelType dstPixelType = KxGvspPixelType.PixelType_Gvsp_RGB8;
        /** Receives the converted pixels from index 0; all of it is offered. Required. */
        public byte[] dstBuffer;
        /** Written on success only: the converted length. */
        public int dstLen;

        /** Makes a request from Mono8 to RGB8; set the size and the arrays. */
        public KX_CC_PIXEL_CONVERT_PARAM_EX() {
        }
    }

    /**
     * An HB-coded frame to decode, for {@link KxCameraControl#KX_CC_HB_Decode}: a frame that a camera
     * with ImageCompressionMode HB delivered (its pixel format one of the {@code HB_} constants).
     * On success the call writes the decoded size, length, format and the frame's values.
     */
    public static class KX_CC_HB_DECODE_PARAM {
        /** The coded frame. Required. */
        public byte[] pSrcBuf;
        /** Its length in bytes; at most {@code pSrcBuf.length}. */
        public int nSrcLen;
        /** Written on success: the decoded width. */
        public int nWidth;
        /** Written on success: the decoded height. */
        public int nHeight;
        /** Receives the decoded pixels from index 0. Required. */
        public byte[] pDstBuf;
        /** How many bytes of {@link #pDstBuf} the decoder may fill; at most {@code pDstBuf.length}. */
        public int nDstBufSize;
        /** Written on success: the decoded length. */
        public int nDstBufLen;
        /** Written on success when a constant has the decoded format's number; otherwise left. */
        public KxGvspPixelType enDstPixelType = KxGvspPixelType.PixelType_Gvsp_Undefined;
        /** Filled on success with the values the frame was taken with; keep it non-null. */
        public KX_CC_FRAME_SPEC_INFO stFrameSpecInfo;

        /** Makes an empty request with an empty {@link #stFrameSpecInfo}. */
        public KX_CC_HB_DECODE_PARAM() {
            stFrameSpecInfo = new KX_CC_FRAME_SPEC_INFO();
        }
    }

    // ---- Image processing: transforms and corrections ----

    /**
     * An image to rotate clockwise, for {@link KxCameraControl#KX_CC_RotateImage}. On success the call
     * writes the result's width, height and length back ({@link #nWidth} and {@link #nHeight} swap for
     * a quarter turn); on failure they stay as set.
     */
    public static class KX_CC_ROTATE_IMAGE_PARAM {
        /** Format of the pixels (Mono8, Mono10 to 16, RGB8, BGR8, RGBA8, BGRA8). Required. */
        public KxGvspPixelType enPixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** Width in pixels; on success, that of the result. */
        public int nWidth;
        /** Height in pixels; on success, that of the result. */
        public int nHeight;
        /** The source pixels. Required. */
        public byte[] pSrcData;
        /** How many bytes of {@link #pSrcData} hold the image; at most {@code pSrcData.length}. */
        public int nSrcDataLen;
        /** Receives the result from index 0. Required. */
        public byte[] pDstBuf;
        /** Handed to the SDK; on success, the result's length. */
        public int nDstBufLen;
        /** How many bytes of {@link #pDstBuf} the SDK may fill; at most {@code pDstBuf.length}. */
        public int nDstBufSize;
        /** The angle. Required. */
        public KX_IMG_ROTATION_ANGLE enRotationAngle = KX_IMG_ROTATION_ANGLE.KX_Rotate_90;

        /** Makes a request for a quarter turn of Mono8 pixels. */
        public KX_CC_ROTATE_IMAGE_PARAM() {
        }
    }

    /** An image to mirror, for {@link KxCameraControl#KX_CC_FlipImage}; written back as a rotation is. */
    public static class KX_CC_FLIP_IMAGE_PARAM {
        /** Format of the pixels (Mono8, Mono10 to 16, RGB8, BGR8, RGBA8, BGRA8). Required. */
        public KxGvspPixelType enPixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** Width in pixels; on success, that of the result. */
        public int nWidth;
        /** Height in pixels; on success, that of the result. */
        public int nHeight;
        /** The source pixels. Required. */
        public byte[] pSrcData;
        /** How many bytes of {@link #pSrcData} hold the image; at most {@code pSrcData.length}. */
        public int nSrcDataLen;
        /** Receives the result from index 0. Required. */
        public byte[] pDstBuf;
        /** Handed to the SDK; on success, the result's length. */
        public int nDstBufLen;
        /** How many bytes of {@link #pDstBuf} the SDK may fill; at most {@code pDstBuf.length}. */
        public int nDstBufSize;
        /** The mirroring. Required. */
        public KX_IMG_FLIP_TYPE enFlipType = KX_IMG_FLIP_TYPE.KX_Flip_Vertical;

        /** Makes a request to swap top and bottom of Mono8 pixels. */
        public KX_CC_FLIP_IMAGE_PARAM() {
        }
    }

    /**
     * An image whose contrast to change, for {@link KxCameraControl#KX_CC_ImageContrast}: factor 100
     * keeps it, 200 doubles each distance from mid-grey, 0 makes it flat grey. Nothing is written
     * back but {@link #pDstBuf}'s contents.
     */
    public static class KX_CC_CONTRAST_PARAM {
        /** Width in pixels. */
        public int width;
        /** Height in pixels. */
        public int height;
        /** The source pixels. Required. */
        public byte[] data;
        /** How many bytes of {@link #data} hold the image; at most {@code data.length}. */
        public int SrcBufLen;
        /** Format of the pixels (8-bit formats: Mono8, Bayer, RGB8, BGR8, RGBA8, BGRA8). Required. */
        public KxGvspPixelType pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** Receives the result from index 0. Required. */
        public byte[] pDstBuf;
        /** How many bytes of {@link #pDstBuf} the SDK may fill; at most {@code pDstBuf.length}. */
        public int nDstBufSize;
        /** The factor in percent. */
        public int ContrastFactor = 100;

        /** Makes a request that keeps the contrast of Mono8 pixels. */
        public KX_CC_CONTRAST_PARAM() {
        }
    }

    /**
     * Gamma of the handle's Bayer conversions, for {@link KxCameraControl#KX_CC_SetBayerGammaParam}.
     * {@link #GammaCurveBuf} is required whatever the type; it is read only for a user curve.
     */
    public static class KX_CC_BAYER_GAMMA_PARAM {
        /** Which correction. Required. */
        public KX_CC_GAMMA_TYPE GammaType = KX_CC_GAMMA_TYPE.KX_Gamma_Value;
        /** The exponent for {@link KX_CC_GAMMA_TYPE#KX_Gamma_Value}, 0.1 to 4.0. */
        public float GammaValue = 1.0f;
        /** The curve for {@link KX_CC_GAMMA_TYPE#KX_Gamma_UserCurve}: 256 bytes, the output of each input. */
        public byte[] GammaCurveBuf;
        /** How many bytes of {@link #GammaCurveBuf} the curve takes; at most {@code GammaCurveBuf.length}. */
        public int GammaCurveBufLen;

        /** Makes a request for gamma 1.0, without a curve array. */
        public KX_CC_BAYER_GAMMA_PARAM() {
        }
    }

    /**
     * Lens-shading calibration from an image of a flat, evenly lit target, for
     * {@link KxCameraControl#KX_CC_LSCCalib}; on success {@link #calibBufLen} tells the calibration's
     * length, which {@link KX_CC_LSC_CORRECT_PARAM} takes back.
     */
    public static class KX_CC_LSC_CALIB_PARAM {
        /** Width in pixels. */
        public int width;
        /** Height in pixels. */
        public int height;
        /** Format of the pixels (Mono8, Bayer 8-bit, RGB8, BGR8). Required. */
        public KxGvspPixelType pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** The image of the flat target. Required. */
        public byte[] srcBuf;
        /** How many bytes of {@link #srcBuf} hold the image; at most {@code srcBuf.length}. */
        public int srcBufLen;
        /** Receives the calibration. Required. */
        public byte[] calibBuf;
        /** How many bytes of {@link #calibBuf} the SDK may fill; at most {@code calibBuf.length}. */
        public int calibBufSize;
        /** Written on success: the calibration's length. */
        public int calibBufLen;
        /** Sections across, 1 to 64; 0 chooses 16. */
        public int secNumW;
        /** Sections down, 1 to 64; 0 chooses 16. */
        public int secNumH;
        /** Share of each section sampled, in percent; 0 chooses 100. */
        public int padCoef;
        /** 0: a gain per colour channel; 1: one gain for all channels. */
        public int calibMethod;
        /** The grey level to correct to; 0 chooses the brightest section's. */
        public int targetGray;

        /** Makes a request with the SDK's defaults for Mono8 pixels. */
        public KX_CC_LSC_CALIB_PARAM() {
        }
    }

    /**
     * Lens-shading correction with a calibration of {@link KxCameraControl#KX_CC_LSCCalib}, for
     * {@link KxCameraControl#KX_CC_LSCCorrect}; on success {@link #dstBufLen} tells the result's length.
     */
    public static class KX_CC_LSC_CORRECT_PARAM {
        /** Width in pixels, as calibrated. */
        public int width;
        /** Height in pixels, as calibrated. */
        public int height;
        /** Format of the pixels, as calibrated. Required. */
        public KxGvspPixelType pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** The image to correct. Required. */
        public byte[] srcBuf;
        /** How many bytes of {@link #srcBuf} hold the image; at most {@code srcBuf.length}. */
        public int srcBufLen;
        /** Receives the result. Required. */
        public byte[] dstBuf;
        /** How many bytes of {@link #dstBuf} the SDK may fill; at most {@code dstBuf.length}. */
        public int dstBufSize;
        /** Written on success: the result's length. */
        public int dstBufLen;
        /** The calibration. Required. */
        public byte[] calibBuf;
        /** How many bytes of {@link #calibBuf} the calibration takes; at most {@code calibBuf.length}. */
        public int calibBufLen;

        /** Makes a request for Mono8 pixels. */
        public KX_CC_LSC_CORRECT_PARAM() {
        }
    }

    // ---- Image processing: drawing ----

    /** A colour: red, green, blue and alpha from 0 to 1 (alpha 1 opaque). */
    public static class KXCC_COLORF {
        /** Red. */
        public float fR;
        /** Green. */
        public float fG;
        /** Blue. */
        public float fB;
        /** Opacity. */
        public float fAlpha = 1.0f;

        /** Makes opaque black. */
        public KXCC_COLORF() {
        }

        /**
         * Makes a colour.
         *
         * @param r red
         * @param g green
         * @param b blue
         * @param alpha opacity
         */
        public KXCC_COLORF(float r, float g, float b, float alpha) {
            fR = r;
            fG = g;
            fB = b;
            fAlpha = alpha;
        }
    }

    /** A point in pixels of the image; (0, 0) is the centre of the top-left pixel. */
    public static class KXCC_POINTF {
        /** Column. */
        public float fX;
        /** Line. */
        public float fY;

        /** Makes the point (0, 0). */
        public KXCC_POINTF() {
        }

        /**
         * Makes a point.
         *
         * @param x column
         * @param y line
         */
        public KXCC_POINTF(float x, float y) {
            fX = x;
            fY = y;
        }
    }

    /** The outline of a rectangle, by its edges, for {@link KxCameraControl#KX_CC_DrawRect}. */
    public static class KXCC_RECT_INFO {
        /** Top edge. */
        public float fTop;
        /** Bottom edge. */
        public float fBottom;
        /** Left edge. */
        public float fLeft;
        /** Right edge. */
        public float fRight;
        /** Colour; keep it non-null. */
        public KXCC_COLORF stColor = new KXCC_COLORF();
        /** Line width in pixels; 0 draws one pixel wide. */
        public int nLineWidth = 1;

        /** Makes an empty black rectangle. */
        public KXCC_RECT_INFO() {
        }
    }

    /**
     * The outline of an ellipse, {@link #fR1} its horizontal and {@link #fR2} its vertical radius,
     * for {@link KxCameraControl#KX_CC_DrawCircle}.
     */
    public static class KXCC_CIRCLE_INFO {
        /** Centre; keep it non-null. */
        public KXCC_POINTF stCenterPoint = new KXCC_POINTF();
        /** Horizontal radius. */
        public float fR1;
        /** Vertical radius. */
        public float fR2;
        /** Colour; keep it non-null. */
        public KXCC_COLORF stColor = new KXCC_COLORF();
        /** Line width in pixels; 0 draws one pixel wide. */
        public int nLineWidth = 1;

        /** Makes an empty black circle at (0, 0). */
        public KXCC_CIRCLE_INFO() {
        }
    }

    /** A line segment, for {@link KxCameraControl#KX_CC_DrawLines}. */
    public static class KXCC_LINES_INFO {
        /** Start; keep it non-null. */
        public KXCC_POINTF stStartPoint = new KXCC_POINTF();
        /** End; keep it non-null. */
        public KXCC_POINTF stEndPoint = new KXCC_POINTF();
        /** Colour; keep it non-null. */
        public KXCC_COLORF stColor = new KXCC_COLORF();
        /** Line width in pixels; 0 draws one pixel wide. */
        public int nLineWidth = 1;

        /** Makes a black line from (0, 0) to (0, 0). */
        public KXCC_LINES_INFO() {
        }
    }

    // ---- Image processing: recording and point clouds ----

    /** A recording to start, for {@link KxCameraControl#KX_CC_StartRecord}. */
    public static class KX_CC_RECORD_PARAM {
        /** Format of the frames to come. Required. */
        public KxGvspPixelType enPixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        /** Width of the frames, unsigned 16 bits. */
        public short nWidth;
        /** Height of the frames, unsigned 16 bits. */
        public short nHeight;
        /** Frames per second the file plays at. */
        public float fFrameRate = 25.0f;
        /** Kbit/s the video may take, which chooses the JPEG quality; 0 chooses quality 90. */
        public int nBitRate;
        /** The container. Required. */
        public KX_RECORD_FORMAT_TYPE enRecordFmtType = KX_RECORD_FORMAT_TYPE.KX_FormatType_AVI;
        /** The file to write, replaced if it exists. Required. */
        public String strFilePath;

        /** Makes a request for a 25 Hz AVI of Mono8 frames; set the size and the path. */
        public KX_CC_RECORD_PARAM() {
        }
    }

    /** One frame for the running recording, for {@link KxCameraControl#KX_CC_InputOneFrame}. */
    public static class KX_CC_INPUT_FRAME_INFO {
        /** The frame, in the format and size the recording was started with. Required. */
        public byte[] pData;
        /** How many bytes of {@link #pData} hold it; at most {@code pData.length}. */
        public int nDataLen;

        /** Makes an empty frame. */
        public KX_CC_INPUT_FRAME_INFO() {
        }
    }

    /**
     * Point data to save as a point-cloud file image, for
     * {@link KxCameraControl#KX_CC_SavePointCloudData}: {@link #LinePntNum} points per line, {@link #LineNum}
     * lines, one point per pixel. No length comes back: a PLY output tells its vertex count in its
     * header, CSV and OBJ text ends with a zero byte.
     */
    public static class KX_CC_SAVE_POINT_CLOUD_PARAM {
        /** Points per line. */
        public int LinePntNum;
        /** Lines. */
        public int LineNum;
        /** Format of the points: Coord3D_ABC32f, or Coord3D_C16, Mono8, Mono16 as depths. Required. */
        public KxGvspPixelType pixelType = KxGvspPixelType.PixelType_Gvsp_Coord3D_ABC32f;
        /** The points. Required. */
        public byte[] data;
        /** How many bytes of {@link #data} hold them; at most {@code data.length}. */
        public int SrcDataLen;
        /** Receives the file image from index 0. Required. */
        public byte[] pDstBuf;
        /** How many bytes of {@link #pDstBuf} the SDK may fill; at most {@code pDstBuf.length}. */
        public int DstBufLen;
        /** The file format. Required. */
        public KX_SAVE_POINT_CLOUD_FILE_TYPE PointCloudFileType = KX_SAVE_POINT_CLOUD_FILE_TYPE.KX_PointCloudFile_PLY;

        /** Makes a request for a PLY of float points. */
        public KX_CC_SAVE_POINT_CLOUD_PARAM() {
        }
    }

    // ---- Transport: GigE network configuration and statistics ----

    /**
     * How a GigE camera gets its IP address, set by {@link KxCameraControl#KX_GIGE_SetIpConfig}.
     * The numbers are single bits: {@link KX_GIGE_DEVICE_INFO#ipCfgOption} has the bit of each mode
     * the camera offers and {@link KX_GIGE_DEVICE_INFO#ipCfgCurrent} those in use, where the
     * link-local bit stays set beside the other two as their fallback.
     */
    public enum KX_GIGE_IP_CONFIG_TYPE {
        /** A persistent address: the one stored on the camera or forced last. */
        KX_GIGE_IpCfg_Persistent(1),
        /** An address leased by a DHCP server. */
        KX_GIGE_IpCfg_DHCP(2),
        /** A link-local address, 169.254.x.y, that the camera picks itself. */
        KX_GIGE_IpCfg_LLA(4);

        /** The SDK's number for this mode. */
        public final int value;

        KX_GIGE_IP_CONFIG_TYPE(int value) {
            this.value = value;
        }

        /** @return the SDK's number for this mode, the same as {@link #value} */
        public int getnValue() {
            return value;
        }
    }

    /**
     * Where a GigE camera streams to, for {@link KxCameraControl#KX_GIGE_SetTransmissionType}.
     * {@link #nDestIp} and {@link #nDestPort} count only for the types that name them (see
     * {@link KX_GIGE_TRANSMISSION_TYPE}).
     */
    public static class KX_TRANSMISSION_TYPE {
        /** The kind of transmission; null is refused. */
        public KX_GIGE_TRANSMISSION_TYPE transmissionType;
        /**
         * Destination address, the first dotted number in bits 31 to 24: 239.1.1.1 is
         * {@code 0xEF010101L}. Only the low 32 bits are passed.
         */
        public long nDestIp;
        /** Destination UDP port, 0 to 65535 as an unsigned 16-bit number (65535 is {@code (short) 0xFFFF}). */
        public short nDestPort;

        /** Makes an empty request: no type, address and port 0. */
        public KX_TRANSMISSION_TYPE() {
        }

        /**
         * Makes a request.
         *
         * @param transmissionType the kind of transmission
         * @param nDestIp the destination address as a number
         * @param nDestPort the destination port
         */
        public KX_TRANSMISSION_TYPE(KX_GIGE_TRANSMISSION_TYPE transmissionType, long nDestIp, int nDestPort) {
            this.transmissionType = transmissionType;
            this.nDestIp = nDestIp;
            this.nDestPort = (short) nDestPort;
        }
    }

    /**
     * What the host received of a GigE device's stream, filled by
     * {@link KxCameraControl#KX_GIGE_GetNetTransInfo}. The counters are unsigned where the SDK's are.
     */
    public static class KX_NETTRANS_INFO {
        /** Bytes of image data received. */
        public long receiveDataSize;
        /**
         * Frames not delivered: thrown away because the image buffers were full, or lost on the way
         * (arrived incomplete, found no buffer, or missing from the camera's frame numbers).
         */
        public int throwFrameCount;
        /** Frames received; unsigned. */
        public int netRecvFrameCount;
        /** Lost packets the host asked the camera to send again. */
        public long requestResendPacketCount;
        /** Packets the camera sent again. */
        public long resendPacketCount;

        /** Makes a record of zeros. */
        public KX_NETTRANS_INFO() {
        }

        /** @return the counters, for a log */
        @Override
        public String toString() {
            return Integer.toUnsignedString(netRecvFrameCount) + " frames, " + receiveDataSize + " bytes, "
                + throwFrameCount + " thrown away, " + requestResendPacketCount + " packets requested again, "
                + resendPacketCount + " resent";
        }
    }

    /** {@link KX_ALL_MATCH_INFO#type} of the network statistics of a GigE device. */
    public static final int KX_MATCH_TYPE_NET_DETECT = 1;
    /** {@link KX_ALL_MATCH_INFO#type} of the statistics of a USB3 device. */
    public static final int KX_MATCH_TYPE_USB_DETECT = 2;

    /** The network statistics of a GigE device, in {@link KX_ALL_MATCH_INFO#matchInfoNetDetect}. */
    public static class KX_MATCH_INFO_NET_DETECT {
        /** Bytes of image data received. */
        public long receiveDataSize;
        /** Packets that did not arrive. */
        public long lostPacketCount;
        /** Frames lost; unsigned. */
        public int lostFrameCount;
        /** Frames received; unsigned. */
        public int netRecvFrameCount;
        /** Lost packets the host asked the camera to send again. */
        public long requestResendPacketCount;
        /** Packets the camera sent again. */
        public long resendPacketCount;

        /** Makes a record of zeros. */
        public KX_MATCH_INFO_NET_DETECT() {
        }

        /** @return the counters, for a log */
        @Override
        public String toString() {
            return Integer.toUnsignedString(netRecvFrameCount) + " frames, " + receiveDataSize + " bytes, "
                + Integer.toUnsignedString(lostFrameCount) + " frames and " + lostPacketCount + " packets lost, "
                + requestResendPacketCount + " requested again, " + resendPacketCount + " resent";
        }
    }

    /** The statistics of a USB3 device, in {@link KX_ALL_MATCH_INFO#matchInfoUsbDetect}. */
    public static class KX_MATCH_INFO_USB_DETECT {
        /** Bytes of image data received. */
        public long receiveDataSize;
        /** Frames received; unsigned. */
        public int receivedFrameCount;
        /** Frames that arrived damaged; unsigned. */
        public int errorFrameCount;

        /** Makes a record of zeros. */
        public KX_MATCH_INFO_USB_DETECT() {
        }

        /** @return the counters, for a log */
        @Override
        public String toString() {
            return Integer.toUnsignedString(receivedFrameCount) + " frames, " + receiveDataSize + " bytes, "
                + Integer.toUnsignedString(errorFrameCount) + " damaged";
        }
    }

    /**
     * A request for the statistics of one transport, for {@link KxCameraControl#KX_CC_GetAllMatchInfo}:
     * set {@link #type}, and the call fills the record of that type.
     */
    public static class KX_ALL_MATCH_INFO {
        /** {@link #KX_MATCH_TYPE_NET_DETECT} or {@link #KX_MATCH_TYPE_USB_DETECT}. */
        public int type;
        /** Filled for {@link #KX_MATCH_TYPE_NET_DETECT}; must not be null then. */
        public KX_MATCH_INFO_NET_DETECT matchInfoNetDetect;
        /** Filled for {@link #KX_MATCH_TYPE_USB_DETECT}; must not be null then. */
        public KX_MATCH_INFO_USB_DETECT matchInfoUsbDetect;

        /**
         * Makes a request of a type, with both records.
         *
         * @param type {@link #KX_MATCH_TYPE_NET_DETECT} or {@link #KX_MATCH_TYPE_USB_DETECT}
         */
        public KX_ALL_MATCH_INFO(int type) {
            this.type = type;
            matchInfoNetDetect = new KX_MATCH_INFO_NET_DETECT();
            matchInfoUsbDetect = new KX_MATCH_INFO_USB_DETECT();
        }

        /** Makes a request of type 0, to be set, with both records. */
        public KX_ALL_MATCH_INFO() {
            this(0);
        }
    }

    // ---- Transport: action commands ----

    /**
     * An action command for {@link KxCameraControl#KX_GIGE_IssueActionCommand}. A GigE camera acts
     * on it when its device key and group key equal {@link #nDeviceKey} and {@link #nGroupKey} and
     * its group mask shares a bit with {@link #nGroupMask}; each such camera acknowledges it. The
     * keys and masks are unsigned 32-bit numbers in ints.
     */
    public static class KX_ACTION_CMD_INFO {
        /** The device key the cameras must have. */
        public int nDeviceKey;
        /** The group key the cameras must have. */
        public int nGroupKey;
        /** The groups addressed: a camera whose group mask shares a bit with it acts. */
        public int nGroupMask;
        /** Nonzero: the cameras act when their clock reads {@link #nActionTime}, not at once. */
        public int bActionTimeEnable;
        /**
         * When to act, on the cameras' clock, in the SDK's unit (nanoseconds on the emulator);
         * passed sign-extended to 64 bits. A time that has passed makes the cameras act at once.
         */
        public int nActionTime;
        /**
         * Where the command is sent, dotted: 255.255.255.255, a subnet's broadcast address or one
         * camera's address. Null is refused.
         */
        public String pBroadcastAddress;
        /** How long to wait for the acknowledgements, in the SDK's unit (milliseconds). */
        public int nTimeOut;
        /** Nonzero: only the cameras on the subnet of {@link #nSpecialNetIP} are reached. */
        public int bSpecialNetEnable;
        /** An address of the subnet to reach, first dotted number in bits 31 to 24. */
        public int nSpecialNetIP;

        /** Makes an empty command, sent to no address yet. */
        public KX_ACTION_CMD_INFO() {
        }

        /**
         * Makes a command to act at once, sent to every camera reached by {@code broadcastAddress}.
         *
         * @param deviceKey the device key
         * @param groupKey the group key
         * @param groupMask the groups addressed
         * @param broadcastAddress where to send it, such as {@code "255.255.255.255"}
         */
        public KX_ACTION_CMD_INFO(int deviceKey, int groupKey, int groupMask, String broadcastAddress) {
            nDeviceKey = deviceKey;
            nGroupKey = groupKey;
            nGroupMask = groupMask;
            pBroadcastAddress = broadcastAddress;
        }
    }

    /**
     * One camera's acknowledgement of an action command. The library makes these with the
     * no-argument constructor.
     */
    public static class KX_ACTION_CMD_RESULT {
        /** The camera's address, dotted; at most 15 bytes, cut before the first byte that is not valid UTF-8. */
        public String strDeviceAddress;
        /** The camera's status: 0 when it acts as asked, otherwise why not as asked, in the SDK's codes. */
        public int nStatus;

        /** Makes an empty acknowledgement. */
        public KX_ACTION_CMD_RESULT() {
        }

        /** @return the address and the status in hexadecimal, for a log */
        @Override
        public String toString() {
            return String.format("%s: 0x%08X", strDeviceAddress, nStatus);
        }
    }

    /** The acknowledgements of an action command, filled by {@link KxCameraControl#KX_GIGE_IssueActionCommand}. */
    public static class KX_ACTION_CMD_RESULT_LIST {
        /** How many cameras acknowledged. */
        public int nNumResults;
        /** The acknowledgements in the order they came; emptied first by each command. Must not be null. */
        public java.util.ArrayList<KX_ACTION_CMD_RESULT> pResults = new java.util.ArrayList<>();

        /** Makes an empty result list. */
        public KX_ACTION_CMD_RESULT_LIST() {
        }
    }

    // ---- Transport: Camera Link serial ports ----

    /**
     * A serial port of the host, through which Camera Link cameras are controlled, such as
     * {@code ttyS0}. {@link KxCameraControl#KX_CAML_GetSerialPortList} makes these with the
     * no-argument constructor.
     */
    public static class KX_CAML_SERIAL_PORT {
        /** The port's name; at most 79 bytes of UTF-8 reach the SDK, a longer name is cut to fit. */
        public String serialPort;

        /** Makes a port without a name. */
        public KX_CAML_SERIAL_PORT() {
        }

        /**
         * Makes a port of a name.
         *
         * @param serialPort the port's name
         */
        public KX_CAML_SERIAL_PORT(String serialPort) {
            this.serialPort = serialPort;
        }

        /** @return the port's name */
        @Override
        public String toString() {
            return serialPort;
        }
    }

    // ---- Frame-grabber interfaces ----

    /**
     * A frame-grabber interface (a port of a grabber card through which cameras are reached), as
     * {@link KxCameraControl#KX_CC_EnumInterfaces} lists it and
     * {@link KxCameraControl#KX_CC_CreateInterface} takes it. The library makes these with the
     * no-argument constructor.
     *
     * <p>Each text is at most 63 bytes of modified UTF-8 toward the SDK: a longer one is cut there,
     * at a character boundary, and a null one passes as empty. From the SDK a text fills at most
     * its 64-byte field. The numbers are the SDK's unsigned 32-bit values held in {@code int}s.
     */
    public static class KX_INTERFACE_INFO {
        /** Transport layer of the interface: one of the {@code KX_TLAYER_FG_} bits. */
        public int TLayerType;
        /** PCI Express generation in the high 16 bits, number of lanes in the low 16 bits. */
        public int PCIEInfo;
        /** The interface's ID, by which {@link KxCameraControl#KX_CC_CreateInterface} finds it. */
        public String InterfaceID;
        /** Name for display. */
        public String displayName;
        /** Serial number of the grabber. */
        public String serialNumber;
        /** Model name of the grabber. */
        public String modelName;
        /** Manufacturer of the grabber. */
        public String manufacturer;
        /** Version of the grabber. */
        public String deviceVersion;
        /** User-defined name. */
        public String userDefinedName;

        /** Makes an empty record: numbers 0, texts null. */
        public KX_INTERFACE_INFO() {
        }

        /** @return the ID, model, serial number and transport layer, for a log */
        @Override
        public String toString() {
            return String.format("interface %s (%s, serial %s, transport 0x%X)", InterfaceID, modelName,
                                 serialNumber, TLayerType);
        }
    }

    // ---- GenTL producers ----

    /**
     * An interface of a GenTL producer, as {@link KxCameraControl#KX_CC_EnumInterfacesByGenTL} lists
     * it and {@link KxCameraControl#KX_CC_EnumDevicesByGenTL} takes it back. The library makes these
     * with the no-argument constructor. Texts are at most 63 bytes of modified UTF-8 toward the SDK
     * (a longer one is cut there, at a character boundary; a null one passes as empty).
     */
    public static class KX_GENTL_IF_INFO {
        /** The interface's ID at its producer. */
        public String interfaceID;
        /** Transport-layer type name, such as "GEV", "U3V" or "CXP". */
        public String TLType;
        /** Name for display. */
        public String displayName;
        /** Which loaded producer file the interface belongs to. */
        public int ctiIndex;

        /** Makes an empty record. */
        public KX_GENTL_IF_INFO() {
        }

        /** @return the ID, type and display name, for a log */
        @Override
        public String toString() {
            return String.format("%s (%s, %s, producer %d)", interfaceID, TLType, displayName, ctiIndex);
        }
    }

    /**
     * A device behind an interface of a GenTL producer, as
     * {@link KxCameraControl#KX_CC_EnumDevicesByGenTL} lists it and
     * {@link KxCameraControl#KX_CC_CreateHandleByGenTL} takes it. Texts as in {@link KX_GENTL_IF_INFO}.
     */
    public static class KX_GENTL_DEV_INFO {
        /** The ID of the interface the device is on. */
        public String interfaceID;
        /** The device's ID at its producer. */
        public String deviceID;
        /** Vendor name. */
        public String vendorName;
        /** Model name. */
        public String modelName;
        /** Transport-layer type name. */
        public String TLType;
        /** Name for display. */
        public String displayName;
        /** User-defined name. */
        public String userDefinedName;
        /** Serial number. */
        public String serialNumber;
        /** Device version. */
        public String deviceVersion;
        /** Which loaded producer file the device belongs to. */
        public int ctiIndex;

        /** Makes an empty record. */
        public KX_GENTL_DEV_INFO() {
        }

        /** @return the model, serial number and IDs, for a log */
        @Override
        public String toString() {
            return String.format("%s %s (serial %s, device %s on %s)", vendorName, modelName, serialNumber, deviceID,
                                 interfaceID);
        }
    }

    // ---- Device files and memory ----

    /**
     * A whole-file transfer between the host's file system and the device's file store, for
     * {@link KxCameraControl#KX_CC_FileAccessRead} and {@link KxCameraControl#KX_CC_FileAccessWrite}.
     */
    public static class KX_CC_FILE_ACCESS {
        /** The file on the host: written by a read, read by a write. */
        public String userFileName;
        /** The file in the device's store, such as "UserSet1". */
        public String devFileName;

        /** Makes an empty request: both names null. */
        public KX_CC_FILE_ACCESS() {
        }

        /** Makes a request for these two files. */
        public KX_CC_FILE_ACCESS(String userFileName, String devFileName) {
            this.userFileName = userFileName;
            this.devFileName = devFileName;
        }
    }

    /**
     * A whole-file transfer between a byte array and the device's file store, for
     * {@link KxCameraControl#KX_CC_FileAccessReadEx} and {@link KxCameraControl#KX_CC_FileAccessWriteEx}.
     * The two counts are the SDK's unsigned 32-bit numbers.
     */
    public static class KX_CC_FILE_ACCESS_EX {
        /** The data: filled by a read, sent by a write. */
        public byte[] userFileData;
        /** Bytes of {@link #userFileData} the SDK may fill on a read; at most its length. */
        public int pFileBufSize;
        /**
         * Bytes of data: those to send on a write (at most the array's length), those the file
         * holds after a read, also when {@link #pFileBufSize} was too small for them.
         */
        public int pFileBufLen;
        /** The file in the device's store, such as "UserData". */
        public String devFileName;

        /** Makes an empty request. */
        public KX_CC_FILE_ACCESS_EX() {
        }
    }

    /** How far a device file transfer has come, from {@link KxCameraControl#KX_CC_GetFileAccessProgress}. */
    public static class KX_CC_FILE_ACCESS_PROGRESS {
        /** Bytes moved so far. */
        public long completed;
        /** Bytes of the whole transfer. */
        public long total;

        /** Makes an empty record. */
        public KX_CC_FILE_ACCESS_PROGRESS() {
        }

        /** @return completed of total, for a log */
        @Override
        public String toString() {
            return completed + " of " + total;
        }
    }
}
