// The image callback bridge through the Java natives: the reused frame array and record, the
// registration states of a Handle, DestroyHandle and the release of every callback context, and
// frames of a real emulated stream on the producer thread.
#include <cstdint>
#include <cstring>
#include <vector>

#include "acquisition/frame_fields.h"
#include "callbacks/callback_support.h"
#include "harness/camera.h"

namespace {

using namespace kxtest;
using namespace kxtest::callbacks;

// Holds the class name in slash form without the leading L and trailing semicolon. FindClass takes
// it as it is, while field signatures have to wrap it, as in "L" KX_PIXEL_CLASS ";". It works
// through the joining of adjacent string literals, so KX_DEFINES must be a literal too.
#define KX_PIXEL_CLASS KX_DEFINES "KxGvspPixelType"

// Weak references on top of the shared fixture, each deleting the class references it makes so
// that long loops stay within the test's local frame.
class CallbackTest : public CallbackFixture {
protected:
    // Reads the static field called name, whose type is the enum class itself, so the result can
    // be compared by identity with a pixelType field. The class reference is deleted here, but the
    // constant comes back as a local reference that the caller's frame has to release.
    jobject PixelConstant(const char* name) {
        jclass cls = FindClass(KX_PIXEL_CLASS);
        jobject c = env->GetStaticObjectField(cls, env->GetStaticFieldID(cls, name, "L" KX_PIXEL_CLASS ";"));
        env->DeleteLocalRef(cls);
        return c;
    }

    // A global reference to a new WeakReference to `obj`, deleted when the test ends.
    jobject Weak(jobject obj) {
        // The global reference keeps only the WeakReference object alive; its referent stays
        // collectable. The local w is deleted after NewGlobalRef, because until then it is the one
        // reference that holds the new object.
        jclass cls = FindClass("java/lang/ref/WeakReference");
        jobject w = env->NewObject(cls, env->GetMethodID(cls, "<init>", "(Ljava/lang/Object;)V"), obj);
        jobject global = env->NewGlobalRef(w);
        env->DeleteLocalRef(w);
        env->DeleteLocalRef(cls);
        weaks_.push_back(global);
        return global;
    }
    // A local reference to the referent, null once it was collected.
    jobject Referent(jobject weak) {
        // The result is a strong reference: as long as the caller holds it, the object cannot be
        // collected. Delete it, or leave its local frame, before the next CollectGarbage.
        jclass cls = FindClass("java/lang/ref/Reference");
        jobject r = env->CallObjectMethod(weak, env->GetMethodID(cls, "get", "()Ljava/lang/Object;"));
        EXPECT_FALSE(env->ExceptionCheck());
        env->DeleteLocalRef(cls);
        return r;
    }
    // Deletes the local reference that Referent made, so that asking the question does not itself
    // keep the object alive. For a collected object that reference is null, which DeleteLocalRef
    // accepts.
    bool Collected(jobject weak) {
        jobject r = Referent(weak);
        bool gone = r == nullptr;
        env->DeleteLocalRef(r);
        return gone;
    }
    // System.gc is a request to the VM, and it is made three times in a row. A failed ASSERT
    // leaves this helper only, so the calling test would carry on with its next statement.
    void CollectGarbage() {
        jclass system = FindClass("java/lang/System");
        jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
        for (int i = 0; i < 3; ++i) {
            env->CallStaticVoidMethod(system, gc);
            ASSERT_FALSE(env->ExceptionCheck());
        }
        env->DeleteLocalRef(system);
    }

    // The global references go before the base teardown, because deleting them needs env. A test
    // that stops early through an ASSERT gets here as well, so weak references need no cleanup in
    // the test bodies.
    void TearDown() override {
        for (jobject w : weaks_) env->DeleteGlobalRef(w);
        JniTest::TearDown();
    }

private:
    std::vector<jobject> weaks_;
};

// ---- The trampoline, called with exactly the frame a case needs ----

// Registrations reach an override that keeps the trampoline and the context the library hands the
// SDK; the test then plays the SDK and calls the trampoline on the test thread.
class CallbackImage : public CallbackTest {
protected:
    // The override stores what it was given before it returns answer, so a registration that is
    // refused through a nonzero answer still overwrites sdkSeen, trampoline and user. A test with
    // several registrations must save user itself if it needs an earlier context. The lambda
    // parameter user hides the member, hence this->user.
    void SetUp() override {
        CallbackTest::SetUp();
        sdk = KxEmu_CreateHandleForDevice(0);
        ASSERT_NE(sdk, nullptr);
        handle = NewHandle(sdk);
        kxemu::Override<KxEmu_Override_KX_CC_RegisterImageCallBackExJava>(
            [this](void* h, KXCC_IMAGE_CALLBACK_JAVA fn, void* user) {
                sdkSeen = h;
                trampoline = fn;
                this->user = user;
                return answer;
            });
    }

    // withHandle is an index into kImageRegister and must be 0 or 1. 0 picks the export whose
    // callbacks the recorder counts in plainCalls, 1 the one it counts in handleCalls.
    jint Register(jobject h, jobject callback, int withHandle) {
        return CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[withHandle], h, callback);
    }

    // Plays one SDK delivery to the context in user, which is the last one registered unless the
    // test changed it. info is a copy and its frameLen is replaced by the size of bytes, so a
    // length set by the caller has no effect. The asserts return from this helper only, not from
    // the test.
    void Deliver(const std::vector<uint8_t>& bytes, KX_FRAME_OUT_INFO info) {
        ASSERT_NE(trampoline, nullptr);
        info.frameLen = static_cast<uint32_t>(bytes.size());
        std::vector<uint8_t> frame = bytes;  // the SDK hands over a mutable buffer
        trampoline(frame.data(), &info, env, user);
        ASSERT_FALSE(env->ExceptionCheck()) << "the trampoline left an exception pending";
    }
    // Byte i is seed + 7 * i, cut to 8 bits: seed 0x11 gives 0x11, 0x18, 0x1F and so on. Tests
    // that check the content repeat this formula, so both have to change together. All other
    // fields of the frame info are zero.
    void Deliver(size_t length, uint8_t seed) {
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
        Deliver(bytes, KX_FRAME_OUT_INFO{});
    }

