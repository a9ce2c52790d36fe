// The bad-input suite's fixture and its table of argument kinds: for each Java parameter type of
// the native methods, a well-formed value and the hostile values a caller can hand over.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/jvm.h"

namespace kxtest::hostile {

// What a row must answer: any defined status (or CameraControlException), ERR_HANDLE for a null
// Handle, or ERR_PARAMETER for an argument the library refuses.
enum class Expect { Defined, NullHandle, Refused };

// What the values of one row made, for the checks and the clean-up after the call.
struct Row {
    std::vector<jobject> handles;                      // destroyed after the call, through the binding
    jsize shortestArray = -1;                          // of the primitive arrays handed over; -1 when none
    std::vector<std::function<std::string()>> checks;  // after the call: "" or what went wrong
};

class BadInput;
using Make = std::function<jvalue(BadInput&, Row&)>;

struct Variant {
    std::string label;
    Make make;
    Expect expect = Expect::Defined;
};

struct Kind {
    Make good;
    std::vector<Variant> hostile;
};

// Java type name (as Class.getName() spells it) -> its kind.
const std::map<std::string, Kind>& ArgumentKinds();

constexpr jsize kGoodArrayLength = 4096;

class BadInput : public JniTest {
  public:
    using JniTest::env;
    using JniTest::FindClass;
    using JniTest::NewInteger;

    static jvalue Ref(jobject o) {
        jvalue v{};
        v.l = o;
        return v;
    }
    static jvalue IntValue(jint i) {
        jvalue v{};
        v.i = i;
        return v;
    }

    jstring Utf16(const std::u16string& s);
    jobject New(const char* cls, const char* ctorSig = "()V", ...);
    jobject StaticObject(const char* cls, const char* method, const char* sig, ...);
    jobject HostileCall(const char* method, const char* sig, ...);  // a static method of KxFixtures/Hostile
    void SetObject(jobject obj, const char* name, const char* sig, jobject value);
    void SetInt(jobject obj, const char* name, jint value);
    void SetLong(jobject obj, const char* name, jlong value);
    jbyteArray Bytes(Row& row, jsize length);

    // An opened handle of the first emulated camera, in a Handle of `cls`.
    jobject GoodHandle(Row& row, const char* cls = kHandleClass);
    jobject ForgedHandle(Row& row, jlong value);
    jobject DestroyedHandle(Row& row);
    jobject EnumeratedDevice();
    // Integer.valueOf(v) or Boolean.TRUE/FALSE, with a check that the call left it unchanged.
    jobject SharedInteger(Row& row, jint v);
    jobject SharedBoolean(Row& row, bool v);

    jint DestroyHandle(jobject handle);
};

}  // namespace kxtest::hostile
