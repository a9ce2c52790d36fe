// The named-event and all-event callback bridges: one shared context per Handle, the reused event
// record and its data array, the event name's bounds and encoding, and events of a real emulated
// stream.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_support.h"
#include "harness/camera.h"

namespace {

using namespace kxtest;
using namespace kxtest::callbacks;

// Adjacent literals join into one JNI descriptor, so KX_DEFINES has to expand to a string literal
// as well.
#define KX_EVENT_INFO_SIG "L" KX_DEFINES "KX_EVENT_OUT_INFO;"

// The values serve as array indexes: Named is 0 and All is 1 in the expected counts below, so
// their order matters.
enum Kind { Named, All };

// Registrations reach overrides that keep what the library hands the SDK; the test then plays the
// SDK and calls the trampolines on the test thread with exactly the record a case needs.
class CallbackEvent : public CallbackFixture {
protected:
    // What one registration handed to the SDK: the trampoline, and the context pointer that has to
    // come back as its last argument.
    struct Registration {
        Kind kind;
        KXCC_EVENT_CALLBACK_JAVA fn;
        void* user;
    };

    // The overrides capture this and append to registrations, so each trampoline a test registers
    // with a callback ends up in that list, newest last.
    void SetUp() override {
        CallbackFixture::SetUp();
        sdk = KxEmu_CreateHandleForDevice(0);
        ASSERT_NE(sdk, nullptr);
        handle = NewHandle(sdk);
        // Returning 0 makes the library see an accepted registration. The SDK handle and the event
        // name are not recorded, so a test that needs them installs an override of its own.
        kxemu::Override<KxEmu_Override_KX_CC_RegisterEventCallBackExJava>(
            [this](void*, const char*, KXCC_EVENT_CALLBACK_JAVA fn, void* user) {
                registrations.push_back({Named, fn, user});
                return 0;
            });
        kxemu::Override<KxEmu_Override_KX_CC_RegisterAllEventCallBackJava>(
            [this](void*, KXCC_EVENT_CALLBACK_JAVA fn, void* user) {
                registrations.push_back({All, fn, user});
                return 0;
            });
    }

    // withHandle is 0 or 1 and picks the export's signature; with 1 the Java callback also
    // receives the Handle. A null name reaches Java as a null String. For All the name is ignored.
    jint Register(Kind kind, jobject h, jobject callback, int withHandle, const char* name = "ExposureEnd") {
        if (kind == All)
            return CallStatus("KX_CC_RegisterAllEventCallBack", kAllRegister[withHandle], h, callback);
        return CallStatus("KX_CC_RegisterEventCallBack", kNamedRegister[withHandle], h,
                          name != nullptr ? Str(name) : nullptr, callback);
    }

    // The trampoline gets the test thread's env, so this must run on the test thread. The
    // assertion returns from this helper only; the calling test goes on with a recorded failure.
    void Deliver(const Registration& r, KX_EVENT_OUT_INFO& e) {
        r.fn(&e, env, r.user);
        ASSERT_FALSE(env->ExceptionCheck()) << "the trampoline left an exception pending";
    }
    // An event record whose name is `name` (at most 127 bytes) and which carries `data`.
    static KX_EVENT_OUT_INFO Event(const char* name, std::vector<uint8_t>* data = nullptr) {
        // The record starts zeroed and strncpy stops one byte short of the field, so the name
        // stays terminated. The data pointer is borrowed from the vector, which must therefore
        // outlive the delivery.
        KX_EVENT_OUT_INFO e{};
        std::strncpy(e.eventName, name, sizeof e.eventName - 1);
        if (data != nullptr) {
            e.eventData = data->data();
            e.eventDataSize = static_cast<uint32_t>(data->size());
        }
        return e;
    }

    // The Java event record that the recorder's callback received last.
    jobject Info(jobject recorder) { return Obj(recorder, "lastInfo", KX_EVENT_INFO_SIG); }
    std::string Name(jobject info) {
        return Utf(static_cast<jstring>(Obj(info, "eventName", "Ljava/lang/String;")));
    }

