// The emulator's file store and register space through the SDK functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "harness/camera.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace {

using kxtest::CameraTest;

// Values wrap modulo 256, and i * 7 alone would repeat after 256 bytes; adding i >> 8 shifts each
// further block by one. With seed 3, index 0 gives 3 and index 256 gives 4, so a block copied to
// the wrong offset shows up in a comparison.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    return v;
}

// The request borrows both pointers, so the vector must not be resized and the name must stay
// alive until the SDK call is over. For a write, `length` says how much of the buffer is data; a
// read passes 0 and finds the file's length in pFileBufLen afterwards.
KX_CC_FILE_ACCESS_EX Request(const char* name, std::vector<uint8_t>& buffer, uint32_t length = 0) {
    KX_CC_FILE_ACCESS_EX r{};
    r.userFileData = buffer.data();
    r.pFileBufSize = static_cast<uint32_t>(buffer.size());
    r.pFileBufLen = length;
    r.devFileName = name;
    return r;
}

// The device file's bytes, read back whole.
std::vector<uint8_t> ReadBack(void* h, const char* name) {
    std::vector<uint8_t> buffer(0x10000);
    KX_CC_FILE_ACCESS_EX r = Request(name, buffer);
    EXPECT_EQ(KX_CC_FileAccessReadEx(h, &r), KXCC_OK);
    // Cut to the length the SDK reported, so that comparing two vectors compares the file's size
    // as well as its bytes.
    buffer.resize(r.pFileBufLen);
    return buffer;
}

class EmulatorFiles : public CameraTest {};

TEST_F(EmulatorFiles, ABufferWrittenToTheDeviceReadsBackByteForByteWithItsProgress) {
    std::vector<uint8_t> data = Pattern(50000, 3);
    KX_CC_FILE_ACCESS_EX w = Request("UserData", data, static_cast<uint32_t>(data.size()));
    ASSERT_EQ(KX_CC_FileAccessWriteEx(h, &w), KXCC_OK);
    // Asked for after the write has returned: the figures of a finished transfer must still be
    // readable from the handle.
    KX_CC_FILE_ACCESS_PROGRESS p{};
    ASSERT_EQ(KX_CC_GetFileAccessProgress(h, &p), KXCC_OK);
    EXPECT_EQ(p.total, 50000);
    EXPECT_EQ(p.completed, 50000);
    EXPECT_EQ(ReadBack(h, "UserData"), data);

    std::vector<uint8_t> small(100);
    KX_CC_FILE_ACCESS_EX r = Request("UserData", small);
    EXPECT_EQ(KX_CC_FileAccessReadEx(h, &r), KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(r.pFileBufLen, 50000u) << "the size a buffer needs";
}

TEST_F(EmulatorFiles, FilesStayWithTheirCameraAcrossHandles) {
    std::vector<uint8_t> data = Pattern(300, 1);
    KX_CC_FILE_ACCESS_EX w = Request("UserSet2", data, 300);
    ASSERT_EQ(KX_CC_FileAccessWriteEx(h, &w), KXCC_OK);
    // Bytes written before this Open(0) must still be there after it, while UserSet2 on camera 1
    // must read as an empty file: ReadBack expects KXCC_OK there, not a status for a missing file.
    ASSERT_TRUE(Open(0));
    EXPECT_EQ(ReadBack(h, "UserSet2"), data);
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(ReadBack(h, "UserSet2"), std::vector<uint8_t>{}) << "another camera has its own";
    std::vector<uint8_t> log = ReadBack(h, "DeviceLog");
    EXPECT_NE(std::string(log.begin(), log.end()).find("GE0002"), std::string::npos);
}

TEST_F(EmulatorFiles, HostFilesGoToTheDeviceAndBack) {
    const std::string dir = testing::TempDir();
    const std::string in = dir + "kx_files_in.bin", out = dir + "kx_files_out.bin";
    std::vector<uint8_t> data = Pattern(4000, 9);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the SDK opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), 4000);
    KX_CC_FILE_ACCESS a{in.c_str(), "UserSet1", {}};
    ASSERT_EQ(KX_CC_FileAccessWrite(h, &a), KXCC_OK);
    KX_CC_FILE_ACCESS b{out.c_str(), "UserSet1", {}};
    ASSERT_EQ(KX_CC_FileAccessRead(h, &b), KXCC_OK);
    std::ifstream read(out, std::ios::binary);
    std::vector<uint8_t> back((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, data);
    // One bad path gets two answers: as the source of a write it is a host file that is not there,
    // as the destination of a read it is a file that cannot be created.
    KX_CC_FILE_ACCESS missing{"/nonexistent/kx/none.bin", "UserSet1", {}};
    EXPECT_EQ(KX_CC_FileAccessWrite(h, &missing), KXCC_E_NOT_FOUND);
    EXPECT_EQ(KX_CC_FileAccessRead(h, &missing), KXCC_E_IO) << "a missing folder";
    std::remove(in.c_str());
    std::remove(out.c_str());
}

