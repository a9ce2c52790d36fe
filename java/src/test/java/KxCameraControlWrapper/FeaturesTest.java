package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.ERR_BUFFER;
import static KxCameraControlWrapper.KxCameraControl.ERR_PARAMETER;
import static KxCameraControlWrapper.KxCameraControl.KX_OK;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

import javax.xml.parsers.DocumentBuilderFactory;

import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.w3c.dom.Document;
import org.w3c.dom.Element;
import org.w3c.dom.NodeList;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_BOOL_VALUE_HOLDER;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FEATURE_LOAD_ERROR;
import KxCameraControlWrapper.KxCameraControlDefines.KX_XML_AccessMode;
import KxCameraControlWrapper.KxCameraControlDefines.KX_XML_InterfaceType;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMENTRY;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_FLOATVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_NODE_NAME;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_STRINGVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * Reading and writing the features of the emulator's first camera as a Java program does: every
 * node type set and read back, refusals of the node map, feature files, the description XML and
 * node metadata.
 */
class FeaturesTest extends CameraTestBase {

    private static final int MONO8 = KxGvspPixelType.PixelType_Gvsp_Mono8.value;
    private static final int MONO16 = KxGvspPixelType.PixelType_Gvsp_Mono16.value;

    @TempDir
    Path folder;


    @Test
    void integerNodesReadBackWhatWasSetWithTheirLimits() {
        Handle h = opened();
        for (Object[] c : new Object[][] {{"Width", 640L}, {"Height", 480L}, {"Width", 1024L}}) {
            String name = (String) c[0];
            long value = (Long) c[1];
            ok(KxCameraControl.KX_CC_SetIntValue(h, name, value), "set " + name);
            KXCC_INTVALUE record = new KXCC_INTVALUE();
            ok(KxCameraControl.KX_CC_GetIntValue(h, name, record), "get " + name);
            assertEquals(value, record.curValue, record.toString());
            assertTrue(record.min <= value && value <= record.max && record.inc > 0, record.toString());
            @SuppressWarnings("removal")
            Integer box = new Integer(0);
            ok(KxCameraControl.KX_CC_GetIntValue(h, name, box), "get " + name + " boxed");
            assertEquals((int) value, box.intValue());
        }
        KXCC_INTVALUE width = new KXCC_INTVALUE();
        ok(KxCameraControl.KX_CC_GetIntValue(h, "Width", width), "get Width");
        assertEquals(4, width.inc, width.toString());
        assertNotEquals(KX_OK, KxCameraControl.KX_CC_SetIntValue(h, "Width", width.max + width.inc), "beyond the maximum");
        assertNotEquals(KX_OK, KxCameraControl.KX_CC_SetIntValue(h, "Width", width.min + 1), "off the increment");
        ok(KxCameraControl.KX_CC_GetIntValue(h, "Width", width), "get Width");
        assertEquals(1024, width.curValue, "a refused value changes nothing");
    }

