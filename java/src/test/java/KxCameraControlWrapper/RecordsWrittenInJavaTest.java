package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.KX_OK;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.reflect.Field;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_FLOATVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;

/**
 * The fetches and the typed getters write a record of exactly their class in Java, from a reused
 * array of the calling thread, and any other record natively: both must end the caller's record
 * alike, on every thread, and from inside a callback.
 */
class RecordsWrittenInJavaTest extends CameraTestBase {

    private static final int WAIT_MS = 10_000;
    private static final int ROOM = 16 << 20;

    // Subclasses take the native writer.
    static final class OwnInt extends KXCC_INTVALUE {
    }

    static final class OwnFloat extends KXCC_FLOATVALUE {
    }

    static final class OwnEnum extends KXCC_ENUMVALUE {
    }

    static final class OwnInfo extends KX_FRAME_OUT_INFO {
    }

    static final class OwnFrameOut extends KX_FRAME_OUT {
    }

    @Test
    void getterRecordsEndAlikeWhicheverWriterWritesThem() throws Exception {
        Handle h = opened();
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", 640), "set Width");
        // {node, whether the node exists}: the record is written whatever the SDK answered.
        for (Object[] c : new Object[][] {{"Width", true}, {"NoSuchNode", false}}) {
            String node = (String) c[0];
            KXCC_INTVALUE plain = preset(new KXCC_INTVALUE());
            KXCC_INTVALUE own = preset(new OwnInt());
            int a = KxCameraControl.KX_CC_GetIntValue(h, node, plain);
            int b = KxCameraControl.KX_CC_GetIntValue(h, node, own);
            assertEquals(hex(a), hex(b), node);
            assertEquals((Boolean) c[1], a == KX_OK, node + ": " + hex(a));
            assertEquals(fields(plain, KXCC_INTVALUE.class), fields(own, KXCC_INTVALUE.class), node);
        }
        KXCC_INTVALUE width = new KXCC_INTVALUE();
        ok(KxCameraControl.KX_CC_GetIntValue(h, "Width", width), "get Width");
        assertEquals(List.of(640L, 4L), List.of(width.curValue, width.inc), width.toString());

        for (String node : new String[] {"ExposureTime", "NoSuchNode"}) {
            KXCC_FLOATVALUE plain = preset(new KXCC_FLOATVALUE());
            KXCC_FLOATVALUE own = preset(new OwnFloat());
            assertEquals(hex(KxCameraControl.KX_CC_GetFloatValue(h, node, plain)),
                    hex(KxCameraControl.KX_CC_GetFloatValue(h, node, own)), node);
            assertEquals(fields(plain, KXCC_FLOATVALUE.class), fields(own, KXCC_FLOATVALUE.class), node);
        }

        for (String node : new String[] {"PixelFormat", "NoSuchNode"}) {
            KXCC_ENUMVALUE plain = preset(new KXCC_ENUMVALUE());
            KXCC_ENUMVALUE own = preset(new OwnEnum());
            plain.supportValue.add(-1);
            own.supportValue.add(-1);
            assertEquals(hex(KxCameraControl.KX_CC_GetEnumValue(h, node, plain)),
                    hex(KxCameraControl.KX_CC_GetEnumValue(h, node, own)), node);
            assertEquals(fields(plain, KXCC_ENUMVALUE.class), fields(own, KXCC_ENUMVALUE.class), node);
            for (int i = 1; i < plain.supportValue.size(); i++) {
                Integer value = plain.supportValue.get(i);
                // each value a new Integer, never the JVM's shared one
                assertNotSame(Integer.valueOf(value), value, node + " value " + i);
                assertNotSame(own.supportValue.get(i), value, node + " value " + i);
            }
        }
        assertTrue(enumValue(h).supportValue.size() > 1, "PixelFormat lists its values");
    }

