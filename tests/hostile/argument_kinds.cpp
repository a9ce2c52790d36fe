/*
 * Builds the Java arguments for the bad-input rows: a table maps each parameter type name to a
 * maker of a well-formed value and to labelled hostile variants with the answer each must get. The
 * table holds makers, not Java objects, so it can outlive the tests: a maker runs when a row asks
 * for it and creates its object through the fixture, inside that row's local frame. Makers also
 * write to the row what must follow the call, such as Handles to destroy, shared boxes to check
 * again and the shortest byte array handed over. They run before the guarded SDK is installed, so
 * what they create or enumerate comes from the emulator.
 */
#include <climits>
#include <cstdarg>

#include "hostile/bad_input.h"
#include "kxemu/control.h"

namespace kxtest::hostile {

// NewString takes a count of UTF-16 units and copies them unchecked, so an inner NUL and unpaired
// surrogates reach Java intact. NewStringUTF would end at the NUL and wants modified UTF-8.
jstring BadInput::Utf16(const std::u16string& s) {
    return env->NewString(reinterpret_cast<const jchar*>(s.data()), static_cast<jsize>(s.size()));
}

// The variable arguments must match ctorSig after C++ promotion: a Java float travels as a double
// and a boolean as an int, which is how NewObjectV reads them. An exception from the constructor
// fails the test and stays pending, so RunRow also reports it as a failure in making the
// arguments.
jobject BadInput::New(const char* cls, const char* ctorSig, ...) {
    jclass c = FindClass(cls);
    va_list args;
    va_start(args, ctorSig);
    jobject o = env->NewObjectV(c, env->GetMethodID(c, "<init>", ctorSig), args);
    va_end(args);
    EXPECT_FALSE(env->ExceptionCheck()) << "constructing " << cls;
    return o;
}

// Unlike New, this clears an exception: ExceptionDescribe prints it and leaves none pending, so
// the JNI calls that follow are allowed. The result is null then.
jobject BadInput::StaticObject(const char* cls, const char* method, const char* sig, ...) {
    jclass c = FindClass(cls);
    va_list args;
    va_start(args, sig);
    jobject o = env->CallStaticObjectMethodV(c, env->GetStaticMethodID(c, method, sig), args);
    va_end(args);
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        ADD_FAILURE() << cls << "." << method << " threw";
    }
    return o;
}

// Serves only methods that return void or an object, since no other Call...MethodV is chosen here.
jobject BadInput::HostileCall(const char* method, const char* sig, ...) {
    jclass c = FindClass("KxFixtures/Hostile");
    jmethodID id = env->GetStaticMethodID(c, method, sig);
    va_list args;
    va_start(args, sig);
    // The signature's last character tells the return type: "(Ljava/lang/Object;)V" ends in V and
    // is called as void, while one returning an array or object of a class ends in a semicolon.
    // The comma expression gives the void call a null result, so both branches yield a jobject.
    jobject o = sig[std::string(sig).size() - 1] == 'V' ? (env->CallStaticVoidMethodV(c, id, args), nullptr)
                                                        : env->CallStaticObjectMethodV(c, id, args);
    va_end(args);
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "Hostile." << method << " threw";
    }
    return o;
}

// The three setters look the field up by name and JNI type on each call. JNI ignores Java access
// rules, so private fields can be set too.
void BadInput::SetObject(jobject obj, const char* name, const char* sig, jobject value) {
    env->SetObjectField(obj, FieldId(obj, name, sig), value);
}
void BadInput::SetInt(jobject obj, const char* name, jint value) {
    env->SetIntField(obj, FieldId(obj, name, "I"), value);
}
void BadInput::SetLong(jobject obj, const char* name, jlong value) {
    env->SetLongField(obj, FieldId(obj, name, "J"), value);
}

// Keeps the smallest length of the row, which RunRow hands to the guarded SDK. A negative value
// means no array yet, so an empty array counts: 4096 followed by 0 leaves 0. An array made by
// calling NewByteArray directly would go unrecorded.
jbyteArray BadInput::Bytes(Row& row, jsize length) {
    if (row.shortestArray < 0 || length < row.shortestArray) row.shortestArray = length;
    return env->NewByteArray(length);
}

