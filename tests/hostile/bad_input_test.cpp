// Every native method of KxCameraControl, found by reflection, called with one bad argument at a
// time and the others well-formed: nulls, texts longer than any SDK field or not UTF-16, shared
// boxes where a box is written, foreign objects where an Object is taken, forged and destroyed
// Handles, lengths that overstate their array. Each row must answer a defined status or throw
// CameraControlException (ERR_HANDLE or ERR_PARAMETER where the library refuses the argument),
// leave no other exception pending, make the JVM print no JNI warning and, once its Handles are
// destroyed, leave the library holding the global references it held before. The rows run once
// against the emulated camera and once against an SDK that writes every buffer and record it is
// handed in full and answers with hostile contents.
#include "hostile/bad_input.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <set>
#include <sstream>

#include "harness/scratch.h"
#include "hostile/guarded_sdk.h"

namespace kxtest::hostile {
namespace {

struct Native {
    std::string name, signature, returnType;
    std::vector<std::string> params;

    std::string Label() const {
        std::string s = name + "(";
        for (size_t i = 0; i < params.size(); ++i)
            s += (i ? ", " : "") + params[i].substr(params[i].find_last_of(".$") + 1);
        return s + ")";
    }
    bool ReturnsStatus() const { return returnType == "int"; }
};

// Methods whose int states the length of an array argument, and those whose array and int are
// unrelated; a method with both an array and an int must be in one of the two.
struct LengthArgument {
    const char* method;
    size_t length, array;
};
constexpr LengthArgument kLengthArguments[] = {
    {"KX_CC_GetImageForRGB", 2, 1},
    {"KX_CC_GetImageForBGR", 2, 1},
    {"deviceText", 2, 0},
};
const std::set<std::string> kIntIsNoLength = {"KX_CC_GetOneFrameTimeout", "KX_CC_GetBitmapTimeout",
                                              "fetchOneFrame", "lendImageBuffer",  // time-outs
                                              "giveBackImageBuffer",               // a pixel type
                                              "listDevices", "listDevicesOf",      // masks and sort methods
                                              "listDevicesSorted"};

// Methods that return the SDK's answer, not a status, and what a null Handle gives where that is
// not ERR_HANDLE.
const std::set<std::string> kAnswers = {"KX_CC_EnumerateTls", "KX_CC_GetOptimalPacketSize",
                                        "KX_CC_IsDeviceConnected", "KX_CC_IsDeviceAccessible"};
const std::map<std::string, jint> kNullHandleAnswer = {{"KX_CC_IsDeviceConnected", 0}};

bool Defined(jint status) {
    static const std::set<jint> known = {0,
                                         ERR_HANDLE,
                                         ERR_SUPPORT,
                                         ERR_PARAMETER,
                                         ERR_RESOURCE,
                                         static_cast<jint>(0x80000008u),  // ERR_LOOKUP
                                         ERR_BUFFER,
                                         static_cast<jint>(0x800000FFu),  // ERR_UNKNOWN
                                         KXCC_E_INVALID_HANDLE,
                                         KXCC_E_CALL_ORDER,
                                         KXCC_E_NO_DATA,
                                         KXCC_E_PARAMETER,
                                         KXCC_E_NOT_SUPPORTED,
                                         KXCC_E_ACCESS_DENIED,
                                         KXCC_E_NOT_FOUND,
                                         KXCC_E_RESOURCE,
                                         KXCC_E_NOT_CONNECTED,
                                         KXCC_E_ACCESS_MODE,
                                         KXCC_E_IO};  // a host file that cannot be written or read
    return known.count(status) != 0;
}

std::string Hex(jint v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
    return text;
}

enum class Sdk { EmulatedCamera, Guarded };

class BadInputSuite : public BadInput {
  protected:
    void SetUp() override {
        BadInput::SetUp();
        ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
        scratch_ = kxtest::ScratchFolder("/tmp/kx-bad-input-");
        ASSERT_FALSE(scratch_.path().empty()) << "no scratch folder";
        ASSERT_EQ(chdir(scratch_.path().c_str()), 0);  // the feature files and logs that rows write land here
        api_ = static_cast<jclass>(env->NewGlobalRef(FindClass(kApiClass)));
        natives_ = Natives();
        void* wrapper = dlopen(KX_WRAPPER_PATH, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(wrapper, nullptr) << dlerror();
        liveGlobalRefs_ = reinterpret_cast<long (*)()>(dlsym(wrapper, "KxWrapperLiveGlobalRefs"));
        dlclose(wrapper);
        ASSERT_NE(liveGlobalRefs_, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(home_), 0);
        scratch_.Remove();
        env->DeleteGlobalRef(api_);
        BadInput::TearDown();
    }

    std::vector<Native> Natives() {
        auto lines = static_cast<jobjectArray>(
            HostileCall("natives", "(Ljava/lang/Class;)[Ljava/lang/String;", FindClass(kApiClass)));
        std::vector<Native> out;
        for (jsize i = 0; lines != nullptr && i < env->GetArrayLength(lines); ++i) {
            auto s = static_cast<jstring>(env->GetObjectArrayElement(lines, i));
            std::istringstream words(Utf(s));
            env->DeleteLocalRef(s);
            Native n;
            words >> n.name >> n.signature >> n.returnType;
            for (std::string p; words >> p;) n.params.push_back(p);
            out.push_back(n);
        }
        return out;
    }

    // The kinds of a method's parameters; none when the table lacks one (the type test says which).
    std::vector<const Kind*> KindsOf(const Native& m) {
        std::vector<const Kind*> out;
        for (const std::string& p : m.params) {
            auto at = ArgumentKinds().find(p);
            if (at == ArgumentKinds().end()) return {};
            out.push_back(&at->second);
        }
        return out;
    }

    // Every row of every method against one SDK; answers the number of rows.
    int RunAll(Sdk sdk) {
        rows_ = 0;
        for (const Native& m : natives_) {
            std::vector<const Kind*> kinds = KindsOf(m);
            if (kinds.size() != m.params.size()) continue;  // reported by the type test
            std::vector<const Variant*> none(m.params.size(), nullptr);
            RunRow(m, kinds, none, "well-formed arguments", sdk);
            for (size_t i = 0; i < kinds.size(); ++i) {
                for (const Variant& v : kinds[i]->hostile) {
                    std::vector<const Variant*> one = none;
                    one[i] = &v;
                    RunRow(m, kinds, one, "argument " + std::to_string(i) + " " + v.label, sdk);
                }
            }
            for (const Variant& v : LengthVariants(m)) {
                std::vector<const Variant*> one = none;
                one[LengthArgumentOf(m)->length] = &v;
                RunRow(m, kinds, one, "length " + v.label, sdk);
            }
        }
        return rows_;
    }

    static const LengthArgument* LengthArgumentOf(const Native& m) {
        for (const LengthArgument& l : kLengthArguments)
            if (m.name == l.method) return &l;
        return nullptr;
    }

    static std::vector<Variant> LengthVariants(const Native& m) {
        if (LengthArgumentOf(m) == nullptr) return {};
        std::vector<Variant> v;
        const std::pair<const char*, jint> stated[] = {{"one past the array", kGoodArrayLength + 1},
                                                       {"far past the array", kGoodArrayLength + (1 << 20)},
                                                       {"INT_MAX", INT_MAX},
                                                       {"-1", -1},
                                                       {"INT_MIN", INT_MIN}};
        for (const auto& [label, n] : stated) {
            jint value = n;
            v.push_back({label, [value](BadInput&, Row&) { return BadInput::IntValue(value); }});
        }
        return v;
    }

    void RunRow(const Native& m, const std::vector<const Kind*>& kinds,
                const std::vector<const Variant*>& chosen, const std::string& what, Sdk sdk) {
        ++rows_;
        std::string label = m.Label() + " with " + what + (sdk == Sdk::Guarded ? " (guarded SDK)" : "");
        LocalFrame frame(env, 512);
        long refsBefore = liveGlobalRefs_();
        unsigned warningsBefore = JniWarningCount();
        Row row;
        Expect expect = Expect::Defined;
        std::vector<jvalue> args;
        for (size_t i = 0; i < kinds.size(); ++i) {
            args.push_back(chosen[i] ? chosen[i]->make(*this, row) : kinds[i]->good(*this, row));
            if (chosen[i]) expect = chosen[i]->expect;
            // The serial-port list skips elements that name no port, where the feature list refuses them.
            if (chosen[i] && m.name == "KX_CAML_SetEnumSerialPorts" && expect == Expect::Refused &&
                m.params[i] == "[Ljava.lang.Object;")
                expect = Expect::Defined;
        }
        std::vector<std::string> failures;
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            failures.push_back("making the arguments threw");
        }

        if (sdk == Sdk::Guarded) InstallGuardedSdk(row.shortestArray);
        std::string verdict = Call(m, args.data(), expect, row);
        if (sdk == Sdk::Guarded)
            for (const std::string& v : RemoveGuardedSdk()) failures.push_back("the SDK saw: " + v);
        if (!verdict.empty()) failures.push_back(verdict);
        for (auto& check : row.checks)
            if (std::string f = check(); !f.empty()) failures.push_back(f);

        for (jobject h : row.handles) DestroyHandle(h);
        if (long refs = liveGlobalRefs_(); refs != refsBefore)
            failures.push_back("the library holds " + std::to_string(refs - refsBefore) +
                               " more global references");
        if (JniWarningCount() != warningsBefore) failures.push_back("the JVM printed JNI warnings");
        for (const std::string& f : failures) ADD_FAILURE() << label << ": " << f;
    }

