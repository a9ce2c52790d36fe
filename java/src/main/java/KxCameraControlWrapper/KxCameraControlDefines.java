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
     * on it and destroying it must not happen on two threads at once, nor while one of its
     * callbacks is running: the library guards the contexts with no lock.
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

    /**
     * Pixel formats, numbered by the GigE Vision streaming protocol and the GenICam pixel format
     * naming convention: the top byte is 0x01 for monochrome (Bayer included) and 0x02 for colour,
     * the next byte the bits one pixel occupies, the low 16 bits the format's identifier.
     *
     * <p>The library converts both ways: Java to SDK through {@link #getnValue()}, and SDK to Java
     * (frame information, decoded images) by finding the constant whose {@link #value} equals the
     * SDK's number. A format the SDK reports that no constant carries leaves the Java field as it was.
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
        PixelType_Gvsp_Coord3D_C16(0x011000B8);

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
}
