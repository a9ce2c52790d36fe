#include "core/ids.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/java_names.h"
#include "java_classes.h"

namespace kx::ids {
namespace {

// The classes besides the Java API's own that the library looks up.
constexpr const char* kPlatformClasses[] = {java::kString,  java::kInteger,   java::kFloat,
                                            java::kBoolean, java::kArrayList, java::kCollections};

struct KnownEntry {
    const char* name;
    uint32_t nameHash;
    jclass ref;  // global
};

// Filled once by FindKnownClasses before any native method runs, read-only afterwards.
struct KnownClasses {
    static constexpr size_t kCapacity = sizeof kJavaApiClasses / sizeof kJavaApiClasses[0] +
                                        sizeof kPlatformClasses / sizeof kPlatformClasses[0];
    KnownEntry entries[kCapacity] = {};
    size_t count = 0;
};
std::atomic<const KnownClasses*> g_known{nullptr};

enum class Kind : uint8_t { Field, Method, StaticField, StaticMethod };

// One identifier of one known class. Nodes are made once and never freed; a bucket's list is
// only ever prepended to, under the lock, so readers walk it without one.
struct Node {
    uint32_t hash;
    Kind kind;
    const char* name;
    const char* signature;
    jclass cls;
    void* id;
    const Node* next;
    // The caller's own pointers when both are string literals of the library, whose address
    // stands for their text: a call site that passes them finds the node without reading a byte.
    const char* literalName;
    const char* literalSignature;
};
constexpr size_t kBuckets = 512;
std::atomic<const Node*> g_buckets[kBuckets];
std::mutex g_insertLock;

// By the call site's literal pointers: the node it found last.
constexpr size_t kSites = 1024;
std::atomic<const Node*> g_sites[kSites];

size_t SiteOf(Kind kind, const char* name, const char* signature) {
    auto a = reinterpret_cast<uintptr_t>(name), b = reinterpret_cast<uintptr_t>(signature);
    return ((a * 31 + b) ^ (a >> 9) ^ static_cast<uintptr_t>(kind)) % kSites;
}

// The read-only part of the library's own image: a pointer into it is a string literal.
struct Image {
    uintptr_t begin = 0, end = 0;
};
const Image& OwnReadOnlyImage() {
    static const Image image = [] {
        Image found;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&SiteOf), &info) == 0) return found;
        struct Search {
            const void* base;
            Image* out;
        } search{info.dli_fbase, &found};
        dl_iterate_phdr(
            [](dl_phdr_info* object, size_t, void* data) {
                auto* s = static_cast<Search*>(data);
                bool ours = false;
                for (int i = 0; i < object->dlpi_phnum; ++i)
                    if (object->dlpi_phdr[i].p_type == PT_LOAD && object->dlpi_phdr[i].p_offset == 0 &&
                        reinterpret_cast<const void*>(object->dlpi_addr + object->dlpi_phdr[i].p_vaddr) ==
                            s->base)
                        ours = true;
                if (!ours) return 0;
                for (int i = 0; i < object->dlpi_phnum; ++i) {
                    const auto& h = object->dlpi_phdr[i];
                    if (h.p_type != PT_LOAD || (h.p_flags & PF_W) != 0) continue;
                    uintptr_t b = object->dlpi_addr + h.p_vaddr, e = b + h.p_memsz;
                    if (s->out->begin == 0 || b < s->out->begin) s->out->begin = b;
                    if (e > s->out->end) s->out->end = e;
                }
                return 1;
            },
            &search);
        return found;
    }();
    return image;
}

bool IsLiteral(const char* p) {
    const Image& image = OwnReadOnlyImage();
    auto a = reinterpret_cast<uintptr_t>(p);
    return a >= image.begin && a < image.end;
}

