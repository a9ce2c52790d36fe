package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_RECORD_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IAMGE_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IMAGE_TO_FILE_PARAM_EX;
import KxCameraControlWrapper.loader.LoaderProbe;

/**
 * A path names for the SDK the file it names for Java: a name with an emoji is found by Java's own
 * file methods (which encode it as this JVM's file names are encoded, UTF-8 here), and a name no
 * file has (a NUL, an unpaired surrogate) is refused and leaves nothing behind.
 */
class PathsTest extends CameraTestBase {

    @TempDir
    Path temp;

    private static void assumeUtf8FileNames() {
        assumeTrue("UTF-8".equalsIgnoreCase(System.getProperty("sun.jnu.encoding")),
                   "file names of this JVM are " + System.getProperty("sun.jnu.encoding") + ", not UTF-8");
    }

    private static KX_SAVE_IMAGE_TO_FILE_PARAM_EX bitmapOf(String path) {
        KX_SAVE_IMAGE_TO_FILE_PARAM_EX p = new KX_SAVE_IMAGE_TO_FILE_PARAM_EX();
        p.width = 4;
        p.height = 2;
        p.data = new byte[8];
        p.dataLen = 8;
        p.imageType = KX_SAVE_IAMGE_TYPE.KX_Image_Bmp;
        p.imagePath = path;
        return p;
    }

    private List<String> namesIn(Path folder) throws Exception {
        try (Stream<Path> s = Files.list(folder)) {
            return s.map(f -> f.getFileName().toString()).sorted().collect(Collectors.toList());
        }
    }

    @Test
    void filesNamedWithAnEmojiAreTheFilesJavaFindsByTheseNames() throws Exception {
        assumeUtf8FileNames();
        Handle h = opened();
        Path image = temp.resolve("smile-\uD83D\uDE00.bmp");
        assertEquals(KxCameraControl.KX_OK, KxCameraControl.KX_CC_SaveImageToFileEx(h, bitmapOf(image.toString())));
        assertTrue(Files.isRegularFile(image), namesIn(temp).toString());
        Path features = temp.resolve("\u65E5\u672C-\uD83D\uDE00.txt");
        assertEquals(KxCameraControl.KX_OK, KxCameraControl.KX_CC_FeatureSave(h, features.toString()));
        assertTrue(Files.readString(features).contains("ExposureTime"));
        List<String> both = Stream.of(features, image).map(f -> f.getFileName().toString()).sorted()
                                  .collect(Collectors.toList());
        assertEquals(both, namesIn(temp));
    }

    @Test
    void aPathWithANulOrAnUnpairedSurrogateIsRefusedAndWritesNothing() throws Exception {
        Handle h = opened();
        String folder = temp.toString();
        for (String name : List.of("a\u0000b.bmp", "a\uD83D.bmp", "\uDE00.bmp")) {
            String path = folder + "/" + name;
            assertEquals(KxCameraControl.ERR_PARAMETER, KxCameraControl.KX_CC_SaveImageToFileEx(h, bitmapOf(path)),
                         name);
            assertEquals(KxCameraControl.ERR_PARAMETER, KxCameraControl.KX_CC_FeatureSave(h, path), name);
            KX_CC_RECORD_PARAM record = new KX_CC_RECORD_PARAM();
            record.nWidth = 64;
            record.nHeight = 64;
            record.strFilePath = path;
            assertEquals(KxCameraControl.ERR_PARAMETER, KxCameraControl.KX_CC_StartRecord(h, record), name);
            CameraControlException thrown =
                assertThrows(CameraControlException.class, () -> KxCameraControl.KX_CC_EnumInterfacesByGenTL(path));
            assertEquals(KxCameraControl.ERR_PARAMETER, thrown.errCode, name);
        }
        assertEquals(List.of(), namesIn(temp));
    }

    // The loader extracts into a cache folder of that name and the emulator's controls find the SDK
    // loaded from there: the controls' library names it to the dynamic linker by the same bytes.
    @Test
    void theEmulatorsControlsWorkFromACacheFolderNamedWithAnEmoji() throws Exception {
        assumeUtf8FileNames();
        Path tests = Paths.get(LoaderProbe.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        Path jar = Paths.get(System.getProperty("kx.dist.dir"), "KxCameraControlWrapper.jar");
        List<String> command = new ArrayList<>();
        command.add(Paths.get(System.getProperty("java.home"), "bin", "java").toString());
        command.add("-Dkx.cache.dir=" + temp.resolve("cache-\uD83D\uDE00"));
        command.add("-Djava.library.path=" + Files.createDirectory(temp.resolve("none")));
        command.addAll(List.of("-cp", jar + ":" + tests, LoaderProbe.class.getName()));
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), out);
        assertTrue(out.contains("source: jar\n"), out);
        assertTrue(out.contains("emulator: controls work\n"), out);
    }
}
