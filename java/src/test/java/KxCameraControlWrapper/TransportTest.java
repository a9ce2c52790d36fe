package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.ERR_HANDLE;
import static KxCameraControlWrapper.KxCameraControl.ERR_PARAMETER;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_CAML;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_GIGE;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.emulator.KxEmulator;
import KxCameraControlWrapper.KxCameraControlDefines.KX_ACTION_CMD_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_ACTION_CMD_RESULT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_ACTION_CMD_RESULT_LIST;
import KxCameraControlWrapper.KxCameraControlDefines.KX_ALL_MATCH_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_BOOL_VALUE_HOLDER;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CAML_SERIAL_PORT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_IP_CONFIG_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_TRANSMISSION_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_NETTRANS_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_TRANSMISSION_TYPE;

/**
 * The transport settings of the emulator's cameras as a Java program uses them: forced addresses
 * and IP configuration seen by the next enumeration, and the statistics of a grab. Every test puts
 * back what it changed, since the other tests share the cameras.
 */
class TransportTest extends CameraTestBase {

    /** The SDK's status for a bad argument. */
    private static final int SDK_PARAMETER = 0x80000103;
    /** The SDK's status for a call the device's transport does not have. */
    private static final int SDK_NOT_SUPPORTED = 0x80000104;
    private static final int WAIT_MS = 10_000;

    /** The GigE camera with this serial number, as an enumeration now lists it. */
    private static KX_CC_DEVICE_INFO listed(String serial) throws CameraControlException {
        for (KX_CC_DEVICE_INFO d : KxCameraControl.KX_CC_EnumDevices(KX_TLAYER_GIGE)) {
            if (serial.equals(d.gigEInfo.serialNumber)) {
                return d;
            }
        }
        return fail("no GigE camera " + serial);
    }

    /** A handle on {@code device}, not opened; destroyed after the test. */
    private Handle created(KX_CC_DEVICE_INFO device) throws CameraControlException {
        Handle h = KxCameraControl.KX_CC_CreateHandle(device);
        handles.add(h);
        return h;
    }

    @Test
    void aForcedAddressIsWhereTheNextEnumerationFindsTheCamera() throws Exception {
        KX_CC_DEVICE_INFO device = firstGige();
        String serial = device.gigEInfo.serialNumber;
        Handle h = created(device);
        try {
            ok(KxCameraControl.KX_GIGE_ForceIp(h, "127.0.42.17", "255.255.0.0", "127.0.0.1"), "force IP");
            KX_CC_DEVICE_INFO moved = listed(serial);
            assertEquals("127.0.42.17", moved.gigEInfo.currentIp);
            assertEquals("255.255.0.0", moved.gigEInfo.currentSubNetMask);
            assertEquals("127.0.0.1", moved.gigEInfo.defultGateWay);

            // Text that is no address reaches the camera as 255.255.255.255, which it refuses.
            assertEquals(hex(SDK_PARAMETER), hex(KxCameraControl.KX_GIGE_ForceIp(h, "camera", "255.0.0.0", "0.0.0.0")));
            assertEquals("127.0.42.17", listed(serial).gigEInfo.currentIp);
            assertEquals(hex(ERR_PARAMETER), hex(KxCameraControl.KX_GIGE_ForceIp(h, null, "255.0.0.0", "0.0.0.0")));
            assertEquals(hex(ERR_HANDLE), hex(KxCameraControl.KX_GIGE_ForceIp(null, "127.0.0.9", "255.0.0.0", "0.0.0.0")));
        } finally {
            KxCameraControl.KX_GIGE_ForceIp(h, device.gigEInfo.currentIp, device.gigEInfo.currentSubNetMask,
                                            device.gigEInfo.defultGateWay);
        }
        assertEquals(device.gigEInfo.currentIp, listed(serial).gigEInfo.currentIp);
    }

    @Test
    void theIpConfigurationInUseIsListed() throws Exception {
        KX_CC_DEVICE_INFO device = firstGige();
        Handle h = opened(device);
        try {
            ok(KxCameraControl.KX_GIGE_SetIpConfig(h, KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_DHCP), "DHCP");
            KX_CC_DEVICE_INFO now = listed(device.gigEInfo.serialNumber);
            assertEquals(KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_DHCP.value | KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_LLA.value,
                         now.gigEInfo.ipCfgCurrent);
            assertEquals(device.gigEInfo.currentIp, now.gigEInfo.currentIp);
            assertEquals(hex(ERR_PARAMETER), hex(KxCameraControl.KX_GIGE_SetIpConfig(h, null)));
        } finally {
            ok(KxCameraControl.KX_GIGE_SetIpConfig(h, KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_Persistent), "persistent");
        }
    }

