package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_GAMMA_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_IP_CONFIG_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GIGE_TRANSMISSION_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GRAB_STRATEGY;
import KxCameraControlWrapper.KxCameraControlDefines.KX_IMG_FLIP_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_IMG_ROTATION_ANGLE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_RECORD_FORMAT_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IAMGE_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_POINT_CLOUD_FILE_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_XML_AccessMode;
import KxCameraControlWrapper.KxCameraControlDefines.KX_XML_InterfaceType;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * The Java enums carry exactly the numbers of the SDK headers, and every enum meets what the native
 * library reads from it. Needs the system property {@code kx.sdk.include}: the folder of
 * {@code kxcc_enums.h} and {@code kxcc_acquisition.h}.
 */
class EnumValuesTest {

    /** Every SDK-numbered enum of KxCameraControlDefines, with its header name for each constant. */
    private static final Object[][] MIRROR = {
        {KX_GRAB_STRATEGY.KX_GrabStrategy_OneByOne, "KXCC_GRAB_ONE_BY_ONE"},
        {KX_GRAB_STRATEGY.KX_GrabStrategy_LatestImagesOnly, "KXCC_GRAB_LATEST_IMAGES_ONLY"},
        {KX_GRAB_STRATEGY.KX_GrabStrategy_LatestImages, "KXCC_GRAB_LATEST_IMAGES"},
        {KX_GRAB_STRATEGY.KX_GrabStrategy_UpcomingImage, "KXCC_GRAB_UPCOMING_IMAGE"},
        {KX_SAVE_IAMGE_TYPE.KX_Image_Undefined, "KXCC_IMAGE_UNDEFINED"},
        {KX_SAVE_IAMGE_TYPE.KX_Image_Bmp, "KXCC_IMAGE_BMP"},
        {KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg, "KXCC_IMAGE_JPEG"},
        {KX_SAVE_IAMGE_TYPE.KX_Image_Png, "KXCC_IMAGE_PNG"},
        {KX_SAVE_IAMGE_TYPE.KX_Image_Tif, "KXCC_IMAGE_TIFF"},
        {KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_Unicast, "KXCC_TRANS_UNICAST"},
        {KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_Multicast, "KXCC_TRANS_MULTICAST"},
        {KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_LimitedBroadcast, "KXCC_TRANS_LIMITED_BROADCAST"},
        {KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_SubnetBroadcast, "KXCC_TRANS_SUBNET_BROADCAST"},
        {KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_CameraDefined, "KXCC_TRANS_CAMERA_DEFINED"},
        {KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_UnicastDefinedPort, "KXCC_TRANS_UNICAST_DEFINED_PORT"},
        {KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_UnicastWithoutRecv, "KXCC_TRANS_UNICAST_WITHOUT_RECV"},
        {KX_GIGE_TRANSMISSION_TYPE.KX_GIGE_TransType_MulticastWithoutRecv, "KXCC_TRANS_MULTICAST_WITHOUT_RECV"},
        {KX_RECORD_FORMAT_TYPE.KX_FormatType_Undefined, "KXCC_RECORD_UNDEFINED"},
        {KX_RECORD_FORMAT_TYPE.KX_FormatType_AVI, "KXCC_RECORD_AVI"},
        {KX_SAVE_POINT_CLOUD_FILE_TYPE.KX_PointCloudFile_Undefined, "KXCC_POINT_CLOUD_UNDEFINED"},
        {KX_SAVE_POINT_CLOUD_FILE_TYPE.KX_PointCloudFile_PLY, "KXCC_POINT_CLOUD_PLY"},
        {KX_SAVE_POINT_CLOUD_FILE_TYPE.KX_PointCloudFile_CSV, "KXCC_POINT_CLOUD_CSV"},
        {KX_SAVE_POINT_CLOUD_FILE_TYPE.KX_PointCloudFile_OBJ, "KXCC_POINT_CLOUD_OBJ"},
        {KX_CC_GAMMA_TYPE.KX_Gamma_None, "KXCC_GAMMA_NONE"},
        {KX_CC_GAMMA_TYPE.KX_Gamma_Value, "KXCC_GAMMA_VALUE"},
        {KX_CC_GAMMA_TYPE.KX_Gamma_UserCurve, "KXCC_GAMMA_USER_CURVE"},
        {KX_IMG_ROTATION_ANGLE.KX_Rotate_90, "KXCC_ROTATE_90"},
        {KX_IMG_ROTATION_ANGLE.KX_Rotate_180, "KXCC_ROTATE_180"},
        {KX_IMG_ROTATION_ANGLE.KX_Rotate_270, "KXCC_ROTATE_270"},
        {KX_IMG_FLIP_TYPE.KX_Flip_Vertical, "KXCC_FLIP_VERTICAL"},
        {KX_IMG_FLIP_TYPE.KX_Flip_Horizontal, "KXCC_FLIP_HORIZONTAL"},
        {KX_XML_InterfaceType.KX_XML_IValue, "KXCC_XML_IVALUE"},
        {KX_XML_InterfaceType.KX_XML_IBase, "KXCC_XML_IBASE"},
        {KX_XML_InterfaceType.KX_XML_IInteger, "KXCC_XML_IINTEGER"},
        {KX_XML_InterfaceType.KX_XML_IBoolean, "KXCC_XML_IBOOLEAN"},
        {KX_XML_InterfaceType.KX_XML_ICommand, "KXCC_XML_ICOMMAND"},
        {KX_XML_InterfaceType.KX_XML_IFloat, "KXCC_XML_IFLOAT"},
        {KX_XML_InterfaceType.KX_XML_IString, "KXCC_XML_ISTRING"},
        {KX_XML_InterfaceType.KX_XML_IRegister, "KXCC_XML_IREGISTER"},
        {KX_XML_InterfaceType.KX_XML_ICategory, "KXCC_XML_ICATEGORY"},
        {KX_XML_InterfaceType.KX_XML_IEnumeration, "KXCC_XML_IENUMERATION"},
        {KX_XML_InterfaceType.KX_XML_IEnumEntry, "KXCC_XML_IENUMENTRY"},
        {KX_XML_InterfaceType.KX_XML_IPort, "KXCC_XML_IPORT"},
        {KX_XML_AccessMode.KX_XML_AccessMode_NI, "KXCC_XML_ACCESS_NI"},
        {KX_XML_AccessMode.KX_XML_AccessMode_NA, "KXCC_XML_ACCESS_NA"},
        {KX_XML_AccessMode.KX_XML_AccessMode_WO, "KXCC_XML_ACCESS_WO"},
        {KX_XML_AccessMode.KX_XML_AccessMode_RO, "KXCC_XML_ACCESS_RO"},
        {KX_XML_AccessMode.KX_XML_AccessMode_RW, "KXCC_XML_ACCESS_RW"},
        {KX_XML_AccessMode.KX_XML_AccessMode_Undefined, "KXCC_XML_ACCESS_UNDEFINED"},
        {KX_XML_AccessMode.KX_XML_AccessMode_CycleDetect, "KXCC_XML_ACCESS_CYCLE_DETECT"},
        {KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_Persistent, "KXCC_IPCFG_PERSISTENT"},
        {KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_DHCP, "KXCC_IPCFG_DHCP"},
        {KX_GIGE_IP_CONFIG_TYPE.KX_GIGE_IpCfg_LLA, "KXCC_IPCFG_LLA"},
    };