    // Calls the method and judges what it answered: "" when the answer is one it may give.
    std::string Call(const Native& m, const jvalue* args, Expect expect, Row& row) {
        jmethodID id = env->GetStaticMethodID(api_, m.name.c_str(), m.signature.c_str());
        if (id == nullptr) {
            env->ExceptionClear();
            return "no such method";
        }
        jint status = 0;
        jobject result = nullptr;
        if (m.ReturnsStatus())
            status = env->CallStaticIntMethodA(api_, id, args);
        else
            result = env->CallStaticObjectMethodA(api_, id, args);
        if (jthrowable thrown = TakeException()) return JudgeThrown(m, expect, thrown);
        if (!m.ReturnsStatus()) {
            if (result != nullptr && env->IsInstanceOf(result, FindClass(kHandleClass)))
                row.handles.push_back(result);
            return expect == Expect::Defined ? "" : "answered instead of throwing CameraControlException";
        }
        jint wanted = expect == Expect::Refused ? ERR_PARAMETER : ERR_HANDLE;
        if (expect == Expect::NullHandle && kNullHandleAnswer.count(m.name))
            wanted = kNullHandleAnswer.at(m.name);
        if (expect != Expect::Defined)
            return status == wanted ? "" : "answered " + Hex(status) + " instead of " + Hex(wanted);
        return kAnswers.count(m.name) || Defined(status) ? ""
                                                         : "answered the undefined status " + Hex(status);
    }