    void* sdk = nullptr;
    jobject handle = nullptr;
    void* sdkSeen = nullptr;
    KXCC_IMAGE_CALLBACK_JAVA trampoline = nullptr;
    void* user = nullptr;
    // The status the overridden registration returns. 0 accepts; a test sets an error code before
    // Register to have the SDK refuse.
    int answer = 0;
};

// Each case sends a series of frame lengths through one fresh context and follows in model what
// the Java array should contain. Identity with the previous array shows reuse, and equality with
// the whole model shows both the new bytes and the stale ones behind them.
TEST_F(CallbackImage, FrameArrayIsReusedUntilAFrameDoesNotFit) {
    const struct {
        const char* name;
        std::vector<uint32_t> lengths;
    } cases[] = {
        {"a shorter frame gets the same array, stale bytes after its end", {1000, 500}},
        {"a longer frame gets a new array of exactly its length", {500, 1000}},
        {"an empty first frame gets an empty array", {0}},
        {"an empty frame leaves the array and its bytes as they were", {1000, 0}},
        {"any frame outgrows an empty array", {0, 10}},
        {"equal and shorter frames keep the array, a longer one replaces it", {300, 300, 200, 301}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two levels of local frames: the recorder and the Handle live for the case, the
        // references of one frame only for its step. The array to compare with in the next step
        // therefore has to be carried over as a global reference.
        LocalFrame caseFrame(env);
        void* own = KxEmu_CreateHandleForDevice(0);
        jobject h = NewHandle(own);
        jobject recorder = NewObject(kImageRecorder);
        ASSERT_EQ(Register(h, recorder, 0), 0);
        std::vector<uint8_t> model;  // what the Java array must hold
        jobject previous = nullptr;  // global: the array of the frame before
        std::vector<jobject> replaced;
        for (size_t k = 0; k < c.lengths.size(); ++k) {
            LocalFrame step(env);
            uint32_t length = c.lengths[k];
            SCOPED_TRACE(length);
            // Gives each frame of a case its own seed, 0x11, 0x22, 0x33 and so on, so stale bytes
            // of an earlier frame can be told from bytes of the current one.
            uint8_t seed = static_cast<uint8_t>(0x11 * (k + 1));
            Deliver(length, seed);
            ASSERT_EQ(Int(recorder, "plainCalls"), static_cast<jint>(k + 1));
            auto data = static_cast<jbyteArray>(Obj(recorder, "lastData", "[B"));
            ASSERT_NE(data, nullptr);
            // The rule under test: an array is reused when it exists and is at least as long as
            // the frame. With 300, 300, 200, 301 the first frame makes the array, the second and
            // third fit into its 300 bytes, and 301 forces a new one. Length 0 fits into an
            // existing array, but as a first frame it still needs an array to be made.
            bool fits = previous != nullptr && model.size() >= length;
            if (previous != nullptr) {
                EXPECT_EQ(Same(data, previous), fits);
                // The weak reference has to be made before the global one is deleted, since
                // previous may be the last reference through which the test can still reach the
                // replaced array.
                if (!fits) replaced.push_back(Weak(previous));
                env->DeleteGlobalRef(previous);
            }
            // model keeps the size of the current array, not of the current frame. After 1000 and
            // then 500 bytes it still has 1000 entries: the first 500 come from the second frame,
            // the rest from the first.
            if (!fits) model.assign(length, 0);
            for (size_t i = 0; i < length; ++i) model[i] = static_cast<uint8_t>(seed + i * 7);
            EXPECT_EQ(Bytes(data), model);
            EXPECT_EQ(Int(recorder, "lastFrameLen"), static_cast<jint>(length));
            previous = env->NewGlobalRef(data);
        }
        env->DeleteGlobalRef(previous);
        // Runs while the Handle is still registered. After DestroyHandle the context would be
        // gone, and a reference it wrongly kept to a replaced array would no longer show.
        CollectGarbage();
        for (jobject w : replaced) EXPECT_TRUE(Collected(w)) << "a replaced frame array is still referenced";
        EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroy, h), 0);
    }
}

// Fills the native record with sample values, delivers it once and reads each listed Java field
// back through its JNI signature. Values are compared as 64-bit integers, floats through their bit
// pattern.
TEST_F(CallbackImage, FrameRecordReachesTheInfoFieldsBitForBit) {
    using frames::Field;
    KX_FRAME_OUT_INFO r{};
    for (const Field& f : frames::kFields) frames::PutSample(&r, f);
    // Set after the loop so that no sample overwrites them. The pixel type has to be a known one
    // here, because it is checked below as an enum constant.
    r.pixelType = KXCC_PIXEL_MONO8;
    r.reserved0 = 0xDEADBEEFu;
    const std::vector<uint8_t> frame(16, 0x5A);

    jobject recorder = NewObject(kImageRecorder);
    ASSERT_EQ(Register(handle, recorder, 0), 0);
    Deliver(frame, r);
    jobject info = Obj(recorder, "lastInfo", "L" KX_DEFINES "KX_FRAME_OUT_INFO;");
    ASSERT_NE(info, nullptr);

    for (const Field& f : frames::kFields) {
        SCOPED_TRACE(f.name);
        jfieldID id = FieldId(info, f.name, f.sig);
        ASSERT_NE(id, nullptr);
        int64_t got = 0;
        // The first character of the signature picks the getter. Short and int results are
        // sign-extended into got, so f.java must hold the signed Java value: 16 bits of 0xFFFF are
        // expected as -1, not 65535. A signature not handled here would leave got at 0.
        switch (f.sig[0]) {
            case 'S':
                got = env->GetShortField(info, id);
                break;
            case 'I':
                got = env->GetIntField(info, id);
                break;
            case 'J':
                got = env->GetLongField(info, id);
                break;
            case 'F': {
                // The bits are compared instead of the number, so a NaN or a negative zero would
                // also have to arrive unchanged. They are widened without a sign, so f.java holds
                // the pattern as a non-negative number.
                jfloat v = env->GetFloatField(info, id);
                uint32_t bits;
                std::memcpy(&bits, &v, 4);
                got = bits;
                break;
            }
        }
        // The callback path carries no chunks, so the constructor's count stays; the length is the frame's.
        int64_t want = &f == &frames::kChunkCount ? 0 : f.java;
        // Deliver replaced the sample length by the size of the frame, so the expected value is 16
        // and not the sample.
        if (std::strcmp(f.name, "frameLen") == 0) want = static_cast<int64_t>(frame.size());
        EXPECT_EQ(got, want);
    }
    EXPECT_TRUE(Same(Obj(info, "pixelType", "L" KX_PIXEL_CLASS ";"), PixelConstant("PixelType_Gvsp_Mono8")));
    // The list made by the constructor has to be present and empty, while the single chunk field
    // stays null, so Java code can walk the list without a null check.
    jobject chunks = Obj(info, "chuckInfos", "Ljava/util/ArrayList;");
    ASSERT_NE(chunks, nullptr) << "the constructor's chunk list is kept";
    jclass list = FindClass("java/util/ArrayList");
    EXPECT_EQ(env->CallIntMethod(chunks, env->GetMethodID(list, "size", "()I")), 0);
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(Obj(info, "chuckInfo", "L" KX_DEFINES "KX_CHUNK_DATA_CONTENT;"), nullptr);
}

