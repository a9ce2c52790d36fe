// Device file access and memory through the binding: what the SDK receives, what comes back into
// the holders and arrays, and the refusals that keep the SDK within the Java arrays.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness/jvm.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;

// Swaps the emulator's file and memory functions for overrides that record their arguments in
// g_sdk and play back the status, bytes and lengths a test put there. The tests call the binding's
// Java methods through JNI with holder objects and arrays, then check both directions: what the
// overrides saw and what came back into Java. SetUp resets g_sdk and installs the overrides, so a
// test sets its answers after that and before its call. Refusals are proved by the call counter
// not moving.
#define KX_FILE_SIG "L" KX_DEFINES "KX_CC_FILE_ACCESS;"
#define KX_FILE_EX_SIG "L" KX_DEFINES "KX_CC_FILE_ACCESS_EX;"
#define KX_PROGRESS_SIG "L" KX_DEFINES "KX_CC_FILE_ACCESS_PROGRESS;"

constexpr const char* kFileClass = KX_DEFINES "KX_CC_FILE_ACCESS";
constexpr const char* kFileExClass = KX_DEFINES "KX_CC_FILE_ACCESS_EX";
constexpr const char* kProgressClass = KX_DEFINES "KX_CC_FILE_ACCESS_PROGRESS";
constexpr const char* kFileSig = "(" KX_HANDLE_SIG KX_FILE_SIG ")I";
constexpr const char* kFileExSig = "(" KX_HANDLE_SIG KX_FILE_EX_SIG ")I";
constexpr const char* kProgressSig = "(" KX_HANDLE_SIG KX_PROGRESS_SIG ")I";
// Address and length are both Java longs (J), so neither is narrowed on the way into the binding.
constexpr const char* kMemorySig = "(" KX_HANDLE_SIG "[BJJ)I";

// The overrides record this value and the tests compare it, but neither dereferences it, so it
// need not point at anything.
void* const kSdkHandle = reinterpret_cast<void*>(uintptr_t{0x4B5A0});

// What the SDK received on its last call, and what it does.
struct Sdk {
    int calls = 0;
    void* handle = nullptr;
    // Copied as strings during the call, because the name pointers kept in file and fileEx may no
    // longer be valid once it returns.
    std::string user, device;  // names, "<null>" for none
    KX_CC_FILE_ACCESS file{};
    KX_CC_FILE_ACCESS_EX fileEx{};
    std::vector<uint8_t> received;  // the bytes a write handed over
    int64_t address = 0, length = 0;
    bool bufferWasNull = false;
    int status = 0;
    std::vector<uint8_t> writes;  // what a read writes into the caller's buffer
    uint32_t writtenLength = 0;   // the pFileBufLen a read answers; 0 leaves it
    KX_CC_FILE_ACCESS_PROGRESS progress{};
};
// The overrides capture nothing, so this global is how they share state with the tests; SetUp
// replaces it before each one.
Sdk g_sdk;

// Constructing a std::string from a null pointer is undefined, so null gets a marker text that a
// test can tell from an empty name.
std::string Name(const char* s) {
    return s != nullptr ? s : "<null>";
}

