// What the Aravis tests share: the guard that keeps Aravis's discovery on loopback, and a fixture
// over the SDK with its Aravis module loaded and the in-process fake camera listed.
#pragma once

#include <net/if.h>

#include <string>

#include "harness/jvm.h"
#include "kxemu/control.h"

namespace kxtest::aravis {

// The network interfaces of this process's namespace but lo: Aravis's discovery broadcasts on
// each of them, so the tests run only where there is none (./kx test runs them inside
// `unshare -n` with lo up).
inline std::string OtherInterfaces() {
    std::string others;
    struct if_nameindex* all = if_nameindex();  // of this namespace, unlike /sys, which shows the one mounted
    if (all == nullptr) return "(interfaces unknown)";
    for (struct if_nameindex* i = all; i->if_index != 0; ++i)
        if (std::string(i->if_name) != "lo") others += (others.empty() ? "" : " ") + std::string(i->if_name);
    if_freenameindex(all);
    return others;
}

#define KX_ARAVIS_REQUIRE_LOOPBACK_ONLY()                                                                    \
    do {                                                                                                     \
        const std::string others = ::kxtest::aravis::OtherInterfaces();                                      \
        if (!others.empty())                                                                                 \
            GTEST_SKIP() << "Aravis discovery would broadcast on " << others                                 \
                         << ": run inside a network namespace holding only lo (unshare -n; ./kx test does)"; \
    } while (0)

class AravisTest : public JniTest {
  protected:
    void SetUp() override {
        JniTest::SetUp();
        KX_ARAVIS_REQUIRE_LOOPBACK_ONLY();
        ASSERT_EQ(KxEmu_LoadAravis(KX_ARAVIS_MODULE_PATH), 0) << "the Aravis module did not load";
        KxEmu_SetAravisListing(KXEMU_ARAVIS_FAKE | KXEMU_ARAVIS_ONLY);
    }
};

}  // namespace kxtest::aravis
