// The emulated camera's answers to library set-up, and the control API's library settings.
#include "core/library.h"

#include <mutex>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/registry.h"
#include "kxemu/control.h"

namespace kxemu {
namespace {

constexpr unsigned int kDefaultVersion = 0x01020304u;  // 1.2.3.4

// ResetLibrary assigns a fresh Settings, so each member needs an initialiser that gives its value
// at load.
struct Settings {
    unsigned int sdkVersion = kDefaultVersion;
    int initializeCount = 0;
    std::string logPath;
    uint32_t enumTimeout = 1000, discoveryMode = 0;
};

// Holds the settings and the attachment as separate members, so that a reset can replace the first
// and leave the second registered.
class Library {
  public:
    // Runs f(settings, attachment) under the library's lock.
    template <typename F>
    static auto With(F&& f) {
        // The mutex is not recursive, so f must not call With again, directly or through
        // CurrentJavaAttachment or ResetLibrary. The result is returned by value, which lets it be
        // used after the lock is gone.
        Library& library = Get();
        std::lock_guard<std::mutex> lock(library.mutex_);
        return f(library.settings_, library.attachment_);
    }

  private:
    static Library& Get() {
        static Library* instance = new Library();  // never destroyed: SDK threads may outlive statics
        return *instance;
    }

    std::mutex mutex_;
    Settings settings_;
    JavaAttachment attachment_;
};

}  // namespace

// Returns a copy, so the functions can be called without holding the library's lock.
JavaAttachment CurrentJavaAttachment() {
    return Library::With([](Settings&, JavaAttachment& a) { return a; });
}

// The initialize count goes back to 0 too, so KX_CC_Finalize is refused until the next
// KX_CC_Initialize.
void ResetLibrary() {
    Library::With([](Settings& s, JavaAttachment&) { s = Settings(); });
}

namespace {
struct ResetHooks {
    std::mutex mutex;
    std::vector<void (*)()> hooks;
};
ResetHooks& Hooks() {
    // Built on first use, so it exists whichever file's initialisers run first.
    static ResetHooks* hooks = new ResetHooks();  // added to from other files' static initialisers
    return *hooks;
}
}  // namespace

// Hooks are not compared, so one added twice runs twice.
void AddResetHook(void (*hook)()) {
    std::lock_guard<std::mutex> lock(Hooks().mutex);
    Hooks().hooks.push_back(hook);
}

void RunResetHooks() {
    std::vector<void (*)()> hooks;
    {
        // Copied under the mutex and run without it, in the order added. A hook may thus call
        // AddResetHook without deadlock; what it adds runs at the next reset.
        std::lock_guard<std::mutex> lock(Hooks().mutex);
        hooks = Hooks().hooks;
    }
    for (auto hook : hooks) hook();
}

namespace impl {

int KX_CC_RegisterJavaAttachDetach(KXCC_ATTACH_FN attach, KXCC_DETACH_FN detach, JavaVM* vm) {
    // The three are stored as a complete set or not at all, so nulls cannot be used to unregister
    // them.
    if (attach == nullptr || detach == nullptr || vm == nullptr) return KXCC_E_PARAMETER;
    return Library::With([&](Settings&, JavaAttachment& a) {
        a = JavaAttachment{attach, detach, vm};
        return KXCC_OK;
    });
}

int KX_CC_Initialize(void) {
    return Library::With([](Settings& s, JavaAttachment&) {
        ++s.initializeCount;
        return KXCC_OK;
    });
}

// Calls are counted: after two KX_CC_Initialize, two calls succeed and a third gives
// KXCC_E_CALL_ORDER.
int KX_CC_Finalize(void) {
    return Library::With([](Settings& s, JavaAttachment&) {
        if (s.initializeCount == 0) return KXCC_E_CALL_ORDER;
        --s.initializeCount;
        return KXCC_OK;
    });
}

unsigned int KX_CC_GetSDKVersion(void) {
    return Library::With([](Settings& s, JavaAttachment&) { return s.sdkVersion; });
}

int KX_CC_EnumerateTls(void) {
    Registry::Locked registry = Registry::Lock();
    // The OR collects each layer once, however many devices share it: two devices with one type
    // bit and a third with another give two set bits, so 2. Disconnected devices count as well.
    uint32_t layers = 0;
    for (size_t i = 0; i < registry.DeviceCount(); ++i)
        layers |= registry.DeviceAt(i).info.transportLayerType;
    return __builtin_popcount(layers);
}

int KX_GIGE_SetEnumDevTimeout(unsigned int ms) {
    if (ms == 0 || ms > 60000) return KXCC_E_PARAMETER;
    return Library::With([&](Settings& s, JavaAttachment&) {
        s.enumTimeout = ms;
        return KXCC_OK;
    });
}

int KX_GIGE_SetDiscoveryMode(unsigned int mode) {
    if (mode > 1) return KXCC_E_PARAMETER;
    return Library::With([&](Settings& s, JavaAttachment&) {
        s.discoveryMode = mode;
        return KXCC_OK;
    });
}

int KX_CC_SetSDKLogPath(const char* path) {
    return Library::With([&](Settings& s, JavaAttachment&) {
        // A null path clears the setting; building a std::string from null would be undefined.
        s.logPath = path == nullptr ? std::string() : std::string(path);
        return KXCC_OK;
    });
}

}  // namespace impl
}  // namespace kxemu

extern "C" {

KXEMU_API void KxEmu_SetSDKVersion(unsigned int version) {
    kxemu::Library::With([&](kxemu::Settings& s, kxemu::JavaAttachment&) { s.sdkVersion = version; });
}

KXEMU_API void KxEmu_GetAttachDetach(KXCC_ATTACH_FN* attach, KXCC_DETACH_FN* detach, JavaVM** vm) {
    // One copy supplies the three outputs, so they come from the same registration. Null outputs
    // are skipped.
    kxemu::JavaAttachment a = kxemu::CurrentJavaAttachment();
    if (attach) *attach = a.attach;
    if (detach) *detach = a.detach;
    if (vm) *vm = a.vm;
}

}  // extern "C"
