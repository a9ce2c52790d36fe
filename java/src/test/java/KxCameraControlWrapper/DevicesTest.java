package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.ERR_HANDLE;
import static KxCameraControlWrapper.KxCameraControl.ERR_PARAMETER;
import static KxCameraControlWrapper.KxCameraControl.KX_OK;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_ACCESS_EXCLUSIVE;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_ALL;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_CAML;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_FG_CML;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_FG_CXP;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_FG_XOF;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_GIGE;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_GIGE_B;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_GIGE_C;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_USB3;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_USB3_B;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;

/**
 * What a Java program does to find cameras and get handles for them, against the emulator's
 * default cameras: at least two GigE on 127.x addresses, one USB3, one Camera Link, one CoaXPress.
 */
class DevicesTest extends CameraTestBase {

    private static final Pattern LOOPBACK = Pattern.compile("127\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})");

    @Test
    void listsEveryDefaultCameraWithItsRecordFilled() throws Exception {
        List<KX_CC_DEVICE_INFO> all = KxCameraControl.KX_CC_EnumDevices(KX_TLAYER_ALL);
        assertTrue(count(all, KX_TLAYER_GIGE) >= 2, "GigE cameras in " + all);
        assertTrue(count(all, KX_TLAYER_USB3) >= 1, "USB3 cameras in " + all);
        assertTrue(count(all, KX_TLAYER_CAML) >= 1, "Camera Link cameras in " + all);
        assertTrue(count(all, KX_TLAYER_FG_CXP) >= 1, "CoaXPress cameras in " + all);

        Set<String> serials = new HashSet<>();
        for (KX_CC_DEVICE_INFO d : all) {
            String[] id = modelAndSerial(d);
            assertTrue(id[0] != null && !id[0].isEmpty(), "model of " + d);
            assertTrue(id[1] != null && !id[1].isEmpty(), "serial of " + d);
            assertTrue(serials.add(id[1]), "serial listed twice: " + d);
            assertTrue(d.toString().contains(id[1]), d.toString());
            if (d.transportLayerType == KX_TLAYER_GIGE) {
                Matcher ip = LOOPBACK.matcher(String.valueOf(d.gigEInfo.currentIp));
                assertTrue(ip.matches(), "IP of " + d);
                for (int i = 1; i <= 3; i++) {
                    assertTrue(Integer.parseInt(ip.group(i)) <= 255, "IP of " + d);
                }
            }
        }
    }

    @Test
    void aMaskListsOnlyItsTransports() throws Exception {
        List<KX_CC_DEVICE_INFO> all = KxCameraControl.KX_CC_EnumDevices(KX_TLAYER_ALL);
        int[] masks = {KX_TLAYER_GIGE, KX_TLAYER_USB3, KX_TLAYER_CAML, KX_TLAYER_FG_CXP,
                       KX_TLAYER_GIGE | KX_TLAYER_USB3};
        for (int mask : masks) {
            List<KX_CC_DEVICE_INFO> listed = KxCameraControl.KX_CC_EnumDevices(mask);
            for (KX_CC_DEVICE_INFO d : listed) {
                assertNotEquals(0, d.transportLayerType & mask, "mask 0x" + Integer.toHexString(mask) + ": " + d);
            }
            assertEquals(count(all, mask), listed.size(), "mask 0x" + Integer.toHexString(mask) + ": " + listed);
        }
    }