// The SDK handle is created and opened directly, not through the binding, and its address is put
// in the Java object's field. Listing it in the row matters: RunRow destroys it through the
// binding before it compares the count of global references.
jobject BadInput::GoodHandle(Row& row, const char* cls) {
    void* h = KxEmu_CreateHandleForDevice(0);
    EXPECT_EQ(KX_CC_OpenDevice(h, 1, 0), 0);
    jobject handle = New(cls);
    SetLong(handle, "handle", Address(h));
    row.handles.push_back(handle);
    return handle;
}

// Forged values are listed for destruction as well, so each such row also passes the forged Handle
// to KX_CC_DestroyHandle. RunRow ignores the status of that call.
jobject BadInput::ForgedHandle(Row& row, jlong value) {
    jobject handle = New(kHandleClass);
    SetLong(handle, "handle", value);
    row.handles.push_back(handle);
    return handle;
}

// Starts from the address of a real SDK handle and destroys it through the binding, so the method
// under test receives a Handle that was once valid. It stays in row.handles, so the clean-up
// destroys it a second time.
jobject BadInput::DestroyedHandle(Row& row) {
    jobject handle = ForgedHandle(row, Address(KxEmu_CreateHandleForDevice(0)));
    EXPECT_EQ(DestroyHandle(handle), 0);
    return handle;
}

jint BadInput::DestroyHandle(jobject handle) {
    return CallStatus("KX_CC_DestroyHandle", "(" KX_HANDLE_SIG ")I", handle);
}

// Enumerates anew on each call and takes the first element, so the emulator must offer at least
// one device. The record is filled by the binding itself, which lets a variant spoil one part and
// leave the rest realistic. The transport mask is read from the Java class, not repeated here.
jobject BadInput::EnumeratedDevice() {
    jclass defines = FindClass("KxCameraControlWrapper/KxCameraControlDefines");
    jint all = env->GetStaticIntField(defines, env->GetStaticFieldID(defines, "KX_TLAYER_ALL", "I"));
    jobject list = CallObject("KX_CC_EnumDevices", "(I)Ljava/util/ArrayList;", all);
    EXPECT_FALSE(env->ExceptionCheck());
    jclass arrayList = FindClass("java/util/ArrayList");
    jobject first =
        env->CallObjectMethod(list, env->GetMethodID(arrayList, "get", "(I)Ljava/lang/Object;"), 0);
    EXPECT_FALSE(env->ExceptionCheck());
    return first;
}

// Integer.valueOf returns one cached object for each value from -128 to 127, so a native that
// wrote into the box for 1 would change that number for the whole JVM. The check reads the field
// itself after the call. It holds a local reference, so it must run before the row's frame is
// popped, as RunRow does.
jobject BadInput::SharedInteger(Row& row, jint v) {
    jobject box = StaticObject("java/lang/Integer", "valueOf", "(I)Ljava/lang/Integer;", v);
    row.checks.push_back([this, box, v]() -> std::string {
        jint now = Int(box, "value");
        return now == v ? ""
                        : "the shared Integer " + std::to_string(v) + " now holds " + std::to_string(now);
    });
    return box;
}

// TRUE and FALSE are single objects shared by the whole JVM, so they are taken from the static
// fields and checked after the call in the same way as SharedInteger's box.
jobject BadInput::SharedBoolean(Row& row, bool v) {
    jclass cls = FindClass("java/lang/Boolean");
    jobject box = env->GetStaticObjectField(
        cls, env->GetStaticFieldID(cls, v ? "TRUE" : "FALSE", "Ljava/lang/Boolean;"));
    row.checks.push_back([this, box, v]() -> std::string {
        bool now = env->GetBooleanField(box, FieldId(box, "value", "Z"));
        return now == v ? "" : std::string("Boolean.") + (v ? "TRUE" : "FALSE") + " changed";
    });
    return box;
}

