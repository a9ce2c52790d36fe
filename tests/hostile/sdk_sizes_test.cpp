// The SDK's own image and recording functions called with geometries and lengths that lie. Each
// row runs in a child process of its own (forked, so that a crash or an abort is the row's alone)
// whose address space may grow by no more than the row's legitimate output and 64 MiB; its
// resident size is measured across the call and held to the same bound. A row must answer its
// status within that memory, and leave the outputs it names as it says.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/camera.h"
#include "harness/scratch.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kMiB = 1u << 20;
constexpr uint64_t kAllowance = 64 * kMiB;

// A size of /proc/self/status ("VmRSS:" and the like) in bytes; 0 when it is not there.
uint64_t StatusBytes(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    uint64_t kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, key, n) == 0) kb = std::strtoull(line + n, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}

struct Report {
    int status = 0;
    uint64_t grown = 0;  // peak resident size over the resident size before the call
    double ms = 0;
    char note[200] = {};  // what the row's own checks found wrong
};

// What a row does in the child: the call, and `note` for a wrong output.
using Call = std::function<int(void* h, std::string* note)>;

// Runs `call` in a forked child with its address space capped: `legitimate` bytes of output and
// the allowance beyond what it has. False (and `failure` says why) when the child did not report.
bool InChild(void* h, const Call& call, uint64_t legitimate, Report* report, std::string* failure) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return *failure = "no pipe", false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return *failure = "no fork", false;
    if (pid == 0) {
        close(pipeFds[0]);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, SIG_DFL);  // not the JVM's
        alarm(300);  // a child that hangs (a lock another thread held at the fork) fails its row
        Report r;
        rlimit cap{};
        getrlimit(RLIMIT_AS, &cap);
        cap.rlim_cur = StatusBytes("VmSize:") + legitimate + kAllowance;
        const bool capped = setrlimit(RLIMIT_AS, &cap) == 0;
        int clear = open("/proc/self/clear_refs", O_WRONLY);  // "5" resets the peak resident size
        const bool reset = clear >= 0 && write(clear, "5", 1) == 1;
        if (clear >= 0) close(clear);
        const uint64_t before = StatusBytes(reset ? "VmRSS:" : "VmHWM:");
        std::string note = capped ? "" : "the address space could not be capped";
        const auto start = std::chrono::steady_clock::now();
        try {
            r.status = call(h, &note);
        } catch (const std::exception& e) {  // through the SDK's C entry point
            note = std::string("an exception left the SDK: ") + e.what();
        } catch (...) {
            note = "an exception left the SDK";
        }
        r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const uint64_t peak = StatusBytes("VmHWM:");
        r.grown = peak > before ? peak - before : 0;
        std::snprintf(r.note, sizeof r.note, "%s", note.c_str());
        ssize_t written = write(pipeFds[1], &r, sizeof r);
        _exit(written == sizeof r ? 0 : 1);
    }
    close(pipeFds[1]);
    ssize_t got = read(pipeFds[0], report, sizeof *report);
    close(pipeFds[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFSIGNALED(wstatus))
        return *failure = "killed by signal " + std::to_string(WTERMSIG(wstatus)), false;
    if (got != sizeof *report)
        return *failure = "no report, exit " + std::to_string(WEXITSTATUS(wstatus)), false;
    return true;
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// An HB frame of Mono8 whose header states width x height, its payload `payload` bytes of runs of
// zeros: as long as such a frame may be, but its hash is not the pixels'.
Bytes HbFrame(uint16_t version, uint32_t width, uint32_t height, uint32_t payload = 2) {
    Bytes f(92 + payload, 0);
    std::memcpy(f.data(), "KXHB", 4);
    std::memcpy(f.data() + 4, &version, 2);
    f[6] = 1, f[7] = 1;
    Put32(f, 8, width);
    Put32(f, 12, height);
    Put32(f, 16, KXCC_PIXEL_MONO8);
    Put32(f, 20, width * height);
    Put32(f, 24, payload);
    for (size_t at = 92; at + 1 < f.size(); at += 2) f[at] = 0xFF;  // 129 zeros
    return f;
}

// The digits of a whole number as the point files write it.
uint64_t Digits(uint64_t v) {
    uint64_t n = 1;
    while (v >= 10) v /= 10, ++n;
    return n;
}

class SdkSizes : public kxtest::CameraTest {
  protected:
    static void SetUpTestSuite() {
        large = new Bytes(68200000, 100);  // touched here, so the children share it resident
    }
    static void TearDownTestSuite() {
        delete large;
        large = nullptr;
    }
    void SetUp() override {
        CameraTest::SetUp();
        scratch = kxtest::ScratchFolder("/tmp/kx-sizes-");
        ASSERT_FALSE(scratch.path().empty()) << "no scratch folder";
        dir = scratch.path();
    }
    void TearDown() override {
        EXPECT_TRUE(scratch.Remove());
        CameraTest::TearDown();
    }

    struct Row {
        std::string label;
        Call call;
        int expected;
        uint64_t legitimate = 0;  // bytes of output a request of this geometry rightly takes
    };

    void Run(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.label);
            Report r;
            std::string failure;
            const auto start = std::chrono::steady_clock::now();
            if (!InChild(h, row.call, row.legitimate, &r, &failure)) {
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count();
                std::printf("[  sizes   ] %-64s %s, %.0f ms\n", row.label.c_str(), failure.c_str(), ms);
                ADD_FAILURE() << failure;
                continue;
            }
            std::printf("[  sizes   ] %-64s status 0x%08X, +%.1f MiB, %.0f ms\n", row.label.c_str(),
                        static_cast<unsigned>(r.status), double(r.grown) / kMiB, r.ms);
            EXPECT_EQ(r.status, row.expected) << std::hex << "0x" << r.status;
            EXPECT_LE(r.grown, row.legitimate + kAllowance) << "resident bytes taken";
            EXPECT_STREQ(r.note, "");
        }
    }

    static inline Bytes* large = nullptr;
    kxtest::ScratchFolder scratch;
    std::string dir;
};

