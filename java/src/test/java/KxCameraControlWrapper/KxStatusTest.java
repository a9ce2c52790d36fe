package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;

/**
 * Statuses in words: every code the SDK header declares and every code of the library has a
 * constant, a name and a meaning. Needs the system property {@code kx.sdk.include}.
 */
class KxStatusTest {

    private static final Pattern SDK_CODE =
        Pattern.compile("^#define\\s+(KXCC_(?:OK|E_\\w+))\\s+(?:\\(\\(int\\)(0x[0-9A-Fa-f]+)\\)|(\\d+))", Pattern.MULTILINE);

    /** Every status the SDK headers declare, by name. */
    private static Map<String, Integer> declaredSdkCodes() throws IOException {
        String dir = System.getProperty("kx.sdk.include");
        assertNotNull(dir, "set -Dkx.sdk.include to the folder of the SDK headers");
        Map<String, Integer> codes = new LinkedHashMap<>();
        List<Path> headers;
        try (Stream<Path> s = Files.list(Paths.get(dir))) {
            headers = s.filter(p -> p.toString().endsWith(".h")).sorted().collect(Collectors.toList());
        }
        for (Path h : headers) {
            Matcher m = SDK_CODE.matcher(Files.readString(h));
            while (m.find())
                codes.put(m.group(1), m.group(2) != null ? Integer.parseUnsignedInt(m.group(2).substring(2), 16)
                                                         : Integer.parseInt(m.group(3)));
        }
        return codes;
    }

    private static void assertDescribed(String name, int code, KxStatus.Origin origin) throws Exception {
        assertEquals(code, KxStatus.class.getField(name).getInt(null), name + " constant");
        KxStatus.Code entry = KxStatus.lookup(code).stream().filter(c -> c.name().equals(name)).findFirst()
                                  .orElseThrow(() -> new AssertionError(name + " not in KxStatus.lookup"));
        assertEquals(origin, entry.origin(), name);
        assertFalse(entry.meaning().isBlank(), name);
        String text = KxStatus.describe(code);
        assertTrue(text.matches("(\\w+ / )?\\w+( / \\w+)? \\(" + String.format("0x%08X", code) + "\\): .+"), text);
        assertTrue(text.contains(name), text);
    }

    @Test
    void everyCodeTheSdkHeadersDeclareIsDescribed() throws Exception {
        Map<String, Integer> codes = declaredSdkCodes();
        assertTrue(codes.size() >= 12, "codes found in the headers: " + codes.keySet());
        for (Map.Entry<String, Integer> c : codes.entrySet())
            assertDescribed(c.getKey(), c.getValue(), KxStatus.Origin.SDK);
        long sdkEntries = KxStatus.all().stream().filter(c -> c.origin() == KxStatus.Origin.SDK).count();
        assertEquals(codes.size(), sdkEntries, "SDK entries of KxStatus that no header declares");
    }

    @Test
    void everyCodeOfTheLibraryIsDescribed() throws Exception {
        int found = 0;
        for (Field f : KxCameraControl.class.getFields()) {
            boolean constant = Modifier.isStatic(f.getModifiers()) && f.getType() == int.class;
            if (constant && (f.getName().startsWith("ERR_") || f.getName().equals("KX_OK"))) {
                assertDescribed(f.getName(), f.getInt(null), KxStatus.Origin.LIBRARY);
                found++;
            }
        }
        assertEquals(8, found);
    }

    @Test
    void describeGivesNameCodeAndMeaningOrSaysTheCodeIsUnknown() {
        assertEquals("KXCC_E_PARAMETER (0x80000103): a bad or out-of-range argument", KxStatus.describe(0x80000103));
        assertEquals("ERR_HANDLE (0x80000000): the Handle argument is null", KxStatus.describe(KxCameraControl.ERR_HANDLE));
        assertEquals("ERR_BUFFER / KXCC_E_BUFFER_TOO_SMALL", KxStatus.name(0x8000000A));
        assertEquals("KX_OK / KXCC_OK (0x00000000): success", KxStatus.describe(0));
        assertEquals("unknown status (0x80001234)", KxStatus.describe(0x80001234));
        assertFalse(KxStatus.isKnown(0x80001234));
    }
}