namespace {

// The dotted spelling of Class.getName(), used for the table's keys. KX_DEFINES has the slashes
// that FindClass and signatures need; both keep the $ before a nested class.
#define KX_DEFINES_NAME "KxCameraControlWrapper.KxCameraControlDefines$"

// One maker for the primitive types of the table. They have no hostile variants here, because a
// number is only hostile as the stated length of an array, and LengthVariants supplies those.
jvalue Zero(BadInput&, Row&) {
    return jvalue{};
}
jvalue Null(BadInput&, Row&) {
    return BadInput::Ref(nullptr);
}

// What null must get depends on the type: ERR_HANDLE for a Handle, ERR_PARAMETER for most boxes
// and records, any defined answer for texts and callbacks. The caller therefore states it.
Variant NullVariant(Expect e) {
    return {"null", Null, e};
}

// Texts a caller can hand over: empty, far longer than any SDK field, not UTF-16 (unpaired
// surrogates), with a NUL inside, and beyond ASCII (two- to four-byte characters).
const std::vector<std::pair<const char*, std::u16string>>& Texts() {
    static const std::vector<std::pair<const char*, std::u16string>> texts = {
        {"empty", u""},
        {"10 KB of ASCII", std::u16string(10240, u'W')},
        {"10 KB of CJK", std::u16string(10240, u'\u65E5')},
        {"unpaired high surrogate", u"Wid\xD800th"},
        {"unpaired low surrogate first", u"\xDC00Width"},
        {"surrogates reversed", u"\xDC00\xD800"},
        {"high surrogate last", u"Width\xD83D"},
        {"embedded NUL", std::u16string(u"Wi\0dth", 6)},
        {"non-ASCII", u"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600"},
    };
    return texts;
}

// Apart from the label, the variants state no expectation and so get Expect::Defined: a method may
// accept such a text or refuse it, with any known status.
std::vector<Variant> StringVariants() {
    std::vector<Variant> v = {NullVariant(Expect::Defined)};
    for (const auto& [label, text] : Texts()) {
        // A structured binding cannot be captured by a lambda before C++20, so the text is copied
        // to a plain variable first.
        std::u16string s = text;
        v.push_back({label, [s](BadInput& t, Row&) { return BadInput::Ref(t.Utf16(s)); }});
    }
    return v;
}

// Only null has a fixed answer. The other variants are real Java Handles with a wrong address
// inside or an unusual class, and any defined answer passes. 0xDEADBEEF is an unsigned literal, so
// it becomes the positive long 3735928559, with the upper 32 bits zero, while -1 sets all 64 bits.
Kind HandleKind() {
    auto forged = [](jlong value) {
        return [value](BadInput& t, Row& r) { return BadInput::Ref(t.ForgedHandle(r, value)); };
    };
    return {[](BadInput& t, Row& r) { return BadInput::Ref(t.GoodHandle(r)); },
            {
                NullVariant(Expect::NullHandle),
                {"forged 0xDEADBEEF", forged(0xDEADBEEF)},
                {"forged all ones", forged(-1)},
                {"of handle 0", forged(0)},
                {"destroyed", [](BadInput& t, Row& r) { return BadInput::Ref(t.DestroyedHandle(r)); }},
                {"of a subclass",
                 [](BadInput& t, Row& r) {
                     // The SDK handle inside is real and open, so only the Java class sets this
                     // apart from the good value.
                     return BadInput::Ref(t.GoodHandle(r, "KxFixtures/Hostile$SubHandle"));
                 }},
            }};
}

// Objects the Ex getters must refuse: none has an int instance field "value" one may write.
std::vector<Variant> ForeignObjects() {
    // make marks its variants as refused. The last two entries are written out without it and so
    // accept any defined answer: an unshared Integer and a FieldBag can be written to without
    // changing a value that other code shares.
    auto make = [](const char* label, std::function<jobject(BadInput&, Row&)> f) {
        return Variant{label, [f](BadInput& t, Row& r) { return BadInput::Ref(f(t, r)); }, Expect::Refused};
    };
    return {
        NullVariant(Expect::Refused),
        make("Integer.valueOf(1)", [](BadInput& t, Row& r) { return t.SharedInteger(r, 1); }),
        make("an Object", [](BadInput& t, Row&) { return t.New("java/lang/Object"); }),
        make("a String", [](BadInput& t, Row&) { return static_cast<jobject>(t.Utf16(u"value")); }),
        make("an int[]", [](BadInput& t, Row&) { return static_cast<jobject>(t.env->NewIntArray(1)); }),
        make("a Class",
             [](BadInput& t, Row&) { return static_cast<jobject>(t.FindClass("java/lang/Integer")); }),
        make("a long value", [](BadInput& t, Row&) { return t.New("KxFixtures/NoValue"); }),
        make("a static value", [](BadInput& t, Row&) { return t.New("KxFixtures/Hostile$StaticValue"); }),
        {"an unshared Integer", [](BadInput& t, Row&) { return BadInput::Ref(t.NewInteger(3)); }},
        {"another class with an int value",
         [](BadInput& t, Row&) { return BadInput::Ref(t.New("KxFixtures/FieldBag")); }},
    };
}

// The good value is an Object[] of two names. The refused variants differ from it in one point
// each: the array's component type, the element's class, or the type of its Name field.
Kind NodeListKind() {
    auto names = [](int count, std::u16string text) {
        return [count, text](BadInput& t, Row&) {
            return BadInput::Ref(
                t.HostileCall("nodeNames", "(ILjava/lang/String;)[Ljava/lang/Object;", count, t.Utf16(text)));
        };
    };
    // The element is made when the row calls the maker, not when the table is built; a local
    // reference made earlier would be dead by then. The class name is kept as a bare pointer, so
    // it must be a string literal.
    auto oneOf = [](const char* cls, std::function<jobject(BadInput&)> element) {
        return [cls, element](BadInput& t, Row&) {
            return BadInput::Ref(t.env->NewObjectArray(1, t.FindClass(cls), element(t)));
        };
    };
    std::vector<Variant> v = {
        NullVariant(Expect::Defined),
        {"empty", names(0, u"")},
        {"null elements",
         [](BadInput& t, Row&) {
             return BadInput::Ref(t.env->NewObjectArray(3, t.FindClass("java/lang/Object"), nullptr));
         }},
        {"300 names", names(300, u"Width")},
        {"a String[]", oneOf("java/lang/String", [](BadInput& t) { return t.Utf16(u"Width"); }),
         Expect::Refused},
        {"an Object element",
         oneOf("java/lang/Object", [](BadInput& t) { return t.New("java/lang/Object"); }), Expect::Refused},
        {"an int Name",
         oneOf("java/lang/Object", [](BadInput& t) { return t.New("KxFixtures/Hostile$IntName"); }),
         Expect::Refused},
    };
    // The prefix keeps labels apart in failure messages: "empty" is an array without elements,
    // "names: empty" an array whose names have no text.
    for (const auto& [label, text] : Texts()) v.push_back({std::string("names: ") + label, names(2, text)});
    return {names(2, u"Width"), v};
}

// A record of the binding's: a new one, null, one with every reference field null, and more.
Kind RecordKind(const char* cls, Expect whenNull, std::vector<Variant> more = {}) {
    // The name is copied because callers pass c_str() of a temporary string, which is gone long
    // before a maker runs. Capturing the pointer would leave it dangling.
    std::string name = cls;
    std::vector<Variant> v = {
        NullVariant(whenNull),
        {"reference fields null",
         [name](BadInput& t, Row&) {
             jobject o = t.New(name.c_str());
             t.HostileCall("nullReferences", "(Ljava/lang/Object;)V", o);
             return BadInput::Ref(o);
         }},
    };
    v.insert(v.end(), more.begin(), more.end());
    return {[name](BadInput& t, Row&) { return BadInput::Ref(t.New(name.c_str())); }, v};
}

// Each hostile record starts as an enumerated one and is changed in one respect, so a failure
// points to that change.
Kind DeviceInfoKind() {
    auto texts = [](std::u16string text) {
        return [text](BadInput& t, Row&) {
            jobject info = t.EnumeratedDevice();
            t.HostileCall("fillStrings", "(Ljava/lang/Object;Ljava/lang/String;)V", info, t.Utf16(text));
            return BadInput::Ref(info);
        };
    };
    std::vector<Variant> v = {
        NullVariant(Expect::Defined),
        {"unknown transport",
         [](BadInput& t, Row&) {
             jobject info = t.EnumeratedDevice();
             t.SetInt(info, "transportLayerType", 0x7777);
             return BadInput::Ref(info);
         }},
        {"nested records null",
         [](BadInput& t, Row&) {
             jobject info = t.EnumeratedDevice();
             t.HostileCall("nullReferences", "(Ljava/lang/Object;)V", info);
             return BadInput::Ref(info);
         }},
    };
    for (const auto& [label, text] : Texts()) v.push_back({std::string("texts: ") + label, texts(text)});
    return {[](BadInput& t, Row&) { return BadInput::Ref(t.EnumeratedDevice()); }, v};
}

// Null need only get a defined answer here, unlike a null record, which must be refused.
Kind CallbackKind(const char* recorder) {
    std::string cls = recorder;
    return {[cls](BadInput& t, Row&) { return BadInput::Ref(t.New(cls.c_str())); },
            {NullVariant(Expect::Defined)}};
}

// Enum constants cannot be constructed, so the good value is the first element of values(). Its
// signature is passed in because the return type is an array of that very enum.
Kind EnumKind(const char* cls, const char* valuesSig) {
    std::string name = cls, sig = valuesSig;
    return {[name, sig](BadInput& t, Row&) {
                auto all = static_cast<jobjectArray>(t.StaticObject(name.c_str(), "values", sig.c_str()));
                return BadInput::Ref(t.env->GetObjectArrayElement(all, 0));
            },
            {NullVariant(Expect::Refused)}};
}

}  // namespace