    @Test
    void theManufacturerFiltersAndTheSortMethodOrders() throws Exception {
        List<KX_CC_DEVICE_INFO> all = KxCameraControl.KX_CC_EnumDevices(KX_TLAYER_ALL);
        assertEquals(List.of(), KxCameraControl.KX_CC_EnumDevicesEx(KX_TLAYER_ALL, "No Such Maker"));
        assertEquals(List.of(), KxCameraControl.KX_CC_EnumDevicesEx2(
            KX_TLAYER_ALL, "No Such Maker", KxCameraControlDefines.KX_SORT_AS_FOUND));
        assertEquals(serialSet(all), serialSet(KxCameraControl.KX_CC_EnumDevicesEx(KX_TLAYER_ALL, "")));

        KX_CC_DEVICE_INFO gige = first(all, KX_TLAYER_GIGE);
        List<KX_CC_DEVICE_INFO> ofMaker =
            KxCameraControl.KX_CC_EnumDevicesEx(KX_TLAYER_GIGE, gige.gigEInfo.manufacturerName);
        assertTrue(serialSet(ofMaker).contains(gige.gigEInfo.serialNumber), ofMaker.toString());
        for (KX_CC_DEVICE_INFO d : ofMaker) {
            assertEquals(gige.gigEInfo.manufacturerName, d.gigEInfo.manufacturerName, d.toString());
        }

        List<String> bySerial = new ArrayList<>();
        for (KX_CC_DEVICE_INFO d : KxCameraControl.KX_CC_EnumDevicesEx2(
                 KX_TLAYER_ALL, "", KxCameraControlDefines.KX_SORT_BY_SERIAL_NUMBER)) {
            bySerial.add(modelAndSerial(d)[1]);
        }
        List<String> sorted = new ArrayList<>(serialSet(all));
        sorted.sort(null);
        assertEquals(sorted, bySerial);
    }

    @Test
    void nullArgumentsAreRefusedBeforeTheSdk() {
        Object[][] throwing = {
            {(Executable) () -> KxCameraControl.KX_CC_EnumDevicesEx(KX_TLAYER_ALL, null),
             ERR_PARAMETER, "EnumDevices Failed!"},
            {(Executable) () -> KxCameraControl.KX_CC_EnumDevicesEx2(KX_TLAYER_ALL, null, 0),
             ERR_PARAMETER, "EnumDevices Failed!"},
            {(Executable) () -> KxCameraControl.KX_CC_EnumDevicesByInterface(null),
             ERR_HANDLE, "Handle is null!"},
            {(Executable) () -> KxCameraControl.KX_CC_CreateHandle(null),
             ERR_PARAMETER, "device info is null"},
            {(Executable) () -> KxCameraControl.KX_CC_CreateHandle(null, false),
             ERR_PARAMETER, "device info is null"},
        };
        for (Object[] row : throwing) {
            CameraControlException e = assertThrows(CameraControlException.class, (Executable) row[0], (String) row[2]);
            assertEquals(hex((int) row[1]), hex(e.errCode), e.toString());
            assertEquals(row[2], e.getMessage());
        }
        assertEquals(hex(ERR_HANDLE), hex(KxCameraControl.KX_CC_GetDeviceInfo(null, new KX_CC_DEVICE_INFO())));
        assertEquals(0, KxCameraControl.KX_CC_IsDeviceAccessible(null, KX_ACCESS_EXCLUSIVE));
    }

    @Test
    void everyListedDeviceOpensAndDescribesItself() throws Exception {
        List<KX_CC_DEVICE_INFO> all = KxCameraControl.KX_CC_EnumDevices(KX_TLAYER_ALL);
        for (int i = 0; i < all.size(); i++) {
            KX_CC_DEVICE_INFO listed = all.get(i);
            // Each creation form in turn: with the log by default, explicitly, and without it.
            Handle h = i % 3 == 0 ? KxCameraControl.KX_CC_CreateHandle(listed)
                                  : KxCameraControl.KX_CC_CreateHandle(listed, i % 3 == 1);
            assertNotNull(h, listed.toString());
            handles.add(h);
            assertNotEquals(0L, h.handle, listed.toString());
            assertEquals(KX_OK, KxCameraControl.KX_CC_OpenDevice(h), listed.toString());
            KX_CC_DEVICE_INFO queried = new KX_CC_DEVICE_INFO();
            assertEquals(KX_OK, KxCameraControl.KX_CC_GetDeviceInfo(h, queried), listed.toString());
            assertEquals(hex(listed.transportLayerType), hex(queried.transportLayerType), listed.toString());
            assertEquals(Arrays.asList(modelAndSerial(listed)), Arrays.asList(modelAndSerial(queried)));
            if (listed.transportLayerType == KX_TLAYER_GIGE) {
                assertEquals(listed.gigEInfo.currentIp, queried.gigEInfo.currentIp);
            }
            assertEquals(hex(ERR_PARAMETER), hex(KxCameraControl.KX_CC_GetDeviceInfo(h, null)));
            assertEquals(KX_OK, KxCameraControl.KX_CC_CloseDevice(h), listed.toString());
        }
    }

