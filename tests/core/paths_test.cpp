// Paths reach the SDK as the platform's bytes: standard UTF-8, a supplementary character as its four
// bytes, for every native that takes a host path as an argument or in a record field. A path that
// names no file faithfully (a NUL, an unpaired surrogate) is refused before the SDK.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/camera.h"
#include "harness/jvm.h"
#include "harness/scratch.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;

void* const kSdkHandle = reinterpret_cast<void*>(uintptr_t{0x7A110u});
constexpr jint kSdkStatus = 0x2345;

// What the SDK was handed as the path on its last call.
struct Seen {
    int calls = 0;
    std::string path;
};
Seen g_seen;

int Keep(const char* path) {
    ++g_seen.calls;
    g_seen.path = path != nullptr ? path : "<null>";
    return kSdkStatus;
}

#define STRING_SIG "Ljava/lang/String;"
#define LIST_SIG "Ljava/util/ArrayList;"

class Paths : public JniTest {
  protected:
    // One native that takes a path: how the SDK's side is watched, and how the path is handed
    // over. `call` answers the status, or the thrown exception's code for a native that throws.
    struct Native {
        const char* name;
        std::function<void()> watch;
        std::function<jint(jstring)> call;
        size_t capacity = 0;  // the record's own field for the path: bytes with the zero; 0 for none
        jint forNull = ERR_PARAMETER;
    };

    void SetUp() override {
        JniTest::SetUp();
        g_seen = Seen();
        handle = NewHandle(kSdkHandle);
    }

    jint Status(const char* method, const char* sig, jstring path) {
        return CallStatus(method, sig, path);
    }
    jint WithHandle(const char* method, const char* sig, jstring path) {
        return CallStatus(method, sig, handle, path);
    }
    // The code of the CameraControlException the call threw; 0 when it returned.
    jint Thrown(std::function<jobject()> call) {
        call();
        jthrowable thrown = TakeException();
        if (thrown == nullptr) return 0;
        return env->GetIntField(thrown, FieldId(thrown, "errCode", "I"));
    }
    jobject Request(const char* cls, const char* pathField, jstring path) {
        jobject r = NewObject((std::string(KX_DEFINES) + cls).c_str());
        jfieldID data = env->GetFieldID(env->GetObjectClass(r), "data", "[B");
        if (data != nullptr) {
            env->SetObjectField(r, data, env->NewByteArray(16));
            env->SetIntField(r, FieldId(r, "dataLen", "I"), 16);
        } else {
            env->ExceptionClear();
        }
        env->SetObjectField(r, FieldId(r, pathField, STRING_SIG), path);
        return r;
    }
    jint WithRequest(const char* method, const char* cls, const char* pathField, jstring path) {
        std::string sig = std::string("(" KX_HANDLE_SIG "L" KX_DEFINES) + cls + ";)I";
        return CallStatus(method, sig.c_str(), handle, Request(cls, pathField, path));
    }

