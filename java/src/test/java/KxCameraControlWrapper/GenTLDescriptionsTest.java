package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.concurrent.TimeUnit;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_FLOATVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_STRINGVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_ALL_MATCH_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_BOOL_VALUE_HOLDER;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_FILE_ACCESS;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_FILE_ACCESS_EX;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_FILE_ACCESS_PROGRESS;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GENTL_DEV_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GENTL_IF_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_XML_AccessMode;

/**
 * Devices behind a GenTL producer that bring their own GenICam description, interpreted by
 * Aravis's engine over the producer's port: the tests' own producer serves a flat register space
 * (tests/fixtures/register_producer.c) with Aravis's fake-camera description or one of ours.
 */
class GenTLDescriptionsTest extends CameraTestBase {

    private static final Path LIB = Paths.get(System.getProperty("java.library.path"));
    private static final Path PRODUCER = LIB.resolve("libKxRegisterProducer.cti");
    private static final Path REFERENCE = LIB.resolveSibling("bin").resolve("kx_arv_reference");
    /** Where the description lies in the register space of a producer made here. */
    private static final int DESCRIPTION_AT = 0x10000;

    @TempDir
    Path temp;
    private int probes;

    /** A copy of the producer named {@code name} in the test's folder, with its space and settings beside it. */
    private Path producer(String name, byte[] space, String url, String geometry, int incompleteEvery,
                          String... more) throws IOException {
        Path cti = Files.copy(PRODUCER, temp.resolve(name + ".cti"));
        Files.write(temp.resolve(name + ".space"), space);
        String conf = "url " + url + "\ngeometry " + geometry + "\nincomplete " + incompleteEvery + "\n"
            + String.join("\n", more) + "\n";
        Files.writeString(temp.resolve(name + ".conf"), conf);
        return cti;
    }

    /** {@code registers}, then {@code description} at DESCRIPTION_AT, and its Local: URL. */
    private static byte[] spaceWith(byte[] registers, byte[] description) {
        byte[] space = new byte[DESCRIPTION_AT + description.length];
        System.arraycopy(registers, 0, space, 0, Math.min(registers.length, DESCRIPTION_AT));
        System.arraycopy(description, 0, space, DESCRIPTION_AT, description.length);
        return space;
    }

    private static String localUrl(String file, int length) {
        return String.format("Local:%s;%x;%x?SchemaVersion=1.1.0", file, DESCRIPTION_AT, length);
    }

    private Handle openFirst(Path cti) throws CameraControlException {
        KX_GENTL_IF_INFO iface = KxCameraControl.KX_CC_EnumInterfacesByGenTL(cti.toString()).get(0);
        KX_GENTL_DEV_INFO device = KxCameraControl.KX_CC_EnumDevicesByGenTL(iface).get(0);
        Handle h = KxCameraControl.KX_CC_CreateHandleByGenTL(device);
        handles.add(h);
        ok(KxCameraControl.KX_CC_OpenDevice(h), "open");
        return h;
    }