uint32_t Hash(const char* s, uint32_t h = 2166136261u) {
    for (; *s != '\0'; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return (h ^ 0xFFu) * 16777619u;
}

uint32_t Hash(Kind kind, const char* name, const char* signature) {
    return Hash(signature, Hash(name, 2166136261u ^ static_cast<uint32_t>(kind)));
}

// Whether `n` is of the class `cls`; `known` remembers, for one object's lookups, the known class
// that `cls` was already found to be, so that later nodes compare without a JNI call.
bool OfClass(JNIEnv* env, const Node* n, jclass cls, jclass* known) {
    if (known != nullptr && *known != nullptr) return n->cls == *known;
    // The cache's own reference names its class without asking the JVM.
    if (n->cls != cls && !env->IsSameObject(n->cls, cls)) return false;
    if (known != nullptr) *known = n->cls;
    return true;
}

const Node* Find(JNIEnv* env, uint32_t hash, Kind kind, jclass cls, const char* name, const char* signature,
                 const char* literalName, jclass* known) {
    for (const Node* n = g_buckets[hash % kBuckets].load(std::memory_order_acquire); n != nullptr;
         n = n->next) {
        if (n->hash == hash && n->kind == kind && n->literalName == literalName &&
            std::strcmp(n->name, name) == 0 && std::strcmp(n->signature, signature) == 0 &&
            OfClass(env, n, cls, known))
            return n;
    }
    return nullptr;
}

const Node* Insert(JNIEnv* env, uint32_t hash, Kind kind, jclass known, const char* name,
                   const char* signature, void* id, bool literal) {
    std::lock_guard<std::mutex> hold(g_insertLock);
    if (const Node* n = Find(env, hash, kind, known, name, signature, literal ? name : nullptr, nullptr))
        return n;
    std::atomic<const Node*>& head = g_buckets[hash % kBuckets];
    const Node* n = new Node{hash,
                             kind,
                             strdup(name),
                             strdup(signature),
                             known,
                             id,
                             head.load(std::memory_order_relaxed),
                             literal ? name : nullptr,
                             literal ? signature : nullptr};
    head.store(n, std::memory_order_release);
    return n;
}

void* LookUpByName(JNIEnv* env, Kind kind, jclass cls, const char* name, const char* signature) {
    switch (kind) {
        case Kind::Field:
            return env->GetFieldID(cls, name, signature);
        case Kind::Method:
            return env->GetMethodID(cls, name, signature);
        case Kind::StaticField:
            return env->GetStaticFieldID(cls, name, signature);
        default:
            return env->GetStaticMethodID(cls, name, signature);
    }
}

void* Lookup(JNIEnv* env, Kind kind, jclass cls, const char* name, const char* signature, jclass* known) {
    if (cls == nullptr || name == nullptr || signature == nullptr)
        return LookUpByName(env, kind, cls, name, signature);
    std::atomic<const Node*>& site = g_sites[SiteOf(kind, name, signature)];
    const Node* last = site.load(std::memory_order_acquire);
    if (last != nullptr && last->literalName == name && last->literalSignature == signature &&
        last->kind == kind && OfClass(env, last, cls, known))
        return last->id;
    bool literal = IsLiteral(name) && IsLiteral(signature);
    uint32_t hash = Hash(kind, name, signature);
    const Node* n = Find(env, hash, kind, cls, name, signature, literal ? name : nullptr, known);
    if (n == nullptr) {
        void* id = LookUpByName(env, kind, cls, name, signature);
        if (id == nullptr) return nullptr;  // the lookup's error stays pending, as without the cache
        jclass knownClass = KnownClassOf(env, cls);
        if (knownClass == nullptr) return id;
        n = Insert(env, hash, kind, knownClass, name, signature, id, literal);
    }
    if (literal) site.store(n, std::memory_order_release);
    return n->id;
}

}  // namespace

void FindKnownClasses(JNIEnv* env) {
    if (g_known.load() != nullptr) return;
    auto* known = new KnownClasses();
    auto keep = [&](const char* name) {
        jclass local = env->FindClass(name);
        if (local == nullptr) {
            env->ExceptionClear();  // looked up by name at every use instead
            return;
        }
        known->entries[known->count++] = {name, Hash(name), static_cast<jclass>(env->NewGlobalRef(local))};
        env->DeleteLocalRef(local);
    };
    for (const char* name : kJavaApiClasses) keep(name);
    for (const char* name : kPlatformClasses) keep(name);
    const KnownClasses* expected = nullptr;
    if (!g_known.compare_exchange_strong(expected, known)) delete known;  // loaded twice: the first stays
}

jclass KnownClassOf(JNIEnv* env, jclass cls) {
    const KnownClasses* known = g_known.load(std::memory_order_acquire);
    if (known == nullptr || cls == nullptr) return nullptr;
    for (size_t i = 0; i < known->count; ++i)
        if (env->IsSameObject(known->entries[i].ref, cls)) return known->entries[i].ref;
    return nullptr;
}

// By the caller's literal name, whose address stands for its text: the class a call site found,
// so that it finds it again without hashing the name. A slot keeps the first site that takes it.
struct ClassSite {
    const char* name;
    jclass ref;
};
constexpr size_t kClassSites = 256;
std::atomic<const ClassSite*> g_classSites[kClassSites];

jclass KnownClass(const char* name) {
    const KnownClasses* known = g_known.load(std::memory_order_acquire);
    if (known == nullptr || name == nullptr) return nullptr;
    std::atomic<const ClassSite*>& slot =
        g_classSites[(reinterpret_cast<uintptr_t>(name) >> 3) % kClassSites];
    const ClassSite* site = slot.load(std::memory_order_acquire);
    if (site != nullptr && site->name == name) return site->ref;
    uint32_t hash = Hash(name);
    for (size_t i = 0; i < known->count; ++i)
        if (known->entries[i].nameHash == hash && std::strcmp(known->entries[i].name, name) == 0) {
            if (site == nullptr && IsLiteral(name)) {
                auto* made = new ClassSite{name, known->entries[i].ref};
                if (!slot.compare_exchange_strong(site, made)) delete made;
            }
            return known->entries[i].ref;
        }
    return nullptr;
}

jclass FindClass(JNIEnv* env, const char* name) {
    if (jclass known = KnownClass(name)) return static_cast<jclass>(env->NewLocalRef(known));
    return env->FindClass(name);
}

jfieldID FieldId(JNIEnv* env, jclass cls, const char* name, const char* signature, jclass* known) {
    return static_cast<jfieldID>(Lookup(env, Kind::Field, cls, name, signature, known));
}

jmethodID MethodId(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    return static_cast<jmethodID>(Lookup(env, Kind::Method, cls, name, signature, nullptr));
}

jfieldID StaticFieldId(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    return static_cast<jfieldID>(Lookup(env, Kind::StaticField, cls, name, signature, nullptr));
}

jmethodID StaticMethodId(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    return static_cast<jmethodID>(Lookup(env, Kind::StaticMethod, cls, name, signature, nullptr));
}

}  // namespace kx::ids
