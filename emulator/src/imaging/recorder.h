// A recording: an AVI file of Motion-JPEG frames, complete after every frame. It is written under a
// name of its own beside the target and takes the target's name when finished: at a stop, when
// its handle goes, or at the latest when the process exits.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/host_file.h"
#include "imaging/imaging_state.h"

namespace kxemu {

class Recorder {
  public:
    struct Format {
        uint32_t pixelFormat;
        uint32_t width, height;
        float frameRate;
        int jpegQuality;
    };

    // KXCC_OK with the file begun, or KXCC_E_IO when it cannot be made (nothing is then left of it,
    // and whatever was at the path is untouched).
    static int Start(const std::string& path, const Format& format, std::shared_ptr<Recorder>* out);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Converts, codes and appends one frame. KXCC_E_IO when it cannot be written: the file is then
    // as it was before it. KXCC_E_CALL_ORDER once finished.
    int AddFrame(const uint8_t* data, size_t length, const Conversion& conversion);
    // Completes the file under its name (KXCC_E_IO when it cannot be renamed: it is then gone);
    // later frames are refused.
    int Finish();
    uint32_t FrameCount();
    uint32_t PixelFormat() const { return format_.pixelFormat; }

  private:
    explicit Recorder(const Format& format);
    static void FinishAtExit();
    bool WriteHeader();
    // The index of the first `count` frames at the end of the frame list, and the header's counts.
    bool WriteTail(size_t count);
    bool WriteAt(uint64_t at, const void* data, size_t length);
    uint64_t EndOf(size_t count) const;

    std::mutex mutex_;
    const Format format_;
    const pid_t process_;  // the one that made it; a child made by fork leaves it to its parent
    NewHostFile file_;
    uint64_t moviEnd_ = 0;
    uint32_t largest_ = 0;
    struct Entry {
        uint32_t offset, size;
    };
    std::vector<Entry> entries_;
};

}  // namespace kxemu