    private static int run(List<String> command, Path out) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(command).redirectOutput(out.toFile())
            .redirectError(ProcessBuilder.Redirect.INHERIT).start();
        assertTrue(p.waitFor(60, TimeUnit.SECONDS), String.join(" ", command));
        return p.exitValue();
    }

    // ---- Aravis's fake camera ----

    /** The libaravis this JVM has loaded for the SDK's backend; empty when none is. */
    private static Optional<String> loadedAravis() throws IOException {
        return Files.readAllLines(Paths.get("/proc/self/maps")).stream()
            .map(l -> l.substring(l.indexOf('/') < 0 ? l.length() : l.indexOf('/')))
            .filter(p -> p.contains("libaravis-0.8.so")).findFirst();
    }

    /** One line of what Aravis's interpreter read: the feature (Name or Name[Entry]), its kind, its value. */
    private record Reference(String feature, String kind, String value) {
        String name() {
            int bracket = feature.indexOf('[');
            return bracket < 0 ? feature : feature.substring(0, bracket);
        }

        String entry() {
            int bracket = feature.indexOf('[');
            return bracket < 0 ? null : feature.substring(bracket + 1, feature.length() - 1);
        }
    }

    private record Aravis(byte[] description, byte[] registers, List<Reference> values) {
    }

    /** The fake camera's description, taken from the installed library, and Aravis's reading of its registers after `writes`. */
    private Aravis aravis(String... writes) throws Exception {
        // Listing the interfaces loads the backend, and with it Aravis.
        Path plain = producer("probe" + probes++, new byte[16], "Local:none.xml;0;4", "0 4 little", 0);
        KxCameraControl.KX_CC_EnumInterfacesByGenTL(plain.toString());
        Optional<String> library = loadedAravis();
        assumeTrue(library.isPresent(), "Aravis (Debian's libaravis-0.8-0) is not installed");
        Path xml = temp.resolve("arv-fake-camera.xml");
        int extracted;
        try {
            extracted = run(List.of("gresource", "extract", library.get(), "/org/aravis/arv-fake-camera.xml"), xml);
        } catch (IOException e) {
            extracted = -1;
        }
        assumeTrue(extracted == 0 && Files.size(xml) > 0,
                   "gresource (Debian's libglib2.0-bin) cannot extract Aravis's fake-camera description");
        assumeTrue(Files.isExecutable(REFERENCE), "no reference reader at " + REFERENCE);
        Path registers = temp.resolve("reference.space");
        Path values = temp.resolve("reference.txt");
        // The fake camera's trigger features take their registers by the selector's index.
        List<String> command = new ArrayList<>(List.of(REFERENCE.toString(), registers.toString(), "-s",
                                                       "TriggerSelector=TriggerMode,TriggerSource,TriggerActivation"));
        command.addAll(List.of(writes));
        assertEquals(0, run(command, values), "the reference reader");
        List<Reference> read = new ArrayList<>();
        for (String line : Files.readAllLines(values)) {
            String[] f = line.split("\t", 3);
            read.add(new Reference(f[0], f[1], f.length > 2 ? f[2] : ""));
        }
        return new Aravis(Files.readAllBytes(xml), Files.readAllBytes(registers), read);
    }

    private Handle fakeCamera(Aravis a, int incompleteEvery) throws Exception {
        // The fake camera's registers are big-endian; Width at 0x100, Height at 0x104.
        Path cti = producer("fake", spaceWith(a.registers(), a.description()),
                            localUrl("arv-fake-camera.xml", a.description().length), "100 104 big",
                            incompleteEvery);
        return openFirst(cti);
    }

    /** The binding's reading of one feature, as the reference reader prints it; a status where it fails. */
    private static String readThroughBinding(Handle h, Reference r) {
        int st;
        switch (r.kind()) {
            case "I": {
                KXCC_INTVALUE v = new KXCC_INTVALUE();
                st = KxCameraControl.KX_CC_GetIntValue(h, r.name(), v);
                return st != 0 ? "status " + st : Long.toString(v.curValue);
            }
            case "E": {
                KXCC_ENUMVALUE v = new KXCC_ENUMVALUE();
                st = KxCameraControl.KX_CC_GetEnumValue(h, r.name(), v);
                return st != 0 ? "status " + st : Long.toString(Integer.toUnsignedLong(v.curValue));
            }
            case "F": {
                KXCC_FLOATVALUE v = new KXCC_FLOATVALUE();
                st = KxCameraControl.KX_CC_GetFloatValue(h, r.name(), v);
                return st != 0 ? "status " + st : Float.toString(v.curValue);
            }
            case "B": {
                KX_BOOL_VALUE_HOLDER v = new KX_BOOL_VALUE_HOLDER();
                st = KxCameraControl.KX_CC_GetBoolValueEx(h, r.name(), v);
                return st != 0 ? "status " + st : (v.value ? "1" : "0");
            }
            case "S": {
                KXCC_STRINGVALUE v = new KXCC_STRINGVALUE();
                st = KxCameraControl.KX_CC_GetStringValue(h, r.name(), v);
                return st != 0 ? "status " + st : v.curValue;
            }
            default:
                return "unknown kind " + r.kind();
        }
    }

    /** What the reference's value reads as through the binding: floats as the SDK's 32 bits. */
    private static String expected(Reference r) {
        return r.kind().equals("F") ? Float.toString((float) Double.parseDouble(r.value())) : r.value();
    }

    private static final String[] STANDARD = {
        "Width", "Height", "PayloadSize", "PixelFormat", "ExposureTimeAbs", "AcquisitionFrameRate",
        "AcquisitionFramePeriod", "TriggerSelector", "TriggerMode", "TriggerSource", "TriggerActivation",
        "GainRaw", "GainAuto", "OffsetX", "OffsetY", "SensorWidth", "SensorHeight", "BinningHorizontal",
        "BinningVertical", "AcquisitionMode", "DeviceVendorName", "DeviceModelName",
    };

    @Test
    void everyFeatureOfAravisFakeCameraReadsWhatAravisReadsFromTheSameRegisters() throws Exception {
        Aravis a = aravis();
        Handle h = fakeCamera(a, 0);
        List<String> features = a.values().stream().map(Reference::feature).toList();
        for (String standard : STANDARD) {
            assertTrue(features.contains(standard), standard + " is among the description's features: " + features);
        }
        assertTrue(features.stream().anyMatch(f -> f.startsWith("TriggerMode[")), "the trigger features under their selector");
        List<String> differ = new ArrayList<>();
        int compared = 0;
        for (Reference r : a.values()) {
            if (r.entry() != null) {
                ok(KxCameraControl.KX_CC_SetEnumValueByString(h, a.values().stream()
                    .filter(s -> s.kind().equals("E") && selects(a, s.feature(), r)).findFirst()
                    .map(Reference::feature).orElseThrow(), r.entry()), "selector of " + r.feature());
            }
            String got = readThroughBinding(h, r);
            if (r.kind().equals("X")) {
                // Aravis answers no number (a formula that would divide by zero, say): nor does the binding.
                for (String kind : List.of("I", "F")) {
                    String asNumber = readThroughBinding(h, new Reference(r.feature(), kind, ""));
                    if (!asNumber.startsWith("status ")) {
                        differ.add(r.feature() + ": Aravis could not read it (" + r.value() + "), the binding read " + asNumber);
                    }
                }
            } else if (!got.equals(expected(r))) {
                differ.add(r.feature() + ": Aravis " + expected(r) + ", the binding " + got);
            }
            compared++;
        }
        assertEquals(List.of(), differ, "features read otherwise than Aravis reads them");
        assertTrue(compared >= STANDARD.length, "compared " + compared);

        // A frame period of 0, written past the node's minimum: the frame rate's formula would divide by it.
        ok(KxCameraControl.KX_CC_WriteMemory(h, new byte[4], 0x138, 4), "period register");
        KXCC_FLOATVALUE rate = new KXCC_FLOATVALUE();
        assertEquals(KxStatus.KXCC_E_NOT_SUPPORTED, KxCameraControl.KX_CC_GetFloatValue(h, "AcquisitionFrameRate", rate),
                     "a status, not a number");
    }

    /** Whether the selector `selector` (an enumeration among the references) is the one printed just before `selected`'s block. */
    private static boolean selects(Aravis a, String selector, Reference selected) {
        List<Reference> all = a.values();
        int at = all.indexOf(selected);
        for (int i = at; i >= 0; i--) {
            if (all.get(i).entry() == null) {
                return all.get(i).feature().equals(selector);
            }
        }
        return false;
    }

    @Test
    void writesReachTheRegistersAravisWritesAndAGrabDeliversTheProducersFrames() throws Exception {
        String[] writes = {"Width=256", "Height=128", "GainRaw=3", "ExposureTimeAbs=2000", "OffsetX=16",
                           "TriggerSelector=FrameStart", "TriggerMode=On"};
        Aravis written = aravis(writes);
        Aravis fresh = aravis();
        Handle h = fakeCamera(fresh, 4);
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", 256), "Width");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Height", 128), "Height");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "GainRaw", 3), "GainRaw");
        ok(KxCameraControl.KX_CC_SetFloatValue(h, "ExposureTimeAbs", 2000f), "ExposureTimeAbs");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "OffsetX", 16), "OffsetX");
        ok(KxCameraControl.KX_CC_SetEnumValueByString(h, "TriggerSelector", "FrameStart"), "TriggerSelector");
        ok(KxCameraControl.KX_CC_SetEnumValueByString(h, "TriggerMode", "On"), "TriggerMode");
        byte[] registers = new byte[written.registers().length];
        ok(KxCameraControl.KX_CC_ReadMemory(h, registers, 0, registers.length), "read memory");
        assertArrayEquals(written.registers(), registers, "the registers after the same writes");
        ok(KxCameraControl.KX_CC_SetEnumValueByString(h, "TriggerMode", "Off"), "free run");

        // Every fourth frame the producer marks incomplete: it is not delivered, and it is counted.
        ok(KxCameraControl.KX_CC_StartGrabbing(h), "start");
        byte[] frame = new byte[256 * 128];
        List<Integer> ids = new ArrayList<>();
        for (int i = 0; i < 12; i++) {
            KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
            ok(KxCameraControl.KX_CC_GetOneFrameTimeout(h, frame, info, 10_000), "frame " + i);
            assertEquals(256, info.widthUnsigned());
            assertEquals(128, info.heightUnsigned());
            assertEquals(0, info.lostPacket, "frame " + info.frameNum);
            for (int b = 0; b < frame.length; b += 997) {
                assertEquals((byte) (b + info.frameNum), frame[b], "byte " + b + " of frame " + info.frameNum);
            }
            ids.add(info.frameNum);
        }
        ok(KxCameraControl.KX_CC_StopGrabbing(h), "stop");
        assertFalse(ids.stream().anyMatch(n -> n % 4 == 0), "no incomplete frame delivered: " + ids);
        KX_ALL_MATCH_INFO match = new KX_ALL_MATCH_INFO(KxCameraControlDefines.KX_MATCH_TYPE_NET_DETECT);
        ok(KxCameraControl.KX_CC_GetAllMatchInfo(h, match), "match info");
        long skipped = ids.get(ids.size() - 1) - ids.get(0) + 1 - ids.size();
        assertTrue(match.matchInfoNetDetect.lostFrameCount >= skipped,
                   "lost " + match.matchInfoNetDetect.lostFrameCount + ", ids " + ids);
    }

    // ---- A description of our own ----

    private static final String OWN = """
        <?xml version="1.0" encoding="utf-8"?>
        <RegisterDescription ModelName="RegisterCamera" VendorName="KxTest" ToolTip="Registers"
            StandardNameSpace="None" SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
            MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
            ProductGuid="4f1c0b36-3d0a-4b9e-9a7e-2b5d8c1e6f01" VersionGuid="9e2d7a14-6b3c-4f85-8d21-7c0a5e3b9f42"
            xmlns="http://www.genicam.org/GenApi/Version_1_1">
          <Category Name="Root" NameSpace="Standard">
            <pFeature>ImageFormatControl</pFeature>
            <pFeature>AnalogControl</pFeature>
            <pFeature>AcquisitionControl</pFeature>
            <pFeature>FileAccessControl</pFeature>
          </Category>
          <Category Name="ImageFormatControl" NameSpace="Standard">
            <pFeature>Width</pFeature><pFeature>Height</pFeature><pFeature>OffsetX</pFeature>
            <pFeature>PixelFormat</pFeature><pFeature>PayloadSize</pFeature>
          </Category>
          <Category Name="AnalogControl" NameSpace="Standard">
            <pFeature>GainSelector</pFeature><pFeature>Gain</pFeature>
            <pFeature>BlackLevelEnable</pFeature><pFeature>BlackLevel</pFeature>
          </Category>
          <Category Name="AcquisitionControl" NameSpace="Standard">
            <pFeature>AcquisitionStart</pFeature><pFeature>AcquisitionStop</pFeature><pFeature>ExposureTime</pFeature>
          </Category>

          <Integer Name="Width" NameSpace="Standard"><pValue>WidthReg</pValue><Min>8</Min><Max>1024</Max><Inc>8</Inc></Integer>
          <IntReg Name="WidthReg"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Integer Name="Height" NameSpace="Standard"><pValue>HeightReg</pValue><Min>1</Min><Max>1024</Max></Integer>
          <IntReg Name="HeightReg"><Address>0x4</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Enumeration Name="PixelFormat" NameSpace="Standard">
            <EnumEntry Name="Mono8"><Value>0x01080001</Value></EnumEntry>
            <pValue>PixelFormatReg</pValue>
          </Enumeration>
          <IntReg Name="PixelFormatReg"><Address>0x8</Address><Length>4</Length><AccessMode>RO</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <IntSwissKnife Name="PayloadSize" NameSpace="Standard">
            <pVariable Name="W">Width</pVariable><pVariable Name="H">Height</pVariable><Formula>W*H</Formula>
          </IntSwissKnife>
          <IntConverter Name="OffsetX" NameSpace="Standard">
            <FormulaTo>FROM*2</FormulaTo><FormulaFrom>TO/2</FormulaFrom><pValue>OffsetXReg</pValue>
          </IntConverter>
          <IntReg Name="OffsetXReg"><Address>0x24</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>

          <Enumeration Name="GainSelector" NameSpace="Standard">
            <EnumEntry Name="Analog"><Value>0</Value></EnumEntry>
            <EnumEntry Name="Digital"><Value>1</Value></EnumEntry>
            <pValue>GainSelectorReg</pValue>
            <pSelected>Gain</pSelected>
          </Enumeration>
          <IntReg Name="GainSelectorReg"><Address>0xC</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Integer Name="Gain" NameSpace="Standard"><pValue>GainReg</pValue><Min>0</Min><Max>100</Max></Integer>
          <IntReg Name="GainReg"><Address>0x10</Address><pIndex Offset="4">GainSelectorReg</pIndex><Length>4</Length>
            <AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Boolean Name="BlackLevelEnable"><pValue>BlackLevelEnableReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
          <IntReg Name="BlackLevelEnableReg"><Address>0x28</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Integer Name="BlackLevel" NameSpace="Standard"><pIsAvailable>BlackLevelEnable</pIsAvailable>
            <pValue>BlackLevelReg</pValue><Min>0</Min><Max>255</Max></Integer>
          <IntReg Name="BlackLevelReg"><Address>0x2C</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>

          <SwissKnife Name="ExposureTime" NameSpace="Standard">
            <pVariable Name="R">ExposureReg</pVariable><Formula>R*10</Formula>
          </SwissKnife>
          <IntReg Name="ExposureReg"><Address>0x20</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Command Name="AcquisitionStart" NameSpace="Standard"><pValue>StartReg</pValue><CommandValue>1</CommandValue></Command>
          <Command Name="AcquisitionStop" NameSpace="Standard"><pValue>StartReg</pValue><CommandValue>0</CommandValue></Command>
          <IntReg Name="StartReg"><Address>0x30</Address><Length>4</Length><AccessMode>WO</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>

          <Category Name="FileAccessControl" NameSpace="Standard">
            <pFeature>FileSelector</pFeature><pFeature>FileOperationSelector</pFeature>
            <pFeature>FileOpenMode</pFeature><pFeature>FileAccessOffset</pFeature>
            <pFeature>FileAccessLength</pFeature><pFeature>FileOperationStatus</pFeature>
            <pFeature>FileOperationResult</pFeature><pFeature>FileSize</pFeature>
          </Category>
          <Enumeration Name="FileSelector" NameSpace="Standard">
            <EnumEntry Name="UserSet1"><Value>0</Value></EnumEntry>
            <EnumEntry Name="Log"><Value>1</Value></EnumEntry>
            <pValue>FileSelectorReg</pValue>
          </Enumeration>
          <IntReg Name="FileSelectorReg"><Address>0x80</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Enumeration Name="FileOperationSelector" NameSpace="Standard">
            <EnumEntry Name="Open"><Value>0</Value></EnumEntry><EnumEntry Name="Close"><Value>1</Value></EnumEntry>
            <EnumEntry Name="Read"><Value>2</Value></EnumEntry><EnumEntry Name="Write"><Value>3</Value></EnumEntry>
            <pValue>FileOperationReg</pValue>
          </Enumeration>
          <IntReg Name="FileOperationReg"><Address>0x84</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Enumeration Name="FileOpenMode" NameSpace="Standard">
            <EnumEntry Name="Read"><Value>0</Value></EnumEntry><EnumEntry Name="Write"><Value>1</Value></EnumEntry>
            <pValue>FileOpenModeReg</pValue>
          </Enumeration>
          <IntReg Name="FileOpenModeReg"><Address>0x88</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Integer Name="FileAccessOffset" NameSpace="Standard"><pValue>FileOffsetReg</pValue><Min>0</Min><Max>1048576</Max></Integer>
          <IntReg Name="FileOffsetReg"><Address>0x8C</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Integer Name="FileAccessLength" NameSpace="Standard"><pValue>FileLengthReg</pValue><Min>0</Min><Max>1048576</Max></Integer>
          <IntReg Name="FileLengthReg"><Address>0x90</Address><Length>4</Length><AccessMode>RW</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Command Name="FileOperationExecute" NameSpace="Standard"><pValue>FileExecuteReg</pValue><CommandValue>1</CommandValue></Command>
          <IntReg Name="FileExecuteReg"><Address>0x94</Address><Length>4</Length><AccessMode>WO</AccessMode>
            <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Enumeration Name="FileOperationStatus" NameSpace="Standard">
            <EnumEntry Name="Success"><Value>0</Value></EnumEntry><EnumEntry Name="Failure"><Value>1</Value></EnumEntry>
            <pValue>FileStatusReg</pValue>
          </Enumeration>
          <IntReg Name="FileStatusReg"><Address>0x98</Address><Length>4</Length><AccessMode>RO</AccessMode>
            <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Integer Name="FileOperationResult" NameSpace="Standard"><pValue>FileResultReg</pValue></Integer>
          <IntReg Name="FileResultReg"><Address>0x9C</Address><Length>4</Length><AccessMode>RO</AccessMode>
            <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Integer Name="FileSize" NameSpace="Standard"><pValue>FileSizeReg</pValue></Integer>
          <IntReg Name="FileSizeReg"><Address>0xA0</Address><Length>4</Length><AccessMode>RO</AccessMode>
            <pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
          <Register Name="FileAccessBuffer" NameSpace="Standard"><Address>0x180</Address><Length>64</Length>
            <AccessMode>RW</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable></Register>
          <Port Name="Device" NameSpace="Standard"/>
        </RegisterDescription>
        """;

    /** Our camera's registers as it starts: 64 x 16 Mono8, gains 10 and 20, exposure 500 x 10, offset 8 (4 units). */
    private static byte[] ownRegisters() {
        ByteBuffer b = ByteBuffer.allocate(0x100).order(ByteOrder.LITTLE_ENDIAN);
        b.putInt(0x0, 64).putInt(0x4, 16).putInt(0x8, 0x01080001).putInt(0xC, 0);
        b.putInt(0x10, 10).putInt(0x14, 20).putInt(0x20, 500).putInt(0x24, 8).putInt(0x28, 0).putInt(0x2C, 7);
        return b.array();
    }

    private static byte[] zipped(String name, byte[] content) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        try (ZipOutputStream zip = new ZipOutputStream(out)) {
            zip.putNextEntry(new ZipEntry(name));
            zip.write(content);
            zip.closeEntry();
        }
        return out.toByteArray();
    }

    private static long readInt(Handle h, String name) {
        KXCC_INTVALUE v = new KXCC_INTVALUE();
        ok(KxCameraControl.KX_CC_GetIntValue(h, name, v), name);
        return v.curValue;
    }

    private static int register(Handle h, long address) {
        byte[] four = new byte[4];
        ok(KxCameraControl.KX_CC_ReadMemory(h, four, address, 4), "register " + address);
        return ByteBuffer.wrap(four).order(ByteOrder.LITTLE_ENDIAN).getInt();
    }

    @Test
    void ourDescriptionServedPlainAndZippedGivesItsSelectorFormulasConverterAndAvailability() throws Exception {
        byte[] xml = OWN.getBytes(StandardCharsets.UTF_8);
        byte[] zip = zipped("register-camera.xml", xml);
        Object[][] served = {
            {"plain", xml, "register-camera.xml"},
            {"zipped", zip, "register-camera.zip"},
        };
        for (Object[] s : served) {
            String label = (String) s[0];
            byte[] description = (byte[]) s[1];
            Path cti = producer("own-" + label, spaceWith(ownRegisters(), description),
                                localUrl((String) s[2], description.length), "0 4 little", 0);
            Handle h = openFirst(cti);
            assertEquals(64 * 16, readInt(h, "PayloadSize"), label + ": IntSwissKnife");
            ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", 128), label);
            assertEquals(128 * 16, readInt(h, "PayloadSize"), label + ": the formula follows its variables");

            assertEquals(10, readInt(h, "Gain"), label + ": Gain under Analog");
            ok(KxCameraControl.KX_CC_SetEnumValueByString(h, "GainSelector", "Digital"), label);
            assertEquals(20, readInt(h, "Gain"), label + ": Gain under Digital");
            ok(KxCameraControl.KX_CC_SetIntValue(h, "Gain", 33), label);
            assertEquals(33, register(h, 0x14), label + ": the selected register was written");
            assertEquals(10, register(h, 0x10), label + ": the other entry's register was not");

            KXCC_FLOATVALUE exposure = new KXCC_FLOATVALUE();
            ok(KxCameraControl.KX_CC_GetFloatValue(h, "ExposureTime", exposure), label);
            assertEquals(5000f, exposure.curValue, label + ": SwissKnife");

            assertEquals(4, readInt(h, "OffsetX"), label + ": IntConverter from its register");
            ok(KxCameraControl.KX_CC_SetIntValue(h, "OffsetX", 6), label);
            assertEquals(12, register(h, 0x24), label + ": IntConverter to its register");

            KXCC_INTVALUE black = new KXCC_INTVALUE();
            assertEquals(KxStatus.KXCC_E_ACCESS_MODE, KxCameraControl.KX_CC_GetIntValue(h, "BlackLevel", black),
                         label + ": not available");
            assertEquals(KX_XML_AccessMode.KX_XML_AccessMode_NA, KxCameraControl.KX_XML_GetNodeAccessMode(h, "BlackLevel"), label);
            ok(KxCameraControl.KX_CC_SetBoolValue(h, "BlackLevelEnable", true), label);
            assertEquals(7, readInt(h, "BlackLevel"), label + ": available once enabled");

            Path saved = temp.resolve(label + ".features");
            ok(KxCameraControl.KX_CC_FeatureSave(h, saved.toString()), label + ": save");
            String text = Files.readString(saved);
            assertTrue(text.contains("Gain[Analog] = 10") && text.contains("Gain[Digital] = 33"),
                       label + ": each entry's value in the file:\n" + text);
            ok(KxCameraControl.KX_CC_SetIntValue(h, "Gain", 50), label);
            ok(KxCameraControl.KX_CC_FeatureLoad(h, saved.toString()), label + ": load");
            assertEquals(33, register(h, 0x14), label + ": the load restored the selected value");
        }
    }

    @Test
    void deviceFilesMoveThroughTheGenICamFileNodesInChunksOfTheirBuffer() throws Exception {
        byte[] xml = OWN.getBytes(StandardCharsets.UTF_8);
        Handle h = openFirst(producer("files", spaceWith(ownRegisters(), xml), localUrl("camera.xml", xml.length),
                                      "0 4 little", 0, "files 80"));
        // The producer's UserSet1: 1000 bytes, byte i is i mod 251; 64 bytes a chunk.
        byte[] userSet = new byte[1000];
        for (int i = 0; i < userSet.length; i++) {
            userSet[i] = (byte) (i % 251);
        }
        Path read = temp.resolve("UserSet1.bin");
        ok(KxCameraControl.KX_CC_FileAccessRead(h, new KX_CC_FILE_ACCESS(read.toString(), "UserSet1")), "read");
        assertArrayEquals(userSet, Files.readAllBytes(read));
        KX_CC_FILE_ACCESS_PROGRESS progress = new KX_CC_FILE_ACCESS_PROGRESS();
        ok(KxCameraControl.KX_CC_GetFileAccessProgress(h, progress), "progress");
        assertEquals(1000, progress.total);
        assertEquals(1000, progress.completed);

        byte[] log = "a line of the log\n".repeat(5).getBytes(StandardCharsets.UTF_8);  // 90 bytes: two chunks
        KX_CC_FILE_ACCESS_EX write = new KX_CC_FILE_ACCESS_EX();
        write.userFileData = log;
        write.pFileBufSize = log.length;
        write.pFileBufLen = log.length;
        write.devFileName = "Log";
        ok(KxCameraControl.KX_CC_FileAccessWriteEx(h, write), "write");
        KX_CC_FILE_ACCESS_EX back = new KX_CC_FILE_ACCESS_EX();
        back.userFileData = new byte[10];
        back.pFileBufSize = 10;
        back.devFileName = "Log";
        assertEquals(KxStatus.KXCC_E_BUFFER_TOO_SMALL, KxCameraControl.KX_CC_FileAccessReadEx(h, back), "small");
        assertEquals(log.length, back.pFileBufLen, "the size a buffer needs");
        back.userFileData = new byte[200];
        back.pFileBufSize = 200;
        ok(KxCameraControl.KX_CC_FileAccessReadEx(h, back), "read back");
        assertArrayEquals(log, java.util.Arrays.copyOf(back.userFileData, back.pFileBufLen));

        // Beyond the file's room the device takes less than asked: the write fails.
        Path big = Files.write(temp.resolve("big.bin"), new byte[150]);
        assertEquals(KxStatus.KXCC_E_IO, KxCameraControl.KX_CC_FileAccessWrite(h, new KX_CC_FILE_ACCESS(big.toString(), "Log")));
        assertEquals(KxStatus.KXCC_E_NOT_FOUND,
                     KxCameraControl.KX_CC_FileAccessRead(h, new KX_CC_FILE_ACCESS(read.toString(), "NoSuchFile")));
        // After a failure the file was closed: the next transfer opens it again.
        ok(KxCameraControl.KX_CC_FileAccessRead(h, new KX_CC_FILE_ACCESS(read.toString(), "UserSet1")), "again");
        assertArrayEquals(userSet, Files.readAllBytes(read));
    }

    @Test
    void aDeviceWithoutFileNodesHasNoFileAccess() throws Exception {
        byte[] xml = OWN.replaceAll("(?s)<Enumeration Name=\"FileSelector\".*?</Enumeration>", "")
            .replace("<pFeature>FileSelector</pFeature>", "").getBytes(StandardCharsets.UTF_8);
        Handle h = openFirst(producer("nofiles", spaceWith(ownRegisters(), xml), localUrl("camera.xml", xml.length),
                                      "0 4 little", 0, "files 80"));
        Path read = temp.resolve("none.bin");
        assertEquals(KxStatus.KXCC_E_NOT_SUPPORTED,
                     KxCameraControl.KX_CC_FileAccessRead(h, new KX_CC_FILE_ACCESS(read.toString(), "UserSet1")));
        assertFalse(Files.exists(read));
    }

    @Test
    void aDescriptionThatCannotBeReadOrUnzippedLeavesTheHandleClosed() throws Exception {
        byte[] xml = OWN.getBytes(StandardCharsets.UTF_8);
        byte[] zip = zipped("register-camera.xml", xml);
        byte[] truncated = java.util.Arrays.copyOf(zip, zip.length / 2);
        byte[] garbage = new byte[4096];
        new java.util.Random(7).nextBytes(garbage);
        Object[][] cases = {
            {"another scheme", xml, "http://example.com/camera.xml"},
            {"an address beyond the space", xml, String.format("Local:camera.xml;%x;%x", 0x7FFFFFF0, xml.length)},
            {"a length beyond the space", xml, localUrl("camera.xml", xml.length + 4096)},
            {"an address that is no number", xml, "Local:camera.xml;zz;10"},
            {"no length", xml, "Local:camera.xml;10000"},
            {"a description that is not zipped", xml, localUrl("camera.zip", xml.length)},
            {"a zip cut in half", truncated, localUrl("camera.zip", truncated.length)},
            {"random bytes as a zip", garbage, localUrl("camera.zip", garbage.length)},
            {"random bytes as a description", garbage, localUrl("camera.xml", garbage.length)},
            {"a file that does not exist", xml, "File:///nonexistent/kx/camera.xml"},
        };
        int n = 0;
        for (Object[] c : cases) {
            String label = (String) c[0];
            byte[] description = (byte[]) c[1];
            Path cti = producer("bad" + n++, spaceWith(ownRegisters(), description), (String) c[2], "0 4 little", 0);
            KX_GENTL_IF_INFO iface = KxCameraControl.KX_CC_EnumInterfacesByGenTL(cti.toString()).get(0);
            Handle h = KxCameraControl.KX_CC_CreateHandleByGenTL(KxCameraControl.KX_CC_EnumDevicesByGenTL(iface).get(0));
            handles.add(h);
            assertNotEquals(0, KxCameraControl.KX_CC_OpenDevice(h), label);
            KXCC_INTVALUE v = new KXCC_INTVALUE();
            assertNotEquals(0, KxCameraControl.KX_CC_GetIntValue(h, "Width", v), label + ": the handle stays closed");
        }
        // Plain, from a file on this host.
        Path file = Files.write(temp.resolve("camera.xml"), xml);
        Handle h = openFirst(producer("file", spaceWith(ownRegisters(), xml), "File://" + file, "0 4 little", 0));
        assertEquals(64, readInt(h, "Width"), "a description named by File:");
    }
}
