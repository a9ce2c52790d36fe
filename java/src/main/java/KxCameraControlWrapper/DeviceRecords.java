package KxCameraControlWrapper;

import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CML_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CXP_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CamL_DEV_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_USB3_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_XOF_DEVICE_INFO;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;

/**
 * Builds the enumeration's records in Java from the SDK's records as the library copies them, byte
 * for byte: the same objects and field values the library's field-by-field copy makes.
 *
 * <p>The readers below describe themselves: run once without bytes, each row's read names its field
 * and rule, and the library checks that description against its own table of the record and answers
 * each row's offset and width. A reader that no longer matches the table fails the first listing
 * with an error instead of reading the wrong bytes.
 */
final class DeviceRecords {

    private DeviceRecords() {
    }

    private static final VarHandle INT = MethodHandles.byteArrayViewVarHandle(int[].class, ByteOrder.nativeOrder());
    private static final VarHandle SHORT = MethodHandles.byteArrayViewVarHandle(short[].class, ByteOrder.nativeOrder());

    /** The nested objects in the library's order, each with the transport types that select it. */
    private static final String[] OBJECTS = {"gigEInfo", "usb3VInfo", "camLinfo", "cmlInfo", "cxpInfo", "xofInfo"};
    private static final int[][] TYPES = {{0x1, 0x10, 0x40}, {0x4, 0x20}, {0x8}, {0x80}, {0x100}, {0x200}};
    private static final int TEXT_MAX = 64;

    /** One pass over a record: reading its bytes, or (with no bytes) describing the rows read. */
    private static final class Reader {
        final int[] places;  // offset and width per row, in row order
        final StringBuilder rows;
        byte[] b;
        int base;
        int row;

        Reader(int[] places, StringBuilder rows) {
            this.places = places;
            this.rows = rows;
        }

        private boolean describe(String name, char rule) {
            if (rows == null)
                return false;
            rows.append(name).append('=').append(rule).append(',');
            row++;
            return true;
        }

        private int number() {
            int at = base + places[2 * row];
            int width = places[2 * row + 1];
            row++;
            if (width == 1)
                return b[at] & 0xFF;
            if (width == 2)
                return (short) SHORT.get(b, at) & 0xFFFF;
            return width == 4 ? (int) INT.get(b, at) : 0;
        }

        int i(String name) {
            return describe(name, 'I') ? 0 : number();
        }

        int bcd(String name) {
            return describe(name, 'B') ? 0 : number();
        }

        short s(String name) {
            return describe(name, 'S') ? 0 : (short) number();
        }

        char c(String name) {
            return describe(name, 'C') ? 0 : (char) number();
        }

        String address(String name) {
            if (describe(name, 'A'))
                return null;
            return dotted(number());
        }

        String text(String name) {
            return describe(name, 'T') ? null : text(false);
        }

        String checked(String name) {
            return describe(name, 'U') ? null : text(true);
        }

        private String text(boolean checked) {
            int at = base + places[2 * row];
            int width = Math.min(places[2 * row + 1], TEXT_MAX);
            row++;
            String s = decode(b, at, width, checked);
            return s != null ? s : KxCameraControl.deviceText(b, at, width, checked);
        }
    }

    /** An IPv4 number, host order, as dotted decimal text. */
    static String dotted(int address) {
        return (address >>> 24) + "." + ((address >>> 16) & 0xFF) + "." + ((address >>> 8) & 0xFF) + "." + (address & 0xFF);
    }

    /**
     * A text field of {@code width} bytes at {@code at} as the library makes it: up to its first zero
     * byte, for {@code checked} cut before the first byte that does not start a whole 1-3-byte
     * sequence. Null when the bytes kept are not shortest-form modified UTF-8 (an overlong form, a
     * zero as two bytes, a lead byte without its continuation bytes), whose decoding is the JVM's own.
     */
    static String decode(byte[] b, int at, int width, boolean checked) {
        int end = at;
        int limit = at + width;
        boolean ascii = true;
        while (end < limit && b[end] != 0) {
            ascii &= b[end] >= 0;
            end++;
        }
        if (ascii)
            return new String(b, at, end - at, StandardCharsets.ISO_8859_1);
        if (checked)
            end = validPrefixEnd(b, at, end);
        char[] chars = new char[end - at];
        int n = 0;
        for (int p = at; p < end;) {
            int c = b[p] & 0xFF;
            if (c < 0x80) {
                chars[n++] = (char) c;
                p++;
            } else if (c >= 0xC2 && c < 0xE0 && p + 1 < end && continuation(b[p + 1])) {
                chars[n++] = (char) (((c & 0x1F) << 6) | (b[p + 1] & 0x3F));
                p += 2;
            } else if (c >= 0xE0 && c < 0xF0 && p + 2 < end && continuation(b[p + 1]) && continuation(b[p + 2])) {
                int v = ((c & 0x0F) << 12) | ((b[p + 1] & 0x3F) << 6) | (b[p + 2] & 0x3F);
                if (v < 0x800)
                    return null;
                chars[n++] = (char) v;
                p += 3;
            } else {
                return null;
            }
        }
        return new String(chars, 0, n);
    }