    /** The enum classes the native library finds by name: all of the above and the pixel formats. */
    private static final List<Class<? extends Enum<?>>> BRIDGED = List.of(
        KxGvspPixelType.class, KX_SAVE_IAMGE_TYPE.class, KX_GRAB_STRATEGY.class,
        KX_GIGE_TRANSMISSION_TYPE.class, KX_RECORD_FORMAT_TYPE.class,
        KX_SAVE_POINT_CLOUD_FILE_TYPE.class, KX_CC_GAMMA_TYPE.class, KX_IMG_ROTATION_ANGLE.class,
        KX_IMG_FLIP_TYPE.class, KX_XML_InterfaceType.class, KX_XML_AccessMode.class,
        KX_GIGE_IP_CONFIG_TYPE.class);

    private static final Pattern COMMENT = Pattern.compile("/\\*.*?\\*/|//[^\\n]*", Pattern.DOTALL);
    /** An enumerator "KXCC_X = n" or a macro "#define KXCC_X n"; n decimal or hex, written out. */
    private static final Pattern NAMED_NUMBER = Pattern.compile(
        "(?:#define[ \\t]+|[{,]\\s*)(KXCC_\\w+)[ \\t]*=?[ \\t]*\\(?(-?(?:0[xX][0-9A-Fa-f]+|\\d+))[uU]?\\)?");

    private static Map<String, Long> readHeader(String file) throws IOException {
        String dir = System.getProperty("kx.sdk.include");
        assertNotNull(dir, "set -Dkx.sdk.include to the folder of the SDK headers");
        String text = COMMENT.matcher(Files.readString(Paths.get(dir, file))).replaceAll(" ");
        Map<String, Long> values = new LinkedHashMap<>();
        Matcher m = NAMED_NUMBER.matcher(text);
        while (m.find()) {
            String number = m.group(2);
            boolean negative = number.startsWith("-");
            String digits = negative ? number.substring(1) : number;
            long v = digits.matches("0[xX].*") ? Long.parseLong(digits.substring(2), 16)
                                               : Long.parseLong(digits);
            assertNull(values.put(m.group(1), negative ? -v : v), m.group(1) + " defined twice in " + file);
        }
        return values;
    }

    private static String hex(int v) {
        return String.format("0x%08X", v);
    }