Call SaveEx2(uint16_t w, uint16_t hgt) {
    return [=](void* h, std::string*) {
        static uint8_t data[16], out[256];
        KX_SAVE_IMAGE_PARAM p{};
        p.pData = data, p.nDataLen = sizeof data, p.enPixelType = KXCC_PIXEL_MONO8;
        p.nWidth = w, p.nHeight = hgt;
        p.pImageBuffer = out, p.nBufferSize = sizeof out, p.enImageType = KXCC_IMAGE_BMP;
        return KX_CC_SaveImageEx2(h, &p);
    };
}

Call SaveEx3(const Bytes* data, int64_t format, uint32_t w, uint32_t hgt) {
    return [=](void* h, std::string*) {
        static uint8_t out[256];
        KX_SAVE_IMAGE_PARAM_EX3 p{};
        p.pData = const_cast<uint8_t*>(data->data()), p.nDataLen = static_cast<uint32_t>(data->size());
        p.enPixelType = format, p.nWidth = w, p.nHeight = hgt;
        p.pImageBuffer = out, p.nBufferSize = sizeof out, p.enImageType = KXCC_IMAGE_PNG;
        return KX_CC_SaveImageEx3(h, &p);
    };
}

Call ConvertEx(const Bytes* data, int64_t from, uint32_t w, uint32_t hgt, int64_t to) {
    return [=](void* h, std::string*) {
        static uint8_t out[256];
        KX_CC_PIXEL_CONVERT_PARAM_EX p{};
        p.nWidth = w, p.nHeight = hgt, p.enSrcPixelType = from, p.enDstPixelType = to;
        p.pSrcData = const_cast<uint8_t*>(data->data()), p.nSrcDataLen = static_cast<uint32_t>(data->size());
        p.pDstBuffer = out, p.nDstBufferSize = sizeof out;
        return KX_CC_ConvertPixelTypeEx(h, &p);
    };
}

// Decodes into a buffer of `capacity`; the length it reports must be `reported` (0: not checked).
Call Decode(const Bytes* frame, uint32_t capacity, uint32_t reported) {
    return [=](void* h, std::string* note) {
        Bytes out(capacity, 0xEE);
        KX_CC_HB_DECODE_PARAM p{};
        p.pSrcBuf = const_cast<uint8_t*>(frame->data()), p.nSrcLen = static_cast<uint32_t>(frame->size());
        p.pDstBuf = out.data(), p.nDstBufSize = capacity;
        int status = KX_CC_HB_Decode(h, &p);
        if (reported != 0 && p.nDstBufLen != reported) *note = "reported " + std::to_string(p.nDstBufLen);
        for (uint8_t b : out)
            if (b != 0xEE) {
                *note += " the output was written";
                break;
            }
        return status;
    };
}