    @Test
    void anExclusiveHolderLocksOthersOutUntilItCloses() throws Exception {
        for (KX_CC_DEVICE_INFO d : KxCameraControl.KX_CC_EnumDevices(KX_TLAYER_ALL)) {
            assertEquals(1, KxCameraControl.KX_CC_IsDeviceAccessible(d, KX_ACCESS_EXCLUSIVE), "free: " + d);
            Handle first = KxCameraControl.KX_CC_CreateHandle(d);
            handles.add(first);
            Handle second = KxCameraControl.KX_CC_CreateHandle(d);
            handles.add(second);
            assertEquals(KX_OK, KxCameraControl.KX_CC_OpenDevice(first), d.toString());
            assertEquals(0, KxCameraControl.KX_CC_IsDeviceAccessible(d, KX_ACCESS_EXCLUSIVE), "held: " + d);
            assertNotEquals(KX_OK, KxCameraControl.KX_CC_OpenDevice(second), "second open while held: " + d);

            assertEquals(KX_OK, KxCameraControl.KX_CC_CloseDevice(first), d.toString());
            assertEquals(1, KxCameraControl.KX_CC_IsDeviceAccessible(d, KX_ACCESS_EXCLUSIVE), "released: " + d);
            assertEquals(KX_OK, KxCameraControl.KX_CC_OpenDevice(second), "second open after close: " + d);
        }
    }

    @Test
    void aRecordOfNoKnownDeviceGetsNoHandle() {
        KX_CC_DEVICE_INFO unknown = new KX_CC_DEVICE_INFO();
        unknown.transportLayerType = KX_TLAYER_GIGE;
        unknown.macAddrHigh = 0x0002;
        unknown.macAddrLow = 0xDEADBEEF;
        unknown.gigEInfo.serialNumber = "NO-SUCH-CAMERA";
        unknown.gigEInfo.modelName = "KX-NONE";
        unknown.gigEInfo.currentIp = "127.0.99.99";

        for (Executable create : new Executable[] {
                 () -> KxCameraControl.KX_CC_CreateHandle(unknown),
                 () -> KxCameraControl.KX_CC_CreateHandle(unknown, false)}) {
            CameraControlException e = assertThrows(CameraControlException.class, create);
            assertNotEquals(KX_OK, e.errCode, e.toString());
            assertEquals("CreateHandle fail", e.getMessage());
        }
        assertEquals(0, KxCameraControl.KX_CC_IsDeviceAccessible(unknown, KX_ACCESS_EXCLUSIVE));
    }