// Built on the first call and never changed afterwards, so the Kind pointers that KindsOf collects
// stay valid. Keys must match Class.getName() exactly, for example "int", "[B" or
// "[Ljava.lang.Object;". A native with a type that has no key is skipped by RunAll and reported by
// EveryParameterTypeHasItsBadValues, so a new parameter type needs an entry here.
const std::map<std::string, Kind>& ArgumentKinds() {
    static const std::map<std::string, Kind> kinds = [] {
        std::map<std::string, Kind> k;
        for (const char* p : {"int", "short", "long", "float", "boolean"}) k[p] = {Zero, {}};
        k["java.lang.String"] = {[](BadInput& t, Row&) { return BadInput::Ref(t.Utf16(u"Width")); },
                                 StringVariants()};
        k[KX_DEFINES_NAME "Handle"] = HandleKind();
        // The good box is unshared, so a method may write its result there. The shared box for 1
        // must be refused, and its check shows whether it was written to all the same.
        k["java.lang.Integer"] = {
            [](BadInput& t, Row&) { return BadInput::Ref(t.NewInteger(0)); },
            {NullVariant(Expect::Refused),
             {"Integer.valueOf(1)", [](BadInput& t, Row& r) { return BadInput::Ref(t.SharedInteger(r, 1)); },
              Expect::Refused}}};
        // 0.0 is a double on purpose: a float argument is promoted when passed through the
        // ellipsis, and JNI reads it back as a double.
        k["java.lang.Float"] = {
            [](BadInput& t, Row&) { return BadInput::Ref(t.New("java/lang/Float", "(F)V", 0.0)); },
            {NullVariant(Expect::Refused)}};
        // A constructed Boolean is an object distinct from Boolean.FALSE although it holds the
        // same value, so only the good one may be written to.
        k["java.lang.Boolean"] = {
            [](BadInput& t, Row&) { return BadInput::Ref(t.New("java/lang/Boolean", "(Z)V", JNI_FALSE)); },
            {NullVariant(Expect::Refused),
             {"Boolean.TRUE", [](BadInput& t, Row& r) { return BadInput::Ref(t.SharedBoolean(r, true)); },
              Expect::Refused},
             {"Boolean.FALSE", [](BadInput& t, Row& r) { return BadInput::Ref(t.SharedBoolean(r, false)); },
              Expect::Refused}}};
        k["java.lang.Object"] = {
            [](BadInput& t, Row&) { return BadInput::Ref(t.New(KX_DEFINES "KX_INT_VALUE_HOLDER")); },
            ForeignObjects()};
        // All three lengths go through BadInput::Bytes, so the guarded SDK learns of 4096, 0 or 1.
        // LengthVariants counts from the same kGoodArrayLength: one past the array is 4097.
        k["[B"] = {[](BadInput& t, Row& r) { return BadInput::Ref(t.Bytes(r, kGoodArrayLength)); },
                   {NullVariant(Expect::Refused),
                    {"empty", [](BadInput& t, Row& r) { return BadInput::Ref(t.Bytes(r, 0)); }},
                    {"one byte", [](BadInput& t, Row& r) { return BadInput::Ref(t.Bytes(r, 1)); }}}};
        // The arrays and the list of the private natives under the Java methods: null picks the
        // native's own writing of the record where it has one; a short array is refused.
        k["[J"] = {[](BadInput& t, Row&) { return BadInput::Ref(t.env->NewLongArray(30)); },
                   {NullVariant(Expect::Defined),
                    {"empty", [](BadInput& t, Row&) { return BadInput::Ref(t.env->NewLongArray(0)); }},
                    {"one short", [](BadInput& t, Row&) { return BadInput::Ref(t.env->NewLongArray(29)); }}}};
        // As with the long[] of 30 and 29 elements, the good length 71 and the variant of 70
        // differ by one, which catches a length check that is off by one. These arrays do not go
        // through Bytes, so row.shortestArray ignores them.
        k["[I"] = {[](BadInput& t, Row&) { return BadInput::Ref(t.env->NewIntArray(71)); },
                   {NullVariant(Expect::Defined),
                    {"empty", [](BadInput& t, Row&) { return BadInput::Ref(t.env->NewIntArray(0)); }},
                    {"one short", [](BadInput& t, Row&) { return BadInput::Ref(t.env->NewIntArray(70)); }}}};
        k["java.util.ArrayList"] = {
            [](BadInput& t, Row&) { return BadInput::Ref(t.New("java/util/ArrayList")); },
            {NullVariant(Expect::Refused)}};
        k["[Ljava.lang.Object;"] = NodeListKind();
        k[KX_DEFINES_NAME "KX_CC_DEVICE_INFO"] = DeviceInfoKind();
        k[KX_DEFINES_NAME "KX_FRAME_OUT_INFO"] = RecordKind(KX_DEFINES "KX_FRAME_OUT_INFO", Expect::Refused);
        // Adds two variants of its own to the common ones, for the two fields that lead to image
        // memory.
        k[KX_DEFINES_NAME "KX_FRAME_OUT"] = RecordKind(KX_DEFINES "KX_FRAME_OUT", Expect::Refused,
                                                       {{"one-byte buffer",
                                                         [](BadInput& t, Row& r) {
                                                             jobject o = t.New(KX_DEFINES "KX_FRAME_OUT");
                                                             // Made with Bytes, so the row records a shortest
                                                             // array of 1 even though the array sits inside a
                                                             // record.
                                                             t.SetObject(o, "buffer", "[B", t.Bytes(r, 1));
                                                             return BadInput::Ref(o);
                                                         }},
                                                        {"forged bufAddr", [](BadInput& t, Row&) {
                                                             jobject o = t.New(KX_DEFINES "KX_FRAME_OUT");
                                                             // Any defined answer passes, but a native that read
                                                             // through this address could bring down the whole
                                                             // test process, not just fail the row.
                                                             t.SetLong(o, "bufAddr", 0xDEADBEEF);
                                                             return BadInput::Ref(o);
                                                         }}});
        // These records need only the common variants. The names are joined at run time because r
        // is a variable, and RecordKind copies the temporary it is given.
        for (const char* r : {"KXCC_INTVALUE", "KXCC_ENUMVALUE", "KXCC_FLOATVALUE", "KXCC_STRINGVALUE",
                              "KXCC_ENUMENTRY", "KX_BOOL_VALUE_HOLDER"})
            k[std::string(KX_DEFINES_NAME) + r] =
                RecordKind((std::string(KX_DEFINES) + r).c_str(), Expect::Refused);
        // The image functions' request records.
        for (const char* r : {"KX_SAVE_IMAGE_PARAM", "KX_SAVE_IMAGE_PARAM_EX3", "KX_SAVE_IMAGE_TO_FILE_PARAM",
                              "KX_SAVE_IMAGE_TO_FILE_PARAM_EX", "KX_CC_PIXEL_CONVERT_PARAM",
                              "KX_CC_PIXEL_CONVERT_PARAM_EX", "KX_CC_HB_DECODE_PARAM", "KX_CC_ROTATE_IMAGE_PARAM",
                              "KX_CC_FLIP_IMAGE_PARAM", "KX_CC_CONTRAST_PARAM", "KX_CC_BAYER_GAMMA_PARAM",
                              "KX_CC_LSC_CALIB_PARAM", "KX_CC_LSC_CORRECT_PARAM", "KXCC_RECT_INFO",
                              "KXCC_CIRCLE_INFO", "KXCC_LINES_INFO", "KX_CC_RECORD_PARAM", "KX_CC_INPUT_FRAME_INFO",
                              "KX_CC_SAVE_POINT_CLOUD_PARAM"})
            k[std::string(KX_DEFINES_NAME) + r] =
                RecordKind((std::string(KX_DEFINES) + r).c_str(), Expect::Refused);
        // The interface, GenTL and file records.
        for (const char* r : {"KX_CC_FILE_ACCESS", "KX_CC_FILE_ACCESS_EX", "KX_CC_FILE_ACCESS_PROGRESS",
                              "KX_GENTL_DEV_INFO", "KX_GENTL_IF_INFO", "KX_INTERFACE_INFO"})
            k[std::string(KX_DEFINES_NAME) + r] =
                RecordKind((std::string(KX_DEFINES) + r).c_str(), Expect::Refused);
        // The transport records.
        for (const char* r : {"KX_ACTION_CMD_INFO", "KX_ACTION_CMD_RESULT_LIST", "KX_ALL_MATCH_INFO",
                              "KX_NETTRANS_INFO", "KX_TRANSMISSION_TYPE"})
            k[std::string(KX_DEFINES_NAME) + r] =
                RecordKind((std::string(KX_DEFINES) + r).c_str(), Expect::Refused);
        k[KX_DEFINES_NAME "KX_GIGE_IP_CONFIG_TYPE"] =
            EnumKind(KX_DEFINES "KX_GIGE_IP_CONFIG_TYPE", "()[L" KX_DEFINES "KX_GIGE_IP_CONFIG_TYPE;");
        k[KX_DEFINES_NAME "KxGvspPixelType"] =
            EnumKind(KX_DEFINES "KxGvspPixelType", "()[L" KX_DEFINES "KxGvspPixelType;");
        k[KX_DEFINES_NAME "KX_GRAB_STRATEGY"] =
            EnumKind(KX_DEFINES "KX_GRAB_STRATEGY", "()[L" KX_DEFINES "KX_GRAB_STRATEGY;");
        // Each callback type appears twice, as a top-level interface and as one nested in the
        // defines class, with the same recorder for both. A recorder must therefore implement
        // every type it is listed for; CallbackEventRecorder stands for four.
        const std::pair<const char*, const char*> callbacks[] = {
            {"KxCameraControlWrapper.CameraImageCallBack", "KxFixtures/CallbackImageRecorder"},
            {KX_DEFINES_NAME "ImageCallBack", "KxFixtures/CallbackImageRecorder"},
            {"KxCameraControlWrapper.CameraEventCallBack", "KxFixtures/CallbackEventRecorder"},
            {KX_DEFINES_NAME "EventCallBack", "KxFixtures/CallbackEventRecorder"},
            {"KxCameraControlWrapper.CameraAllEventCallBack", "KxFixtures/CallbackEventRecorder"},
            {KX_DEFINES_NAME "AllEventCallBack", "KxFixtures/CallbackEventRecorder"},
            {"KxCameraControlWrapper.CameraExceptionCallBack", "KxFixtures/CallbackExceptionRecorder"},
            {KX_DEFINES_NAME "ExceptionCallBack", "KxFixtures/CallbackExceptionRecorder"},
        };
        for (const auto& [type, recorder] : callbacks) k[type] = CallbackKind(recorder);
        return k;
    }();
    return kinds;
}

}  // namespace kxtest::hostile