    // Tests that destroy a Handle in a loop put a new SDK handle here afterwards, so that the next
    // case wraps a live one.
    void* sdk = nullptr;
    jobject handle = nullptr;
    std::vector<Registration> registrations;
};

// Names the recorder's counter for a callback method: the kind of the trampoline picks named or
// all, the registered signature picks plain or handle.
const char* Counter(Kind kind, int withHandle) {
    if (kind == Named) return withHandle ? "namedHandleCalls" : "namedPlainCalls";
    return withHandle ? "allHandleCalls" : "allPlainCalls";
}

TEST_F(CallbackEvent, SharedContextCallsTheLatestRegistrationWithTheMethodOfTheDelivery) {
    // The order matters: index i stands for kind i / 2 and signature i % 2, so allHandleCalls at 3
    // is compared with expected[1][1].
    const char* const counters[] = {"namedPlainCalls", "namedHandleCalls", "allPlainCalls", "allHandleCalls"};
    const struct {
        const char* title;
        Kind firstKind;
        int firstWithHandle;
        const char* firstName;
        Kind secondKind;
        int secondWithHandle;
        const char* secondName;
    } cases[] = {
        {"named then all-event", Named, 0, "ExposureEnd", All, 1, nullptr},
        {"all-event then named", All, 1, nullptr, Named, 0, "FrameStart"},
        {"two event names", Named, 1, "ExposureEnd", Named, 0, "FrameStart"},
        {"two all-event registrations", All, 0, nullptr, All, 1, nullptr},
    };
    for (const auto& c : cases) {
        // Frees the local references of one case before the next, so they do not pile up over the
        // loop.
        LocalFrame caseFrame(env);
        SCOPED_TRACE(c.title);
        // Leaves exactly this case's two registrations for the size check and the delivery loop.
        registrations.clear();
        jobject h = NewHandle(sdk);
        jobject a = NewObject(kEventRecorder), b = NewObject(kEventRecorder);
        ASSERT_EQ(Register(c.firstKind, h, a, c.firstWithHandle, c.firstName), 0);
        // The context's address is kept in a long field of the Java Handle. It is read between the
        // two registrations so that a replaced context would show as a changed value.
        jlong context = Long(h, "eventCallParam");
        ASSERT_NE(context, 0);
        ASSERT_EQ(Register(c.secondKind, h, b, c.secondWithHandle, c.secondName), 0);
        EXPECT_EQ(Long(h, "eventCallParam"), context) << "one context for every event registration";
        ASSERT_EQ(registrations.size(), 2u);
        // Both trampolines carry the same user pointer, which is why the second registration also
        // decides where events of the first one go.
        for (const Registration& r : registrations) EXPECT_EQ(Address(r.user), context);

        // Each trampoline calls B, the latest, with B's signature and its own method name.
        int expected[2][2] = {};
        // The first case registers Named, then All with a Handle, so expected[0][1] and
        // expected[1][1] become 1. In the two-names case both trampolines are Named and the latest
        // signature is plain, so expected[0][0] becomes 2.
        for (const Registration& r : registrations) {
            KX_EVENT_OUT_INFO e = Event("ExposureEnd");
            Deliver(r, e);
            ++expected[r.kind][c.secondWithHandle];
        }
        for (int i = 0; i < 4; ++i) {
            // Recorder A was replaced before the first delivery, so all four of its counters stay
            // at zero.
            EXPECT_EQ(Int(a, counters[i]), 0) << counters[i];
            EXPECT_EQ(Int(b, counters[i]), expected[i / 2][i % 2]) << counters[i];
        }
        if (c.secondWithHandle) {
            EXPECT_TRUE(Same(Obj(b, "lastHandle", KX_HANDLE_SIG), h));
        }
        // Destroying the Java Handle takes the SDK handle with it, hence the new one for the next
        // round.
        EXPECT_EQ(Destroy(h), 0);
        sdk = KxEmu_CreateHandleForDevice(0);
    }
}

// A byte that cannot start or continue a sequence ends the name. In the first case 0xB2 is a
// continuation byte without a lead byte, so the eight letters before it are kept and the valid
// text after it is dropped.
TEST_F(CallbackEvent, EventNameIsCutBeforeTheFirstByteThatIsNotValidUtf8) {
    const struct {
        // A hex escape swallows every hex digit that follows, so a letter from a to f right after
        // one needs a split literal. The letter m used here ends the escape.
        const char* bytes;
        const char* name;
    } cases[] = {
        {"Exposure\xB2more", "Exposure"},
        {"ExposureEnd", "ExposureEnd"},
        {"", ""},
        {"Fr\xC3\xA4me\xE2\x82\xAC", "Fr\xC3\xA4me\xE2\x82\xAC"},  // two- and three-byte sequences stay
        {"Frame\xC3", "Frame"},                                    // a sequence cut short
        {"A\xF0\x9F\x98\x80", "A"},                                // four bytes: not modified UTF-8
    };
    jobject recorder = NewObject(kEventRecorder);
    ASSERT_EQ(Register(All, handle, recorder, 0), 0);
    for (const auto& c : cases) {
        LocalFrame step(env);
        SCOPED_TRACE(c.name);
        KX_EVENT_OUT_INFO e = Event(c.bytes);
        // The cases share one registration and thus one event record, so the empty name also has
        // to overwrite the ExposureEnd of the case before it.
        Deliver(registrations.back(), e);
        EXPECT_EQ(Name(Info(recorder)), c.name);
    }
}

// The record sits right before an inaccessible page, and every byte after the name is non-zero:
// reading the name anywhere beyond its 128 bytes runs into the rest of the record or the guard.
TEST_F(CallbackEvent, NameFillingTheWholeFieldIsReadWithinTheField) {
    jobject recorder = NewObject(kEventRecorder);
    ASSERT_EQ(Register(All, handle, recorder, 0), 0);
    // An ordinary delivery comes first because the Java record can only be reached through the
    // recorder once it has been passed to a callback.
    KX_EVENT_OUT_INFO first = Event("FrameStart");
    Deliver(registrations.back(), first);
    jobject info = Info(recorder);
    env->SetObjectField(info, FieldId(info, "eventData", "[B"), nullptr);  // so that no data pointer is read

    // Protection works on whole pages, so two are mapped and the second is closed to any access.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
    // The record ends exactly where the closed page begins, so reading one byte past its end
    // faults instead of returning stray memory.
    auto* e =
        reinterpret_cast<KX_EVENT_OUT_INFO*>(static_cast<char*>(pages) + page - sizeof(KX_EVENT_OUT_INFO));
    // 'N' is 0x4E, which gives the 0x4E4E and 0x4E4E4E4E expected below. The same fill turns the
    // data pointer into a meaningless address, and it leaves the name without a terminator.
    std::memset(e, 'N', sizeof *e);
    Deliver(registrations.back(), *e);
    // With no zero byte in the field, the length of 128 can only come from the field's bound. The
    // record fetched before is read again because deliveries reuse it.
    EXPECT_EQ(Name(info), std::string(128, 'N'));
    EXPECT_EQ(static_cast<uint16_t>(Short(info, "eventID")), 0x4E4E);
    // The size is stored as the SDK gave it, although nothing was copied into the null array.
    EXPECT_EQ(static_cast<uint32_t>(Int(info, "eventDataSize")), 0x4E4E4E4Eu);
    munmap(pages, 2 * page);
}

TEST_F(CallbackEvent, EventDataIsCutAtTheArrayAndANullArrayIsLeftAlone) {
    // Kept is the array the record was constructed with, Short4 a four-byte array put in by the
    // test, and Null no array at all.
    enum Array { Kept, Short4, Null };
    const struct {
        const char* title;
        Array array;
        uint32_t size;     // the record's byte count
        bool dataPointer;  // whether the record points at bytes at all
        // The smaller of the record's size and the array's length: 300 bytes into 256 give 256, 8
        // into 4 give 4. A null array takes none.
        size_t written;    // bytes that reach the Java array
    } cases[] = {
        {"data within the array", Kept, 8, true, 8},
        {"more data than the array holds", Kept, 300, true, 256},
        {"a short array of the caller's", Short4, 8, true, 4},
        {"a null array", Null, 8, true, 0},
        {"no data bytes", Kept, 0, true, 0},
        {"no data bytes and no pointer", Kept, 0, false, 0},
    };
    jobject recorder = NewObject(kEventRecorder);
    ASSERT_EQ(Register(Named, handle, recorder, 1), 0);
    // This delivery carries no data and only makes the record reachable. It is also the first of
    // the calls counted below.
    KX_EVENT_OUT_INFO first = Event("ExposureEnd");
    Deliver(registrations.back(), first);
    jobject info = Info(recorder);
    ASSERT_NE(info, nullptr);
    jobject constructed = Obj(info, "eventData", "[B");
    // The case table relies on this length; the row with 300 bytes is only cut because the array
    // holds 256.
    ASSERT_EQ(env->GetArrayLength(static_cast<jbyteArray>(constructed)), 256);
    jfieldID dataField = FieldId(info, "eventData", "[B");

    for (const auto& c : cases) {
        LocalFrame step(env);
        SCOPED_TRACE(c.title);
        jbyteArray array = nullptr;
        std::vector<uint8_t> before;
        if (c.array != Null) {
            array = c.array == Kept ? static_cast<jbyteArray>(constructed) : env->NewByteArray(4);
            // The filler shows which bytes were written: anything beyond the copied part must
            // still read 0x55 afterwards.
            before.assign(static_cast<size_t>(env->GetArrayLength(array)), 0x55);
            env->SetByteArrayRegion(array, 0, static_cast<jsize>(before.size()),
                                    reinterpret_cast<jbyte*>(before.data()));
        }
        // The record is shared by all deliveries of the context, so the next one meets the array
        // set here.
        env->SetObjectField(info, dataField, array);
        std::vector<uint8_t> data(c.size);
        // Counting from 1 keeps the short cases apart from both zero and the filler. In the
        // 300-byte case the cast wraps, so index 255 holds 0.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
        KX_EVENT_OUT_INFO e = Event("ExposureEnd", &data);
        if (!c.dataPointer) e.eventData = nullptr;
        Deliver(registrations.back(), e);

        // c refers into the array, so the pointer difference is the case's index. The delivery
        // before the loop was call 1, so case 0 expects 2.
        EXPECT_EQ(Int(recorder, "namedHandleCalls"), static_cast<jint>(&c - cases + 2))
            << "the event is delivered";
        EXPECT_TRUE(Same(Info(recorder), info)) << "one event record per context";
        jobject now = Obj(info, "eventData", "[B");
        EXPECT_TRUE(Same(now, array)) << "the library never replaces the array";
        if (array != nullptr) {
            // Starts from the filler and replaces only the written part, so one comparison covers
            // the copied bytes and the untouched rest.
            std::vector<uint8_t> expected = before;
            std::copy(data.begin(), data.begin() + c.written, expected.begin());
            EXPECT_EQ(Bytes(array), expected);
        }
        // The field reports the SDK's count, not the copied one: 300 although the array holds 256.
        // A Java callback has to bound its reads by the array's length.
        EXPECT_EQ(static_cast<uint32_t>(Int(info, "eventDataSize")), c.size);
    }
}

// Java has no unsigned types, so a value with the top bit set arrives negative: 0x9001 becomes the
// short -28671, and 0x80000000 becomes the smallest int.
TEST_F(CallbackEvent, NumbersAreStoredBitForBit) {
    const struct {
        // The second row gives every field a different value, so a swapped pair, such as the high
        // and low halves of the timestamp, would be noticed.
        uint16_t eventID, streamChannel;
        uint32_t blockIdHigh, blockIdLow, timestampHigh, timestampLow;
    } cases[] = {
        {0xFFFF, 0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},  // all arrive as -1
        {0x9001, 0x8000, 0x80000000u, 0x7FFFFFFFu, 0x12345678u, 0xFEDCBA98u},
        {0, 1, 0, 1, 0, 0x00000100u},
    };
    jobject recorder = NewObject(kEventRecorder);
    ASSERT_EQ(Register(All, handle, recorder, 1), 0);
    for (const auto& c : cases) {
        LocalFrame step(env);
        SCOPED_TRACE(c.blockIdHigh);
        KX_EVENT_OUT_INFO e = Event("ExposureStart");
        e.eventID = c.eventID;
        e.streamChannel = c.streamChannel;
        e.blockIdHigh = c.blockIdHigh;
        e.blockIdLow = c.blockIdLow;
        e.timestampHigh = c.timestampHigh;
        e.timestampLow = c.timestampLow;
        Deliver(registrations.back(), e);
        jobject info = Info(recorder);
        // The expected values are cast to Java's signed types, which compares the bits and not the
        // unsigned numbers.
        EXPECT_EQ(Short(info, "eventID"), static_cast<jshort>(c.eventID));
        EXPECT_EQ(Short(info, "streamChannel"), static_cast<jshort>(c.streamChannel));
        EXPECT_EQ(Int(info, "blockIdHigh"), static_cast<jint>(c.blockIdHigh));
        EXPECT_EQ(Int(info, "blockIdLow"), static_cast<jint>(c.blockIdLow));
        EXPECT_EQ(Int(info, "timestampHigh"), static_cast<jint>(c.timestampHigh));
        EXPECT_EQ(Int(info, "timestampLow"), static_cast<jint>(c.timestampLow));
    }
}

TEST_F(CallbackEvent, NullCallbackUnregistersAtTheSdkAndKeepsTheContext) {
    // What the SDK's own registration functions were last called with. Assigning a fresh Seen
    // restarts the count.
    struct Seen {
        int calls = 0;
        void* h = nullptr;
        std::string name;
        bool fnNull = false, userNull = false;
    } seen;
    // A null callback takes the SDK functions without the Java suffix, so these need overrides
    // besides those from SetUp. The nonzero answer shows that the SDK's status is passed on
    // unchanged.
    kxemu::Override<KxEmu_Override_KX_CC_RegisterEventCallBackEx>(
        [&](void* h, const char* name, KXCC_EVENT_CALLBACK fn, void* user) {
            // A null name is replaced by text because a std::string cannot be built from a null
            // pointer.
            seen = {seen.calls + 1, h, name != nullptr ? name : "<null>", fn == nullptr, user == nullptr};
            return 0x2345;
        });
    kxemu::Override<KxEmu_Override_KX_CC_RegisterAllEventCallBack>(
        [&](void* h, KXCC_EVENT_CALLBACK fn, void* user) {
            seen = {seen.calls + 1, h, "<all>", fn == nullptr, user == nullptr};
            return 0x2345;
        });
    const struct {
        Kind kind;
        int withHandle;
        const char* sdkName;
    } cases[] = {{Named, 0, "FrameEnd"}, {Named, 1, "FrameEnd"}, {All, 0, "<all>"}, {All, 1, "<all>"}};
    for (const auto& c : cases) {
        LocalFrame caseFrame(env);
        SCOPED_TRACE(testing::Message()
                     << (c.kind == Named ? "named" : "all-event") << " export " << c.withHandle);
        jobject h = NewHandle(sdk);
        jobject recorder = NewObject(kEventRecorder);
        // This registration has a callback and goes through the Java entry, so it adds to
        // registrations and creates the context.
        ASSERT_EQ(Register(c.kind, h, recorder, c.withHandle, "FrameEnd"), 0);
        jlong context = Long(h, "eventCallParam");
        size_t javaRegistrations = registrations.size();
        // Resets the record so that calls counts the unregistration alone.
        seen = Seen();
        EXPECT_EQ(Register(c.kind, h, kNoObject, c.withHandle, "FrameEnd"), 0x2345) << "the SDK's answer";
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.h, sdk);
        EXPECT_EQ(seen.name, c.sdkName);
        EXPECT_TRUE(seen.fnNull && seen.userNull);
        EXPECT_EQ(registrations.size(), javaRegistrations) << "no registration of a Java trampoline";
        // Unregistering must not free the context, since the delivery below still passes its
        // address to the trampoline.
        EXPECT_EQ(Long(h, "eventCallParam"), context);
        // The kept context still holds the callback for an event the SDK had in flight.
        KX_EVENT_OUT_INFO e = Event("FrameEnd");
        Deliver(registrations.back(), e);
        EXPECT_EQ(Int(recorder, Counter(c.kind, c.withHandle)), 1);
        EXPECT_EQ(Destroy(h), 0);
        sdk = KxEmu_CreateHandleForDevice(0);
    }

