// The AVI layout, RIFF chunks written here:
//
//   RIFF 'AVI '
//     LIST 'hdrl'  avih (56 bytes), LIST 'strl' with strh (56) and strf (a 40-byte BITMAPINFOHEADER, MJPG)
//     LIST 'movi'  one '00dc' chunk per frame, a JPEG image, padded to an even length
//     idx1         one 16-byte entry per frame: '00dc', key frame, offset from 'movi', length
//
// The header's sizes and counts and the index are rewritten after every frame, so that the file
// is a whole AVI at any moment: a frame that fails is taken back, and stopping only renames it.
#include "imaging/recorder.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/encoders.h"

namespace kxemu {
namespace {

constexpr uint64_t kMoviList = 212;  // 'LIST' of the frames
constexpr uint64_t kMoviFourcc = kMoviList + 8;
constexpr uint64_t kFirstFrame = kMoviList + 12;

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& Fourcc(const char* f) {
        b.insert(b.end(), f, f + 4);
        return *this;
    }
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& U16(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
};

// The recordings begun, for the process's exit; never destroyed, as exit may come from any thread.
struct Recordings {
    std::mutex mutex;
    std::vector<std::weak_ptr<Recorder>> begun;
};

Recordings& AllRecordings() {
    static Recordings* all = new Recordings();
    return *all;
}

}  // namespace

Recorder::Recorder(const Format& format) : format_(format), process_(getpid()) {}

int Recorder::Start(const std::string& path, const Format& format, std::shared_ptr<Recorder>* out) {
    std::shared_ptr<Recorder> r(new Recorder(format));
    if (int status = r->file_.Create(path)) return status;
    r->moviEnd_ = kFirstFrame;
    if (!r->WriteHeader() || !r->WriteTail(0)) {
        r->file_.Discard();
        return KXCC_E_IO;
    }
    Recordings& all = AllRecordings();
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        static const bool hooked = std::atexit(FinishAtExit) == 0;
        (void)hooked;
        all.begun.erase(std::remove_if(all.begun.begin(), all.begun.end(),
                                       [](const std::weak_ptr<Recorder>& w) { return w.expired(); }),
                        all.begun.end());
        all.begun.push_back(r);
    }
    *out = std::move(r);
    return KXCC_OK;
}

// A recording still running when the process exits is finished as a stop would finish it, so
// that its file is not left under its temporary name.
void Recorder::FinishAtExit() {
    std::vector<std::shared_ptr<Recorder>> running;
    {
        Recordings& all = AllRecordings();
        std::lock_guard<std::mutex> lock(all.mutex);
        for (const std::weak_ptr<Recorder>& w : all.begun)
            if (std::shared_ptr<Recorder> r = w.lock()) running.push_back(std::move(r));
        all.begun.clear();
    }
    for (const std::shared_ptr<Recorder>& r : running)
        if (r->process_ == getpid()) r->Finish();
}

Recorder::~Recorder() {
    Finish();
}

bool Recorder::WriteAt(uint64_t at, const void* data, size_t length) {
    return file_.WriteAt(at, data, length);
}

bool Recorder::WriteHeader() {
    const Format& f = format_;
    const uint32_t rate = static_cast<uint32_t>(std::lround(f.frameRate * 1000.0));
    Bytes h;
    h.Fourcc("RIFF").U32(0).Fourcc("AVI ");
    h.Fourcc("LIST").U32(192).Fourcc("hdrl");
    h.Fourcc("avih").U32(56);
    h.U32(static_cast<uint32_t>(std::lround(1e6 / f.frameRate))).U32(0).U32(0).U32(0x10);  // has an index
    h.U32(0).U32(0).U32(1).U32(0).U32(f.width).U32(f.height).U32(0).U32(0).U32(0).U32(0);
    h.Fourcc("LIST").U32(116).Fourcc("strl");
    h.Fourcc("strh").U32(56).Fourcc("vids").Fourcc("MJPG").U32(0).U16(0).U16(0).U32(0);
    h.U32(1000).U32(rate).U32(0).U32(0).U32(0).U32(0xFFFFFFFFu).U32(0);
    h.U16(0).U16(0).U16(f.width).U16(f.height);
    h.Fourcc("strf").U32(40).U32(40).U32(f.width).U32(f.height).U16(1).U16(24).Fourcc("MJPG");
    h.U32(f.width * f.height * 3).U32(0).U32(0).U32(0).U32(0);
    h.Fourcc("LIST").U32(4).Fourcc("movi");
    return h.b.size() == kFirstFrame && WriteAt(0, h.b.data(), h.b.size());
}