Call PointCloud(const Bytes* data, uint32_t perLine, uint32_t lines, int type, uint64_t length) {
    return [=](void* h, std::string* note) {
        Bytes out(64 * 1024, 0xEE);
        KX_CC_SAVE_POINT_CLOUD_PARAM p{};
        p.nLinePntNum = perLine, p.nLineNum = lines, p.enSrcPixelType = KXCC_PIXEL_MONO8;
        p.pSrcData = const_cast<uint8_t*>(data->data()), p.nSrcDataLen = static_cast<uint32_t>(data->size());
        p.pDstBuf = out.data(), p.nDstBufSize = static_cast<uint32_t>(out.size());
        p.enPointCloudFileType = type;
        int status = KX_CC_SavePointCloudData(h, &p);
        if (p.nDstLen != length)
            *note = "reported " + std::to_string(p.nDstLen) + ", not " + std::to_string(length);
        if (out[0] != 0xEE) *note += " the output was written";
        return status;
    };
}

Call Calibrate(const Bytes* data, uint32_t w, uint32_t hgt, uint32_t across, uint32_t down) {
    return [=](void* h, std::string* note) {
        Bytes calib(4096);
        KX_CC_LSC_CALIB_PARAM p{};
        p.nWidth = w, p.nHeight = hgt, p.enPixelType = KXCC_PIXEL_MONO8;
        p.pSrcBuf = const_cast<uint8_t*>(data->data()), p.nSrcBufLen = static_cast<uint32_t>(data->size());
        p.pCalibBuf = calib.data(), p.nCalibBufSize = static_cast<uint32_t>(calib.size());
        p.nSecNumW = across, p.nSecNumH = down, p.nPadCoef = 50, p.nTargetGray = 200;
        int status = KX_CC_LSCCalib(h, &p);
        float gain = 0;
        std::memcpy(&gain, calib.data() + 28, 4);  // every section's mean is the source's 100
        if (status == 0 && gain != 2.0f) *note = "gain " + std::to_string(gain);
        return status;
    };
}

