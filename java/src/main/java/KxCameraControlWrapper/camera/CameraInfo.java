package KxCameraControlWrapper.camera;

import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;

/**
 * One camera as an enumeration lists it, the same way whatever its transport: the record of each
 * transport keeps these in a part of its own, which this class reads for you.
 */
public final class CameraInfo {

    /** How the camera is reached. */
    public enum Transport {
        /** GigE Vision, over Ethernet. */
        GIGE("GigE"),
        /** USB3 Vision. */
        USB3("USB3"),
        /** Camera Link, through a serial port. */
        CAMERA_LINK("Camera Link"),
        /** Camera Link through a frame grabber. */
        CML("CML"),
        /** CoaXPress through a frame grabber. */
        CXP("CoaXPress"),
        /** Fibre through a frame grabber. */
        XOF("XOF"),
        /** A type this version does not know. */
        OTHER("other");

        private final String text;

        Transport(String text) {
            this.text = text;
        }

        @Override
        public String toString() {
            return text;
        }

        static Transport of(int type) {
            switch (type) {
                case KxCameraControlDefines.KX_TLAYER_GIGE:
                case KxCameraControlDefines.KX_TLAYER_GIGE_B:
                case KxCameraControlDefines.KX_TLAYER_GIGE_C:
                    return GIGE;
                case KxCameraControlDefines.KX_TLAYER_USB3:
                case KxCameraControlDefines.KX_TLAYER_USB3_B:
                    return USB3;
                case KxCameraControlDefines.KX_TLAYER_CAML:
                    return CAMERA_LINK;
                case KxCameraControlDefines.KX_TLAYER_FG_CML:
                    return CML;
                case KxCameraControlDefines.KX_TLAYER_FG_CXP:
                    return CXP;
                case KxCameraControlDefines.KX_TLAYER_FG_XOF:
                    return XOF;
                default:
                    return OTHER;
            }
        }
    }

    private final KX_CC_DEVICE_INFO record;
    private final Transport transport;
    private final String serialNumber;
    private final String modelName;
    private final String vendorName;
    private final String userName;
    private final String address;

    CameraInfo(KX_CC_DEVICE_INFO record) {
        this.record = record;
        this.transport = Transport.of(record.transportLayerType);
        switch (transport) {
            case GIGE:
                serialNumber = record.gigEInfo.serialNumber;
                modelName = record.gigEInfo.modelName;
                vendorName = record.gigEInfo.manufacturerName;
                userName = record.gigEInfo.userDefinedName;
                address = record.gigEInfo.currentIp;
                break;
            case USB3:
                serialNumber = record.usb3VInfo.serialNumber;
                modelName = record.usb3VInfo.modelName;
                vendorName = record.usb3VInfo.vendorName;
                userName = record.usb3VInfo.userDefinedName;
                address = "usb:" + Integer.toUnsignedString(record.usb3VInfo.nDeviceAddress);
                break;
            case CAMERA_LINK:
                serialNumber = record.camLinfo.serialNumber;
                modelName = record.camLinfo.modelName;
                vendorName = record.camLinfo.manufacturerName;
                userName = "";
                address = record.camLinfo.portID;
                break;
            case CML:
                serialNumber = record.cmlInfo.serialNumber;
                modelName = record.cmlInfo.modelName;
                vendorName = record.cmlInfo.vendorName;
                userName = record.cmlInfo.userDefinedName;
                address = record.cmlInfo.interfaceID;
                break;
            case CXP:
                serialNumber = record.cxpInfo.serialNumber;
                modelName = record.cxpInfo.modelName;
                vendorName = record.cxpInfo.vendorName;
                userName = record.cxpInfo.userDefinedName;
                address = record.cxpInfo.interfaceID;
                break;
            case XOF:
                serialNumber = record.xofInfo.serialNumber;
                modelName = record.xofInfo.modelName;
                vendorName = record.xofInfo.vendorName;
                userName = record.xofInfo.userDefinedName;
                address = record.xofInfo.interfaceID;
                break;
            default:
                serialNumber = String.format("%04X%08X", record.macAddrHigh & 0xFFFF, record.macAddrLow);
                modelName = "";
                vendorName = "";
                userName = "";
                address = "";
        }
    }

    /** @return the transport */
    public Transport transport() {
        return transport;
    }

    /** @return the serial number, which names the camera across enumerations */
    public String serialNumber() {
        return serialNumber;
    }

    /** @return the model name */
    public String modelName() {
        return modelName;
    }

    /** @return the maker's name */
    public String vendorName() {
        return vendorName;
    }

    /** @return the name a user gave the camera, empty when none (Camera Link cameras have none) */
    public String userName() {
        return userName;
    }

    /**
     * Where the camera is reached: the IP address of a GigE camera, {@code usb:N} for a USB3
     * camera at device address N, the serial port of a Camera Link camera, the interface of a
     * camera behind a frame grabber.
     *
     * @return the address
     */
    public String address() {
        return address;
    }

    /** @return the enumeration's record itself, for the methods of {@code KxCameraControl} */
    public KX_CC_DEVICE_INFO record() {
        return record;
    }

    @Override
    public String toString() {
        return transport + " " + modelName + " " + serialNumber + " at " + address;
    }
}