    // Refused before the SDK: a null name, with or without a callback; a null Handle.
    seen = Seen();
    registrations.clear();
    jobject recorder = NewObject(kEventRecorder);
    for (int withHandle : {0, 1}) {
        EXPECT_EQ(Register(Named, handle, kNoObject, withHandle, nullptr), ERR_PARAMETER);
        EXPECT_EQ(Register(Named, handle, recorder, withHandle, nullptr), ERR_PARAMETER);
        EXPECT_EQ(Register(Named, kNoObject, recorder, withHandle), ERR_HANDLE);
        EXPECT_EQ(Register(All, kNoObject, recorder, withHandle), ERR_HANDLE);
        EXPECT_EQ(Register(All, kNoObject, kNoObject, withHandle), ERR_HANDLE);
    }
    EXPECT_EQ(seen.calls, 0);
    EXPECT_TRUE(registrations.empty());
    // No registration succeeded on this Handle, and the refused ones must not leave a context
    // behind.
    EXPECT_EQ(Long(handle, "eventCallParam"), 0);
}

// ---- Events of a real emulated stream ----

class CallbackEventStream : public CallbackEvent {
protected:
    // Skips CallbackEvent::SetUp on purpose: its overrides would catch the registrations and no
    // event would arrive. The trigger mode lets the test decide when a frame is taken, and the
    // settings are filled in before Configure.
    void SetUp() override {
        CallbackFixture::SetUp();  // no overrides: the emulator registers and delivers
        ASSERT_TRUE(camera.Open());
        camera.settings.triggerMode = 1;
        camera.settings.exposureTime = 1234.5f;
        ASSERT_TRUE(camera.Configure(16, 1, KXCC_PIXEL_MONO8));
        sdk = camera.Handle();
        handle = NewHandle(sdk);
    }
    std::string Log(jobject recorder) { return CallStringMethod(recorder, "log"); }

