package KxCameraControlWrapper.camera;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.List;
import java.util.Set;
import java.util.stream.Collectors;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_IP_CONFIG_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_TRANSMISSION_TYPE;
import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.emulator.KxEmulator;

/** The transport settings and statistics of the camera layer against the emulator's cameras. */
class TransportLayerTest {

    @BeforeEach
    @AfterEach
    void freshEmulator() {
        KxEmulator.reset();
    }

    private static List<String> serials() {
        return Camera.list().stream().map(CameraInfo::serialNumber).collect(Collectors.toList());
    }

    @ParameterizedTest
    @CsvSource({"GE0001, GIGE", "U30001, USB3"})
    void theTransportStatisticsCountTheFramesReceived(String serial, CameraInfo.Transport transport) {
        try (Camera camera = Camera.open(serial)) {
            Frame frame = null;
            for (int i = 0; i < 5; i++)
                frame = camera.grab(Duration.ofSeconds(1));
            camera.stopGrabbing();
            TransportStatistics s = camera.transportStatistics();
            assertEquals(transport, s.transport());
            assertTrue(s.framesReceived() >= 5, s.toString());
            assertEquals(s.framesReceived() * frame.pixels().length, s.bytesReceived(), s.toString());
            assertEquals(List.of(0L, 0L, 0L), List.of(s.framesLost(), s.packetsLost(), s.framesDamaged()));
            assertTrue(s.toString().startsWith(String.format("frames received         : %d%n", s.framesReceived())),
                       s.toString());
        }
    }

    @Test
    void aTransportWithoutStatisticsOrPacketsSaysSo() {
        try (Camera camera = Camera.open("CL0001")) {
            CameraException e = assertThrows(CameraException.class, camera::transportStatistics);
            assertEquals(KxStatus.KXCC_E_NOT_SUPPORTED, e.status());
            assertEquals(KxStatus.KXCC_E_NOT_SUPPORTED,
                         assertThrows(CameraException.class, camera::optimalPacketSize).status());
        }
    }

    @Test
    void theOptimalPacketSizeBecomesTheStreamPacketSize() {
        try (Camera camera = Camera.open("GE0001")) {
            int size = camera.useOptimalPacketSize();
            assertEquals(camera.optimalPacketSize(), size);
            assertTrue(size >= 576 && size <= 9000, "packet size " + size);
            assertEquals((long) size, camera.feature("GevSCPSPacketSize").getLong());
        }
    }

    @Test
    void aForcedAddressAndTheIpConfigurationAreWhereTheNextListingFindsThem() {
        CameraInfo listed = Camera.find("GE0002");
        Camera.forceIp(listed, "127.0.42.17", "255.255.0.0", "127.0.0.1");
        CameraInfo moved = Camera.find("127.0.42.17");
        assertEquals("GE0002", moved.serialNumber());
        assertEquals("255.255.0.0", moved.record().gigEInfo.currentSubNetMask);
        CameraException refused = assertThrows(CameraException.class,
                                               () -> Camera.forceIp(moved, "camera", "255.0.0.0", "0.0.0.0"));
        assertEquals(KxStatus.KXCC_E_PARAMETER, refused.status());
        try (Camera camera = Camera.open(moved)) {
            camera.setIpConfig(KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_DHCP);
            assertEquals(KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_DHCP.value | KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_LLA.value,
                         Camera.find("GE0002").record().gigEInfo.ipCfgCurrent);
        }
    }

    @Test
    void aMulticastTransmissionIsReportedAndAnAddressOutsideTheGroupsRefused() {
        try (Camera camera = Camera.open("GE0001")) {
            assertFalse(camera.isMulticast());
            camera.setTransmission(KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_Multicast, "239.1.2.3", 5000);
            assertTrue(camera.isMulticast());
            CameraException e = assertThrows(CameraException.class, () -> camera.setTransmission(
                KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_Multicast, "10.0.0.1", 5000));
            assertEquals(KxStatus.KXCC_E_PARAMETER, e.status());
            assertThrows(IllegalArgumentException.class, () -> camera.setTransmission(
                KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_Multicast, "239.1.2", 5000));
            camera.setTransmission(KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_Unicast, null, 0);
            assertFalse(camera.isMulticast());
        }
    }

    @Test
    void anActionCommandIsAcknowledgedByTheCamerasOfItsGroupsOnly() {
        try (Camera first = Camera.open("GE0001"); Camera second = Camera.open("GE0002")) {
            first.setActionKeys(0x5EED, 0x6A, 0b01);
            second.setActionKeys(0x5EED, 0x6A, 0b10);
            List<ActionCommand.Acknowledgement> one = new ActionCommand(0x5EED, 0x6A, 0b01).issue();
            assertEquals(List.of("127.0.10.1: acts"), one.stream().map(Object::toString).collect(Collectors.toList()));
            assertTrue(one.get(0).isOk());
            Set<String> both = new ActionCommand(0x5EED, 0x6A, 0b11).waitingFor(Duration.ofSeconds(1)).issue().stream()
                                   .map(ActionCommand.Acknowledgement::address).collect(Collectors.toSet());
            assertEquals(Set.of("127.0.10.1", "127.0.10.2"), both);
            assertEquals(List.of(), new ActionCommand(0x5EED, 0x6B, 0b11).issue(), "another group key");
            assertEquals(List.of(), new ActionCommand(0x5EED, 0x6A, 0b11).to("127.0.10.9").issue(), "no camera there");
        }
    }

    @Test
    void cameraLinkCamerasAreFoundOnTheChosenPortsAndTheirSerialLineSetsItsRate() {
        List<String> ports = Camera.serialPorts();
        String port = Camera.find("CL0001").address();
        assertTrue(ports.contains(port), ports + " lacks " + port);
        try {
            Camera.searchSerialPorts(List.of(port));
            assertTrue(serials().contains("CL0001"));
            String other = ports.stream().filter(p -> !p.equals(port)).findFirst().orElse("ttyNone");
            Camera.searchSerialPorts(List.of(other));
            assertFalse(serials().contains("CL0001"), serials().toString());
        } finally {
            Camera.searchSerialPorts(List.of());
        }
        try (Camera camera = Camera.open("CL0001")) {
            assertEquals(List.of(9600, 19200, 38400, 57600, 115200), camera.supportedBaudRates());
            assertEquals(9600, camera.baudRate());
            camera.setBaudRate(115200);
            assertEquals(115200, camera.baudRate());
            assertEquals(KxStatus.KXCC_E_PARAMETER,
                         assertThrows(CameraException.class, () -> camera.setBaudRate(921600)).status());
            assertThrows(IllegalArgumentException.class, () -> camera.setBaudRate(1234));
        }
    }
}