    @Test
    void networkStatisticsCountTheGrabbedFrames() throws Exception {
        Handle h = opened();
        ok(KxCameraControl.KX_CC_StartGrabbing(h), "start");
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        byte[] frame = new byte[16 << 20];
        for (int i = 0; i < 5; i++) {
            ok(KxCameraControl.KX_CC_GetOneFrameTimeout(h, frame, info, WAIT_MS), "frame " + i);
        }
        ok(KxCameraControl.KX_CC_StopGrabbing(h), "stop");

        KX_NETTRANS_INFO net = new KX_NETTRANS_INFO();
        ok(KxCameraControl.KX_GIGE_GetNetTransInfo(h, net), "net trans info");
        assertTrue(Integer.toUnsignedLong(net.netRecvFrameCount) >= 5, net.toString());
        assertEquals(Integer.toUnsignedLong(net.netRecvFrameCount) * info.frameLen, net.receiveDataSize, net.toString());

        KX_ALL_MATCH_INFO match = new KX_ALL_MATCH_INFO(KxCameraControlDefines.KX_MATCH_TYPE_NET_DETECT);
        ok(KxCameraControl.KX_CC_GetAllMatchInfo(h, match), "match info");
        assertEquals(net.netRecvFrameCount, match.matchInfoNetDetect.netRecvFrameCount);
        assertEquals(net.receiveDataSize, match.matchInfoNetDetect.receiveDataSize);

        KX_ALL_MATCH_INFO usb = new KX_ALL_MATCH_INFO(KxCameraControlDefines.KX_MATCH_TYPE_USB_DETECT);
        assertEquals(hex(SDK_NOT_SUPPORTED), hex(KxCameraControl.KX_CC_GetAllMatchInfo(h, usb)), "USB3 statistics");
        assertEquals(hex(ERR_PARAMETER), hex(KxCameraControl.KX_CC_GetAllMatchInfo(h, new KX_ALL_MATCH_INFO(3))));
    }