uint64_t Recorder::EndOf(size_t count) const {
    return moviEnd_ + 8 + 16 * uint64_t(count);
}

bool Recorder::WriteTail(size_t count) {
    Bytes index;
    index.Fourcc("idx1").U32(static_cast<uint32_t>(16 * count));
    for (size_t i = 0; i < count; ++i)
        index.Fourcc("00dc").U32(0x10).U32(entries_[i].offset).U32(entries_[i].size);
    const uint64_t end = EndOf(count);
    auto at = [&](uint64_t offset, uint32_t v) {
        Bytes b;
        b.U32(v);
        return WriteAt(offset, b.b.data(), 4);
    };
    const uint32_t frames = static_cast<uint32_t>(count);
    const uint32_t buffer = largest_ + 8;
    return WriteAt(moviEnd_, index.b.data(), index.b.size()) && at(4, static_cast<uint32_t>(end - 8)) &&
           at(kMoviList + 4, static_cast<uint32_t>(moviEnd_ - kMoviFourcc)) && at(24 + 8 + 16, frames) &&
           at(24 + 8 + 28, buffer) && at(100 + 8 + 32, frames) && at(100 + 8 + 36, buffer);
}

int Recorder::AddFrame(const uint8_t* data, size_t length, const Conversion& conversion) {
    std::vector<uint8_t> rgb, jpeg;
    const Format& f = format_;
    int status = ConvertImage(SourceImage{f.pixelFormat, f.width, f.height, data, length}, KXCC_PIXEL_RGB8,
                              conversion.Options(), &rgb);
    if (status != KXCC_OK) return status;
    status = EncodePicture(Picture{f.width, f.height, 3, rgb.data()}, KXCC_IMAGE_JPEG, f.jpegQuality, &jpeg);
    if (status != KXCC_OK) return status;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_.IsOpen()) return KXCC_E_CALL_ORDER;
    const uint64_t start = moviEnd_;
    const uint32_t size = static_cast<uint32_t>(jpeg.size());
    Bytes chunk;
    chunk.Fourcc("00dc").U32(size);
    chunk.b.insert(chunk.b.end(), jpeg.begin(), jpeg.end());
    if (chunk.b.size() % 2 != 0) chunk.b.push_back(0);
    const uint32_t previousLargest = largest_;
    bool ok = start + chunk.b.size() + 8 + 16 * (entries_.size() + 1) < UINT32_MAX &&
              WriteAt(start, chunk.b.data(), chunk.b.size());
    if (ok) {
        entries_.push_back({static_cast<uint32_t>(start - kMoviFourcc), size});
        largest_ = std::max(largest_, size);
        moviEnd_ = start + chunk.b.size();
        ok = WriteTail(entries_.size());
        if (!ok) {
            entries_.pop_back();
            largest_ = previousLargest;
            moviEnd_ = start;
        }
    }
    if (ok) return KXCC_OK;
    // Back to the file as it was: its index where the frame began, and nothing behind it.
    WriteTail(entries_.size());
    file_.Truncate(EndOf(entries_.size()));
    return KXCC_E_IO;
}

int Recorder::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_.IsOpen()) return KXCC_E_CALL_ORDER;
    return file_.Commit();
}

uint32_t Recorder::FrameCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(entries_.size());
}

}  // namespace kxemu