    @Test
    void floatNodeReadsBackWhatWasSet() {
        Handle h = opened();
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", 2500.5f), "set ExposureTime");
        KXCC_FLOATVALUE record = new KXCC_FLOATVALUE();
        ok(KxCameraControl.KX_CC_GetFloatValue(h, "ExposureTime", record), "get ExposureTime");
        assertEquals(2500.5f, record.curValue, record.toString());
        assertTrue(record.min < 2500.5f && 2500.5f < record.max, record.toString());
        Float box = Float.valueOf(0f);  // never a shared instance
        ok(KxCameraControl.KX_CC_GetFloatValue(h, "ExposureTime", box), "get ExposureTime boxed");
        assertEquals(2500.5f, box.floatValue());
        assertNotEquals(KX_OK, KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", record.max * 2), "beyond the maximum");
    }

    @Test
    void enumerationIsSetByValueAndByNameAndListsItsEntries() {
        Handle h = opened();
        ok(KxCameraControl.KX_CC_SetEnumValueByString(h, "PixelFormat", "Mono16"), "set Mono16 by name");
        assertEquals(MONO16, enumValue(h, "PixelFormat").curValue);
        ok(KxCameraControl.KX_CC_SetEnumValue(h, "PixelFormat", MONO8), "set Mono8 by value");
        KXCC_ENUMVALUE record = enumValue(h, "PixelFormat");
        assertEquals(MONO8, record.curValue, record.toString());
        assertTrue(record.supportValue.contains(MONO8), record.toString());
        assertTrue(record.supportValue.contains(MONO16), record.toString());
        assertEquals(record.nSupportedNum, record.supportValue.size(), record.toString());
        @SuppressWarnings("removal")
        Integer box = new Integer(0);
        ok(KxCameraControl.KX_CC_GetEnumValue(h, "PixelFormat", box), "get boxed");
        assertEquals(MONO8, box.intValue());

        KXCC_ENUMENTRY entry = new KXCC_ENUMENTRY(MONO16);
        ok(KxCameraControl.KX_CC_GetEnumEntrySymbolic(h, "PixelFormat", entry), "symbolic of Mono16");
        assertEquals("Mono16", entry.Symbolic);
        assertEquals(MONO16, entry.Value);

        assertNotEquals(KX_OK, KxCameraControl.KX_CC_SetEnumValueByString(h, "PixelFormat", "NoSuchFormat"));
        assertNotEquals(KX_OK, KxCameraControl.KX_CC_SetEnumValue(h, "PixelFormat", 0x7FFF0000));
        assertEquals(MONO8, enumValue(h, "PixelFormat").curValue, "a refused entry changes nothing");
    }

    @Test
    void booleanNodeReadsBackWhatWasSet() {
        Handle h = opened();
        for (boolean value : new boolean[] {true, false, true}) {
            ok(KxCameraControl.KX_CC_SetBoolValue(h, "ChunkModeActive", value), "set " + value);
            KX_BOOL_VALUE_HOLDER holder = new KX_BOOL_VALUE_HOLDER(!value);
            ok(KxCameraControl.KX_CC_GetBoolValueEx(h, "ChunkModeActive", holder), "get");
            assertEquals(value, holder.value);
        }
        assertEquals(ERR_PARAMETER, KxCameraControl.KX_CC_GetBoolValue(h, "ChunkModeActive", Boolean.TRUE),
                     "the JVM's shared Boolean is refused");
        assertTrue(Boolean.TRUE.booleanValue());
    }

    @Test
    void stringNodeReadsBackWhatWasSetAndReadOnlyNodesRefuseWrites() {
        Handle h = opened();
        ok(KxCameraControl.KX_CC_SetStringValue(h, "DeviceUserID", "line-3 cam"), "set DeviceUserID");
        KXCC_STRINGVALUE record = new KXCC_STRINGVALUE();
        ok(KxCameraControl.KX_CC_GetStringValue(h, "DeviceUserID", record), "get DeviceUserID");
        assertEquals("line-3 cam", record.curValue);
        assertTrue(record.maxLength >= "line-3 cam".length(), "maxLength " + record.maxLength);
        String tooLong = "x".repeat(record.maxLength + 1);
        assertNotEquals(KX_OK, KxCameraControl.KX_CC_SetStringValue(h, "DeviceUserID", tooLong), "beyond maxLength");

        KXCC_STRINGVALUE model = new KXCC_STRINGVALUE();
        ok(KxCameraControl.KX_CC_GetStringValue(h, "DeviceModelName", model), "get DeviceModelName");
        assertFalse(model.curValue.isEmpty());
        assertNotEquals(KX_OK, KxCameraControl.KX_CC_SetStringValue(h, "DeviceModelName", "other"), "read-only");
        assertEquals(KX_XML_AccessMode.KX_XML_AccessMode_RO, accessMode(h, "DeviceModelName"));
        KXCC_STRINGVALUE again = new KXCC_STRINGVALUE();
        ok(KxCameraControl.KX_CC_GetStringValue(h, "DeviceModelName", again), "get DeviceModelName");
        assertEquals(model.curValue, again.curValue);
    }

    @Test
    void commandStartsGrabbingAndWidthIsReadOnlyMeanwhile() throws CameraControlException {
        Handle h = opened();
        assertEquals(KX_XML_InterfaceType.KX_XML_IInteger, KxCameraControl.KX_XML_GetNodeInterfaceType(h, "Width"));
        assertEquals(KX_XML_InterfaceType.KX_XML_IFloat, KxCameraControl.KX_XML_GetNodeInterfaceType(h, "ExposureTime"));
        assertEquals(KX_XML_InterfaceType.KX_XML_IEnumeration, KxCameraControl.KX_XML_GetNodeInterfaceType(h, "PixelFormat"));
        assertEquals(KX_XML_InterfaceType.KX_XML_ICommand, KxCameraControl.KX_XML_GetNodeInterfaceType(h, "AcquisitionStart"));
        assertEquals(KX_XML_AccessMode.KX_XML_AccessMode_RW, accessMode(h, "Width"));

        ok(KxCameraControl.KX_CC_SetCommandValue(h, "AcquisitionStart"), "AcquisitionStart");
        assertEquals(KX_XML_AccessMode.KX_XML_AccessMode_RO, accessMode(h, "Width"), "while grabbing");
        assertNotEquals(KX_OK, KxCameraControl.KX_CC_SetIntValue(h, "Width", 640), "Width while grabbing");
        ok(KxCameraControl.KX_CC_SetCommandValue(h, "AcquisitionStop"), "AcquisitionStop");
        assertEquals(KX_XML_AccessMode.KX_XML_AccessMode_RW, accessMode(h, "Width"), "after grabbing");

        CameraControlException e = assertThrows(CameraControlException.class,
                                                () -> KxCameraControl.KX_XML_GetNodeInterfaceType(h, "NoSuchNode"));
        assertEquals("GetNodeInterfaceType fail", e.errMsg);
        assertNotEquals(KX_OK, e.errCode);
    }

    @Test
    void aSavedFileRestoresTheFeatures() throws CameraControlException {
        Handle h = opened();
        String file = folder.resolve("features.txt").toString();
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", 1234.5f), "set ExposureTime");
        ok(KxCameraControl.KX_CC_FeatureSave(h, file), "save");
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", 99.0f), "change ExposureTime");
        ok(KxCameraControl.KX_CC_FeatureLoad(h, file), "load");
        assertEquals(1234.5f, exposure(h));

        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", 99.0f), "change ExposureTime");
        List<KX_FEATURE_LOAD_ERROR> notRestored = KxCameraControl.KX_CC_FeatureLoadEx(h, file);
        assertEquals(List.of(), notRestored, "every node of the saved file is restored");
        assertEquals(1234.5f, exposure(h));
    }

    @Test
    void aRestrictedSaveKeepsOnlyTheNamedNodes() throws CameraControlException {
        Handle h = opened();
        String file = folder.resolve("exposure.txt").toString();
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", 777.0f), "set ExposureTime");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", 800), "set Width");
        Object[] nodes = {null, new KXCC_NODE_NAME(""), new KXCC_NODE_NAME("ExposureTime")};
        ok(KxCameraControl.KX_CC_FeatureSaveEx(h, file, nodes), "save ExposureTime only");
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTime", 99.0f), "change ExposureTime");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", 640), "change Width");
        assertEquals(List.of(), KxCameraControl.KX_CC_FeatureLoadEx(h, file));
        assertEquals(777.0f, exposure(h));
        KXCC_INTVALUE width = new KXCC_INTVALUE();
        ok(KxCameraControl.KX_CC_GetIntValue(h, "Width", width), "get Width");
        assertEquals(640, width.curValue, "Width was not saved");
    }

    @Test
    void loadExNamesTheNodesItCouldNotRestore() throws IOException, CameraControlException {
        Handle h = opened();
        Path file = folder.resolve("edited.txt");
        Files.write(file, "ExposureTime = 321.5\nDeviceModelName = \"other\"\nNoSuchNode = 3\n".getBytes(StandardCharsets.UTF_8));
        Map<String, Integer> failed = new TreeMap<>();
        for (KX_FEATURE_LOAD_ERROR e : KxCameraControl.KX_CC_FeatureLoadEx(h, file.toString())) {
            failed.put(e.nodeName, e.status);
        }
        assertEquals(List.of("DeviceModelName", "NoSuchNode"), new ArrayList<>(failed.keySet()), failed.toString());
        failed.values().forEach(status -> assertNotEquals(KX_OK, status));
        assertEquals(321.5f, exposure(h), "the other nodes are restored");

        String missing = folder.resolve("missing.txt").toString();
        CameraControlException e = assertThrows(CameraControlException.class,
                                                () -> KxCameraControl.KX_CC_FeatureLoadEx(h, missing));
        assertEquals("FeatureLoadEx Failed!", e.errMsg);
        assertNotEquals(KX_OK, e.errCode);
    }

    @Test
    void theDescriptionIsXmlWithAWidthNode() throws Exception {
        Handle h = opened();
        @SuppressWarnings("removal")
        Integer length = new Integer(0);
        assertEquals(hex(ERR_BUFFER), hex(KxCameraControl.KX_XML_GetGenICamXML(h, new byte[0], length)), "measure");
        int size = length.intValue();
        assertTrue(size > 1, "length " + size);
        byte[] buffer = new byte[size];
        ok(KxCameraControl.KX_XML_GetGenICamXML(h, buffer, length), "read");
        assertEquals(size, length.intValue());
        assertEquals(0, buffer[size - 1], "zero-terminated");

        Document xml = DocumentBuilderFactory.newInstance().newDocumentBuilder()
                                             .parse(new ByteArrayInputStream(Arrays.copyOf(buffer, size - 1)));
        NodeList all = xml.getElementsByTagName("*");
        Element width = null;
        for (int i = 0; i < all.getLength() && width == null; i++) {
            Element e = (Element) all.item(i);
            if ("Width".equals(e.getAttribute("Name"))) {
                width = e;
            }
        }
        assertTrue(width != null, "no node element named Width");
        assertEquals("Integer", width.getTagName());

        String text = KxCameraControl.KX_XML_GetGenICamXMLEx(h);
        assertEquals(new String(buffer, 0, size - 1, StandardCharsets.UTF_8), text);
    }

    private static KXCC_ENUMVALUE enumValue(Handle h, String name) {
        KXCC_ENUMVALUE record = new KXCC_ENUMVALUE();
        ok(KxCameraControl.KX_CC_GetEnumValue(h, name, record), "get " + name);
        return record;
    }

    private static float exposure(Handle h) {
        KXCC_FLOATVALUE record = new KXCC_FLOATVALUE();
        ok(KxCameraControl.KX_CC_GetFloatValue(h, "ExposureTime", record), "get ExposureTime");
        return record.curValue;
    }

    private static KX_XML_AccessMode accessMode(Handle h, String name) {
        try {
            return KxCameraControl.KX_XML_GetNodeAccessMode(h, name);
        } catch (CameraControlException e) {
            return fail("access mode of " + name + ": " + e);
        }
    }

}