    std::vector<Native> Natives() {
        using kxemu::Override;
        const char* const hs = "(" KX_HANDLE_SIG STRING_SIG ")I";
        return {
            {"KX_CC_UnloadGenTLLibrary", [] { KxEmu_Override_KX_CC_UnloadGenTLLibrary(Keep); },
             [=](jstring p) { return Status("KX_CC_UnloadGenTLLibrary", "(" STRING_SIG ")I", p); }},
            {"KX_CC_LocalUpgrade",
             [] { Override<KxEmu_Override_KX_CC_LocalUpgrade>([](void*, const char* p) { return Keep(p); }); },
             [=](jstring p) { return WithHandle("KX_CC_LocalUpgrade", hs, p); }},
            {"KX_CC_FeatureSave",
             [] { Override<KxEmu_Override_KX_CC_FeatureSave>([](void*, const char* p) { return Keep(p); }); },
             [=](jstring p) { return WithHandle("KX_CC_FeatureSave", hs, p); }},
            {"KX_CC_FeatureLoad",
             [] { Override<KxEmu_Override_KX_CC_FeatureLoad>([](void*, const char* p) { return Keep(p); }); },
             [=](jstring p) { return WithHandle("KX_CC_FeatureLoad", hs, p); }},
            {"KX_CC_FeatureSaveEx",
             [] {
                 Override<KxEmu_Override_KX_CC_FeatureSaveEx>(
                     [](void*, const char* p, const KXCC_NODE_LIST*) { return Keep(p); });
             },
             [=](jstring p) {
                 return CallStatus("KX_CC_FeatureSaveEx", "(" KX_HANDLE_SIG STRING_SIG "[Ljava/lang/Object;)I",
                                   handle, p, kNoObject);
             }},
            {"KX_CC_FeatureLoadEx",
             [] {
                 Override<KxEmu_Override_KX_CC_FeatureLoadEx>(
                     [](void*, const char* p, KXCC_FEATURE_LOAD_RESULT*) { return Keep(p); });
             },
             [=](jstring p) {
                 return Thrown([&] {
                     return CallObject("KX_CC_FeatureLoadEx", "(" KX_HANDLE_SIG STRING_SIG ")" LIST_SIG, handle, p);
                 });
             }},
            {"KX_CC_EnumInterfacesByGenTL",
             [] {
                 Override<KxEmu_Override_KX_CC_EnumInterfacesByGenTL>(
                     [](KX_GENTL_IF_INFO_LIST*, const char* p) { return Keep(p); });
             },
             [=](jstring p) {
                 return Thrown([&] { return CallObject("KX_CC_EnumInterfacesByGenTL", "(" STRING_SIG ")" LIST_SIG, p); });
             }},
            {"KX_CC_SaveImageToFile",
             [] {
                 Override<KxEmu_Override_KX_CC_SaveImageToFile>(
                     [](void*, KX_SAVE_IMAGE_TO_FILE_PARAM* r) { return Keep(r->pImagePath); });
             },
             [=](jstring p) {
                 return WithRequest("KX_CC_SaveImageToFile", "KX_SAVE_IMAGE_TO_FILE_PARAM", "imagePath", p);
             },
             sizeof(KX_SAVE_IMAGE_TO_FILE_PARAM::pImagePath)},
            {"KX_CC_SaveImageToFileEx",
             [] {
                 Override<KxEmu_Override_KX_CC_SaveImageToFileEx>(
                     [](void*, KX_SAVE_IMAGE_TO_FILE_PARAM_EX* r) { return Keep(r->pImagePath); });
             },
             [=](jstring p) {
                 return WithRequest("KX_CC_SaveImageToFileEx", "KX_SAVE_IMAGE_TO_FILE_PARAM_EX", "imagePath", p);
             }},
            {"KX_CC_StartRecord",
             [] {
                 Override<KxEmu_Override_KX_CC_StartRecord>(
                     [](void*, KX_CC_RECORD_PARAM* r) { return Keep(r->strFilePath); });
             },
             [=](jstring p) { return WithRequest("KX_CC_StartRecord", "KX_CC_RECORD_PARAM", "strFilePath", p); }},
            {"KX_CC_FileAccessRead",
             [] {
                 Override<KxEmu_Override_KX_CC_FileAccessRead>(
                     [](void*, const KX_CC_FILE_ACCESS* a) { return Keep(a->userFileName); });
             },
             [=](jstring p) { return FileAccess("KX_CC_FileAccessRead", p); }},
            {"KX_CC_FileAccessWrite",
             [] {
                 Override<KxEmu_Override_KX_CC_FileAccessWrite>(
                     [](void*, const KX_CC_FILE_ACCESS* a) { return Keep(a->userFileName); });
             },
             [=](jstring p) { return FileAccess("KX_CC_FileAccessWrite", p); }},
        };
    }

    jint FileAccess(const char* method, jstring path) {
        jobject a = NewObject(KX_DEFINES "KX_CC_FILE_ACCESS");
        env->SetObjectField(a, FieldId(a, "userFileName", STRING_SIG), path);
        env->SetObjectField(a, FieldId(a, "devFileName", STRING_SIG), Str("UserSet1"));
        return CallStatus(method, "(" KX_HANDLE_SIG "L" KX_DEFINES "KX_CC_FILE_ACCESS;)I", handle, a);
    }

    jstring Utf16(const std::u16string& s) {
        return env->NewString(reinterpret_cast<const jchar*>(s.data()), static_cast<jsize>(s.size()));
    }

    jobject handle = nullptr;
};

