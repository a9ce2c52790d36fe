package KxCameraControlWrapper;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.StringJoiner;

/**
 * Every status a method of {@link KxCameraControl} can return, by name and in words: the
 * library's own codes (the {@code ERR_} constants of {@link KxCameraControl}) and the camera SDK's.
 *
 * <pre>{@code
 * int status = KxCameraControl.KX_CC_OpenDevice(handle);
 * if (status != KxStatus.KX_OK)
 *     System.err.println("open: " + KxStatus.describe(status));
 *     // open: KXCC_E_ACCESS_DENIED (0x80000105): the device is held by another handle
 * }</pre>
 *
 * <p>A vendor's SDK may answer codes of its own beyond these; {@link #describe(int)} then says the
 * code is unknown and still shows it in hex.
 */
public final class KxStatus {

    private KxStatus() {
    }

    /** Where a code comes from. */
    public enum Origin {
        /** The library refused or failed the call itself, before or after the SDK. */
        LIBRARY,
        /** The camera SDK answered it. */
        SDK
    }

    /** One status: its code, its name, where it comes from and what it means. */
    public static final class Code {
        private final int code;
        private final String name;
        private final Origin origin;
        private final String meaning;

        private Code(int code, String name, Origin origin, String meaning) {
            this.code = code;
            this.name = name;
            this.origin = origin;
            this.meaning = meaning;
        }

        /** @return the 32-bit status */
        public int code() {
            return code;
        }

        /** @return the constant's name, such as {@code "KXCC_E_PARAMETER"} */
        public String name() {
            return name;
        }

        /** @return whether the library or the SDK gives this code */
        public Origin origin() {
            return origin;
        }

        /** @return a one-line meaning */
        public String meaning() {
            return meaning;
        }

        @Override
        public String toString() {
            return name + " (" + hex(code) + "): " + meaning;
        }
    }

    /** Success, from the library and the SDK alike. */
    public static final int KX_OK = 0;

    // The library's own codes: the same numbers as the ERR_ constants of KxCameraControl.
    /** A {@code Handle} argument is null. */
    public static final int ERR_HANDLE = KxCameraControl.ERR_HANDLE;
    /** A kind or mode that the library does not convert. */
    public static final int ERR_SUPPORT = KxCameraControl.ERR_SUPPORT;
    /** A required argument is null or out of its range; refused before the SDK was called. */
    public static final int ERR_PARAMETER = KxCameraControl.ERR_PARAMETER;
    /** A Java object or array could not be created. */
    public static final int ERR_RESOURCE = KxCameraControl.ERR_RESOURCE;
    /** A Java class, method or field that the library needs was not found. */
    public static final int ERR_LOOKUP = KxCameraControl.ERR_LOOKUP;
    /** A buffer is too small or could not be provided; the SDK's buffer-too-small is this code too. */
    public static final int ERR_BUFFER = KxCameraControl.ERR_BUFFER;
    /** The class of an enum argument could not be obtained. */
    public static final int ERR_UNKNOWN = KxCameraControl.ERR_UNKNOWN;

    // The camera SDK's codes, as its header names them.
    /** Success. */
    public static final int KXCC_OK = 0;
    /** Unknown or destroyed handle. */
    public static final int KXCC_E_INVALID_HANDLE = 0x80000100;
    /** The call is not valid in the handle's state. */
    public static final int KXCC_E_CALL_ORDER = 0x80000101;
    /** Nothing arrived within the time-out. */
    public static final int KXCC_E_NO_DATA = 0x80000102;
    /** A bad or out-of-range argument. */
    public static final int KXCC_E_PARAMETER = 0x80000103;
    /** Not available on this device or transport. */
    public static final int KXCC_E_NOT_SUPPORTED = 0x80000104;
    /** The device is held by another handle. */
    public static final int KXCC_E_ACCESS_DENIED = 0x80000105;
    /** No such device, node or entry. */
    public static final int KXCC_E_NOT_FOUND = 0x80000106;
    /** Out of memory or threads. */
    public static final int KXCC_E_RESOURCE = 0x80000107;
    /** The device is gone. */
    public static final int KXCC_E_NOT_CONNECTED = 0x80000108;
    /** The node is not readable or writable now. */
    public static final int KXCC_E_ACCESS_MODE = 0x80000109;
    /** The buffer is too small; a call with a small buffer measures what is needed. */
    public static final int KXCC_E_BUFFER_TOO_SMALL = 0x8000000A;
    /** A host file could not be written (nothing is left of it; what was at its path is untouched) or read. */
    public static final int KXCC_E_IO = 0x80000120;
    /** Coded data that does not decode. */
    public static final int KXCC_E_BAD_DATA = 0x80000121;
    /** A failure inside the SDK that no other status names. */
    public static final int KXCC_E_UNKNOWN = 0x800001FF;