    private static int valueField(Enum<?> constant) throws ReflectiveOperationException {
        return constant.getDeclaringClass().getField("value").getInt(constant);
    }

    @Test
    void javaConstantsMirrorTheHeaderBothWays() throws Exception {
        Map<String, Long> header = readHeader("kxcc_enums.h");
        Set<String> mirrored = new HashSet<>();
        Set<Enum<?>> covered = new HashSet<>();
        for (Object[] row : MIRROR) {
            Enum<?> constant = (Enum<?>) row[0];
            String name = (String) row[1];
            assertTrue(header.containsKey(name), name + " missing from kxcc_enums.h");
            assertEquals(header.get(name).longValue(), (long) valueField(constant), constant + " vs " + name);
            assertTrue(mirrored.add(name), name + " mapped twice");
            covered.add(constant);
        }
        Set<String> unmirrored = new TreeSet<>(header.keySet());
        unmirrored.removeAll(mirrored);
        assertEquals(Set.of(), unmirrored, "kxcc_enums.h names without a Java constant");
        for (Class<? extends Enum<?>> type : BRIDGED) {
            if (type == KxGvspPixelType.class) {
                continue;
            }
            for (Enum<?> constant : type.getEnumConstants()) {
                assertTrue(covered.contains(constant), constant + " has no header counterpart");
            }
        }
    }

    @Test
    void everyBridgedEnumMeetsTheNativeContract() throws Exception {
        for (Class<? extends Enum<?>> type : BRIDGED) {
            Field value = type.getField("value");
            assertEquals(int.class, value.getType(), type + ".value");
            assertFalse(Modifier.isStatic(value.getModifiers()), type + ".value");
            Method getter = type.getMethod("getnValue");
            assertEquals(int.class, getter.getReturnType(), type + ".getnValue");
            Map<Integer, Enum<?>> seen = new HashMap<>();
            for (Enum<?> constant : type.getEnumConstants()) {
                int v = valueField(constant);
                assertEquals(v, (int) getter.invoke(constant), constant + " getnValue vs value");
                Enum<?> earlier = seen.put(v, constant);
                assertNull(earlier, constant + " repeats the number of " + earlier);
            }
        }
    }

    @Test
    void pixelTypesCarryTheirStandardCodes() throws Exception {
        Object[][] known = {
            {KxGvspPixelType.PixelType_Gvsp_Undefined, 0},
            {KxGvspPixelType.PixelType_Gvsp_Mono8, 0x01080001},
            {KxGvspPixelType.PixelType_Gvsp_BayerRG8, 0x01080009},
            {KxGvspPixelType.PixelType_Gvsp_RGB8, 0x02180014},
            {KxGvspPixelType.PixelType_Gvsp_BGR8, 0x02180015},
            {KxGvspPixelType.PixelType_Gvsp_YUV422_8, 0x02100032},
        };
        for (Object[] row : known) {
            assertEquals(hex((int) row[1]), hex(valueField((KxGvspPixelType) row[0])), row[0].toString());
        }
        // The code's top byte says mono or colour; a slip in a hand-typed code usually breaks it.
        for (KxGvspPixelType t : KxGvspPixelType.values()) {
            if (t == KxGvspPixelType.PixelType_Gvsp_Undefined) {
                continue;
            }
            String name = t.name();
            boolean mono = name.contains("Mono") || name.contains("Bayer") || name.endsWith("Coord3D_C16");
            int custom = name.startsWith("PixelType_Gvsp_HB_") ? 0x80 : 0x00;
            assertEquals(custom | (mono ? 0x01 : 0x02), t.value >>> 24, name);
            assertTrue(((t.value >>> 16) & 0xFF) > 0, name + " has no pixel size");
        }
    }

    @Test
    void everyPixelFormatOfTheSdkHeaderHasItsJavaConstant() throws Exception {
        Map<String, KxGvspPixelType> byName = new HashMap<>();
        for (KxGvspPixelType t : KxGvspPixelType.values()) {
            byName.put(t.name().substring("PixelType_Gvsp_".length()).replace("_", "").toUpperCase(), t);
        }
        int checked = 0;
        for (Map.Entry<String, Long> e : readHeader("kxcc_acquisition.h").entrySet()) {
            String name = e.getKey();
            if (!name.startsWith("KXCC_PIXEL_") || name.startsWith("KXCC_PIXEL_FLAG_")) {
                continue;
            }
            KxGvspPixelType t = byName.get(name.substring("KXCC_PIXEL_".length()).replace("_", ""));
            assertNotNull(t, name + " has no KxGvspPixelType constant");
            assertEquals(hex(e.getValue().intValue()), hex(t.value), name + " vs " + t);
            checked++;
        }
        assertTrue(checked > 0, "no KXCC_PIXEL_ formats found in kxcc_acquisition.h");
    }
}