std::u16string Repeat(const std::u16string& s, int n) {
    std::u16string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

const std::string kSmile = "\xF0\x9F\x98\x80";  // U+1F600 in UTF-8

TEST_F(Paths, EveryPathReachesTheSdkAsStandardUtf8) {
    const struct {
        const char* what;
        std::u16string path;
        std::string bytes;
    } cases[] = {
        {"ASCII", u"/tmp/frame-1.png", "/tmp/frame-1.png"},
        {"a supplementary character", u"/tmp/smile-\U0001F600.png", "/tmp/smile-" + kSmile + ".png"},
        {"two- and three-byte characters", u"/tmp/Gr\u00FC\u00DFe/\u65E5\u672C.bmp",
         "/tmp/Gr\xC3\xBC\xC3\x9F" "e/\xE6\x97\xA5\xE6\x9C\xAC.bmp"},
        // 255 bytes in UTF-8, 381 in modified UTF-8: it fits a 256-byte field only as the former.
        {"63 emoji and abc", Repeat(u"\U0001F600", 63) + u"abc", Repeat(kSmile, 63) + "abc"},
    };
    for (const Native& n : Natives()) {
        SCOPED_TRACE(n.name);
        n.watch();
        for (const auto& c : cases) {
            LocalFrame frame(env);
            SCOPED_TRACE(c.what);
            g_seen = Seen();
            EXPECT_EQ(n.call(Utf16(c.path)), kSdkStatus);
            ASSERT_EQ(g_seen.calls, 1);
            EXPECT_EQ(g_seen.path, c.bytes);
        }
        // Far longer than any buffer the conversion keeps inline.
        LocalFrame frame(env);
        g_seen = Seen();
        jint status = n.call(Utf16(u"/tmp/" + Repeat(u"\U0001F600\u00E9", 700)));
        if (n.capacity != 0) {
            EXPECT_EQ(status, ERR_PARAMETER) << "a path longer than the record's field";
            EXPECT_EQ(g_seen.calls, 0);
        } else {
            EXPECT_EQ(status, kSdkStatus);
            EXPECT_EQ(g_seen.path, "/tmp/" + Repeat(kSmile + "\xC3\xA9", 700));
        }
        KxEmu_Reset();
    }
}

TEST_F(Paths, APathWithANulOrAnUnpairedSurrogateIsRefusedBeforeTheSdk) {
    const struct {
        const char* what;
        std::u16string path;
    } cases[] = {
        {"a NUL inside", std::u16string(u"/tmp/a\0b.png", 12)},
        {"a NUL last", std::u16string(u"/tmp/a.png\0", 11)},
        {"a high surrogate alone", u"/tmp/\xD83D.png"},
        {"a high surrogate last", u"/tmp/a\xD83D"},
        {"a low surrogate alone", u"/tmp/\xDE00.png"},
        {"a pair reversed", u"/tmp/\xDE00\xD83D.png"},
        {"two high surrogates", u"/tmp/\xD83D\xD83D\xDE00"},
        {"a NUL far in", Repeat(u"\u00E9", 500) + std::u16string(1, u'\0')},
    };
    for (const Native& n : Natives()) {
        SCOPED_TRACE(n.name);
        n.watch();
        for (const auto& c : cases) {
            LocalFrame frame(env);
            SCOPED_TRACE(c.what);
            g_seen = Seen();
            EXPECT_EQ(n.call(Utf16(c.path)), ERR_PARAMETER);
            EXPECT_EQ(g_seen.calls, 0) << "the SDK was called with " << g_seen.path;
        }
        LocalFrame frame(env);
        EXPECT_EQ(n.call(nullptr), n.forNull) << "a null path";
        EXPECT_EQ(g_seen.calls, 0);
        KxEmu_Reset();
    }
}

// The emulator's own feature save, with no override: the file a Java user names is the file on
// disk, found by its UTF-8 bytes, and no file appears under the surrogates' bytes.
TEST_F(Paths, AFeatureFileNamedWithAnEmojiIsFoundByItsName) {
    const ScratchFolder folder("/tmp/kx-paths-");
    ASSERT_FALSE(folder.path().empty()) << "no scratch folder";
    ScopedCamera camera;
    ASSERT_TRUE(camera.Open());
    jobject h = NewHandle(camera.Handle());
    const std::string& dir = folder.path();
    std::u16string name(dir.begin(), dir.end());
    jint status = CallStatus("KX_CC_FeatureSave", "(" KX_HANDLE_SIG STRING_SIG ")I", h,
                             Utf16(name + u"/smile-\U0001F600.txt"));
    EXPECT_EQ(status, 0);
    std::string utf8 = dir + "/smile-" + kSmile + ".txt";
    std::string cesu = dir + "/smile-\xED\xA0\xBD\xED\xB8\x80.txt";
    struct stat st;
    EXPECT_EQ(stat(utf8.c_str(), &st), 0) << "no file " << utf8;
    EXPECT_NE(stat(cesu.c_str(), &st), 0) << "a file under the modified-UTF-8 bytes";
}

}  // namespace