// The lying geometries of the table and their kin over every image function.
TEST_F(SdkSizes, ImageFunctionsCheckTheGeometryBeforeTakingMemory) {
    static const Bytes small(16, 7);
    static const Bytes lyingV1 = HbFrame(1, 65536, 16384), lyingV2 = HbFrame(2, 65536, 16384);
    const Bytes* big = large;
    ASSERT_EQ(big->size(), 68200000u);
    std::vector<Row> rows = {
        {"LSCCalib 68,200,000 x 1 Mono8, 64 x 1 sections", Calibrate(big, 68200000, 1, 64, 1), KXCC_OK},
        {"LSCCalib 1 x 68,200,000 Mono8, 1 x 64 sections", Calibrate(big, 1, 68200000, 1, 64), KXCC_OK},
        {"SaveImageEx2 65535 x 65535 Mono8 of 16 bytes", SaveEx2(65535, 65535), KXCC_E_PARAMETER},
        {"SaveImageEx3 0xFFFFFFFF x 1 Mono8 of 16 bytes", SaveEx3(&small, KXCC_PIXEL_MONO8, 0xFFFFFFFFu, 1),
         KXCC_E_PARAMETER},
        {"SaveImageEx3 0xFFFFFFFF x 0xFFFFFFFF RGBA8 of 16 bytes",
         SaveEx3(&small, KXCC_PIXEL_RGBA8, 0xFFFFFFFFu, 0xFFFFFFFFu), KXCC_E_PARAMETER},
        {"SaveImageEx3 HB_Mono8 whose header says 65536 x 16384",
         SaveEx3(&lyingV2, KXCC_PIXEL_HB_MONO8, 65536, 16384), KXCC_E_BAD_DATA},
        {"SaveImageEx3 HB_Mono8 (version 1) whose header says 65536 x 16384",
         SaveEx3(&lyingV1, KXCC_PIXEL_HB_MONO8, 65536, 16384), KXCC_E_BAD_DATA},
        {"ConvertPixelTypeEx 0xFFFFFFFF x 0xFFFFFFFF Mono8 to RGBA8",
         ConvertEx(&small, KXCC_PIXEL_MONO8, 0xFFFFFFFFu, 0xFFFFFFFFu, KXCC_PIXEL_RGBA8), KXCC_E_PARAMETER},
        {"ConvertPixelTypeEx 65535 x 65535 Mono8 of 16 bytes to RGB8",
         ConvertEx(&small, KXCC_PIXEL_MONO8, 65535, 65535, KXCC_PIXEL_RGB8), KXCC_E_PARAMETER},
        {"ConvertPixelTypeEx HB_Mono8 whose header says 65536 x 16384",
         ConvertEx(&lyingV2, KXCC_PIXEL_HB_MONO8, 65536, 16384, KXCC_PIXEL_MONO8), KXCC_E_BAD_DATA},
        {"HB_Decode of 94 bytes whose header says 65536 x 16384", Decode(&lyingV2, 4096, 0), KXCC_E_BAD_DATA},
        {"HB_Decode (version 1) of 94 bytes whose header says 65536 x 16384", Decode(&lyingV1, 4096, 0),
         KXCC_E_BAD_DATA},
    };
    // As long as a frame of 8192 x 8192 may be: too small a buffer learns the length undecoded, a
    // large enough one costs only the pixels it asked for, and the hash refuses it.
    static const Bytes plausible = HbFrame(2, 8192, 8192, (8192 * 8192 / 129 + 1) * 2);
    rows.push_back({"HB_Decode of a plausible 8192 x 8192 frame into 4 KiB",
                    Decode(&plausible, 4096, 8192 * 8192), KXCC_E_BUFFER_TOO_SMALL});
    rows.push_back({"HB_Decode of a plausible 8192 x 8192 frame that fails its hash",
                    Decode(&plausible, 8192 * 8192, 0), KXCC_E_BAD_DATA, 2 * 8192 * 8192});
    // Transforms: the geometry beyond 32 bits or beyond the data.
    rows.push_back({"RotateImage 0x10000 x 0x10000 Mono8 of 16 bytes",
                    [](void* h, std::string*) {
                        static uint8_t out[16];
                        KX_CC_ROTATE_IMAGE_PARAM p{};
                        p.enPixelType = KXCC_PIXEL_MONO8, p.nWidth = 0x10000, p.nHeight = 0x10000;
                        p.pSrcData = const_cast<uint8_t*>(small.data()), p.nSrcDataLen = 16;
                        p.pDstBuf = out, p.nDstBufSize = 16, p.enRotationAngle = KXCC_ROTATE_90;
                        return KX_CC_RotateImage(h, &p);
                    },
                    KXCC_E_PARAMETER});
    rows.push_back({"FlipImage 0xFFFFFFFF x 2 RGB8 of 16 bytes",
                    [](void* h, std::string*) {
                        static uint8_t out[16];
                        KX_CC_FLIP_IMAGE_PARAM p{};
                        p.enPixelType = KXCC_PIXEL_RGB8, p.nWidth = 0xFFFFFFFFu, p.nHeight = 2;
                        p.pSrcData = const_cast<uint8_t*>(small.data()), p.nSrcDataLen = 16;
                        p.pDstBuf = out, p.nDstBufSize = 16, p.enFlipType = KXCC_FLIP_VERTICAL;
                        return KX_CC_FlipImage(h, &p);
                    },
                    KXCC_E_PARAMETER});
    rows.push_back({"ConvertPixelType 65535 x 65535 BayerRG8 of 16 bytes to BGRA8",
                    [](void* h, std::string*) {
                        static uint8_t out[16];
                        KX_CC_PIXEL_CONVERT_PARAM p{};
                        p.nWidth = 65535, p.nHeight = 65535, p.enSrcPixelType = KXCC_PIXEL_BAYER_RG8;
                        p.pSrcData = const_cast<uint8_t*>(small.data()), p.nSrcDataLen = 16;
                        p.enDstPixelType = KXCC_PIXEL_BGRA8, p.pDstBuffer = out, p.nDstBufferSize = 16;
                        return KX_CC_ConvertPixelType(h, &p);
                    },
                    KXCC_E_PARAMETER});
    rows.push_back({"LSCCorrect by a calibration of 65536 x 65536 Mono8, 16 bytes",
                    [](void* h, std::string*) {
                        static uint8_t out[16];
                        uint32_t header[7] = {0, 65536, 65536, KXCC_PIXEL_MONO8, 1, 1, 1};
                        std::memcpy(header, "KXLS", 4);
                        Bytes calib(sizeof header + 4);
                        std::memcpy(calib.data(), header, sizeof header);
                        KX_CC_LSC_CORRECT_PARAM p{};
                        p.nWidth = 65536, p.nHeight = 65536, p.enPixelType = KXCC_PIXEL_MONO8;
                        p.pSrcBuf = const_cast<uint8_t*>(small.data()), p.nSrcBufLen = 16;
                        p.pDstBuf = out, p.nDstBufSize = 16;
                        p.pCalibBuf = calib.data(), p.nCalibBufLen = static_cast<uint32_t>(calib.size());
                        return KX_CC_LSCCorrect(h, &p);
                    },
                    KXCC_E_PARAMETER});
    rows.push_back({"ImageContrast 65536 x 65536 RGB8 of 16 bytes",
                    [](void* h, std::string*) {
                        static uint8_t out[16];
                        KX_CC_CONTRAST_PARAM p{};
                        p.nWidth = 65536, p.nHeight = 65536, p.enPixelType = KXCC_PIXEL_RGB8;
                        p.pSrcBuf = const_cast<uint8_t*>(small.data()), p.nSrcBufLen = 16;
                        p.pDstBuf = out, p.nDstBufSize = 16, p.nContrastFactor = 100;
                        return KX_CC_ImageContrast(h, &p);
                    },
                    KXCC_E_PARAMETER});
    // Point clouds: 64 Mi points into 64 KiB learn the length without the file being made.
    static const Bytes depth(8192 * 8192, 0);
    const uint64_t points = 8192ull * 8192;
    uint64_t csv = 6 + 1, obj = 2 + Digits(points) + 8 + 1;  // header and end; "# N points\n" and end
    for (uint64_t v = 0; v < 8192; ++v) {
        csv += 2 * 8192 * Digits(v);  // as x on each line and as y of a whole line
        obj += 2 * 8192 * Digits(v);
    }
    csv += points * 4;  // ",", ",0", "\n"
    obj += points * 6;  // "v ", " ", " 0", "\n"
    const std::string plyHeader =
        "ply\nformat binary_little_endian 1.0\nelement vertex 67108864\nproperty float "
        "x\nproperty float y\nproperty float z\nend_header\n";
    rows.push_back({"SavePointCloudData CSV 8192 x 8192 Mono8 into 64 KiB",
                    PointCloud(&depth, 8192, 8192, KXCC_POINT_CLOUD_CSV, csv), KXCC_E_BUFFER_TOO_SMALL});
    rows.push_back({"SavePointCloudData OBJ 8192 x 8192 Mono8 into 64 KiB",
                    PointCloud(&depth, 8192, 8192, KXCC_POINT_CLOUD_OBJ, obj), KXCC_E_BUFFER_TOO_SMALL});
    rows.push_back({"SavePointCloudData PLY 8192 x 8192 Mono8 into 64 KiB",
                    PointCloud(&depth, 8192, 8192, KXCC_POINT_CLOUD_PLY, plyHeader.size() + 12 * points),
                    KXCC_E_BUFFER_TOO_SMALL});
#if !defined(__SANITIZE_ADDRESS__)  // whose allocator ends the process instead of failing
    // A genuine request whose work needs more than the cap allows: the call says so.
    static const Bytes colour(8192 * 4096 * 3, 9);
    rows.push_back({"SaveImageEx3 8192 x 4096 RGB8 with 64 MiB to spare (needs 96)",
                    SaveEx3(&colour, KXCC_PIXEL_RGB8, 8192, 4096), KXCC_E_RESOURCE});
#endif
    Run(rows);
}