    private static void setKeys(Handle h, int deviceKey, int groupKey, int groupMask) {
        ok(KxCameraControl.KX_CC_SetIntValue(h, "ActionDeviceKey", deviceKey), "device key");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "ActionGroupKey", groupKey), "group key");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "ActionGroupMask", groupMask), "group mask");
    }

    @Test
    void anActionCommandIsAcknowledgedByTheCamerasOfItsGroups() throws Exception {
        // A third GigE camera beside the two of the default set, a copy of the first at 127.0.10.3.
        KX_CC_DEVICE_INFO added = KxEmulator.camera(0);
        added.gigEInfo.serialNumber = "GE0003";
        added.gigEInfo.currentIp = "127.0.10.3";
        added.macAddrLow += 2;
        int addedIndex = KxEmulator.addCamera(added);
        try {
            actionCommandToThreeCameras();
        } finally {
            KxEmulator.removeCamera(addedIndex);
        }
    }

    private void actionCommandToThreeCameras() throws Exception {
        List<KX_CC_DEVICE_INFO> gige = KxCameraControl.KX_CC_EnumDevices(KX_TLAYER_GIGE);
        assertTrue(gige.size() >= 3, "three GigE cameras: " + gige);
        List<Handle> three = new ArrayList<>();
        Set<String> inGroups = new HashSet<>();
        try {
            for (int i = 0; i < 3; i++) {
                Handle h = opened(gige.get(i));
                three.add(h);
                setKeys(h, 0x5EED, 0x6A, 1 << i);  // each camera a group of its own
                if (i != 1) {
                    inGroups.add(gige.get(i).gigEInfo.currentIp);
                }
            }
            KX_ACTION_CMD_INFO command = new KX_ACTION_CMD_INFO(0x5EED, 0x6A, 0b101, "255.255.255.255");
            KX_ACTION_CMD_RESULT_LIST results = new KX_ACTION_CMD_RESULT_LIST();
            ok(KxCameraControl.KX_GIGE_IssueActionCommand(command, results), "action command");
            assertEquals(2, results.nNumResults, results.pResults.toString());
            Set<String> answered = new HashSet<>();
            for (KX_ACTION_CMD_RESULT r : results.pResults) {
                answered.add(r.strDeviceAddress);
                assertEquals(hex(0), hex(r.nStatus), r.toString());
            }
            assertEquals(inGroups, answered);

            command.nGroupMask = 0b1000;  // no camera's group
            ok(KxCameraControl.KX_GIGE_IssueActionCommand(command, results), "action command to no group");
            assertEquals(0, results.nNumResults);
            assertEquals(List.of(), results.pResults);
            command.pBroadcastAddress = null;
            assertEquals(hex(ERR_PARAMETER), hex(KxCameraControl.KX_GIGE_IssueActionCommand(command, results)));
        } finally {
            for (Handle h : three) {
                setKeys(h, 0, 0, 0);
            }
        }
    }

    @Test
    void aMulticastTransmissionIsReportedByTheCamerasStatus() throws Exception {
        KX_CC_DEVICE_INFO device = firstGige();
        Handle h = opened(device);
        KX_BOOL_VALUE_HOLDER multicast = new KX_BOOL_VALUE_HOLDER(true);
        ok(KxCameraControl.KX_GIGE_GetMulticastStatusEx(device, multicast), "status");
        assertEquals(false, multicast.value);

        KX_TRANSMISSION_TYPE group =
            new KX_TRANSMISSION_TYPE(KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_Multicast, 0xEF010203L, 5000);
        ok(KxCameraControl.KX_GIGE_SetTransmissionType(h, group), "multicast");
        ok(KxCameraControl.KX_GIGE_GetMulticastStatusEx(device, multicast), "status");
        assertEquals(true, multicast.value);

        KX_TRANSMISSION_TYPE outside =
            new KX_TRANSMISSION_TYPE(KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_Multicast, 0x0A000001L, 5000);
        assertEquals(hex(SDK_PARAMETER), hex(KxCameraControl.KX_GIGE_SetTransmissionType(h, outside)));
        ok(KxCameraControl.KX_GIGE_SetTransmissionType(
               h, new KX_TRANSMISSION_TYPE(KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_Unicast, 0, 0)), "unicast");
        ok(KxCameraControl.KX_GIGE_GetMulticastStatusEx(device, multicast), "status");
        assertEquals(false, multicast.value);
        assertEquals(hex(ERR_PARAMETER), hex(KxCameraControl.KX_GIGE_GetMulticastStatus(device, Boolean.FALSE)));
    }

    private static List<String> cameraLinkPorts() throws CameraControlException {
        List<String> ports = new ArrayList<>();
        for (KX_CC_DEVICE_INFO d : KxCameraControl.KX_CC_EnumDevices(KX_TLAYER_CAML)) {
            ports.add(d.camLinfo.portID);
        }
        return ports;
    }

    @Test
    void theSerialPortsAreListedAndEnumerationSearchesTheChosenOnes() throws Exception {
        List<String> cameraPorts = cameraLinkPorts();
        assertTrue(!cameraPorts.isEmpty(), "no Camera Link camera");
        String port = cameraPorts.get(0);
        List<String> known = new ArrayList<>();
        for (KX_CAML_SERIAL_PORT p : KxCameraControl.KX_CAML_GetSerialPortList()) {
            known.add(p.serialPort);
        }
        assertTrue(known.contains(port), known + " lacks the camera's port " + port);
        try {
            ok(KxCameraControl.KX_CAML_SetEnumSerialPorts(new KX_CAML_SERIAL_PORT[] {new KX_CAML_SERIAL_PORT(port)}),
               "search the camera's port");
            assertEquals(List.of(port), cameraLinkPorts());
            String other = known.stream().filter(p -> !cameraPorts.contains(p)).findFirst().orElse("ttyNone");
            ok(KxCameraControl.KX_CAML_SetEnumSerialPorts(new Object[] {null, new KX_CAML_SERIAL_PORT(other)}),
               "search another port");
            assertEquals(List.of(), cameraLinkPorts());
        } finally {
            ok(KxCameraControl.KX_CAML_SetEnumSerialPorts(null), "search every port");
        }
        assertEquals(cameraPorts, cameraLinkPorts());
    }
}
