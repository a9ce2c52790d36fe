package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.emulator.KxEmulator;

/**
 * The enumeration's records built in Java against the library's field-by-field copy of the same
 * bytes: texts of every shape, addresses, and whole records of every transport.
 */
class DeviceRecordsTest {

    @BeforeEach
    void fresh() {
        KxEmulator.reset();
        assertEquals(0, KxCameraControl.KX_CC_Initialize());
    }

    @AfterEach
    void restore() {
        assertEquals(0, KxCameraControl.KX_CC_Finalize());
        KxEmulator.reset();
    }

    private static byte[] bytes(int... values) {
        byte[] b = new byte[values.length];
        for (int i = 0; i < values.length; i++)
            b[i] = (byte) values[i];
        return b;
    }

    private static byte[] repeat(int count, int value, int... tail) {
        byte[] b = new byte[count + tail.length];
        java.util.Arrays.fill(b, 0, count, (byte) value);
        for (int i = 0; i < tail.length; i++)
            b[count + i] = (byte) tail[i];
        return b;
    }

    /** Bytes of a text field, its width, and whether Java decodes them itself as a plain and a checked text. */
    private record Text(String what, byte[] field, int width, boolean plainInJava, boolean checkedInJava) {
        Text {
            field = java.util.Arrays.copyOf(field, Math.max(field.length, width));  // zero after the bytes given
        }
    }

    private static final List<Text> TEXTS = List.of(
        new Text("empty", bytes(0, 0x41), 16, true, true),
        new Text("ASCII", bytes('G', 'E', '0', '1', 0, 'x'), 16, true, true),
        new Text("two-byte", bytes('c', 0xC3, 0xA9, 0), 16, true, true),
        new Text("three-byte", bytes(0xE2, 0x82, 0xAC, '!', 0), 16, true, true),
        new Text("a lone surrogate as three bytes", bytes('a', 0xED, 0xA0, 0x80, 0), 16, true, true),
        new Text("a surrogate pair as six bytes", bytes(0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, 0), 16, true, true),
        new Text("four-byte", bytes('a', 'b', 0xF0, 0x9F, 0x98, 0x80, 0), 16, false, true),
        new Text("overlong zero", bytes('a', 0xC0, 0x80, 'b', 0), 16, false, false),
        new Text("overlong two-byte", bytes(0xC1, 0x81, 0), 16, false, false),
        new Text("overlong three-byte", bytes('z', 0xE0, 0x80, 0x80, 0), 16, false, false),
        new Text("a lone continuation byte", bytes('a', 0x80, 'b', 0), 16, false, true),
        new Text("a lead byte without its continuation", bytes('a', 0xC3, 'b', 0), 16, false, true),
        new Text("a three-byte sequence cut by a zero", bytes('a', 0xE2, 0x82, 0, 0xAC), 16, false, true),
        new Text("bytes 0xF8 to 0xFF", bytes('q', 0xFF, 0xFE, 0xF8, 0), 16, false, true),
        new Text("two-byte cut by the field's end", repeat(63, 'x', 0xC3, 0xA9), 64, false, true),
        new Text("three-byte cut by the field's end", repeat(62, 'y', 0xE2, 0x82, 0xAC), 64, false, true),
        new Text("a field filled to its end", repeat(64, 'w', 'v'), 64, true, true),
        new Text("a width of 16 in a longer array", repeat(20, 'k'), 16, true, true));

    @Test
    void textsDecodeInJavaAsTheLibraryConvertsTheSameBytes() {
        for (Text t : TEXTS) {
            for (boolean checked : new boolean[] {false, true}) {
                String what = t.what + (checked ? ", checked" : ", plain");
                String library = KxCameraControl.deviceText(t.field, 0, t.width, checked);
                assertNotNull(library, what);
                String java = DeviceRecords.decode(t.field, 0, t.width, checked);
                boolean inJava = checked ? t.checkedInJava : t.plainInJava;
                if (inJava)
                    assertEquals(library, java, what);
                else
                    assertNull(java, what + ": left to the library");
                // at an offset too, as a record's field lies in the array
                byte[] shifted = new byte[t.field.length + 7];
                System.arraycopy(t.field, 0, shifted, 7, t.field.length);
                assertEquals(java, DeviceRecords.decode(shifted, 7, t.width, checked), what + " at 7");
            }
        }
        assertEquals("ab", DeviceRecords.decode(bytes('a', 'b', 0xF0, 0x9F, 0x98, 0x80, 0), 0, 16, true));
        assertEquals("\uD83D\uDE00", DeviceRecords.decode(bytes(0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80), 0, 6, false));
        assertEquals("x".repeat(63), DeviceRecords.decode(repeat(63, 'x', 0xC3, 0xA9), 0, 64, true));
    }

    @Test
    void theLibrarysTextConversionRefusesBytesOutsideTheArray() {
        byte[] b = repeat(8, 'a');
        int[][] outside = {{4, 5}, {-1, 2}, {0, -1}, {0, 65}, {Integer.MAX_VALUE, 1}, {1, Integer.MAX_VALUE}};
        for (int[] o : outside) {
            CameraControlException e = assertThrows(CameraControlException.class,
                () -> KxCameraControl.deviceText(b, o[0], o[1], false), o[0] + ", " + o[1]);
            assertEquals(KxCameraControl.ERR_PARAMETER, e.errCode);
        }
        assertThrows(CameraControlException.class, () -> KxCameraControl.deviceText(null, 0, 1, false));
        assertEquals("aaaa", KxCameraControl.deviceText(b, 4, 4, true));
    }