// An exception that escapes the work of an entry point anyway becomes a status there: the
// resource status for memory, the unknown status for anything else, zero for the version.
TEST_F(SdkSizes, NoExceptionLeavesAnEntryPoint) {
    kxemu::Override<KxEmu_Override_KX_CC_SaveImageEx3>(
        [](void*, KX_SAVE_IMAGE_PARAM_EX3*) -> int { throw std::bad_alloc(); });
    kxemu::Override<KxEmu_Override_KX_CC_HB_Decode>(
        [](void*, KX_CC_HB_DECODE_PARAM*) -> int { throw std::length_error("vector::reserve"); });
    kxemu::Override<KxEmu_Override_KX_CC_OpenDevice>(
        [](void*, unsigned, unsigned short) -> int { throw std::runtime_error("a fault"); });
    kxemu::Override<KxEmu_Override_KX_CC_GetSDKVersion>([]() -> unsigned { throw 42; });
    KX_SAVE_IMAGE_PARAM_EX3 save{};
    KX_CC_HB_DECODE_PARAM decode{};
    EXPECT_EQ(KX_CC_SaveImageEx3(h, &save), KXCC_E_RESOURCE);
    EXPECT_EQ(KX_CC_HB_Decode(h, &decode), KXCC_E_RESOURCE);
    EXPECT_EQ(KX_CC_OpenDevice(h, KXCC_ACCESS_EXCLUSIVE, 0), KXCC_E_UNKNOWN);
    EXPECT_EQ(KX_CC_GetSDKVersion(), 0u);
    KxEmu_Reset();
    EXPECT_NE(KX_CC_GetSDKVersion(), 0u) << "the function itself again";
}

