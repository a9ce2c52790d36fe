package KxBench;

import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CML_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CXP_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CamL_DEV_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_USB3_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_XOF_DEVICE_INFO;

/**
 * The device list that KX_CC_EnumDevices answers, built again in plain Java: the same records
 * with the same nested objects, numbers and texts, each text a new String decoded from the bytes
 * it came from, as the binding makes one from the SDK's bytes. What any binding of the enumeration
 * cannot avoid, whatever its bridge to C.
 */
final class DeviceBuild {
    /** One device's values: the header, then the numbers and the texts of its transport's object. */
    private static final class Device {
        short majorVer;
        short minorVer;
        int macAddrHigh;
        int macAddrLow;
        int transportLayerType;
        int devTypeInfo;
        final int[] numbers;
        final byte[][] texts;

        Device(KX_CC_DEVICE_INFO d, int[] numbers, String... texts) {
            majorVer = d.majorVer;
            minorVer = d.minorVer;
            macAddrHigh = d.macAddrHigh;
            macAddrLow = d.macAddrLow;
            transportLayerType = d.transportLayerType;
            devTypeInfo = d.devTypeInfo;
            this.numbers = numbers;
            this.texts = new byte[texts.length][];
            for (int i = 0; i < texts.length; i++)
                this.texts[i] = texts[i] == null ? null : texts[i].getBytes(StandardCharsets.UTF_8);
        }
    }

    private final Device[] devices;

    private DeviceBuild(Device[] devices) {
        this.devices = devices;
    }

    /** The values of an enumerated list; throws for a transport this builder does not know. */
    static DeviceBuild of(List<KX_CC_DEVICE_INFO> list) {
        Device[] devices = new Device[list.size()];
        for (int i = 0; i < devices.length; i++)
            devices[i] = capture(list.get(i));
        return new DeviceBuild(devices);
    }

    private static Device capture(KX_CC_DEVICE_INFO d) {
        switch (d.transportLayerType) {
            case KxCameraControlDefines.KX_TLAYER_GIGE: {
                KX_GIGE_DEVICE_INFO g = d.gigEInfo;
                return new Device(d, new int[] {g.ipCfgOption, g.ipCfgCurrent, g.Reserved0, g.Reserved1}, g.currentIp,
                        g.currentSubNetMask, g.defultGateWay, g.manufacturerName, g.modelName, g.deviceVersion,
                        g.manufacturerSpecificInfo, g.serialNumber, g.userDefinedName, g.netExport);
            }
            case KxCameraControlDefines.KX_TLAYER_USB3: {
                KX_USB3_DEVICE_INFO u = d.usb3VInfo;
                return new Device(d, new int[] {u.crtlInEndPoint, u.crtlOutEndPoint, u.streamEndPoint, u.eventEndPoint,
                        u.idVendor, u.idProduct, u.deviceNumber, u.bcdUSB, u.nDeviceAddress, u.nReserved0,
                        u.nReserved1}, u.deviceGUID, u.vendorName, u.modelName, u.familyName, u.deviceVersion,
                        u.manufacturerName, u.serialNumber, u.userDefinedName);
            }
            case KxCameraControlDefines.KX_TLAYER_CAML: {
                KX_CamL_DEV_INFO c = d.camLinfo;
                return new Device(d, new int[0], c.portID, c.modelName, c.familyName, c.deviceVersion,
                        c.manufacturerName, c.serialNumber);
            }
            case KxCameraControlDefines.KX_TLAYER_FG_CML: {
                KX_CML_DEVICE_INFO x = d.cmlInfo;
                return new Device(d, new int[0], x.interfaceID, x.vendorName, x.modelName, x.manufacturerInfo,
                        x.deviceVersion, x.serialNumber, x.userDefinedName, x.DeviceID);
            }
            case KxCameraControlDefines.KX_TLAYER_FG_CXP: {
                KX_CXP_DEVICE_INFO x = d.cxpInfo;
                return new Device(d, new int[0], x.interfaceID, x.vendorName, x.modelName, x.manufacturerInfo,
                        x.deviceVersion, x.serialNumber, x.userDefinedName, x.DeviceID);
            }
            case KxCameraControlDefines.KX_TLAYER_FG_XOF: {
                KX_XOF_DEVICE_INFO x = d.xofInfo;
                return new Device(d, new int[0], x.interfaceID, x.vendorName, x.modelName, x.manufacturerInfo,
                        x.deviceVersion, x.serialNumber, x.userDefinedName, x.DeviceID);
            }
            default:
                throw new IllegalArgumentException(
                        String.format("no plain-Java build for transport 0x%X", d.transportLayerType));
        }
    }

    int size() {
        return devices.length;
    }

    /** The list, built anew. */
    ArrayList<KX_CC_DEVICE_INFO> build() {
        ArrayList<KX_CC_DEVICE_INFO> list = new ArrayList<>();
        for (Device v : devices) {
            KX_CC_DEVICE_INFO d = new KX_CC_DEVICE_INFO();
            d.majorVer = v.majorVer;
            d.minorVer = v.minorVer;
            d.macAddrHigh = v.macAddrHigh;
            d.macAddrLow = v.macAddrLow;
            d.transportLayerType = v.transportLayerType;
            d.devTypeInfo = v.devTypeInfo;
            fill(d, v.numbers, v.texts);
            list.add(d);
        }
        return list;
    }