    private static boolean continuation(byte b) {
        return (b & 0xC0) == 0x80;
    }

    /** Where the library's check cuts bytes [at, end): the first byte that starts no whole sequence. */
    private static int validPrefixEnd(byte[] b, int at, int end) {
        int p = at;
        while (p < end) {
            int c = b[p] & 0xFF;
            int width = c < 0x80 ? 1 : c < 0xC0 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 0;
            boolean whole = width != 0 && p + width <= end;
            for (int i = 1; whole && i < width; i++)
                whole = continuation(b[p + i]);
            if (!whole)
                return p;
            p += width;
        }
        return end;
    }

    // ---- the rows, in the order of the library's table ----

    private static void header(KX_CC_DEVICE_INFO d, Reader r) {
        d.majorVer = r.s("majorVer");
        d.minorVer = r.s("minorVer");
        d.macAddrHigh = r.i("macAddrHigh");
        d.macAddrLow = r.i("macAddrLow");
        d.transportLayerType = r.i("transportLayerType");
        d.devTypeInfo = r.i("devTypeInfo");
    }

    private static void gigE(KX_GIGE_DEVICE_INFO g, Reader r) {
        g.ipCfgOption = r.i("ipCfgOption");
        g.ipCfgCurrent = r.i("ipCfgCurrent");
        g.currentIp = r.address("currentIp");
        g.currentSubNetMask = r.address("currentSubNetMask");
        g.defultGateWay = r.address("defultGateWay");
        g.manufacturerName = r.text("manufacturerName");
        g.modelName = r.text("modelName");
        g.deviceVersion = r.text("deviceVersion");
        g.manufacturerSpecificInfo = r.text("manufacturerSpecificInfo");
        g.serialNumber = r.text("serialNumber");
        g.userDefinedName = r.checked("userDefinedName");
        g.netExport = r.address("netExport");
        g.Reserved0 = r.i("Reserved0");
        g.Reserved1 = r.i("Reserved1");
    }

    private static void usb3(KX_USB3_DEVICE_INFO u, Reader r) {
        u.crtlInEndPoint = r.c("crtlInEndPoint");
        u.crtlOutEndPoint = r.c("crtlOutEndPoint");
        u.streamEndPoint = r.c("streamEndPoint");
        u.eventEndPoint = r.c("eventEndPoint");
        u.idVendor = r.s("idVendor");
        u.idProduct = r.s("idProduct");
        u.deviceNumber = r.i("deviceNumber");
        u.deviceGUID = r.text("deviceGUID");
        u.vendorName = r.text("vendorName");
        u.modelName = r.text("modelName");
        u.familyName = r.text("familyName");
        u.deviceVersion = r.text("deviceVersion");
        u.manufacturerName = r.text("manufacturerName");
        u.serialNumber = r.text("serialNumber");
        u.userDefinedName = r.checked("userDefinedName");
        u.bcdUSB = r.bcd("bcdUSB");
        u.nDeviceAddress = r.i("nDeviceAddress");
        u.nReserved0 = r.i("nReserved0");
        u.nReserved1 = r.i("nReserved1");
    }

    private static void camL(KX_CamL_DEV_INFO c, Reader r) {
        c.portID = r.text("portID");
        c.modelName = r.text("modelName");
        c.familyName = r.text("familyName");
        c.deviceVersion = r.text("deviceVersion");
        c.manufacturerName = r.text("manufacturerName");
        c.serialNumber = r.text("serialNumber");
    }

    /** The frame grabbers' rows, shared by the CML, CXP and XOF details, whose classes have these fields alike. */
    private static final String[] GRABBER_ROWS = {"interfaceID", "vendorName", "modelName", "manufacturerInfo",
                                                  "deviceVersion", "serialNumber", "userDefinedName", "DeviceID"};
    private static final VarHandle[] CML = grabberFields(KX_CML_DEVICE_INFO.class);
    private static final VarHandle[] CXP = grabberFields(KX_CXP_DEVICE_INFO.class);
    private static final VarHandle[] XOF = grabberFields(KX_XOF_DEVICE_INFO.class);