// The rows are one sequence on one context, not separate cases: what an unknown format yields
// depends on the row before. 0x7777 gives Undefined as the first frame, but Mono8 once a Mono8
// frame has gone through, because the record is reused and an unmatched value leaves its constant
// alone.
TEST_F(CallbackImage, UnknownPixelFormatKeepsThePreviousConstant) {
    const struct {
        int64_t format;
        const char* constant;
    } frames[] = {
        {0x7777, "PixelType_Gvsp_Undefined"},  // no match yet: what the constructor put there
        {KXCC_PIXEL_MONO8, "PixelType_Gvsp_Mono8"},
        {0x7777, "PixelType_Gvsp_Mono8"},
        {static_cast<int64_t>(0xFFFFFFFF00000000ull) | KXCC_PIXEL_BAYER_RG8,
         "PixelType_Gvsp_BayerRG8"},  // low 32 bits count
        {static_cast<int64_t>(0xFFFFFFFFull), "PixelType_Gvsp_BayerRG8"},
        {0x100000000ll, "PixelType_Gvsp_Undefined"},  // low 32 bits 0: the constant of value 0
        {KXCC_PIXEL_RGB8, "PixelType_Gvsp_RGB8"},
    };
    jobject recorder = NewObject(kImageRecorder);
    ASSERT_EQ(Register(handle, recorder, 0), 0);
    // Only the low 32 bits of the 64-bit format are looked up. The row with all high bits set
    // still finds BayerRG8, 0xFFFFFFFF matches nothing and keeps it, and 0x100000000 has low bits
    // 0, which is a known value and so replaces it with Undefined.
    for (const auto& f : frames) {
        LocalFrame step(env);
        SCOPED_TRACE(f.format);
        KX_FRAME_OUT_INFO info{};
        info.pixelType = f.format;
        Deliver(std::vector<uint8_t>(4, 1), info);
        jobject got = Obj(Obj(recorder, "lastInfo", "L" KX_DEFINES "KX_FRAME_OUT_INFO;"), "pixelType",
                          "L" KX_PIXEL_CLASS ";");
        EXPECT_TRUE(Same(got, PixelConstant(f.constant))) << "expected " << f.constant;
    }
}

TEST_F(CallbackImage, TheRegisteringInterfaceSelectsTheMethodAndTheHandleIsTheRegisteredOne) {
    jobject recorder = NewObject(kImageRecorder);  // implements both signatures
    const struct {
        // The counts are totals over all steps. Each registration replaces the one before on the
        // same Handle, so each delivery raises one counter: plain goes to 1, handle to 1 and 2,
        // then plain to 2.
        int withHandle;
        jint plainCalls, handleCalls;
    } steps[] = {{0, 1, 0}, {1, 1, 1}, {1, 1, 2}, {0, 2, 2}};
    for (const auto& s : steps) {
        LocalFrame step(env);
        SCOPED_TRACE(s.withHandle);
        ASSERT_EQ(Register(handle, recorder, s.withHandle), 0);
        Deliver(8, 3);
        EXPECT_EQ(Int(recorder, "plainCalls"), s.plainCalls);
        EXPECT_EQ(Int(recorder, "handleCalls"), s.handleCalls);
        if (s.withHandle) {
            EXPECT_TRUE(Same(Obj(recorder, "lastHandle", KX_HANDLE_SIG), handle));
        }
    }
    // A second Handle of the same SDK handle has a context of its own and is the one passed.
    jobject other = NewHandle(sdk);
    // This registration puts the context of other into user, so the next Deliver goes there. Both
    // Handles wrap the same SDK handle, so a bridge that found the Java Handle through the SDK
    // handle could pass the wrong one.
    ASSERT_EQ(Register(other, recorder, 1), 0);
    EXPECT_NE(Long(other, "imageCallParam"), Long(handle, "imageCallParam"));
    Deliver(8, 4);
    jobject got = Obj(recorder, "lastHandle", KX_HANDLE_SIG);
    EXPECT_TRUE(Same(got, other));
    EXPECT_FALSE(Same(got, handle));
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroy, other), 0);
}

// Unregistering goes to a different SDK function than registering, so it gets an override of its
// own. That one returns 0x1234, a status that only has to come back to Java unchanged. The four
// cases combine both exports with a Handle that did or did not have a callback before.
TEST_F(CallbackImage, NullCallbackUnregistersAtTheSdkAndKeepsTheContext) {
    struct Seen {
        int calls = 0;
        void* h = nullptr;
        KXCC_IMAGE_CALLBACK fn = nullptr;
        void* user = nullptr;
    } seen;
    kxemu::Override<KxEmu_Override_KX_CC_RegisterImageCallBackEx>(
        [&](void* h, KXCC_IMAGE_CALLBACK fn, void* user) {
            seen = {seen.calls + 1, h, fn, user};
            return 0x1234;
        });
    const struct {
        bool registeredBefore;
        int withHandle;
    } cases[] = {{false, 0}, {false, 1}, {true, 0}, {true, 1}};
    for (const auto& c : cases) {
        LocalFrame caseFrame(env);
        SCOPED_TRACE(testing::Message()
                     << "registered before " << c.registeredBefore << ", export " << c.withHandle);
        jobject h = NewHandle(sdk);
        jobject recorder = NewObject(kImageRecorder);
        if (c.registeredBefore) {
            ASSERT_EQ(Register(h, recorder, 0), 0);
        }
        // Read before the null registration and compared after it. A Handle without a context must
        // still have 0 then, as unregistering makes none, and a registered one must keep the same
        // address.
        jlong context = Long(h, "imageCallParam");
        EXPECT_EQ(context != 0, c.registeredBefore);
        // The emulator's counter also includes the registrations made by this test, so the value
        // just before the call serves as the base.
        unsigned javaRegistrations = KxEmu_CallCount("KX_CC_RegisterImageCallBackExJava");
        seen = Seen();
        EXPECT_EQ(Register(h, kNoObject, c.withHandle), 0x1234) << "the SDK's answer";
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.h, sdk);
        EXPECT_EQ(seen.fn, nullptr);
        EXPECT_EQ(seen.user, nullptr);
        EXPECT_EQ(KxEmu_CallCount("KX_CC_RegisterImageCallBackExJava"), javaRegistrations);
        EXPECT_EQ(Long(h, "imageCallParam"), context);
        if (c.registeredBefore) {
            // The kept context still holds the callback: a frame the SDK had in flight arrives.
            Deliver(4, 9);
            EXPECT_EQ(Int(recorder, "plainCalls"), 1);
        }
        EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroy, h), 0);
        sdk = KxEmu_CreateHandleForDevice(0);  // the destroyed one is gone; the next case gets its own
    }
    // A null Handle is rejected before the SDK is reached: both exports return ERR_HANDLE and the
    // cleared counter stays at 0.
    seen = Seen();
    jobject recorder = NewObject(kImageRecorder);
    for (int withHandle : {0, 1}) EXPECT_EQ(Register(kNoObject, recorder, withHandle), ERR_HANDLE);
    EXPECT_EQ(seen.calls, 0);
}