TEST_F(EmulatorFiles, EachFileAndHandleAllowsOnlyWhatItMay) {
    // 8192 bytes is more than the 4097 asked for in the case beyond the file's room, so that
    // refusal comes from the file's limit and not from the buffer's size.
    std::vector<uint8_t> buffer(8192);
    const struct {
        const char* label;
        const char* name;
        bool write;
        uint32_t length;
        int status;
    } cases[] = {
        {"firmware is written only", "DeviceFirmware", false, 0, KXCC_E_ACCESS_MODE},
        {"the log is read only", "DeviceLog", true, 4, KXCC_E_ACCESS_MODE},
        {"no such file", "UserSet9", false, 0, KXCC_E_NOT_FOUND},
        {"beyond the file's room", "UserSet1", true, 4097, KXCC_E_PARAMETER},
        {"no name", nullptr, false, 0, KXCC_E_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KX_CC_FILE_ACCESS_EX r = Request(c.name, buffer, c.length);
        EXPECT_EQ(c.write ? KX_CC_FileAccessWriteEx(h, &r) : KX_CC_FileAccessReadEx(h, &r), c.status);
    }
    KX_CC_FILE_ACCESS_EX lying = Request("UserData", buffer, 9000);
    EXPECT_EQ(KX_CC_FileAccessWriteEx(h, &lying), KXCC_E_PARAMETER) << "more data than the buffer holds";

    // One request meets the handle in two states: closed, where the call comes out of order, and
    // reopened as a monitor, where the write is denied but the read goes through.
    KX_CC_FILE_ACCESS_EX r = Request("UserData", buffer, 4);
    ASSERT_EQ(KX_CC_CloseDevice(h), KXCC_OK);
    EXPECT_EQ(KX_CC_FileAccessWriteEx(h, &r), KXCC_E_CALL_ORDER);
    ASSERT_EQ(KX_CC_OpenDevice(h, KXCC_ACCESS_MONITOR, 0), KXCC_OK);
    EXPECT_EQ(KX_CC_FileAccessWriteEx(h, &r), KXCC_E_ACCESS_DENIED);
    EXPECT_EQ(KX_CC_FileAccessReadEx(h, &r), KXCC_OK) << "a monitor reads";
}

TEST_F(EmulatorFiles, AnotherThreadSeesTheProgressOfARunningTransfer) {
    std::vector<uint8_t> firmware = Pattern(0x100000, 5);
    std::atomic<bool> done{false};
    // Filled by the watcher alone and read here after join(), so it needs no lock; `done` is
    // shared while both threads run and is atomic for that reason.
    std::vector<KX_CC_FILE_ACCESS_PROGRESS> samples;
    std::thread watcher([&] {
        while (!done) {
            KX_CC_FILE_ACCESS_PROGRESS p{};
            if (KX_CC_GetFileAccessProgress(h, &p) == KXCC_OK) samples.push_back(p);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    KX_CC_FILE_ACCESS_EX w = Request("DeviceFirmware", firmware, static_cast<uint32_t>(firmware.size()));
    // An ASSERT would return while the watcher is still joinable, and destroying a joinable
    // std::thread terminates the process. A failure is therefore recorded and the test goes on to
    // the join.
    EXPECT_EQ(KX_CC_FileAccessWriteEx(h, &w), KXCC_OK);
    done = true;
    watcher.join();
    int64_t last = 0;
    for (const auto& p : samples) {
        if (p.total == 0) continue;  // before it began
        EXPECT_EQ(p.total, 0x100000);
        EXPECT_GE(p.completed, last);
        EXPECT_LE(p.completed, p.total);
        last = p.completed;
    }
    KX_CC_FILE_ACCESS_PROGRESS end{};
    ASSERT_EQ(KX_CC_GetFileAccessProgress(h, &end), KXCC_OK);
    EXPECT_EQ(end.completed, 0x100000);
    EXPECT_EQ(end.total, 0x100000);
}

class EmulatorMemory : public CameraTest {
  protected:
    uint32_t Read32(int64_t address) {
        uint32_t v = 0;
        EXPECT_EQ(KX_CC_ReadMemory(h, &v, address, 4), KXCC_OK);
        return v;
    }
    int64_t Node(const char* name) {
        KXCC_INTVALUE v{};
        EXPECT_EQ(KX_CC_GetIntValueEx(h, name, &v), KXCC_OK);
        return v.curValue;
    }
};

TEST_F(EmulatorMemory, RegistersAreTheNodesValues) {
    ASSERT_EQ(KX_CC_SetIntValueEx(h, "Width", 1024), KXCC_OK);
    EXPECT_EQ(Read32(0x100), 1024u);
    EXPECT_EQ(Read32(0x104), static_cast<uint32_t>(Node("Height")));
    EXPECT_EQ(Read32(0x114), static_cast<uint32_t>(Node("PayloadSize")));
    char model[32] = {};
    ASSERT_EQ(KX_CC_ReadMemory(h, model, 0x20, sizeof model), KXCC_OK);
    EXPECT_STREQ(model, "KX-GE500M");

    uint32_t width = 800;
    ASSERT_EQ(KX_CC_WriteMemory(h, &width, 0x100, 4), KXCC_OK);
    EXPECT_EQ(Node("Width"), 800);
    // The register takes the float's four raw bytes, not a number converted to an integer, and the
    // node must then give back exactly 2500.
    float exposure = 2500.0f;
    ASSERT_EQ(KX_CC_WriteMemory(h, &exposure, 0x120, 4), KXCC_OK);
    KXCC_FLOATVALUE fv{};
    ASSERT_EQ(KX_CC_GetFloatValue(h, "ExposureTime", &fv), KXCC_OK);
    EXPECT_EQ(fv.curValue, 2500.0f);

    uint32_t odd = 801;
    EXPECT_EQ(KX_CC_WriteMemory(h, &odd, 0x100, 4), KXCC_E_PARAMETER) << "as the node's setter answers";
    EXPECT_EQ(KX_CC_WriteMemory(h, &width, 0x114, 4), KXCC_E_ACCESS_MODE) << "PayloadSize is read-only";
    // Four bytes from 0x102 cover the last two bytes of Width at 0x100 and the first two of Height
    // at 0x104.
    EXPECT_EQ(KX_CC_WriteMemory(h, &width, 0x102, 4), KXCC_E_ACCESS_MODE) << "half a register";
    EXPECT_EQ(KX_CC_WriteMemory(h, &width, 0x200, 4), KXCC_E_ACCESS_MODE) << "no register there";
    EXPECT_EQ(Node("Width"), 800);
}

TEST_F(EmulatorMemory, FreeMemoryKeepsWhatIsWrittenUpToTheEndOfTheSpace) {
    // 0xFF00 + 0x100 is 0x10000, so this block ends on the last byte of the space, 0xFFFF.
    std::vector<uint8_t> data = Pattern(0x100, 2), back(0x100);
    ASSERT_EQ(KX_CC_WriteMemory(h, data.data(), 0xFF00, 0x100), KXCC_OK);
    ASSERT_EQ(KX_CC_ReadMemory(h, back.data(), 0xFF00, 0x100), KXCC_OK);
    EXPECT_EQ(back, data);
    // Each pair breaks the bounds its own way: {0xFFFF, 2} starts inside and ends one byte
    // outside, 0x100000000 would become 0 if cut to 32 bits, and INT64_MAX + 1 would overflow if
    // the end were computed by a plain addition.
    const struct {
        int64_t address, length;
    } outside[] = {{0xFFFF, 2}, {0x10000, 1}, {0x100000000LL, 4}, {-1, 1}, {0, -1}, {INT64_MAX, 1}};
    for (const auto& o : outside) {
        EXPECT_EQ(KX_CC_ReadMemory(h, back.data(), o.address, o.length), KXCC_E_PARAMETER) << o.address;
        EXPECT_EQ(KX_CC_WriteMemory(h, back.data(), o.address, o.length), KXCC_E_PARAMETER) << o.address;
    }
    ASSERT_EQ(KX_CC_CloseDevice(h), KXCC_OK);
    EXPECT_EQ(KX_CC_ReadMemory(h, back.data(), 0x100, 4), KXCC_E_CALL_ORDER);
}

}  // namespace
