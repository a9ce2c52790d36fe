#include <gtest/gtest.h>

#include "harness/jvm.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kxtest::Vm();  // before any test, so every test runs on the main thread attached to it
    int rc = RUN_ALL_TESTS();
    if (kxtest::JniWarningCount() != 0) {
        std::fprintf(stderr, "%u JNI warning(s) printed by the JVM\n", kxtest::JniWarningCount());
        rc = rc == 0 ? 1 : rc;
    }
    return rc;
}