TEST_F(CallbackImage, ReRegistrationKeepsTheContextAndItsFrameObjectsAndReleasesTheOldCallback) {
    jobject first = nullptr, weakFirst = nullptr;
    {
        // The local reference to the first recorder ends with this frame. From then on the test
        // holds it through the global reference alone, which it can delete at a chosen moment.
        LocalFrame made(env);
        jobject a = NewObject(kImageRecorder);
        first = env->NewGlobalRef(a);
        weakFirst = Weak(a);
    }
    ASSERT_EQ(Register(handle, first, 0), 0);
    jlong context = Long(handle, "imageCallParam");
    ASSERT_NE(context, 0);
    EXPECT_EQ(Address(user), context);
    EXPECT_EQ(sdkSeen, sdk);
    Deliver(100, 1);
    jobject array = Obj(first, "lastData", "[B");
    jobject info = Obj(first, "lastInfo", "L" KX_DEFINES "KX_FRAME_OUT_INFO;");

    jobject second = NewObject(kImageRecorder);
    // Cleared so that the check below can only succeed if the second registration hands the
    // context to the SDK again.
    user = nullptr;
    ASSERT_EQ(Register(handle, second, 1), 0);
    EXPECT_EQ(Long(handle, "imageCallParam"), context);
    EXPECT_EQ(Address(user), context) << "the SDK gets the same context again";
    // 50 bytes fit into the array of 100 made for the first callback, so the same array has to
    // show up in the second recorder. A longer frame would get a new array by the growth rule and
    // would say nothing about re-registration.
    Deliver(50, 2);
    EXPECT_EQ(Int(first, "plainCalls"), 1);
    EXPECT_EQ(Int(second, "handleCalls"), 1);
    EXPECT_TRUE(Same(Obj(second, "lastData", "[B"), array)) << "the frame array survives re-registration";
    EXPECT_TRUE(Same(Obj(second, "lastInfo", "L" KX_DEFINES "KX_FRAME_OUT_INFO;"), info));

    // With the test's last strong reference gone, only the library could still keep the first
    // recorder alive. The locals array and info do not count, as they refer to the delivered
    // objects and not to the recorder.
    env->DeleteGlobalRef(first);
    CollectGarbage();
    EXPECT_TRUE(Collected(weakFirst)) << "the replaced callback object is still referenced";
}

// A frame the SDK hands over with an address the library does not hold (its context retired by
// DestroyHandle while another camera's context lives on, or one it never made) reaches no Java
// callback and reads nothing there.
TEST_F(CallbackImage, AFrameForAContextNoLongerLiveIsDroppedUnread) {
    jobject other = NewHandle(KxEmu_CreateHandleForDevice(1));
    jobject otherRecorder = NewObject(kImageRecorder);
    ASSERT_EQ(Register(other, otherRecorder, 0), 0);
    // The next Register overwrites user, so the context that is to stay live is saved here and put
    // back for the last delivery.
    void* otherUser = user;
    jobject recorder = NewObject(kImageRecorder);
    ASSERT_EQ(Register(handle, recorder, 0), 0);
    void* retired = user;
    ASSERT_NE(retired, otherUser);
    Deliver(8, 1);
    ASSERT_EQ(Int(recorder, "plainCalls"), 1);
    ASSERT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroy, handle), 0);
    int onTheStack = 0;
    // Three kinds of address the library must not take for a context: one it has released, a
    // readable one on the stack, and a very low one where an attempted read would normally crash
    // the process. The lookup therefore has to compare the address before reading through it.
    for (void* stale : {retired, static_cast<void*>(&onTheStack), reinterpret_cast<void*>(uintptr_t{0x10})}) {
        user = stale;
        Deliver(8, 2);
    }
    EXPECT_EQ(Int(recorder, "plainCalls"), 1) << "a retired context delivered a frame";
    EXPECT_EQ(Int(otherRecorder, "plainCalls"), 0);
    user = otherUser;
    Deliver(8, 3);
    EXPECT_EQ(Int(otherRecorder, "plainCalls"), 1) << "the live context lost its frames";
    EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroy, other), 0);
    sdk = KxEmu_CreateHandleForDevice(0);  // the destroyed one is gone
}