    private static VarHandle[] grabberFields(Class<?> details) {
        VarHandle[] fields = new VarHandle[GRABBER_ROWS.length];
        try {
            for (int i = 0; i < fields.length; i++)
                fields[i] = MethodHandles.lookup().findVarHandle(details, GRABBER_ROWS[i], String.class);
        } catch (ReflectiveOperationException e) {
            throw new IllegalStateException(details.getName() + " lacks a frame grabber's text", e);
        }
        return fields;
    }

    private static void grabber(Object details, VarHandle[] fields, Reader r) {
        for (int i = 0; i < fields.length; i++)
            fields[i].set(details, r.text(GRABBER_ROWS[i]));
    }

    /** The nested object of layout {@code layout}, filled when the record has one. */
    private static void nested(KX_CC_DEVICE_INFO d, int layout, Reader r) {
        switch (layout) {
            case 0: if (d.gigEInfo != null) gigE(d.gigEInfo, r); break;
            case 1: if (d.usb3VInfo != null) usb3(d.usb3VInfo, r); break;
            case 2: if (d.camLinfo != null) camL(d.camLinfo, r); break;
            case 3: if (d.cmlInfo != null) grabber(d.cmlInfo, CML, r); break;
            case 4: if (d.cxpInfo != null) grabber(d.cxpInfo, CXP, r); break;
            default: if (d.xofInfo != null) grabber(d.xofInfo, XOF, r); break;
        }
    }

    // ---- the table's check and the listing ----

    /** The rows' offsets and widths, the first row of each layout, the record's size. */
    private static final class Table {
        final int[] places;
        final int[] firstRow = new int[OBJECTS.length];
        final int recordSize;

        Table() {
            StringBuilder rows = new StringBuilder("header:");
            Reader describe = new Reader(null, rows);
            KX_CC_DEVICE_INFO d = new KX_CC_DEVICE_INFO();
            header(d, describe);
            for (int l = 0; l < OBJECTS.length; l++) {
                rows.append(';').append(OBJECTS[l]);
                for (int t : TYPES[l])
                    rows.append('/').append(t);
                rows.append(':');
                firstRow[l] = describe.row;
                nested(d, l, describe);
            }
            places = new int[2 * describe.row];
            recordSize = KxCameraControl.deviceRecordRows(rows.toString(), places);
            if (recordSize <= 0)
                throw new IllegalStateException("the device record's Java reader does not match the library's table: " + rows);
        }
    }

    // Made at the first listing, not when the class loads: the library finds its classes while it
    // loads, before its natives can be called. Two threads may both make it; either one serves.
    private static volatile Table table;

    private static Table table() {
        Table t = table;
        if (t == null)
            table = t = new Table();
        return t;
    }

    private static int layoutOf(int type) {
        for (int l = 0; l < TYPES.length; l++)
            for (int t : TYPES[l])
                if (t == type)
                    return l;
        return -1;
    }

    private static final ThreadLocal<byte[][]> BYTES = ThreadLocal.withInitial(() -> new byte[1][]);

    /** The thread's array for the library to fill, sized for a few devices at first. */
    static byte[][] slot() {
        byte[][] slot = BYTES.get();
        if (slot[0] == null)
            slot[0] = new byte[4 + 8 * (1 + table().recordSize)];
        return slot;
    }

    /** The list the library filled {@code b} with (kept as the thread's array from now on). */
    static ArrayList<KX_CC_DEVICE_INFO> list(byte[][] slot, byte[] b) {
        slot[0] = b;
        int count = (int) INT.get(b, 0);
        Table t = table();
        int stride = 1 + t.recordSize;
        Reader r = new Reader(t.places, null);
        r.b = b;
        // one add per record, as the library's Collections.addAll of its array makes them
        ArrayList<KX_CC_DEVICE_INFO> list = new ArrayList<>();
        for (int i = 0; i < count; i++) {
            KX_CC_DEVICE_INFO d = new KX_CC_DEVICE_INFO();
            int at = 4 + i * stride;
            if (b[at] != 0) {
                r.base = at + 1;
                r.row = 0;
                header(d, r);
                int layout = layoutOf(d.transportLayerType);
                if (layout >= 0) {
                    r.row = t.firstRow[layout];
                    nested(d, layout, r);
                }
            }
            list.add(d);
        }
        return list;
    }
}
