// What the feature tests share: the record of what the fake SDK saw of its node and file calls,
// and a fixture over one Handle of a made-up SDK handle.
#pragma once

#include <string>

#include "harness/jvm.h"
#include "kxemu/control.h"

namespace kxtest::features {

constexpr jint kFailure = static_cast<jint>(0x80001234u);  // an SDK status the library has no name for

// The calls the fake SDK received and what it answers; each test file's recorder adds what its
// own functions are handed.
struct SdkCalls {
    int calls = 0;
    void* handle = nullptr;
    std::string name;  // of the node or file
    int status = 0;

    void Note(void* h, const char* n) {
        ++calls;
        handle = h;
        name = n != nullptr ? n : "<null>";
    }
};

class FeatureFixture : public JniTest {
protected:
    // `seen` holds one call, of the SDK function `sdk` for `sdkHandle`, naming `name` unless that is null.
    void ExpectOneCall(const SdkCalls& seen, const char* sdk, void* sdkHandle, const char* name) {
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(KxEmu_CallCount(sdk), 1u);
        EXPECT_EQ(seen.handle, sdkHandle);
        if (name != nullptr) {
            EXPECT_EQ(seen.name, name);
        }
    }
    void ExpectNoCall(const SdkCalls& seen, const char* sdk) {
        EXPECT_EQ(seen.calls, 0);
        EXPECT_EQ(KxEmu_CallCount(sdk), 0u);
    }

    // Hands each element of the ArrayList, which must be of `elementClass`, to `use`.
    template <typename F>
    void ForEachElement(jobject list, jclass elementClass, F use) {
        const jint n = ListSize(list);
        for (jint i = 0; i < n; ++i) {
            jobject element = ListGet(list, i);
            EXPECT_TRUE(env->IsInstanceOf(element, elementClass));
            use(element);
            env->DeleteLocalRef(element);
        }
    }

    jobject handle = nullptr;
};

}  // namespace kxtest::features
