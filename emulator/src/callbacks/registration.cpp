// Callback registration on a live handle, and the handle's destruction, which ends its callbacks.
#include "callbacks/handle_callbacks.h"
#include "core/dispatch.h"
#include "core/registry.h"
#include "core/threads.h"

namespace kxemu {
namespace {

// Changes a slot of a live device or interface handle; the slot has its own lock, so the
// registry is let go first.
template <typename F>
int WithCallbacks(void* h, F&& f) {
    std::shared_ptr<HandleCallbacks> callbacks;
    {
        Registry::Locked registry = Registry::Lock();
        if (HandleRecord* r = registry.FindHandle(h))
            callbacks = r->callbacks;
        else if (InterfaceRecord* i = registry.FindInterface(h))
            callbacks = i->callbacks;  // only its exception callback is ever raised
        else
            return KXCC_E_INVALID_HANDLE;
    }
    f(*callbacks);
    return KXCC_OK;
}

int SetNamed(void* h, const char* name, KXCC_EVENT_CALLBACK_JAVA java, KXCC_EVENT_CALLBACK plain,
             void* user) {
    if (name == nullptr) return KXCC_E_PARAMETER;
    if (EventId(name) == 0) return KXCC_E_NOT_FOUND;
    return WithCallbacks(h, [&](HandleCallbacks& c) {
        c.SetNamed(name, HandleCallbacks::Event{java, plain, user});
    });
}

}  // namespace

namespace impl {

int KX_CC_RegisterImageCallBackExJava(void* h, KXCC_IMAGE_CALLBACK_JAVA fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) { c.SetImage({fn, nullptr, fn ? user : nullptr}); });
}

int KX_CC_RegisterImageCallBackEx(void* h, KXCC_IMAGE_CALLBACK fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) { c.SetImage({nullptr, fn, fn ? user : nullptr}); });
}

int KX_CC_RegisterEventCallBackExJava(void* h, const char* name, KXCC_EVENT_CALLBACK_JAVA fn, void* user) {
    return SetNamed(h, name, fn, nullptr, user);
}

int KX_CC_RegisterEventCallBackEx(void* h, const char* name, KXCC_EVENT_CALLBACK fn, void* user) {
    return SetNamed(h, name, nullptr, fn, user);
}

int KX_CC_RegisterAllEventCallBackJava(void* h, KXCC_EVENT_CALLBACK_JAVA fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) { c.SetAll({fn, nullptr, user}); });
}

int KX_CC_RegisterAllEventCallBack(void* h, KXCC_EVENT_CALLBACK fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) { c.SetAll({nullptr, fn, user}); });
}

int KX_CC_RegisterExceptionCallBack(void* h, KXCC_EXCEPTION_CALLBACK fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) { c.SetException({fn, user}); });
}

int KX_CC_DestroyHandle(void* h) {
    std::unique_ptr<HandleRecord> record;
    {
        Registry::Locked registry = Registry::Lock();
        record = registry.RemoveHandle(h);
        if (record == nullptr) return KXCC_E_INVALID_HANDLE;
        if (std::shared_ptr<Grab> grab = record->acquisition->Current()) grab->Stop();
    }
    // Outside the lock, since a callback may call in: on an application thread no callback of the
    // handle runs after this; inside a callback the handle's threads end as their callbacks
    // return, holding what they use.
    AwaitThreads(h);
    return KXCC_OK;
}

}  // namespace impl
}  // namespace kxemu