// A refused registration changes nothing: no context (and no reference) is kept for it, and the
// registration in place before it stays.
TEST_F(CallbackImage, RefusedRegistrationReturnsTheSdkStatusAndChangesNothing) {
    jobject weakRefused = nullptr;
    // Must be set before Register, since the override returns the value answer has at the time of
    // the call.
    answer = KXCC_E_RESOURCE;
    {
        LocalFrame made(env);
        jobject refused = NewObject(kImageRecorder);
        weakRefused = Weak(refused);
        EXPECT_EQ(Register(handle, refused, 1), KXCC_E_RESOURCE);
    }
    // The refused attempt on a fresh Handle leaves its field at 0, so no later call can find a
    // context there. The garbage collection then shows that no global reference to the callback
    // was left behind either.
    EXPECT_EQ(Long(handle, "imageCallParam"), 0);
    CollectGarbage();
    EXPECT_TRUE(Collected(weakRefused)) << "the refused callback object is still referenced";

    jobject kept = NewObject(kImageRecorder), other = NewObject(kImageRecorder);
    answer = 0;
    ASSERT_EQ(Register(handle, kept, 1), 0);
    jlong context = Long(handle, "imageCallParam");
    ASSERT_NE(context, 0);
    EXPECT_EQ(Address(user), context);
    answer = KXCC_E_RESOURCE;
    EXPECT_EQ(Register(handle, other, 0), KXCC_E_RESOURCE);
    EXPECT_EQ(Long(handle, "imageCallParam"), context);
    // The override recorded the refused call as well, so this delivery uses the context that call
    // offered. It still has to reach the earlier callback, and by the method with the Handle, so
    // neither the callback nor the chosen interface may change before the SDK has accepted.
    Deliver(8, 3);
    EXPECT_EQ(Int(kept, "handleCalls"), 1);
    EXPECT_EQ(Int(other, "plainCalls"), 0);
}

// ---- Every context of a Handle: delivery, release and what stays reachable ----

class CallbackLifecycle : public CallbackTest {
protected:
    // Holds a function and its context for each kind of registration, as last handed to the SDK.
    // Delivery needs the two from the same registration; after DestroyHandle they are stale until
    // the next registration fills them again.
    struct Trampolines {
        KXCC_IMAGE_CALLBACK_JAVA image = nullptr;
        void* imageUser = nullptr;
        KXCC_EVENT_CALLBACK_JAVA named = nullptr;
        void* namedUser = nullptr;
        KXCC_EVENT_CALLBACK_JAVA all = nullptr;
        void* allUser = nullptr;
        KXCC_EXCEPTION_CALLBACK exception = nullptr;
        void* exceptionUser = nullptr;
    };

    // All four registrations are overridden to succeed without looking at the SDK handle, so they
    // also work on a Handle whose SDK handle was destroyed. DestroyHandle is not overridden here
    // and reaches the emulator unless a test replaces it.
    void SetUp() override {
        CallbackTest::SetUp();
        sdk = KxEmu_CreateHandleForDevice(0);
        ASSERT_NE(sdk, nullptr);
        kxemu::Override<KxEmu_Override_KX_CC_RegisterImageCallBackExJava>(
            [this](void*, KXCC_IMAGE_CALLBACK_JAVA fn, void* u) {
                t.image = fn;
                t.imageUser = u;
                return 0;
            });
        kxemu::Override<KxEmu_Override_KX_CC_RegisterEventCallBackExJava>(
            [this](void*, const char*, KXCC_EVENT_CALLBACK_JAVA fn, void* u) {
                t.named = fn;
                t.namedUser = u;
                return 0;
            });
        kxemu::Override<KxEmu_Override_KX_CC_RegisterAllEventCallBackJava>(
            [this](void*, KXCC_EVENT_CALLBACK_JAVA fn, void* u) {
                t.all = fn;
                t.allUser = u;
                return 0;
            });
        kxemu::Override<KxEmu_Override_KX_CC_RegisterExceptionCallBack>(
            [this](void*, KXCC_EXCEPTION_CALLBACK fn, void* u) {
                t.exception = fn;
                t.exceptionUser = u;
                return 0;
            });
    }

    jint RegisterImage(jobject h, jobject cb) {
        return CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[0], h, cb);
    }
    // The event name matches the one DeliverEvent puts into its record. All the register helpers
    // here use index 0, the interfaces without a Handle argument, which is why the tests read the
    // plain counters.
    jint RegisterNamed(jobject h, jobject cb) {
        return CallStatus("KX_CC_RegisterEventCallBack", kNamedRegister[0], h, Str("ExposureEnd"), cb);
    }
    jint RegisterAll(jobject h, jobject cb) {
        return CallStatus("KX_CC_RegisterAllEventCallBack", kAllRegister[0], h, cb);
    }
    jint RegisterException(jobject h, jobject cb) {
        return CallStatus("KX_CC_RegisterExceptionCallBack", kExceptionRegister[0], h, cb);
    }

    // One delivery through each trampoline, as the SDK makes them, on the test thread.
    void DeliverImage(const Trampolines& to) {
        // The bytes and the record live on this stack frame, so the trampoline has to copy them
        // into Java objects before it returns.
        unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        KX_FRAME_OUT_INFO info{};
        info.frameLen = sizeof bytes;
        to.image(bytes, &info, env, to.imageUser);
    }
    // Serves named and all-event registrations alike, as both have the same function type; the
    // caller chooses by the pair it passes. The payload is on the stack and valid only during the
    // call.
    void DeliverEvent(KXCC_EVENT_CALLBACK_JAVA fn, void* u) {
        KX_EVENT_OUT_INFO e{};
        std::strcpy(e.eventName, "ExposureEnd");
        unsigned char data[4] = {9, 8, 7, 6};
        e.eventData = data;
        e.eventDataSize = sizeof data;
        fn(&e, env, u);
    }

    void* sdk = nullptr;
    Trampolines t;
};

