#include "callbacks/contexts.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/status.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

// One live context and its current registration, read together by a delivery.
struct Entry {
    const void* address;
    std::shared_ptr<CallbackContext> context;
    std::shared_ptr<const Registration> registration;
};

// Where `address` is, or would go, in entries sorted by address.
template <typename Entries>
auto Position(Entries& entries, const void* address) {
    return std::lower_bound(entries.begin(), entries.end(), address, [](const Entry& e, const void* a) {
        return std::less<const void*>()(e.address, a);
    });
}

// What the registry holds at one moment, sorted by address. Never changed once published: a
// change publishes a new one, and the old one goes once no reader can still be looking at it.
struct Snapshot {
    std::vector<Entry> entries;

    const Entry* Find(const void* address) const {
        auto it = Position(entries, address);
        return it != entries.end() && it->address == address ? &*it : nullptr;
    }
};

// A thread's mark while it reads a snapshot: odd inside, even outside. Each thread writes only its
// own line, so deliveries on many cameras share no written memory; a change waits for the marks
// that were odd when it published to move on. Marks are reused by later threads, never freed.
struct alignas(64) Reader {
    std::atomic<unsigned> sequence{0};
    std::atomic<bool> taken{true};
    Reader* next = nullptr;
};

// The contexts the library made and has not retired. Deliveries read the current snapshot
// without a lock; changes are made one at a time under `lock`.
struct LiveContexts {
    std::mutex lock;
    std::atomic<const Snapshot*> current{new Snapshot()};
    std::atomic<Reader*> readers{nullptr};
};

LiveContexts& Live() {
    static LiveContexts* live = new LiveContexts();  // never destroyed: SDK threads may outlive exit
    return *live;
}

// A mark of a thread that has ended, or a new one; null when there is no memory for one.
Reader* ClaimReader() {
    for (Reader* r = Live().readers.load(std::memory_order_acquire); r != nullptr; r = r->next) {
        bool free = false;
        if (r->taken.compare_exchange_strong(free, true, std::memory_order_acquire)) return r;
    }
    Reader* r = new (std::nothrow) Reader();
    if (r == nullptr) return nullptr;
    r->next = Live().readers.load(std::memory_order_relaxed);
    while (!Live().readers.compare_exchange_weak(r->next, r, std::memory_order_release,
                                                 std::memory_order_relaxed)) {
    }
    return r;
}

struct ThreadReader {
    Reader* const reader = ClaimReader();
    ~ThreadReader() {
        if (reader != nullptr) reader->taken.store(false, std::memory_order_release);
    }
};

// The calling thread's mark, claimed at its first delivery and given back when it ends.
Reader* ThisThreadsReader() {
    static thread_local ThreadReader self;
    return self.reader;
}

// Runs `read` on the current snapshot. A thread without a mark reads under the lock instead.
template <typename Read>
auto ReadLive(Read read) {
    Reader* r = ThisThreadsReader();
    if (r == nullptr) {
        std::lock_guard<std::mutex> hold(Live().lock);
        return read(*Live().current.load(std::memory_order_acquire));
    }
    unsigned inside = r->sequence.load(std::memory_order_relaxed) + 1;
    r->sequence.store(inside, std::memory_order_seq_cst);  // before the snapshot is loaded
    auto result = read(*Live().current.load(std::memory_order_seq_cst));
    r->sequence.store(inside + 1, std::memory_order_release);
    return result;
}

// Publishes the snapshot `change` makes from the current one and answers the old one, which no
// reader holds any more. The caller frees it outside the lock: freeing may call into the JVM.
template <typename Change>
std::unique_ptr<const Snapshot> ChangeLive(Change change) {
    std::lock_guard<std::mutex> hold(Live().lock);
    const Snapshot* old = Live().current.load(std::memory_order_relaxed);
    auto next = std::make_unique<Snapshot>(*old);
    if (!change(next->entries)) return nullptr;
    Live().current.store(next.release(), std::memory_order_seq_cst);
    for (Reader* r = Live().readers.load(std::memory_order_acquire); r != nullptr; r = r->next) {
        unsigned seen = r->sequence.load(std::memory_order_seq_cst);
        if (seen % 2 == 0) continue;
        while (r->sequence.load(std::memory_order_acquire) == seen) std::this_thread::yield();
    }
    return std::unique_ptr<const Snapshot>(old);
}

// A class kept in a context, found at its creation so that SDK threads need no class lookup;
// one that is not found leaves the field empty.
void KeepClass(JNIEnv* env, GlobalRef& field, const char* name) {
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, name));
    if (cls)
        field = GlobalRef(env, cls.get());
    else
        env->ExceptionClear();
}

}  // namespace