    @Test
    void fetchedRecordsEndAlikeWhicheverWriterWritesThem() throws Exception {
        Handle h = opened();
        ok(KxCameraControl.KX_CC_StartGrabbing(h), "start grabbing");
        byte[] data = new byte[ROOM];
        List<String> frameFields = List.of("width", "height", "pixelType", "frameLen", "lostPacket",
                "UnparsedChunkNum", "ExtendWidth", "ExtendHeight");
        KX_FRAME_OUT_INFO reference = null;
        long previous = -1;
        for (int i = 0; i < 6; i++) {
            KX_FRAME_OUT_INFO info = i % 2 == 0 ? new KX_FRAME_OUT_INFO() : new OwnInfo();
            ok(KxCameraControl.KX_CC_GetOneFrameTimeout(h, data, info, WAIT_MS), "fetch " + i);
            if (reference == null) {
                reference = info;
            }
            assertEquals(subset(fields(reference, KX_FRAME_OUT_INFO.class), frameFields),
                    subset(fields(info, KX_FRAME_OUT_INFO.class), frameFields), "fetch " + i);
            assertTrue(Integer.toUnsignedLong(info.frameNum) > previous, "frame number of fetch " + i);
            previous = Integer.toUnsignedLong(info.frameNum);

            KX_FRAME_OUT out = i % 2 == 0 ? new KX_FRAME_OUT() : new OwnFrameOut();
            if (i % 3 == 2) {
                out.kxFrameOutInfo = new OwnInfo();
            }
            ok(KxCameraControl.KX_CC_GetImageBuffer(h, out, WAIT_MS), "lend " + i);
            assertEquals(subset(fields(reference, KX_FRAME_OUT_INFO.class), frameFields),
                    subset(fields(out.kxFrameOutInfo, KX_FRAME_OUT_INFO.class), frameFields), "lend " + i);
            assertNotEquals(0L, out.bufAddr, "lend " + i);
            assertEquals(reference.frameLen, out.buffer.length, "lend " + i);
            ok(KxCameraControl.KX_CC_FreeImageBuffer(h, out), "give back " + i);
            assertNotEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_FreeImageBuffer(h, out)), "given back twice " + i);
            previous = Integer.toUnsignedLong(out.kxFrameOutInfo.frameNum);
        }
        // A failed fetch leaves the record as it was, on both writers.
        ok(KxCameraControl.KX_CC_StopGrabbing(h), "stop grabbing");
        for (KX_FRAME_OUT_INFO info : new KX_FRAME_OUT_INFO[] {new KX_FRAME_OUT_INFO(), new OwnInfo()}) {
            info.width = 7;
            info.frameNum = 9;
            assertNotEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetOneFrameTimeout(h, data, info, 0)));
            assertEquals(List.of((short) 7, 9), List.of(info.width, info.frameNum), info.getClass().getName());
        }
    }

    @Test
    void eachThreadReadsItsOwnValues() throws Exception {
        Handle h = opened();
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", 640), "set Width");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Height", 480), "set Height");
        List<Integer> formats = enumValue(h).supportValue;
        ConcurrentLinkedQueue<String> wrong = new ConcurrentLinkedQueue<>();
        List<Thread> threads = new ArrayList<>();
        for (Object[] c : new Object[][] {{"Width", 640L}, {"Height", 480L}, {"Width", 640L}, {"Height", 480L}}) {
            String node = (String) c[0];
            long expected = (Long) c[1];
            threads.add(new Thread(() -> {
                KXCC_INTVALUE value = new KXCC_INTVALUE();
                for (int i = 0; i < 3000; i++) {
                    int st = KxCameraControl.KX_CC_GetIntValue(h, node, value);
                    if (st != KX_OK || value.curValue != expected) {
                        wrong.add(node + " read " + value.curValue + " status " + hex(st));
                    }
                    KXCC_ENUMVALUE format = new KXCC_ENUMVALUE();
                    st = KxCameraControl.KX_CC_GetEnumValue(h, "PixelFormat", format);
                    if (st != KX_OK || !format.supportValue.equals(formats)) {
                        wrong.add("PixelFormat listed " + format.supportValue + " status " + hex(st));
                    }
                }
            }));
        }
        for (Thread t : threads) {
            t.start();
        }
        for (Thread t : threads) {
            t.join();
        }
        assertEquals(List.of(), new ArrayList<>(wrong).subList(0, Math.min(5, wrong.size())));
    }

    @Test
    void gettersCalledFromAnImageCallbackAnswerAsOnTheCallersThread() throws Exception {
        Handle h = opened();
        KXCC_INTVALUE width = new KXCC_INTVALUE();
        ok(KxCameraControl.KX_CC_GetIntValue(h, "Width", width), "get Width");
        List<Integer> formats = enumValue(h).supportValue;
        ConcurrentLinkedQueue<String> seen = new ConcurrentLinkedQueue<>();
        CountDownLatch frames = new CountDownLatch(5);
        CameraImageCallBack callback = (data, info) -> {
            KXCC_INTVALUE w = new KXCC_INTVALUE();
            KXCC_ENUMVALUE f = new KXCC_ENUMVALUE();
            int a = KxCameraControl.KX_CC_GetIntValue(h, "Width", w);
            int b = KxCameraControl.KX_CC_GetEnumValue(h, "PixelFormat", f);
            seen.add(hex(a) + " " + w.curValue + " " + hex(b) + " " + f.supportValue);
            frames.countDown();
            return 0;
        };
        ok(KxCameraControl.KX_CC_RegisterImageCallBack(h, callback), "register");
        ok(KxCameraControl.KX_CC_StartGrabbing(h), "start grabbing");
        assertTrue(frames.await(WAIT_MS, TimeUnit.MILLISECONDS), "frames delivered");
        ok(KxCameraControl.KX_CC_StopGrabbing(h), "stop grabbing");
        String expected = hex(KX_OK) + " " + width.curValue + " " + hex(KX_OK) + " " + formats;
        for (String s : seen) {
            assertEquals(expected, s);
        }
    }

    private static KXCC_ENUMVALUE enumValue(Handle h) {
        KXCC_ENUMVALUE record = new KXCC_ENUMVALUE();
        ok(KxCameraControl.KX_CC_GetEnumValue(h, "PixelFormat", record), "get PixelFormat");
        return record;
    }

    /** Every field of the record set to a value no getter answers. */
    private static <T> T preset(T record) throws Exception {
        for (Class<?> c = record.getClass(); c != Object.class; c = c.getSuperclass()) {
            presetDeclared(record, c);
        }
        return record;
    }

    private static void presetDeclared(Object record, Class<?> cls) throws Exception {
        for (Field f : cls.getDeclaredFields()) {
            if (java.lang.reflect.Modifier.isStatic(f.getModifiers())) {
                continue;
            }
            if (f.getType() == long.class) {
                f.setLong(record, 0x7777L);
            } else if (f.getType() == int.class) {
                f.setInt(record, 0x7777);
            } else if (f.getType() == float.class) {
                f.setFloat(record, 77.5f);
            }
        }
    }

    /** The record's fields declared by {@code cls}, by name, as text. */
    private static List<String> fields(Object record, Class<?> cls) throws Exception {
        List<String> out = new ArrayList<>();
        for (Field f : cls.getDeclaredFields()) {
            if (!java.lang.reflect.Modifier.isStatic(f.getModifiers())) {
                out.add(f.getName() + "=" + f.get(record));
            }
        }
        return out;
    }

    private static List<String> subset(List<String> fields, List<String> names) {
        List<String> out = new ArrayList<>();
        for (String f : fields) {
            if (names.contains(f.substring(0, f.indexOf('=')))) {
                out.add(f);
            }
        }
        return out;
    }
}