    @Test
    void theJavaConstantsMirrorTheSdkHeaders() throws Exception {
        Object[][] mirror = {
            {KX_TLAYER_GIGE, "KXCC_TLAYER_GIGE"},
            {KX_TLAYER_USB3, "KXCC_TLAYER_USB3"},
            {KX_TLAYER_CAML, "KXCC_TLAYER_CAML"},
            {KX_TLAYER_GIGE_B, "KXCC_TLAYER_GIGE_B"},
            {KX_TLAYER_USB3_B, "KXCC_TLAYER_USB3_B"},
            {KX_TLAYER_GIGE_C, "KXCC_TLAYER_GIGE_C"},
            {KX_TLAYER_FG_CML, "KXCC_TLAYER_FG_CML"},
            {KX_TLAYER_FG_CXP, "KXCC_TLAYER_FG_CXP"},
            {KX_TLAYER_FG_XOF, "KXCC_TLAYER_FG_XOF"},
            {KxCameraControlDefines.KX_SORT_AS_FOUND, "KXCC_SORT_AS_FOUND"},
            {KxCameraControlDefines.KX_SORT_BY_SERIAL_NUMBER, "KXCC_SORT_BY_SERIAL_NUMBER"},
            {KxCameraControlDefines.KX_SORT_BY_ADDRESS, "KXCC_SORT_BY_ADDRESS"},
            {KxCameraControlDefines.KX_SORT_BY_USER_DEFINED_NAME, "KXCC_SORT_BY_USER_DEFINED_NAME"},
            {KX_ACCESS_EXCLUSIVE, "KXCC_ACCESS_EXCLUSIVE"},
            {KxCameraControlDefines.KX_ACCESS_CONTROL, "KXCC_ACCESS_CONTROL"},
            {KxCameraControlDefines.KX_ACCESS_MONITOR, "KXCC_ACCESS_MONITOR"},
        };
        String dir = System.getProperty("kx.sdk.include");
        assertNotNull(dir, "set -Dkx.sdk.include to the folder of the SDK headers");
        String headers = Files.readString(Paths.get(dir, "kxcc_devices.h"))
            + Files.readString(Paths.get(dir, "kxcc_core.h"));
        int transports = 0;
        for (Object[] row : mirror) {
            String name = (String) row[1];
            Matcher m = Pattern.compile("#define[ \\t]+" + name + "[ \\t]+(0[xX][0-9A-Fa-f]+|\\d+)[uU]?\\b")
                .matcher(headers);
            assertTrue(m.find(), name + " not defined as a number");
            String v = m.group(1);
            long value = v.matches("0[xX].*") ? Long.parseLong(v.substring(2), 16) : Long.parseLong(v);
            assertEquals(hex((int) value), hex((int) row[0]), name);
            if (name.startsWith("KXCC_TLAYER_")) {
                transports |= (int) row[0];
            }
        }
        assertEquals(hex(transports), hex(KX_TLAYER_ALL), "KX_TLAYER_ALL");
    }

    private static int count(List<KX_CC_DEVICE_INFO> devices, int mask) {
        int n = 0;
        for (KX_CC_DEVICE_INFO d : devices) {
            if ((d.transportLayerType & mask) != 0) {
                n++;
            }
        }
        return n;
    }

    private static KX_CC_DEVICE_INFO first(List<KX_CC_DEVICE_INFO> devices, int type) {
        for (KX_CC_DEVICE_INFO d : devices) {
            if (d.transportLayerType == type) {
                return d;
            }
        }
        return fail("no device of transport 0x" + Integer.toHexString(type) + " in " + devices);
    }

    /** The model and serial number from the nested object the record's transport selects. */
    private static String[] modelAndSerial(KX_CC_DEVICE_INFO d) {
        switch (d.transportLayerType) {
            case KX_TLAYER_GIGE:
            case KX_TLAYER_GIGE_B:
            case KX_TLAYER_GIGE_C:
                return new String[] {d.gigEInfo.modelName, d.gigEInfo.serialNumber};
            case KX_TLAYER_USB3:
            case KX_TLAYER_USB3_B:
                return new String[] {d.usb3VInfo.modelName, d.usb3VInfo.serialNumber};
            case KX_TLAYER_CAML:
                return new String[] {d.camLinfo.modelName, d.camLinfo.serialNumber};
            case KX_TLAYER_FG_CML:
                return new String[] {d.cmlInfo.modelName, d.cmlInfo.serialNumber};
            case KX_TLAYER_FG_CXP:
                return new String[] {d.cxpInfo.modelName, d.cxpInfo.serialNumber};
            case KX_TLAYER_FG_XOF:
                return new String[] {d.xofInfo.modelName, d.xofInfo.serialNumber};
            default:
                return fail("unknown transport: " + d);
        }
    }

    private static Set<String> serialSet(List<KX_CC_DEVICE_INFO> devices) {
        Set<String> serials = new HashSet<>();
        for (KX_CC_DEVICE_INFO d : devices) {
            serials.add(modelAndSerial(d)[1]);
        }
        return serials;
    }
}
