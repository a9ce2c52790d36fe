// A JNIEnv without a JVM, for the product's code that only moves values between Java objects and
// C records. It keeps every object until it goes, checks what a JVM would refuse (array regions
// out of bounds, negative lengths), and stops the run at any JNI function it does not provide.
#pragma once

#include <jni.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kxfuzz {

class FakeJni {
  public:
    struct Object {
        std::string cls;  // JNI form: "java/lang/String", "[B", a record's class
        bool isClass = false;
        std::map<const std::string*, uint64_t> values;  // primitive fields, by field ID
        std::map<const std::string*, Object*> refs;     // reference fields
        std::string text;                               // a String's modified UTF-8; an enum constant's name
        std::vector<jbyte> bytes;                       // byte[]
        std::vector<Object*> elements;                  // ArrayList, object arrays
    };

    FakeJni();
    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    JNIEnv* env() { return &env_; }
    static jobject Ref(Object* o) { return reinterpret_cast<jobject>(o); }
    static Object* Of(jobject o) { return reinterpret_cast<Object*>(o); }

    Object* New(const std::string& cls);
    Object* NewBytes(size_t n);
    // The ID GetFieldID gives "name" with "signature", for reading and writing fields directly.
    const std::string* Field(const char* name, const char* signature);
    Object* Get(Object* o, const char* name, const char* signature) {
        return o->refs[Field(name, signature)];
    }
    void Set(Object* o, const char* name, const char* signature, Object* v) {
        o->refs[Field(name, signature)] = v;
    }
    uint64_t Value(Object* o, const char* name, const char* signature) {
        return o->values[Field(name, signature)];
    }

    // An enum class: constants with an int field "value", getnValue() and name().
    void DefineEnum(const std::string& cls, const std::vector<std::pair<std::string, int32_t>>& constants);
    Object* EnumConstant(const std::string& cls, int32_t value);

    // Runs on every object a constructor makes.
    std::function<void(Object*)> onConstruct;
    bool pending = false;  // an exception the code would see

    // The function table's callbacks reach the fake through this.
    static FakeJni* current;

  private:
    friend struct FakeJniTable;
    const std::string* Id(const std::string& key) { return &*ids_.insert(key).first; }
    Object* ClassObject(const std::string& name);

    JNINativeInterface_ table_{};
    JNIEnv env_{};
    std::vector<std::unique_ptr<Object>> objects_;
    std::set<std::string> ids_;
    std::map<std::string, Object*> classes_;
    std::map<std::string, std::vector<Object*>> enums_;
};

}  // namespace kxfuzz
