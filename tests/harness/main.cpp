#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "harness/jvm.h"
#include "kxemu/control.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kxtest::Vm();  // before any test, so every test runs on the main thread attached to it
    int rc = RUN_ALL_TESTS();
    // Whatever a test left grabbing ends here, while everything its threads reach still stands.
    KxEmu_Reset();
    if (kxtest::JniWarningCount() != 0) {
        std::fprintf(stderr, "%u JNI warning(s) printed by the JVM\n", kxtest::JniWarningCount());
        rc = rc == 0 ? 1 : rc;
    }
    // Leaving main with the JVM alive runs the libraries' exit handlers while the JVM's own
    // threads still check its signal handlers (-Xcheck:jni), a way out no application takes; the
    // process's exit is a case of its own (EmulatorExit, HostFiles, in child processes).
    std::fflush(nullptr);
    std::_Exit(rc);
}