Registration::Registration(JNIEnv* env, jobject callback, jobject handle, int withHandle,
                           const CallbackMethods& callbackMethods)
    : callbackObject(env, callback),
      handleObject(env, handle),
      withHandle(withHandle),
      signature(callbackMethods.signatures[withHandle]) {
    env->GetJavaVM(&javaVm);
    ScopedLocalRef<jclass> cls(env, env->GetObjectClass(callback));
    for (int i = 0; i < 2; ++i) {
        const char* name = callbackMethods.names[i];
        if (name == nullptr || !cls) continue;
        jmethodID id = env->GetMethodID(cls.get(), name, signature);
        if (id == nullptr) env->ExceptionClear();  // reported at each delivery instead
        methods[i] = {name, id};
    }
}

jmethodID Registration::Method(JNIEnv* env, const char* name) const {
    for (const auto& m : methods)
        if (m.name != nullptr && m.id != nullptr && std::strcmp(m.name, name) == 0) return m.id;
    ScopedLocalRef<jclass> cls(env, env->GetObjectClass(callbackObject.get()));
    return cls ? env->GetMethodID(cls.get(), name, signature) : nullptr;
}

bool Registration::Found(const char* name) const {
    for (const auto& m : methods)
        if (m.name != nullptr && m.id != nullptr && std::strcmp(m.name, name) == 0) return true;
    return false;
}


ImageCallbackContext::ImageCallbackContext(JNIEnv* env, JavaVM* vm) : CallbackContext(vm) {
    KeepClass(env, frameInfoClass, java::kFrameOutInfo);
    KeepClass(env, pixelTypeClass, java::kPixelType);
}


EventCallbackContext::EventCallbackContext(JNIEnv* env, JavaVM* vm) : CallbackContext(vm) {
    KeepClass(env, eventInfoClass, java::kEventOutInfo);
}


std::shared_ptr<CallbackContext> FindLiveContext(const void* address) {
    if (address == nullptr) return nullptr;
    return ReadLive([address](const Snapshot& live) {
        const Entry* e = live.Find(address);
        return e != nullptr ? e->context : nullptr;
    });
}

std::shared_ptr<CallbackContext> FindLiveContext(const void* address,
                                                 std::shared_ptr<const Registration>* registration) {
    if (address == nullptr) return nullptr;
    return ReadLive([address, registration](const Snapshot& live) {
        const Entry* e = live.Find(address);
        if (e == nullptr) return std::shared_ptr<CallbackContext>();
        *registration = e->registration;
        return e->context;
    });
}

void Publish(const std::shared_ptr<CallbackContext>& context,
             std::shared_ptr<const Registration> registration) {
    ChangeLive([&](std::vector<Entry>& entries) {
        entries.insert(Position(entries, context.get()),
                       Entry{context.get(), context, std::move(registration)});
        return true;
    });
}

void Replace(const CallbackContext& context, std::shared_ptr<const Registration> registration) {
    // The old registration's references are deleted with the old snapshot, outside the lock.
    ChangeLive([&](std::vector<Entry>& entries) {
        auto it = Position(entries, &context);
        if (it == entries.end() || it->address != &context) return false;  // withdrawn meanwhile
        it->registration = std::move(registration);
        return true;
    });
}

void Withdraw(const void* address) {
    ChangeLive([address](std::vector<Entry>& entries) {
        auto it = Position(entries, address);
        if (it == entries.end() || it->address != address) return false;
        entries.erase(it);
        return true;
    });
}

void* ContextAddressOf(JNIEnv* env, jobject handle, const char* field) {
    return LongToPointer(static_cast<jlong>(GetFieldValue(env, handle, field, "J")));
}

void SetContextField(JNIEnv* env, jobject handle, const char* field, const void* context) {
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, java::kHandle));
    if (!cls) return;
    jfieldID id = ids::FieldId(env, cls.get(), field, "J");
    if (id != nullptr) env->SetLongField(handle, id, PointerToLong(context));
}

void RetireContext(JNIEnv* env, jobject handle, const char* field) {
    void* address = ContextAddressOf(env, handle, field);
    if (address == nullptr) return;
    Withdraw(address);
    SetContextField(env, handle, field, nullptr);
}

jobject ReusedRecord(JNIEnv* env, GlobalRef& record, jclass c) {
    if (record.get() == nullptr) {
        jmethodID init = c != nullptr ? ids::MethodId(env, c, java::kInit, java::kNoArgsSig) : nullptr;
        ScopedLocalRef<jobject> object(env, init != nullptr ? env->NewObject(c, init) : nullptr);
        if (!object) {
            ReportCallbackException(env);
            return nullptr;
        }
        record = GlobalRef(env, object.get());
    }
    return record.get();
}

void ReportCallbackException(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionDescribe();  // prints and clears
}

}  // namespace kx

// The SDK handle goes first: from an application thread the SDK returns only when no callback of
// the handle can run any more; from inside a callback it returns at once, and the trampolines
// still running hold the contexts they use until they return.
jint kx::natives::DestroyHandle(JNIEnv* env, jclass, jobject h) {
    if (h == nullptr) return kx::ERR_HANDLE;
    int status = KX_CC_DestroyHandle(kx::GetSdkHandle(env, h));
    for (const char* field : {kx::kImageContextField, kx::kExceptionContextField, kx::kEventContextField})
        kx::RetireContext(env, h, field);
    return status;
}