    private static final List<Code> CODES = List.of(
        new Code(KX_OK, "KX_OK", Origin.LIBRARY, "success"),
        new Code(ERR_HANDLE, "ERR_HANDLE", Origin.LIBRARY, "the Handle argument is null"),
        new Code(ERR_SUPPORT, "ERR_SUPPORT", Origin.LIBRARY, "a kind or mode that the library does not convert"),
        new Code(ERR_PARAMETER, "ERR_PARAMETER", Origin.LIBRARY,
                 "an argument is null or out of range; the SDK was not called"),
        new Code(ERR_RESOURCE, "ERR_RESOURCE", Origin.LIBRARY, "a Java object or array could not be created"),
        new Code(ERR_LOOKUP, "ERR_LOOKUP", Origin.LIBRARY,
                 "a Java class, method or field that the library needs was not found"),
        new Code(ERR_BUFFER, "ERR_BUFFER", Origin.LIBRARY, "a buffer is too small or could not be provided"),
        new Code(ERR_UNKNOWN, "ERR_UNKNOWN", Origin.LIBRARY, "the class of an enum argument could not be obtained"),
        new Code(KXCC_OK, "KXCC_OK", Origin.SDK, "success"),
        new Code(KXCC_E_INVALID_HANDLE, "KXCC_E_INVALID_HANDLE", Origin.SDK, "unknown or destroyed handle"),
        new Code(KXCC_E_CALL_ORDER, "KXCC_E_CALL_ORDER", Origin.SDK, "the call is not valid in the handle's state"),
        new Code(KXCC_E_NO_DATA, "KXCC_E_NO_DATA", Origin.SDK, "nothing arrived within the time-out"),
        new Code(KXCC_E_PARAMETER, "KXCC_E_PARAMETER", Origin.SDK, "a bad or out-of-range argument"),
        new Code(KXCC_E_NOT_SUPPORTED, "KXCC_E_NOT_SUPPORTED", Origin.SDK,
                 "not available on this device or transport"),
        new Code(KXCC_E_ACCESS_DENIED, "KXCC_E_ACCESS_DENIED", Origin.SDK, "the device is held by another handle"),
        new Code(KXCC_E_NOT_FOUND, "KXCC_E_NOT_FOUND", Origin.SDK, "no such device, node or entry"),
        new Code(KXCC_E_RESOURCE, "KXCC_E_RESOURCE", Origin.SDK, "out of memory or threads"),
        new Code(KXCC_E_NOT_CONNECTED, "KXCC_E_NOT_CONNECTED", Origin.SDK, "the device is gone"),
        new Code(KXCC_E_ACCESS_MODE, "KXCC_E_ACCESS_MODE", Origin.SDK, "the node is not readable or writable now"),
        new Code(KXCC_E_BUFFER_TOO_SMALL, "KXCC_E_BUFFER_TOO_SMALL", Origin.SDK, "the buffer is too small"),
        new Code(KXCC_E_IO, "KXCC_E_IO", Origin.SDK, "a host file could not be written (nothing is left) or read"),
        new Code(KXCC_E_BAD_DATA, "KXCC_E_BAD_DATA", Origin.SDK, "coded data that does not decode"),
        new Code(KXCC_E_UNKNOWN, "KXCC_E_UNKNOWN", Origin.SDK, "a failure inside the SDK that no other status names"));

    /** @return every known status, the library's first, then the SDK's */
    public static List<Code> all() {
        return CODES;
    }

    /**
     * The entries of a code: usually one; two where the library and the SDK share a number
     * (success, and the buffer-too-small that the library reports as {@link #ERR_BUFFER}).
     *
     * @param code a status
     * @return its entries, empty for an unknown code
     */
    public static List<Code> lookup(int code) {
        List<Code> found = new ArrayList<>(2);
        for (Code c : CODES)
            if (c.code == code)
                found.add(c);
        return Collections.unmodifiableList(found);
    }

    /**
     * @param code a status
     * @return whether the code is one of the library's or the SDK's
     */
    public static boolean isKnown(int code) {
        return !lookup(code).isEmpty();
    }

    /**
     * The name of a code, such as {@code "KXCC_E_PARAMETER"}; names joined by {@code " / "} where
     * the library and the SDK share the number.
     *
     * @param code a status
     * @return its name, or {@code "unknown status"}
     */
    public static String name(int code) {
        List<Code> found = lookup(code);
        if (found.isEmpty())
            return "unknown status";
        StringJoiner names = new StringJoiner(" / ");
        for (Code c : found)
            names.add(c.name);
        return names.toString();
    }

    /**
     * A status in words: its name, its code in hex and its meaning.
     * {@code describe(0x80000103)} gives
     * {@code "KXCC_E_PARAMETER (0x80000103): a bad or out-of-range argument"}; an unknown code gives
     * {@code "unknown status (0x12345678)"}.
     *
     * @param code a status
     * @return the description
     */
    public static String describe(int code) {
        List<Code> found = lookup(code);
        if (found.isEmpty())
            return "unknown status (" + hex(code) + ")";
        // Where two share a number, the SDK's meaning is the more precise one.
        return name(code) + " (" + hex(code) + "): " + found.get(found.size() - 1).meaning;
    }

    /**
     * @param code a status
     * @return the code as eight hex digits, such as {@code "0x80000103"}
     */
    public static String hex(int code) {
        return String.format("0x%08X", code);
    }
}