    std::string JudgeThrown(const Native& m, Expect expect, jthrowable thrown) {
        if (!env->IsInstanceOf(thrown, FindClass(kExceptionClass))) {
            jclass cls = env->GetObjectClass(thrown);
            std::string name = CallStringMethod(cls, "getName");
            return "threw " + name + ": " + CallStringMethod(thrown, "toString");
        }
        if (m.ReturnsStatus()) return "threw CameraControlException instead of answering a status";
        jint code = Int(thrown, "errCode");
        if (expect == Expect::NullHandle && code != ERR_HANDLE)
            return "threw errCode " + Hex(code) + ", not ERR_HANDLE";
        if (expect == Expect::Refused && code != ERR_PARAMETER)
            return "threw errCode " + Hex(code) + ", not ERR_PARAMETER";
        return code != 0 && Defined(code) ? "" : "threw the undefined errCode " + Hex(code);
    }

    std::vector<Native> natives_;

  private:
    jclass api_ = nullptr;
    long (*liveGlobalRefs_)() = nullptr;
    int rows_ = 0;
    char home_[4096] = {};
    kxtest::ScratchFolder scratch_;
};

TEST_F(BadInputSuite, EveryParameterTypeHasItsBadValues) {
    ASSERT_GT(natives_.size(), 100u);
    for (const Native& m : natives_) {
        for (const std::string& p : m.params)
            EXPECT_TRUE(ArgumentKinds().count(p))
                << m.Label() << ": no bad values for " << p << "; add its kind";
        bool primitive = m.returnType == "int" || m.returnType == "void" ||
                         (m.returnType.find('.') == std::string::npos && m.returnType[0] != '[');
        EXPECT_TRUE(m.ReturnsStatus() || !primitive)
            << m.Label() << " returns " << m.returnType << "; judge it";
    }
}

TEST_F(BadInputSuite, EveryArrayBesideAnIntIsKnownToStateItsLengthOrNot) {
    for (const Native& m : natives_) {
        bool array = false, number = false;
        for (const std::string& p : m.params) {
            array |= p.size() == 2 && p[0] == '[';
            number |= p == "int";
        }
        if (array && number) {
            EXPECT_TRUE(LengthArgumentOf(m) != nullptr || kIntIsNoLength.count(m.name))
                << m.Label() << ": does an int state an array's length? Add it to one of the tables";
        }
    }
    for (const LengthArgument& l : kLengthArguments) {
        bool found = false;
        for (const Native& m : natives_) {
            if (m.name != l.method) continue;
            found = true;
            ASSERT_LT(std::max(l.length, l.array), m.params.size()) << l.method;
            EXPECT_EQ(m.params[l.length], "int") << l.method;
            EXPECT_EQ(m.params[l.array], "[B") << l.method;
        }
        EXPECT_TRUE(found) << l.method << " is no native method";
    }
}

TEST_F(BadInputSuite, EveryNativeAgainstTheEmulatedCamera) {
    int rows = RunAll(Sdk::EmulatedCamera);
    RecordProperty("rows", rows);
    std::printf("[ rows     ] %d rows over %zu native methods\n", rows, natives_.size());
}

TEST_F(BadInputSuite, EveryNativeAgainstAnSdkThatTakesEveryBufferAtItsWord) {
    int rows = RunAll(Sdk::Guarded);
    RecordProperty("rows", rows);
    std::printf("[ rows     ] %d rows over %zu native methods\n", rows, natives_.size());
}

}  // namespace
}  // namespace kxtest::hostile
