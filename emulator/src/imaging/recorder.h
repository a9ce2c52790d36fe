// A recording: an AVI file of Motion-JPEG frames, complete after every frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

    // KXCC_OK with the file begun, or KXCC_E_IO when it cannot be made.
    static int Start(const std::string& path, const Format& format, std::shared_ptr<Recorder>* out);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Converts, codes and appends one frame. KXCC_E_IO when it cannot be written: the file is then
    // as it was before it. KXCC_E_CALL_ORDER once finished.
    int AddFrame(const uint8_t* data, size_t length, const Conversion& conversion);
    // Closes the file; later frames are refused.
    int Finish();
    uint32_t FrameCount();
    uint32_t PixelFormat() const { return format_.pixelFormat; }

  private:
    explicit Recorder(const Format& format) : format_(format) {}
    bool WriteHeader();
    // The index of the first `count` frames at the end of the frame list, and the header's counts.
    bool WriteTail(size_t count);
    bool WriteAt(uint64_t at, const void* data, size_t length);
    uint64_t EndOf(size_t count) const;

    std::mutex mutex_;
    const Format format_;
    FILE* file_ = nullptr;
    uint64_t moviEnd_ = 0;
    uint32_t largest_ = 0;
    struct Entry {
        uint32_t offset, size;
    };
    std::vector<Entry> entries_;
};

}  // namespace kxemu