    private static String text(byte[] bytes) {
        return bytes == null ? null : new String(bytes, StandardCharsets.UTF_8);
    }

    private static void fill(KX_CC_DEVICE_INFO d, int[] n, byte[][] t) {
        switch (d.transportLayerType) {
            case KxCameraControlDefines.KX_TLAYER_GIGE: {
                KX_GIGE_DEVICE_INFO g = d.gigEInfo;
                g.ipCfgOption = n[0];
                g.ipCfgCurrent = n[1];
                g.Reserved0 = n[2];
                g.Reserved1 = n[3];
                g.currentIp = text(t[0]);
                g.currentSubNetMask = text(t[1]);
                g.defultGateWay = text(t[2]);
                g.manufacturerName = text(t[3]);
                g.modelName = text(t[4]);
                g.deviceVersion = text(t[5]);
                g.manufacturerSpecificInfo = text(t[6]);
                g.serialNumber = text(t[7]);
                g.userDefinedName = text(t[8]);
                g.netExport = text(t[9]);
                return;
            }
            case KxCameraControlDefines.KX_TLAYER_USB3: {
                KX_USB3_DEVICE_INFO u = d.usb3VInfo;
                u.crtlInEndPoint = (char) n[0];
                u.crtlOutEndPoint = (char) n[1];
                u.streamEndPoint = (char) n[2];
                u.eventEndPoint = (char) n[3];
                u.idVendor = (short) n[4];
                u.idProduct = (short) n[5];
                u.deviceNumber = n[6];
                u.bcdUSB = n[7];
                u.nDeviceAddress = n[8];
                u.nReserved0 = n[9];
                u.nReserved1 = n[10];
                u.deviceGUID = text(t[0]);
                u.vendorName = text(t[1]);
                u.modelName = text(t[2]);
                u.familyName = text(t[3]);
                u.deviceVersion = text(t[4]);
                u.manufacturerName = text(t[5]);
                u.serialNumber = text(t[6]);
                u.userDefinedName = text(t[7]);
                return;
            }
            case KxCameraControlDefines.KX_TLAYER_CAML: {
                KX_CamL_DEV_INFO c = d.camLinfo;
                c.portID = text(t[0]);
                c.modelName = text(t[1]);
                c.familyName = text(t[2]);
                c.deviceVersion = text(t[3]);
                c.manufacturerName = text(t[4]);
                c.serialNumber = text(t[5]);
                return;
            }
            case KxCameraControlDefines.KX_TLAYER_FG_CML: {
                KX_CML_DEVICE_INFO x = d.cmlInfo;
                x.interfaceID = text(t[0]);
                x.vendorName = text(t[1]);
                x.modelName = text(t[2]);
                x.manufacturerInfo = text(t[3]);
                x.deviceVersion = text(t[4]);
                x.serialNumber = text(t[5]);
                x.userDefinedName = text(t[6]);
                x.DeviceID = text(t[7]);
                return;
            }
            case KxCameraControlDefines.KX_TLAYER_FG_CXP: {
                KX_CXP_DEVICE_INFO x = d.cxpInfo;
                x.interfaceID = text(t[0]);
                x.vendorName = text(t[1]);
                x.modelName = text(t[2]);
                x.manufacturerInfo = text(t[3]);
                x.deviceVersion = text(t[4]);
                x.serialNumber = text(t[5]);
                x.userDefinedName = text(t[6]);
                x.DeviceID = text(t[7]);
                return;
            }
            default: {
                KX_XOF_DEVICE_INFO x = d.xofInfo;
                x.interfaceID = text(t[0]);
                x.vendorName = text(t[1]);
                x.modelName = text(t[2]);
                x.manufacturerInfo = text(t[3]);
                x.deviceVersion = text(t[4]);
                x.serialNumber = text(t[5]);
                x.userDefinedName = text(t[6]);
                x.DeviceID = text(t[7]);
            }
        }
    }

    /** Where two lists of records first differ in a public field, or null when they hold the same values. */
    static String firstDifference(List<KX_CC_DEVICE_INFO> a, List<KX_CC_DEVICE_INFO> b) throws IllegalAccessException {
        if (a.size() != b.size())
            return a.size() + " records against " + b.size();
        for (int i = 0; i < a.size(); i++) {
            String d = difference(a.get(i), b.get(i), "[" + i + "]");
            if (d != null)
                return d;
        }
        return null;
    }

    private static String difference(Object x, Object y, String path) throws IllegalAccessException {
        if (x == null || y == null)
            return x == y ? null : path;
        if (x.getClass() != y.getClass())
            return path + " (class)";
        if (x instanceof String || x instanceof Number || x instanceof Character || x instanceof Boolean)
            return x.equals(y) ? null : path;
        for (Field f : x.getClass().getFields()) {
            if (Modifier.isStatic(f.getModifiers()))
                continue;
            String d = difference(f.get(x), f.get(y), path + "." + f.getName());
            if (d != null)
                return d;
        }
        return null;
    }
}