bool Zero(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// Serves both whole-file directions, which take the same struct; a test sees which name went
// where, not which of the two functions ran.
int FileCall(void* h, const KX_CC_FILE_ACCESS* a) {
    ++g_sdk.calls;
    g_sdk.handle = h;
    g_sdk.file = *a;
    g_sdk.user = Name(a->userFileName);
    g_sdk.device = Name(a->devFileName);
    return g_sdk.status;
}

class Files : public JniTest {
  protected:
    void SetUp() override {
        JniTest::SetUp();
        g_sdk = Sdk();
        handle = NewHandle(kSdkHandle);
        KxEmu_Override_KX_CC_FileAccessRead(FileCall);
        KxEmu_Override_KX_CC_FileAccessWrite(FileCall);
        KxEmu_Override_KX_CC_FileAccessReadEx([](void* h, KX_CC_FILE_ACCESS_EX* a) {
            ++g_sdk.calls;
            g_sdk.handle = h;
            // Copied before the answer is written below, so fileEx keeps pFileBufLen as the
            // binding sent it.
            g_sdk.fileEx = *a;
            g_sdk.device = Name(a->devFileName);
            if (!g_sdk.writes.empty()) std::memcpy(a->userFileData, g_sdk.writes.data(), g_sdk.writes.size());
            if (g_sdk.writtenLength != 0) a->pFileBufLen = g_sdk.writtenLength;
            return g_sdk.status;
        });
        KxEmu_Override_KX_CC_FileAccessWriteEx([](void* h, const KX_CC_FILE_ACCESS_EX* a) {
            ++g_sdk.calls;
            g_sdk.handle = h;
            g_sdk.fileEx = *a;
            g_sdk.device = Name(a->devFileName);
            g_sdk.bufferWasNull = a->userFileData == nullptr;
            // received keeps its earlier content when the buffer is null, which is why
            // bufferWasNull is recorded separately.
            if (a->userFileData != nullptr)
                g_sdk.received.assign(a->userFileData, a->userFileData + a->pFileBufLen);
            return g_sdk.status;
        });
        KxEmu_Override_KX_CC_GetFileAccessProgress([](void* h, KX_CC_FILE_ACCESS_PROGRESS* p) {
            ++g_sdk.calls;
            g_sdk.handle = h;
            EXPECT_TRUE(Zero(reinterpret_cast<const uint8_t*>(p), sizeof *p))
                << "zero-filled before the call";
            *p = g_sdk.progress;
            return g_sdk.status;
        });
        KxEmu_Override_KX_CC_ReadMemory([](void* h, void* buffer, int64_t address, int64_t length) {
            ++g_sdk.calls;
            g_sdk.handle = h;
            g_sdk.address = address;
            g_sdk.length = length;
            if (!g_sdk.writes.empty()) std::memcpy(buffer, g_sdk.writes.data(), g_sdk.writes.size());
            return g_sdk.status;
        });
        KxEmu_Override_KX_CC_WriteMemory([](void* h, const void* buffer, int64_t address, int64_t length) {
            ++g_sdk.calls;
            g_sdk.handle = h;
            g_sdk.address = address;
            g_sdk.length = length;
            auto bytes = static_cast<const uint8_t*>(buffer);
            // Copies the bytes while the pointer is valid; length has to be non-negative here,
            // which the refusal tests hold the binding to.
            g_sdk.received.assign(bytes, bytes + length);
            return g_sdk.status;
        });
    }

    jobject FileHolder(const char* user, const char* device) {
        jobject f = NewObject(kFileClass);
        SetText(f, "userFileName", user);
        SetText(f, "devFileName", device);
        return f;
    }
    // Size and length are set independently of the array's real length, so a test can claim more
    // than the array holds. A null data or device leaves that field null.
    jobject FileExHolder(jbyteArray data, jint size, jint length, const char* device = "UserData") {
        jobject f = NewObject(kFileExClass);
        env->SetObjectField(f, FieldId(f, "userFileData", "[B"), data);
        env->SetIntField(f, FieldId(f, "pFileBufSize", "I"), size);
        env->SetIntField(f, FieldId(f, "pFileBufLen", "I"), length);
        SetText(f, "devFileName", device);
        return f;
    }
    void SetText(jobject obj, const char* name, const char* text) {
        jstring s = text != nullptr ? Str(text) : nullptr;
        env->SetObjectField(obj, FieldId(obj, name, "Ljava/lang/String;"), s);
    }
    jbyteArray Array(const std::vector<uint8_t>& bytes) {
        jbyteArray a = env->NewByteArray(static_cast<jsize>(bytes.size()));
        env->SetByteArrayRegion(a, 0, static_cast<jsize>(bytes.size()),
                                reinterpret_cast<const jbyte*>(bytes.data()));
        return a;
    }
    jint ReadEx(jobject holder) { return CallStatus("KX_CC_FileAccessReadEx", kFileExSig, handle, holder); }
    jint WriteEx(jobject holder) { return CallStatus("KX_CC_FileAccessWriteEx", kFileExSig, handle, holder); }
    // Serves both memory methods, since they share one signature; a null buffer goes to the
    // binding as a null array.
    jint Memory(const char* method, jbyteArray buffer, jlong address, jlong length) {
        return CallStatus(method, kMemorySig, handle, buffer, address, length);
    }

    jobject handle = nullptr;
};

TEST_F(Files, ANullHandleOrHolderIsRefusedBeforeTheSdk) {
    const struct {
        const char* method;
        const char* signature;
        const char* holderClass;
    } methods[] = {
        {"KX_CC_FileAccessRead", kFileSig, kFileClass},
        {"KX_CC_FileAccessWrite", kFileSig, kFileClass},
        {"KX_CC_FileAccessReadEx", kFileExSig, kFileExClass},
        {"KX_CC_FileAccessWriteEx", kFileExSig, kFileExClass},
        {"KX_CC_GetFileAccessProgress", kProgressSig, kProgressClass},
    };
    for (const auto& m : methods) {
        LocalFrame frame(env);
        SCOPED_TRACE(m.method);
        EXPECT_EQ(CallStatus(m.method, m.signature, kNoObject, NewObject(m.holderClass)), ERR_HANDLE);
        EXPECT_EQ(CallStatus(m.method, m.signature, handle, kNoObject), ERR_PARAMETER);
    }
    for (const char* method : {"KX_CC_ReadMemory", "KX_CC_WriteMemory"}) {
        EXPECT_EQ(CallStatus(method, kMemorySig, kNoObject, env->NewByteArray(4), jlong{0}, jlong{4}),
                  ERR_HANDLE);
        // A null array is refused even for length 0, unlike the buffer write, which lets that pair
        // through.
        EXPECT_EQ(Memory(method, nullptr, 0, 0), ERR_PARAMETER) << method;
    }
    EXPECT_EQ(g_sdk.calls, 0);
}

TEST_F(Files, AWholeFileTransferHandsTheSdkBothNamesOrRefusesANullOne) {
    for (const char* method : {"KX_CC_FileAccessRead", "KX_CC_FileAccessWrite"}) {
        LocalFrame frame(env);
        SCOPED_TRACE(method);
        // Cleared for each method so that the single call counted at the end is this method's own.
        g_sdk = Sdk();
        g_sdk.status = KXCC_E_NOT_FOUND;
        // The bytes C3 A9 are the UTF-8 form of one accented letter and must reach the SDK
        // unchanged.
        EXPECT_EQ(CallStatus(method, kFileSig, handle, FileHolder("/tmp/h\xC3\xA9.bin", "UserSet1")),
                  KXCC_E_NOT_FOUND);
        EXPECT_EQ(g_sdk.handle, kSdkHandle);
        EXPECT_EQ(g_sdk.user, "/tmp/h\xC3\xA9.bin");
        EXPECT_EQ(g_sdk.device, "UserSet1");
        EXPECT_TRUE(Zero(g_sdk.file.reserved, sizeof g_sdk.file.reserved));
        EXPECT_EQ(CallStatus(method, kFileSig, handle, FileHolder(nullptr, "UserSet1")), ERR_PARAMETER);
        EXPECT_EQ(CallStatus(method, kFileSig, handle, FileHolder("/tmp/x", nullptr)), ERR_PARAMETER);
        // Only the first of the three calls got through; the two with a null name stopped before
        // the SDK.
        EXPECT_EQ(g_sdk.calls, 1);
    }
}

TEST_F(Files, ABufferReadMayFillNoMoreThanTheArrayHolds) {
    // Where there is an array it has 16 bytes. A size of 17 is one too many, and -1 read as
    // unsigned is 4294967295, so both would let the SDK write past the end.
    const struct {
        const char* label;
        bool array;
        jint size;
        const char* device;
    } refused[] = {
        {"no array", false, 0, "UserData"},
        {"size beyond the array", true, 17, "UserData"},
        {"negative size, unsigned beyond it", true, -1, "UserData"},
        {"no name", true, 4, nullptr},
    };
    for (const auto& r : refused) {
        LocalFrame frame(env);
        SCOPED_TRACE(r.label);
        jobject holder = FileExHolder(r.array ? env->NewByteArray(16) : nullptr, r.size, 9, r.device);
        EXPECT_EQ(ReadEx(holder), ERR_PARAMETER);
        EXPECT_EQ(Int(holder, "pFileBufLen"), 9) << "nothing written";
    }
    EXPECT_EQ(g_sdk.calls, 0);

    g_sdk.writes = {1, 2, 3, 4, 5};
    g_sdk.writtenLength = 5;
    jbyteArray data = env->NewByteArray(16);
    // 1234 is a stale length in the holder; it must not reach the SDK and must be replaced by the
    // 5 the SDK answers.
    jobject holder = FileExHolder(data, 16, 1234, "UserSet2");
    EXPECT_EQ(ReadEx(holder), 0);
    EXPECT_EQ(g_sdk.fileEx.pFileBufSize, 16u);
    EXPECT_EQ(g_sdk.fileEx.pFileBufLen, 0u) << "the request is zero-filled, not Java's length";
    EXPECT_NE(g_sdk.fileEx.userFileData, nullptr);
    EXPECT_EQ(g_sdk.device, "UserSet2");
    EXPECT_TRUE(Zero(g_sdk.fileEx.reserved, sizeof g_sdk.fileEx.reserved));
    EXPECT_EQ(Int(holder, "pFileBufLen"), 5);
    std::vector<uint8_t> want(16, 0);
    std::memcpy(want.data(), g_sdk.writes.data(), 5);
    EXPECT_EQ(Bytes(data), want);
}

TEST_F(Files, AFailedBufferReadStillCopiesBackWhatTheSdkLeft) {
    // The holder starts with 55. An answer of 0 leaves the zero the binding sent, so the field
    // becomes 0; 0xFFFFFFFF has the same 32 bits as -1 and comes back as that.
    const struct {
        uint32_t answered;
        jint length;
    } cases[] = {{0, 0}, {77, 77}, {0xFFFFFFFFu, -1}};
    for (const auto& c : cases) {
        LocalFrame frame(env);
        g_sdk.status = KXCC_E_BUFFER_TOO_SMALL;
        g_sdk.writes = {9, 8};
        g_sdk.writtenLength = c.answered;
        jbyteArray data = env->NewByteArray(4);
        jobject holder = FileExHolder(data, 4, 55);
        EXPECT_EQ(ReadEx(holder), KXCC_E_BUFFER_TOO_SMALL);
        EXPECT_EQ(Int(holder, "pFileBufLen"), c.length);
        EXPECT_EQ(Bytes(data), (std::vector<uint8_t>{9, 8, 0, 0}));
    }
}

TEST_F(Files, ABufferWriteSendsNoMoreThanTheArrayHolds) {
    // The limit here is pFileBufLen against the array: 9 of 8 bytes is refused, and -1 counts as
    // 4294967295.
    const struct {
        const char* label;
        int array;  // its length; -1 for none
        jint length;
    } refused[] = {
        {"length beyond the array", 8, 9},
        {"negative length, unsigned beyond it", 8, -1},
        {"no array, some length", -1, 1},
    };
    for (const auto& r : refused) {
        LocalFrame frame(env);
        SCOPED_TRACE(r.label);
        jobject holder = FileExHolder(r.array >= 0 ? env->NewByteArray(r.array) : nullptr, 8, r.length);
        EXPECT_EQ(WriteEx(holder), ERR_PARAMETER);
    }
    EXPECT_EQ(WriteEx(FileExHolder(env->NewByteArray(8), 8, 8, nullptr)), ERR_PARAMETER);
    EXPECT_EQ(g_sdk.calls, 0);

    std::vector<uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02};
    // A write is bounded by its length, not by the size, so 0x7FFFFFFF passes although the array
    // has 6 bytes; of those, only the first 4 are sent.
    EXPECT_EQ(WriteEx(FileExHolder(Array(data), 0x7FFFFFFF, 4, "UserSet3")), 0);
    EXPECT_EQ(g_sdk.received, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(g_sdk.fileEx.pFileBufSize, 0x7FFFFFFFu) << "the size goes as given";
    EXPECT_EQ(g_sdk.fileEx.pFileBufLen, 4u);
    EXPECT_EQ(g_sdk.device, "UserSet3");
    EXPECT_TRUE(Zero(g_sdk.fileEx.reserved, sizeof g_sdk.fileEx.reserved));
}

TEST_F(Files, AnEmptyWriteWithoutAnArrayReachesTheSdkWithANullBuffer) {
    // The SDK's own refusal comes back here; the call count of 1 tells it from one made by the
    // binding.
    g_sdk.status = KXCC_E_PARAMETER;
    EXPECT_EQ(WriteEx(FileExHolder(nullptr, 123, 0)), KXCC_E_PARAMETER);
    EXPECT_EQ(g_sdk.calls, 1);
    EXPECT_TRUE(g_sdk.bufferWasNull);
    EXPECT_EQ(g_sdk.fileEx.pFileBufSize, 123u);
    EXPECT_EQ(g_sdk.fileEx.pFileBufLen, 0u);
}

TEST_F(Files, ProgressCarriesAll64BitsWhateverTheSdkAnswers) {
    for (int status : {0, KXCC_E_CALL_ORDER}) {
        LocalFrame frame(env);
        g_sdk.status = status;
        // Needs 33 bits: cut to 32 it would read 0x23456789. Both statuses must deliver it, so the
        // copy back cannot depend on success.
        g_sdk.progress.completed = 0x123456789LL;
        g_sdk.progress.total = INT64_MAX;
        jobject progress = NewObject(kProgressClass);
        EXPECT_EQ(CallStatus("KX_CC_GetFileAccessProgress", kProgressSig, handle, progress), status);
        EXPECT_EQ(Long(progress, "completed"), 0x123456789LL);
        EXPECT_EQ(Long(progress, "total"), INT64_MAX);
        EXPECT_EQ(g_sdk.handle, kSdkHandle);
    }
}

TEST_F(Files, MemoryLengthsStayWithinTheArrayAndAddressesKeepAll64Bits) {
    for (const char* method : {"KX_CC_ReadMemory", "KX_CC_WriteMemory"}) {
        LocalFrame frame(env);
        SCOPED_TRACE(method);
        g_sdk = Sdk();
        // 0x100000008 cut to 32 bits is 8 and would fit the array, so the check has to be made on
        // the full 64 bits.
        for (jlong length : {jlong{-1}, jlong{9}, jlong{INT64_MIN}, jlong{0x100000008LL}})
            EXPECT_EQ(Memory(method, env->NewByteArray(8), 0, length), ERR_PARAMETER) << length;
        EXPECT_EQ(g_sdk.calls, 0);
        // The binding is expected to pass addresses on unjudged: even -1 goes through, and
        // 0x100000000 would arrive as 0 if narrowed.
        for (jlong address : {jlong{0x123456789ABCDEF0LL}, jlong{-1}, jlong{0x100000000LL}}) {
            EXPECT_EQ(Memory(method, env->NewByteArray(8), address, 8), 0);
            EXPECT_EQ(g_sdk.address, address);
            EXPECT_EQ(g_sdk.length, 8);
            EXPECT_EQ(g_sdk.handle, kSdkHandle);
        }
    }
}

TEST_F(Files, MemoryBytesReachTheArrayOrTheSdk) {
    // Three bytes for an array of four: the last stays 0, and the first three must arrive despite
    // the error status.
    g_sdk.writes = {0x11, 0x22, 0x33};
    g_sdk.status = KXCC_E_PARAMETER;
    jbyteArray read = env->NewByteArray(4);
    EXPECT_EQ(Memory("KX_CC_ReadMemory", read, 0x100, 4), KXCC_E_PARAMETER);
    EXPECT_EQ(Bytes(read), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0})) << "also after a failure";
    g_sdk.status = 0;
    // Length 3 of a 4-byte array: the trailing 8 must not be sent.
    EXPECT_EQ(Memory("KX_CC_WriteMemory", Array({5, 6, 7, 8}), 0x1000, 3), 0);
    EXPECT_EQ(g_sdk.received, (std::vector<uint8_t>{5, 6, 7}));
}

}  // namespace
