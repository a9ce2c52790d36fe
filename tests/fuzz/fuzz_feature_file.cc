// The emulator's feature files read from any bytes: a load answers a status of its own, reports
// its failures within the record's bounds, and whatever state it leaves, the camera saves a file
// that loads back completely and saves again to the same text.
#include <algorithm>

#include "emulator_support.h"

namespace {

const std::string& Scratch(int i) {
    static const std::string paths[] = {kxfuzz::ScratchPath("input.txt"), kxfuzz::ScratchPath("saved.txt"),
                                        kxfuzz::ScratchPath("again.txt")};
    return paths[i];
}

void RemoveScratch() {
    for (int i = 0; i < 3; ++i) std::remove(Scratch(i).c_str());
}

void CheckFailures(const KXCC_FEATURE_LOAD_RESULT& r) {
    KX_FUZZ_REQUIRE(r.nEntryNum <= KXCC_LOAD_RESULT_MAX, "%u entries", r.nEntryNum);
    KX_FUZZ_REQUIRE(r.nEntryNum == std::min<uint32_t>(r.nFailedNum, KXCC_LOAD_RESULT_MAX),
                    "%u entries of %u failures", r.nEntryNum, r.nFailedNum);
    for (uint32_t i = 0; i < r.nEntryNum; ++i) {
        KX_FUZZ_REQUIRE(strnlen(r.entries[i].Name, sizeof r.entries[i].Name) < sizeof r.entries[i].Name,
                        "entry %u's name is not terminated", i);
        KX_FUZZ_REQUIRE(r.entries[i].nStatus != KXCC_OK, "entry %u failed without a reason", i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    void* h = kxfuzz::OpenFirstCamera();
    kxfuzz::WriteFile(Scratch(0), std::string(reinterpret_cast<const char*>(data), size));
    KXCC_FEATURE_LOAD_RESULT loaded;
    int status = KX_CC_FeatureLoadEx(h, Scratch(0).c_str(), &loaded);
    if (status != KXCC_OK) {
        KX_FUZZ_REQUIRE(status == KXCC_E_PARAMETER,
                        "a file that does not parse is a parameter error, not 0x%08X", unsigned(status));
        KX_FUZZ_REQUIRE(loaded.nEntryNum == 0 && loaded.nFailedNum == 0, "a refused file reports no nodes");
    } else {
        CheckFailures(loaded);
    }

    KX_FUZZ_REQUIRE(KX_CC_FeatureSave(h, Scratch(1).c_str()) == KXCC_OK, "the camera saves its features");
    KXCC_FEATURE_LOAD_RESULT back;
    status = KX_CC_FeatureLoadEx(h, Scratch(1).c_str(), &back);
    KX_FUZZ_REQUIRE(status == KXCC_OK, "its own file parses: 0x%08X\n%s", unsigned(status),
                    kxfuzz::ReadFile(Scratch(1)).c_str());
    KX_FUZZ_REQUIRE(back.nFailedNum == 0, "its own file restores every node; first refused: %s (0x%08X)\n%s",
                    back.entries[0].Name, unsigned(back.entries[0].nStatus),
                    kxfuzz::ReadFile(Scratch(1)).c_str());
    KX_FUZZ_REQUIRE(KX_CC_FeatureSave(h, Scratch(2).c_str()) == KXCC_OK, "the camera saves again");
    KX_FUZZ_REQUIRE(kxfuzz::ReadFile(Scratch(1)) == kxfuzz::ReadFile(Scratch(2)),
                    "loading its own file changed the state");
    KX_CC_DestroyHandle(h);
    RemoveScratch();  // libFuzzer ends the process without running exit handlers
    return 0;
}