// A camera's geometry whose frame is beyond 32 bits is refused: its frames would state 0 bytes.
TEST_F(SdkSizes, CameraGeometryBeyondAFrameLengthIsRefused) {
    KXEMU_IMAGE_SETTINGS s = camera.settings;
    s.width = 0x10000, s.height = 0x10000, s.pixelFormat = KXCC_PIXEL_MONO8;
    EXPECT_EQ(KxEmu_SetImageSettings(h, &s), KXCC_E_PARAMETER);
    s.height = 0x8000, s.pixelFormat = KXCC_PIXEL_RGB8;
    EXPECT_EQ(KxEmu_SetImageSettings(h, &s), KXCC_E_PARAMETER) << "6 GiB";
    s.pixelFormat = KXCC_PIXEL_MONO8;
    EXPECT_EQ(KxEmu_SetImageSettings(h, &s), 0) << "2 GiB";
}

TEST_F(SdkSizes, FilesAndRecordingsCheckTheGeometryBeforeTakingMemory) {
    static const Bytes small(16, 7);
    const std::string image = dir + "/huge.png", video = dir + "/video.avi";
    KX_CC_RECORD_PARAM record{};
    record.enPixelType = KXCC_PIXEL_RGB8, record.nWidth = 37000, record.nHeight = 37000;
    record.fFrameRate = 10, record.enRecordFmtType = KXCC_RECORD_AVI, record.strFilePath = video.c_str();
    ASSERT_EQ(KX_CC_StartRecord(h, &record), 0);
    std::vector<Row> rows = {
        {"SaveImageToFile 65535 x 65535 Mono8 of 16 bytes",
         [&](void* h, std::string*) {
             KX_SAVE_IMAGE_TO_FILE_PARAM p{};
             p.enPixelType = KXCC_PIXEL_MONO8, p.pData = const_cast<uint8_t*>(small.data()), p.nDataLen = 16;
             p.nWidth = 65535, p.nHeight = 65535, p.enImageType = KXCC_IMAGE_PNG;
             std::snprintf(p.pImagePath, sizeof p.pImagePath, "%s", image.c_str());
             return KX_CC_SaveImageToFile(h, &p);
         },
         KXCC_E_PARAMETER},
        {"SaveImageToFileEx 0xFFFFFFFF x 0xFFFFFFFF BayerRG8 of 16 bytes",
         [&](void* h, std::string*) {
             KX_SAVE_IMAGE_TO_FILE_PARAM_EX p{};
             p.enPixelType = KXCC_PIXEL_BAYER_RG8, p.pData = const_cast<uint8_t*>(small.data()),
             p.nDataLen = 16;
             p.nWidth = 0xFFFFFFFFu, p.nHeight = 0xFFFFFFFFu, p.enImageType = KXCC_IMAGE_JPEG;
             p.pImagePath = image.c_str();
             return KX_CC_SaveImageToFileEx(h, &p);
         },
         KXCC_E_PARAMETER},
        {"InputOneFrame of 16 bytes into a 37000 x 37000 RGB8 recording",
         [&](void* h, std::string*) {
             KX_CC_INPUT_FRAME_INFO frame{};
             frame.pData = const_cast<uint8_t*>(small.data()), frame.nDataLen = 16;
             return KX_CC_InputOneFrame(h, &frame);
         },
         KXCC_E_PARAMETER},
    };
    Run(rows);
    EXPECT_EQ(KX_CC_StopRecord(h), 0);
    EXPECT_NE(access(image.c_str(), F_OK), 0) << "no image file";
    // A geometry whose frames no frame length can state is refused before a file is made.
    const std::string wide = dir + "/wide.avi";
    record.nWidth = 65535, record.nHeight = 65535, record.strFilePath = wide.c_str();
    EXPECT_EQ(KX_CC_StartRecord(h, &record), KXCC_E_PARAMETER);
    EXPECT_NE(access(wide.c_str(), F_OK), 0);
}

}  // namespace