    @Test
    void addressesAreDottedAsTheLibraryWritesThem() {
        int[] addresses = {0, 0x7F000001, 0xFFFFFFFF, 0x0A000A09, 0xC0A80164, 0x01166485, 0x80000000, 0x09630A64};
        String[] dotted = {"0.0.0.0", "127.0.0.1", "255.255.255.255", "10.0.10.9", "192.168.1.100",
                           "1.22.100.133", "128.0.0.0", "9.99.10.100"};
        for (int i = 0; i < addresses.length; i++)
            assertEquals(dotted[i], DeviceRecords.dotted(addresses[i]));
    }

    /** Every public field of a record and of its nested objects, as "path=value" lines. */
    private static List<String> fieldsOf(Object o, String path) throws IllegalAccessException {
        List<String> out = new ArrayList<>();
        for (Field f : o.getClass().getFields()) {
            if (Modifier.isStatic(f.getModifiers()))
                continue;
            Object v = f.get(o);
            if (v != null && v.getClass().getEnclosingClass() == KxCameraControlDefines.class) {
                assertSame(f.getType(), v.getClass(), path + f.getName());
                out.addAll(fieldsOf(v, path + f.getName() + "."));
            } else {
                out.add(path + f.getName() + "=" + (v instanceof Character ? (int) (char) v : v));
            }
        }
        return out;
    }

    private static KX_CC_DEVICE_INFO withTexts(KX_CC_DEVICE_INFO r, String text) {
        if (r.gigEInfo != null) {
            r.gigEInfo.userDefinedName = text;
            r.gigEInfo.manufacturerSpecificInfo = text;
        }
        if (r.usb3VInfo != null) {
            r.usb3VInfo.userDefinedName = text;
            r.usb3VInfo.deviceGUID = text;
        }
        if (r.camLinfo != null)
            r.camLinfo.familyName = text;
        if (r.cxpInfo != null)
            r.cxpInfo.userDefinedName = text;
        return r;
    }

    @Test
    void listedRecordsEqualTheLibrarysFieldByFieldCopies() throws Exception {
        List<KX_CC_DEVICE_INFO> defaults = new ArrayList<>();
        for (int i = 0; i < KxEmulator.cameraCount(); i++)
            defaults.add(KxEmulator.camera(i));
        // Strings reach the emulator's records as modified UTF-8, cut by the field's width.
        String[] texts = {"plain", "caf\u00e9 \u20ac", "\uD800 lone", "\uD83D\uDE00 pair", "x".repeat(63) + "\u00e9",
                          "y".repeat(62) + "\u20ac", "z".repeat(70), ""};
        KxEmulator.removeAllCameras();
        int serial = 0;
        for (String text : texts) {
            for (KX_CC_DEVICE_INFO d : defaults) {
                KX_CC_DEVICE_INFO r = withTexts(d, text);  // the emulator keeps a copy
                if ((r.transportLayerType & 0x51) != 0) {  // GigE
                    r.gigEInfo.serialNumber = "S" + serial;
                    r.gigEInfo.defultGateWay = "10." + serial + ".255.1";
                    r.gigEInfo.netExport = "0.0.0.0";
                }
                serial++;
                KxEmulator.addCamera(r);
            }
        }
        ArrayList<KX_CC_DEVICE_INFO> listed = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL);
        assertEquals(KxEmulator.cameraCount(), listed.size());
        assertEquals(ArrayList.class, listed.getClass());
        java.util.Set<KX_CC_DEVICE_INFO> seen = java.util.Collections.newSetFromMap(new java.util.IdentityHashMap<>());
        for (int i = 0; i < listed.size(); i++) {
            KX_CC_DEVICE_INFO d = listed.get(i);
            assertSame(KX_CC_DEVICE_INFO.class, d.getClass());
            assertTrue(seen.add(d), "a record listed twice");
            assertEquals(fieldsOf(KxEmulator.camera(i), ""), fieldsOf(d, ""), "device " + i);
        }
        // The variants build the same records.
        assertEquals(fieldsOf(listed.get(0), ""), fieldsOf(
            KxCameraControl.KX_CC_EnumDevicesEx(KxCameraControlDefines.KX_TLAYER_ALL, "").get(0), ""));
        assertEquals(fieldsOf(listed.get(0), ""), fieldsOf(
            KxCameraControl.KX_CC_EnumDevicesEx2(KxCameraControlDefines.KX_TLAYER_ALL, "", 0).get(0), ""));
    }

    @Test
    void aFailedListingThrowsAsBeforeAndTheNextOneStillLists() throws Exception {
        KxEmulator.injectStatus("KX_CC_EnumDevices", KxStatus.KXCC_E_ACCESS_DENIED, 1);
        CameraControlException e = assertThrows(CameraControlException.class,
            () -> KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL));
        assertEquals(KxStatus.KXCC_E_ACCESS_DENIED, e.errCode);
        assertEquals("EnumDevices Failed!", e.errMsg);
        assertEquals(KxEmulator.cameraCount(), KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL).size());
        KxEmulator.removeAllCameras();
        assertEquals(0, KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL).size());
    }
}
