package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.ERR_PARAMETER;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Random;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_FILE_ACCESS;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_FILE_ACCESS_EX;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_FILE_ACCESS_PROGRESS;

/** A camera's file store and register space, as a Java program reaches them. */
class FilesTest extends CameraTestBase {

    private static byte[] randomBytes(int n) {
        byte[] b = new byte[n];
        new Random(n).nextBytes(b);
        return b;
    }

    @Test
    void aFileWrittenToTheCameraReadsBackByteForByteWithItsProgressAtTheTotal() {
        Handle camera = opened();
        byte[] data = randomBytes(40_000);
        KX_CC_FILE_ACCESS_EX write = new KX_CC_FILE_ACCESS_EX();
        write.userFileData = data;
        write.pFileBufSize = data.length;
        write.pFileBufLen = data.length;
        write.devFileName = "UserData";
        ok(KxCameraControl.KX_CC_FileAccessWriteEx(camera, write), "write");
        KX_CC_FILE_ACCESS_PROGRESS progress = new KX_CC_FILE_ACCESS_PROGRESS();
        ok(KxCameraControl.KX_CC_GetFileAccessProgress(camera, progress), "progress");
        assertEquals(data.length, progress.total, progress.toString());
        assertEquals(progress.total, progress.completed, progress.toString());

        KX_CC_FILE_ACCESS_EX read = new KX_CC_FILE_ACCESS_EX();
        read.userFileData = new byte[65536];
        read.pFileBufSize = read.userFileData.length;
        read.devFileName = "UserData";
        ok(KxCameraControl.KX_CC_FileAccessReadEx(camera, read), "read");
        assertEquals(data.length, read.pFileBufLen);
        byte[] back = new byte[read.pFileBufLen];
        System.arraycopy(read.userFileData, 0, back, 0, back.length);
        assertArrayEquals(data, back);

        read.pFileBufSize = read.userFileData.length + 1;
        assertEquals(ERR_PARAMETER, KxCameraControl.KX_CC_FileAccessReadEx(camera, read), "beyond the array");
    }

    @Test
    void hostFilesGoToTheCameraAndBack(@TempDir Path dir) throws Exception {
        Handle camera = opened();
        byte[] data = randomBytes(3000);
        Path in = dir.resolve("set.bin");
        Path out = dir.resolve("back.bin");
        Files.write(in, data);
        ok(KxCameraControl.KX_CC_FileAccessWrite(camera, new KX_CC_FILE_ACCESS(in.toString(), "UserSet1")), "write");
        ok(KxCameraControl.KX_CC_FileAccessRead(camera, new KX_CC_FILE_ACCESS(out.toString(), "UserSet1")), "read");
        assertArrayEquals(data, Files.readAllBytes(out));
    }

    @Test
    void theWidthRegisterHoldsTheWidth() {
        Handle camera = opened();
        ok(KxCameraControl.KX_CC_SetIntValue(camera, "Width", 1280), "set Width");
        byte[] register = new byte[4];
        ok(KxCameraControl.KX_CC_ReadMemory(camera, register, 0x100, 4), "read");
        assertEquals(1280, ByteBuffer.wrap(register).order(ByteOrder.LITTLE_ENDIAN).getInt());

        ByteBuffer.wrap(register).order(ByteOrder.LITTLE_ENDIAN).putInt(0, 960);
        ok(KxCameraControl.KX_CC_WriteMemory(camera, register, 0x100, 4), "write");
        KXCC_INTVALUE width = new KXCC_INTVALUE();
        ok(KxCameraControl.KX_CC_GetIntValue(camera, "Width", width), "get Width");
        assertEquals(960, width.curValue);
        assertEquals(ERR_PARAMETER, KxCameraControl.KX_CC_ReadMemory(camera, register, 0x100, 5), "beyond the array");
    }
}