    ScopedCamera camera;
};

TEST_F(CallbackEventStream, DeviceEventsOfAStreamReachTheLatestRegistration) {
    jobject a = NewObject(kEventRecorder), b = NewObject(kEventRecorder);
    // Only ExposureEnd is registered at first, so A must not see FrameStart even though its
    // notification is switched on as well.
    ASSERT_EQ(Register(Named, handle, a, 1, "ExposureEnd"), 0);
    for (const char* name : {"ExposureEnd", "FrameStart"})
        ASSERT_EQ(CallStatus("KX_CC_EventNotificationOn", "(" KX_HANDLE_SIG "Ljava/lang/String;)I", handle,
                             Str(name)),
                  0);
    ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(KxEmu_SoftwareTrigger(sdk), 0);
    // Events come from the emulator's side while the test goes on, so the counter is polled before
    // anything is compared.
    ASSERT_TRUE(WaitUntil([&] { return Int(a, "namedHandleCalls") >= 2; })) << "the events did not arrive";
    EXPECT_EQ(Log(a), "named+handle ExposureEnd 1;named+handle ExposureEnd 2;");
    EXPECT_TRUE(Same(Obj(a, "lastHandle", KX_HANDLE_SIG), handle));
    jobject info = Info(a);
    EXPECT_EQ(static_cast<uint16_t>(Short(info, "eventID")), 0x9001);
    // The shared record holds the latest event, so this is the second trigger's frame.
    EXPECT_EQ(Int(info, "blockIdLow"), 2);
    float exposure = 1234.5f;
    // The frame number takes four bytes, lowest first, so frame 2 is 2, 0, 0, 0. The float's bytes
    // then overwrite the last four.
    std::vector<uint8_t> data = {2, 0, 0, 0, 0, 0, 0, 0};  // the frame number, then the exposure time
    std::memcpy(data.data() + 4, &exposure, 4);
    EXPECT_EQ(Bytes(Obj(a, "lastData", "[B")), data);

    // The all-event registration takes the shared context over, named events included.
    ASSERT_EQ(Register(All, handle, b, 0), 0);
    ASSERT_EQ(KxEmu_SoftwareTrigger(sdk), 0);
    // Frame 3 gives two all-event calls, FrameStart and ExposureEnd. The named call for
    // ExposureEnd comes before the all-event one, so waiting for the second all-event call covers
    // it too.
    ASSERT_TRUE(WaitUntil([&] { return Int(b, "allPlainCalls") >= 2; })) << "the events did not arrive";
    ASSERT_EQ(Destroy(handle), 0);
    EXPECT_EQ(Log(b), "all FrameStart 3;named ExposureEnd 3;all ExposureEnd 3;");
    EXPECT_EQ(Int(a, "namedHandleCalls"), 2);
    // Destroying the Handle clears the field, whereas unregistering leaves it set.
    EXPECT_EQ(Long(handle, "eventCallParam"), 0);
}

}  // namespace