// The DestroyHandle override looks at the context fields from inside the SDK call and delivers
// through each context there. This fixes the order: first the SDK call, then the release of the
// contexts and the clearing of the fields.
TEST_F(CallbackLifecycle, DestroyHandleFreesTheContextsOnlyAfterTheSdkHandleIsGone) {
    jobject image = NewObject(kImageRecorder), events = NewObject(kEventRecorder),
            exceptions = NewObject(kExceptionRecorder);
    jobject h = NewHandle(sdk);
    ASSERT_EQ(RegisterImage(h, image), 0);
    ASSERT_EQ(RegisterAll(h, events), 0);
    ASSERT_EQ(RegisterException(h, exceptions), 0);
    // The override runs inside the native method, whose frame does not own the test's local
    // references: it reads the Handle being destroyed through a global one.
    jobject destroyed = nullptr;
    int sdkCalls = 0;
    jlong inside[3] = {};
    kxemu::Override<KxEmu_Override_KX_CC_DestroyHandle>([&](void* g) {
        ++sdkCalls;
        EXPECT_EQ(g, sdk);
        // The indexes follow kContextFields: 0 image, 1 event, 2 exception. A field that is
        // already 0 skips its delivery, so a release made too early is reported by the checks
        // after the call and does not run on a freed context.
        for (int i = 0; i < 3; ++i) inside[i] = Long(destroyed, kContextFields[i]);
        // Until the SDK returns, its last callbacks may still run on the contexts.
        if (inside[0] != 0) DeliverImage(t);
        if (inside[1] != 0) DeliverEvent(t.all, t.allUser);
        if (inside[2] != 0) t.exception(7, t.exceptionUser);
        return 0x4321;
    });
    destroyed = env->NewGlobalRef(h);
    // The status is not 0, and yet the checks below expect all three fields cleared. The release
    // must not depend on the SDK reporting success.
    EXPECT_EQ(Destroy(h), 0x4321) << "the SDK's answer";
    env->DeleteGlobalRef(destroyed);
    EXPECT_EQ(sdkCalls, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(inside[i], 0) << kContextFields[i] << " freed before the SDK handle";
    EXPECT_EQ(Int(image, "plainCalls"), 1);
    EXPECT_EQ(Int(events, "allPlainCalls"), 1);
    EXPECT_EQ(Int(exceptions, "plainCalls"), 1);
    for (const char* field : kContextFields) EXPECT_EQ(Long(h, field), 0) << field;
    EXPECT_EQ(Long(h, "handle"), Address(sdk)) << "the SDK handle field is left";

    // Without callbacks only the SDK is called; without a Handle not even that.
    jobject bare = NewHandle(sdk);
    // The override reads destroyed whenever it runs, so the variable must point to the next Handle
    // before each Destroy. With no contexts the three fields read 0 and nothing is delivered.
    destroyed = env->NewGlobalRef(bare);
    EXPECT_EQ(Destroy(bare), 0x4321);
    env->DeleteGlobalRef(destroyed);
    EXPECT_EQ(sdkCalls, 2);
    for (const char* field : kContextFields) EXPECT_EQ(Long(bare, field), 0) << field;
    EXPECT_EQ(Destroy(kNoObject), ERR_HANDLE);
    EXPECT_EQ(sdkCalls, 2);
    EXPECT_EQ(KxEmu_CallCount("KX_CC_DestroyHandle"), 2u);
}

// Registers, delivers, destroys and then registers again on the same Java Handle. The second round
// must start from new contexts with new frame and event objects, not from remains of the first.
TEST_F(CallbackLifecycle, RegistrationAfterDestroyMakesNewContexts) {
    jobject image = NewObject(kImageRecorder), events = NewObject(kEventRecorder),
            exceptions = NewObject(kExceptionRecorder);
    jobject h = NewHandle(sdk);
    ASSERT_EQ(RegisterImage(h, image), 0);
    ASSERT_EQ(RegisterNamed(h, events), 0);
    ASSERT_EQ(RegisterException(h, exceptions), 0);
    DeliverImage(t);
    DeliverEvent(t.named, t.namedUser);
    // These references keep the old objects alive through the second round, so the identity checks
    // below compare against objects that still exist.
    jobject oldArray = Obj(image, "lastData", "[B");
    jobject oldEvent = Obj(events, "lastInfo", "L" KX_DEFINES "KX_EVENT_OUT_INFO;");
    ASSERT_NE(oldArray, nullptr);
    ASSERT_NE(oldEvent, nullptr);

    ASSERT_EQ(Destroy(h), 0);
    for (const char* field : kContextFields) ASSERT_EQ(Long(h, field), 0) << field;

    // Cleared so that the addresses compared below can only come from the new registrations.
    t = Trampolines();
    EXPECT_EQ(RegisterImage(h, image), 0);
    EXPECT_EQ(RegisterNamed(h, events), 0);
    EXPECT_EQ(RegisterException(h, exceptions), 0);
    EXPECT_EQ(Long(h, "imageCallParam"), Address(t.imageUser));
    EXPECT_EQ(Long(h, "eventCallParam"), Address(t.namedUser));
    EXPECT_EQ(Long(h, "exceptionCallParam"), Address(t.exceptionUser));
    for (const char* field : kContextFields) EXPECT_NE(Long(h, field), 0) << field;
    DeliverImage(t);
    DeliverEvent(t.named, t.namedUser);
    t.exception(3, t.exceptionUser);
    EXPECT_FALSE(Same(Obj(image, "lastData", "[B"), oldArray)) << "a new context makes its own frame array";
    EXPECT_FALSE(Same(Obj(events, "lastInfo", "L" KX_DEFINES "KX_EVENT_OUT_INFO;"), oldEvent));
    EXPECT_EQ(Int(image, "plainCalls"), 2);
    EXPECT_EQ(Int(events, "namedPlainCalls"), 2);
    EXPECT_EQ(Int(exceptions, "lastMsgType"), 3);
    // The first Destroy already removed the SDK handle in the emulator, so this one gets an error.
    // The contexts made in between have to be released nevertheless, or they would leak.
    EXPECT_EQ(Destroy(h), KXCC_E_INVALID_HANDLE)
        << "the SDK handle is gone; the new contexts go all the same";
    for (const char* field : kContextFields) EXPECT_EQ(Long(h, field), 0) << field;
}

TEST_F(CallbackLifecycle, DestroyedHandleKeepsNoJavaObjectReachable) {
    // Every object a context may hold, watched through weak references only.
    enum {
        // The values index names, weak and o, so the three arrays must keep this order. The
        // initializer of o ends at HandleObject; the last three entries start as null and are
        // filled after the deliveries, when the objects exist.
        ReplacedImage,
        Image,
        ReplacedEvent,
        Event,
        ReplacedException,
        Exception,
        HandleObject,
        FrameArray,
        FrameInfo,
        EventInfo,
        Count
    };
    const char* const names[Count] = {"replaced image callback",
                                      "image callback",
                                      "replaced event callback",
                                      "all-event callback",
                                      "replaced exception callback",
                                      "exception callback",
                                      "Handle",
                                      "frame array",
                                      "frame record",
                                      "event record"};
    jobject weak[Count];
    {
        // Every strong reference the test makes to these objects is local to this frame. When the
        // frame ends, whatever is still alive is held by the library.
        LocalFrame made(env);
        jobject h = NewHandle(sdk);
        jobject o[Count] = {NewObject(kImageRecorder),
                            NewObject(kImageRecorder),
                            NewObject(kEventRecorder),
                            NewObject(kEventRecorder),
                            NewObject(kExceptionRecorder),
                            NewObject(kExceptionRecorder),
                            h};
        ASSERT_EQ(RegisterImage(h, o[ReplacedImage]), 0);
        ASSERT_EQ(RegisterImage(h, o[Image]), 0);
        ASSERT_EQ(RegisterNamed(h, o[ReplacedEvent]), 0);
        // An all-event registration takes the place of the named one: both use the one event
        // context of the Handle, so the named callback must become collectable.
        ASSERT_EQ(RegisterAll(h, o[Event]), 0);
        ASSERT_EQ(RegisterException(h, o[ReplacedException]), 0);
        ASSERT_EQ(RegisterException(h, o[Exception]), 0);
        DeliverImage(t);
        DeliverEvent(t.all, t.allUser);
        t.exception(1, t.exceptionUser);
        o[FrameArray] = Obj(o[Image], "lastData", "[B");
        o[FrameInfo] = Obj(o[Image], "lastInfo", "L" KX_DEFINES "KX_FRAME_OUT_INFO;");
        o[EventInfo] = Obj(o[Event], "lastInfo", "L" KX_DEFINES "KX_EVENT_OUT_INFO;");
        for (int i = 0; i < Count; ++i) {
            ASSERT_NE(o[i], nullptr) << names[i];
            // The weak references have to be taken before the recorder fields are cleared, while
            // the objects are certain to exist.
            weak[i] = Weak(o[i]);
        }
        // The recorders keep the frame and event records: drop those links so that only the
        // library's references can keep them.
        jclass recorder = env->GetObjectClass(o[Image]);
        env->SetObjectField(o[Image], env->GetFieldID(recorder, "lastData", "[B"), nullptr);
        env->SetObjectField(
            o[Image], env->GetFieldID(recorder, "lastInfo", "L" KX_DEFINES "KX_FRAME_OUT_INFO;"), nullptr);
        env->SetObjectField(o[Image], env->GetFieldID(recorder, "firstFrame", "[B"), nullptr);
        jclass eventRecorder = env->GetObjectClass(o[Event]);
        env->SetObjectField(o[Event],
                            env->GetFieldID(eventRecorder, "lastInfo", "L" KX_DEFINES "KX_EVENT_OUT_INFO;"),
                            nullptr);
        ASSERT_FALSE(env->ExceptionCheck());
    }
    CollectGarbage();
    // First check, with the Handle still registered: the three replaced callbacks are gone and
    // everything else is alive. That includes the Handle object itself, which the library holds
    // even for callbacks without a Handle argument. Dropping the Java Handle without DestroyHandle
    // therefore frees nothing.
    for (int i = 0; i < Count; ++i) {
        bool replaced = i == ReplacedImage || i == ReplacedEvent || i == ReplacedException;
        EXPECT_EQ(Collected(weak[i]), replaced)
            << names[i]
            << (replaced ? " is still referenced after its replacement" : " was collected while registered");
    }
    {
        LocalFrame use(env);
        // Gets a strong reference back only to call DestroyHandle. The frame around it drops that
        // reference before the next collection; otherwise the test itself would keep the Handle
        // alive.
        jobject h = Referent(weak[HandleObject]);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(Destroy(h), 0);
    }
    CollectGarbage();
    for (int i = 0; i < Count; ++i)
        EXPECT_TRUE(Collected(weak[i])) << names[i] << " is still referenced after DestroyHandle";
}

TEST_F(CallbackLifecycle, FailingCallbackLeavesNothingPendingAndTheNextDeliveryArrives) {
    enum Kind { ImageKind, NamedKind, AllKind, ExceptionKind };
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {{"image", ImageKind},
                 {"named event", NamedKind},
                 {"all-event", AllKind},
                 {"exception", ExceptionKind}};
    // Two ways to fail: a callback that throws, and an object that lacks the method the bridge
    // calls. Neither may leave an exception pending, since further JNI calls on the thread would
    // then not be allowed.
    const char* const failures[] = {kThrower, kWithoutMethod};
    for (const auto& k : kinds) {
        for (const char* failing : failures) {
            LocalFrame caseFrame(env);
            SCOPED_TRACE(testing::Message() << k.name << " callback " << failing);
            jobject h = NewHandle(sdk);
            auto registerAs = [&](jobject cb) {
                switch (k.kind) {
                    case ImageKind:
                        return RegisterImage(h, cb);
                    case NamedKind:
                        return RegisterNamed(h, cb);
                    case AllKind:
                        return RegisterAll(h, cb);
                    default:
                        return RegisterException(h, cb);
                }
            };
            // Reads t at the time of the call, so the same lambda serves the bad callback and
            // later the good one. The ASSERT in it ends only the lambda.
            auto deliver = [&] {
                switch (k.kind) {
                    case ImageKind:
                        DeliverImage(t);
                        break;
                    case NamedKind:
                        DeliverEvent(t.named, t.namedUser);
                        break;
                    case AllKind:
                        DeliverEvent(t.all, t.allUser);
                        break;
                    default:
                        t.exception(1, t.exceptionUser);
                        break;
                }
                ASSERT_FALSE(env->ExceptionCheck()) << "the trampoline left an exception pending";
            };
            jobject bad = NewObject(failing);
            ASSERT_EQ(registerAs(bad), 0);
            // The second delivery matters: it shows that one failure does not switch the callback
            // off.
            for (jint call = 1; call <= 2; ++call) {
                deliver();
                // Compares pointers, not text, which works because failing is taken from the array
                // filled with kThrower itself. The object without the method has no call counter,
                // so for it the check for a pending exception inside deliver is the whole test.
                if (failing == kThrower) {
                    EXPECT_EQ(Int(bad, "calls"), call) << "every delivery reaches the callback";
                }
            }
            // The thread goes on delivering to a callback that works.
            jobject good = NewObject(k.kind == ImageKind       ? kImageRecorder
                                     : k.kind == ExceptionKind ? kExceptionRecorder
                                                               : kEventRecorder);
            ASSERT_EQ(registerAs(good), 0);
            deliver();
            const char* counter = k.kind == NamedKind ? "namedPlainCalls"
                                  : k.kind == AllKind ? "allPlainCalls"
                                                      : "plainCalls";
            EXPECT_EQ(Int(good, counter), 1);
            EXPECT_EQ(Destroy(h), 0);
            // Destroy reached the emulator and ended the SDK handle, so the next case needs a new
            // one.
            sdk = KxEmu_CreateHandleForDevice(0);
        }
    }
}

// ---- Frames of a real emulated stream, on the producer thread ----

class CallbackImageStream : public CallbackTest {
protected:
    void SetUp() override {
        CallbackTest::SetUp();
        ASSERT_TRUE(camera.Open());
        sdk = camera.Handle();
        handle = NewHandle(sdk);
    }
    // With trigger set, frames come one per software trigger, so a test can expect an exact count.
    // Without it the stream runs freely and only a lower bound holds. The settings are written
    // before camera.Configure.
    void Configure(uint32_t width, uint32_t height, bool trigger) {
        camera.settings.frameRate = 0;
        camera.settings.triggerMode = trigger ? 1 : 0;
        ASSERT_TRUE(camera.Configure(width, height, KXCC_PIXEL_MONO8));
    }
    // Hides the Destroy that takes a Handle, which the other fixtures' tests use; here it is the
    // fixture's own Handle that is destroyed.
    jint Destroy() { return CallStatus("KX_CC_DestroyHandle", kDestroy, handle); }

    ScopedCamera camera;
    void* sdk = nullptr;
    jobject handle = nullptr;
};

// Runs the whole path from the Java registration to a recorder called on the emulator's thread.
// Three triggers must give exactly three calls through the interface with the Handle.
TEST_F(CallbackImageStream, FramesReachJavaOnTheProducerThreadWithTheRegisteredHandle) {
    Configure(16, 2, true);
    jobject recorder = NewObject(kImageRecorder);
    ASSERT_EQ(CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[1], handle, recorder), 0);
    ASSERT_EQ(CallStatus("KX_CC_StartGrabbing", "(" KX_HANDLE_SIG ")I", handle), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(KxEmu_SoftwareTrigger(sdk), 0);
    // The wait accepts three or more, as it only ends the polling. The exact count is checked
    // after Destroy, so a surplus frame would be seen there.
    ASSERT_TRUE(WaitUntil([&] { return Int(recorder, "handleCalls") >= 3; })) << "the frames did not arrive";
    ASSERT_EQ(Destroy(), 0);
    EXPECT_EQ(Int(recorder, "handleCalls"), 3);
    EXPECT_EQ(Int(recorder, "plainCalls"), 0);
    EXPECT_EQ(Int(recorder, "irregular"), 0) << "frames 1 to 3, in order, each within its array";
    EXPECT_TRUE(Same(Obj(recorder, "lastHandle", KX_HANDLE_SIG), handle));
    std::vector<uint8_t> pattern;
    // Pixel x of row y in frame 1 is x + 2 * y + 3, so row 0 holds 3 to 18 and row 1 holds 5 to
    // 20, 32 bytes in all. The rows follow each other without padding.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 16; ++x) pattern.push_back(static_cast<uint8_t>(x + 2 * y + 3));  // frame 1
    EXPECT_EQ(Bytes(static_cast<jbyteArray>(Obj(recorder, "firstFrame", "[B"))), pattern);
    jclass threadClass = FindClass("java/lang/Thread");
    jobject current = env->CallStaticObjectMethod(
        threadClass, env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;"));
    ASSERT_FALSE(env->ExceptionCheck());
    jobject producer = Obj(recorder, "lastThread", "Ljava/lang/Thread;");
    ASSERT_NE(producer, nullptr);
    EXPECT_FALSE(Same(producer, current)) << "frames come on the SDK's thread";
    for (const char* field : kContextFields) EXPECT_EQ(Long(handle, field), 0) << field;
}

TEST_F(CallbackImageStream, ThrowingCallbackOnTheProducerThreadGoesOnReceivingFrames) {
    Configure(16, 1, true);
    jobject thrower = NewObject(kThrower);
    ASSERT_EQ(CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[0], handle, thrower), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(KxEmu_SoftwareTrigger(sdk), 0);
    // Each trigger makes one frame, so calls can only reach 3 if the thread still delivers after
    // the first and second throw.
    ASSERT_TRUE(WaitUntil([&] { return Int(thrower, "calls") >= 3; }))
        << "a frame after a throw did not arrive";
    ASSERT_EQ(Destroy(), 0);
    EXPECT_EQ(Int(thrower, "calls"), 3);
}

// A thread that never returns to Java keeps every local reference made on it; the library deletes
// its own, so the count of live local references stays where it was after the first frames.
TEST_F(CallbackImageStream, HundredThousandFramesLeaveTheProducerThreadsLocalReferencesBounded) {
    constexpr jint kFrames = 100000;
    // Frames of 64 bytes from a free-running stream. All have the same length, so one array serves
    // them all and a growing reference count cannot come from replaced arrays.
    Configure(64, 1, false);
    jobject recorder = NewObject(kImageRecorder);
    ASSERT_EQ(CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[0], handle, recorder), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(sdk), 0);
    // The first count is taken only after 1000 frames, when the objects the library makes once for
    // the context and keeps already exist and belong to the base value.
    ASSERT_TRUE(WaitUntil([&] { return Int(recorder, "plainCalls") >= 1000; }));
    int early = kxtest::LiveLocalReferences();
    ASSERT_TRUE(WaitUntil([&] { return Int(recorder, "plainCalls") >= kFrames; }, 600))
        << "only " << Int(recorder, "plainCalls") << " frames arrived";
    int late = kxtest::LiveLocalReferences();  // while the producer thread still delivers
    ASSERT_EQ(Destroy(), 0);
    // A single reference lost per frame would add about 99000 between the two counts, far beyond
    // the limit of 64. The margin leaves room for the few references of a delivery that is in
    // progress while one of the counts is taken.
    EXPECT_LT(late - early, 64) << early << " live local references after 1000 frames, " << late << " after "
                                << kFrames;
    // The stream goes on until Destroy, so more than kFrames may have arrived. A missing, doubled
    // or misplaced frame shows in irregular instead.
    EXPECT_GE(Int(recorder, "plainCalls"), kFrames);
    EXPECT_EQ(Int(recorder, "irregular"), 0) << "every frame once, in order";
    EXPECT_EQ(Int(recorder, "lastFrameLen"), 64);
    EXPECT_EQ(env->GetArrayLength(static_cast<jbyteArray>(Obj(recorder, "lastData", "[B"))), 64);
}

}  // namespace
