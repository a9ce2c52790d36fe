// The emulated camera's image functions: save into a buffer or a file, convert, decode HB frames,
// and point clouds.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/dispatch.h"
#include "core/number_text.h"
#include "core/host_file.h"
#include "imaging/encoders.h"
#include "imaging/hb_codec.h"
#include "imaging/imaging_state.h"

namespace kxemu {
namespace {

// The handle's conversion of the source, or the bad-handle status.
int HandleConversion(void* h, uint32_t sourceFormat, Conversion* c) {
    // Settings are looked up by plain format, so an HB source gets the gamma and demosaic of the
    // format it decodes to.
    uint32_t plain = PlainFormatOfHb(sourceFormat);
    // The lambda copies the settings into `c` while the registry is locked. The pixel work then
    // runs on that copy, so a long conversion does not hold the lock.
    return OnKnownHandle(h, [&](HandleRecord& r) {
        *c = ConversionOf(r, plain != 0 ? plain : sourceFormat);
        return KXCC_OK;
    });
}

// Common form of the save parameters, so that one Encode serves both the buffer and the file
// calls. It is filled in unchecked; Encode tests the data pointer and the quality.
struct SaveRequest {
    SourceImage source;
    int imageType;
    uint32_t quality;
    uint32_t method;
};

// Unpacked mono samples of 10 to 16 bits as 16-bit grey in host order, scaled to the full 16 bits
// (as a viewer shows them); KXCC_E_NOT_SUPPORTED for every other format.
int DeepGrey(const SourceImage& source, std::vector<uint16_t>* samples) {
    const FormatInfo f = DescribeFormat(source.format);
    if (f.layout != Layout::Mono || f.bytesPerPixel != 2 || f.bits <= 8 || f.bits > 16)
        return KXCC_E_NOT_SUPPORTED;
    if (int status = CheckSource(source)) return status;
    samples->resize(size_t(source.width) * source.height);
    for (size_t i = 0; i < samples->size(); ++i) {
        const unsigned word = source.data[2 * i] | source.data[2 * i + 1] << 8;
        (*samples)[i] = static_cast<uint16_t>(word << (16 - f.bits));
    }
    return KXCC_OK;
}

// The source as 8-bit grey (mono sources) or RGB (the others), in the file format asked for;
// deeper mono samples as 16-bit grey where the file format keeps them.
int Encode(void* h, const SaveRequest& q, std::vector<uint8_t>* file) {
    if (q.source.data == nullptr) return KXCC_E_PARAMETER;
    if (q.quality > 100) return KXCC_E_PARAMETER;
    if (TakesDeepGrey(q.imageType)) {
        std::vector<uint16_t> samples;
        if (DeepGrey(q.source, &samples) == KXCC_OK) {
            if (int status = OnKnownHandle(h, [](HandleRecord&) { return KXCC_OK; })) return status;
            Picture deep{q.source.width, q.source.height, 1u,
                         reinterpret_cast<const uint8_t*>(samples.data()), 16};
            return EncodePicture(deep, q.imageType, 0, file);
        }
    }
    Conversion c;
    if (int status = HandleConversion(h, q.source.format, &c)) return status;
    c.demosaic = q.method == 0 ? Demosaic::Nearest : Demosaic::Bilinear;
    uint32_t plain = PlainFormatOfHb(q.source.format);
    bool grey = DescribeFormat(plain != 0 ? plain : q.source.format).layout == Layout::Mono;
    std::vector<uint8_t> pixels;
    if (int status = ConvertImage(q.source, grey ? KXCC_PIXEL_MONO8 : KXCC_PIXEL_RGB8, c.Options(), &pixels))
        return status;
    Picture picture{q.source.width, q.source.height, grey ? 1u : 3u, pixels.data()};
    return EncodePicture(picture, q.imageType, q.quality == 0 ? 90 : static_cast<int>(q.quality), file);
}

template <typename P>
int SaveIntoBuffer(void* h, P* p) {
    if (p == nullptr) return KXCC_E_PARAMETER;
    SaveRequest q{{FormatCode(p->enPixelType), p->nWidth, p->nHeight, p->pData, p->nDataLen},
                  p->enImageType,
                  p->nJpgQuality,
                  p->nMethodValue};
    return OrOutOfMemory([&] {
        std::vector<uint8_t> file;
        if (int status = Encode(h, q, &file)) return status;
        p->nImageLen = static_cast<uint32_t>(file.size());
        if (p->pImageBuffer == nullptr || p->nBufferSize < file.size()) return KXCC_E_BUFFER_TOO_SMALL;
        std::memcpy(p->pImageBuffer, file.data(), file.size());
        return KXCC_OK;
    });
}

template <typename P>
int SaveIntoFile(void* h, P* p, const char* path) {
    if (path == nullptr || path[0] == '\0') return KXCC_E_PARAMETER;
    SaveRequest q{{FormatCode(p->enPixelType), p->nWidth, p->nHeight, p->pData, p->nDataLen},
                  p->enImageType,
                  p->nJpgQuality,
                  p->nMethodValue};
    return OrOutOfMemory([&] {
        std::vector<uint8_t> file;
        if (int status = Encode(h, q, &file)) return status;
        return WriteHostFile(path, file.data(), file.size());
    });
}

template <typename P>
int Convert(void* h, P* p) {
    if (p == nullptr || p->pSrcData == nullptr || p->pDstBuffer == nullptr) return KXCC_E_PARAMETER;
    const uint32_t src = FormatCode(p->enSrcPixelType), dst = FormatCode(p->enDstPixelType);
    Conversion c;
    if (int status = HandleConversion(h, src, &c)) return status;
    if (!IsOutputFormat(dst) || DescribeFormat(src).layout == Layout::Unknown) return KXCC_E_NOT_SUPPORTED;
    const SourceImage source{src, p->nWidth, p->nHeight, p->pSrcData, p->nSrcDataLen};
    if (int status = CheckSource(source)) return status;
    const uint32_t needed = ImageBytes(dst, p->nWidth, p->nHeight);
    if (needed == 0) return KXCC_E_PARAMETER;
    p->nDstLen = needed;
    if (p->nDstBufferSize < needed) return KXCC_E_BUFFER_TOO_SMALL;
    return OrOutOfMemory([&] { return ConvertInto(source, dst, c.Options(), p->pDstBuffer); });
}

// ---- Point clouds ----

struct Point {
    // Copied to and from raw bytes as a 12-byte block, so it must stay three packed floats in this
    // order.
    float x, y, z;
};

// The points of the source, read one at a time: a file is made in the caller's buffer, never
// through a copy of every point.
struct PointSource {
    const uint8_t* data;
    uint32_t bytes;  // per point
    uint32_t perLine;
    uint64_t count;

    Point At(uint64_t i) const {
        Point pt;
        if (bytes == 12) {
            std::memcpy(&pt, data + 12 * i, 12);
            return pt;
        }
        // A depth image: the point sits at its column and line.
        pt.x = static_cast<float>(i % perLine);
        pt.y = static_cast<float>(i / perLine);
        pt.z = bytes == 1 ? data[i] : static_cast<float>(data[2 * i] | (data[2 * i + 1] << 8));
        return pt;
    }
};

int ReadPoints(const KX_CC_SAVE_POINT_CLOUD_PARAM& p, PointSource* points) {
    const uint32_t format = FormatCode(p.enSrcPixelType);
    const uint32_t bytes = format == KXCC_PIXEL_COORD3D_ABC32F                               ? 12
                           : format == KXCC_PIXEL_COORD3D_C16 || format == KXCC_PIXEL_MONO16 ? 2
                           : format == KXCC_PIXEL_MONO8                                      ? 1
                                                                                             : 0;
    if (bytes == 0) return KXCC_E_NOT_SUPPORTED;
    const uint64_t count = uint64_t(p.nLinePntNum) * p.nLineNum;
    if (count == 0 || count > (1u << 26) || p.pSrcData == nullptr || p.nSrcDataLen < count * bytes)
        return KXCC_E_PARAMETER;
    *points = PointSource{p.pSrcData, bytes, p.nLinePntNum, count};
    return KXCC_OK;
}

// Where a file's bytes go: counted only, or also written once they are known to fit.
struct Sink {
    uint8_t* to = nullptr;
    uint64_t length = 0;
    void Put(const void* bytes, size_t n) {
        if (to != nullptr) std::memcpy(to + length, bytes, n);
        length += n;
    }
    void Put(const std::string& s) { Put(s.data(), s.size()); }
};

void PutNumber(Sink* out, float v) {
    char text[32];
    // A whole number below 100000 is its digits in the shortest form too; as an integer it is
    // written several times faster (a depth image's points are all such numbers).
    const bool whole = v > -100000.0f && v < 100000.0f && v == static_cast<float>(static_cast<int>(v)) &&
                       !(v == 0 && std::signbit(v));
    auto end = whole ? std::to_chars(text, text + sizeof text, static_cast<int>(v)).ptr
                     : ToChars(text, text + sizeof text, v).ptr;  // shortest, and the C locale's point
    out->Put(text, static_cast<size_t>(end - text));
}

void PointText(const PointSource& points, const char* start, char separator, Sink* out) {
    const size_t startLength = std::strlen(start);
    for (uint64_t i = 0; i < points.count; ++i) {
        const Point p = points.At(i);
        out->Put(start, startLength);
        PutNumber(out, p.x);
        out->Put(&separator, 1);
        PutNumber(out, p.y);
        out->Put(&separator, 1);
        PutNumber(out, p.z);
        out->Put("\n", 1);
    }
    out->Put("", 1);  // the end of the output, which nothing else tells
}

int PointCloudFile(const PointSource& points, int type, Sink* out) {
    switch (type) {
        case KXCC_POINT_CLOUD_PLY: {
            out->Put("ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(points.count) +
                     "\nproperty float x\nproperty float y\nproperty float z\nend_header\n");
            for (uint64_t i = 0; i < points.count; ++i) {
                const Point p = points.At(i);
                out->Put(&p, 12);
            }
            return KXCC_OK;
        }
        case KXCC_POINT_CLOUD_CSV:
            out->Put("x,y,z\n");
            PointText(points, "", ',', out);
            return KXCC_OK;
        case KXCC_POINT_CLOUD_OBJ:
            out->Put("# " + std::to_string(points.count) + " points\n");
            PointText(points, "v ", ' ', out);
            return KXCC_OK;
        default:
            return KXCC_E_NOT_SUPPORTED;
    }
}

}  // namespace

namespace impl {

int KX_CC_SaveImageEx2(void* h, KX_SAVE_IMAGE_PARAM* p) {
    return SaveIntoBuffer(h, p);
}

int KX_CC_SaveImageEx3(void* h, KX_SAVE_IMAGE_PARAM_EX3* p) {
    return SaveIntoBuffer(h, p);
}

int KX_CC_SaveImageToFile(void* h, KX_SAVE_IMAGE_TO_FILE_PARAM* p) {
    // The path is a fixed array here; a length equal to its size means that it holds no terminator
    // and cannot be read as a C string.
    if (p == nullptr || strnlen(p->pImagePath, sizeof p->pImagePath) == sizeof p->pImagePath)
        return KXCC_E_PARAMETER;
    return SaveIntoFile(h, p, p->pImagePath);
}

int KX_CC_SaveImageToFileEx(void* h, KX_SAVE_IMAGE_TO_FILE_PARAM_EX* p) {
    if (p == nullptr) return KXCC_E_PARAMETER;
    // The path is a pointer in this struct, and SaveIntoFile turns away a null or empty one.
    return SaveIntoFile(h, p, p->pImagePath);
}

int KX_CC_ConvertPixelType(void* h, KX_CC_PIXEL_CONVERT_PARAM* p) {
    return Convert(h, p);
}

int KX_CC_ConvertPixelTypeEx(void* h, KX_CC_PIXEL_CONVERT_PARAM_EX* p) {
    return Convert(h, p);
}

int KX_CC_HB_Decode(void* h, KX_CC_HB_DECODE_PARAM* p) {
    if (p == nullptr || p->pSrcBuf == nullptr || p->pDstBuf == nullptr) return KXCC_E_PARAMETER;
    if (int status = OnKnownHandle(h, [](HandleRecord&) { return KXCC_OK; })) return status;
    HbFrame frame;
    if (int status = HbDescribe(p->pSrcBuf, p->nSrcLen, &frame)) return status;
    if (p->nDstBufSize < frame.length) {
        p->nDstBufLen = frame.length;
        return KXCC_E_BUFFER_TOO_SMALL;
    }
    // Decoded apart from the caller's buffer, which a frame that fails its hash leaves untouched.
    return OrOutOfMemory([&] {
        std::vector<uint8_t> pixels;
        if (int status = HbDecode(p->pSrcBuf, p->nSrcLen, &frame, &pixels)) return status;
        p->nWidth = frame.width;
        p->nHeight = frame.height;
        p->nDstBufLen = frame.length;
        p->enDstPixelType = frame.format;
        p->stFrameSpecInfo = frame.values;
        std::memcpy(p->pDstBuf, pixels.data(), pixels.size());
        return KXCC_OK;
    });
}

int KX_CC_SavePointCloudData(void* h, KX_CC_SAVE_POINT_CLOUD_PARAM* p) {
    if (p == nullptr || p->pDstBuf == nullptr) return KXCC_E_PARAMETER;
    if (int status = OnKnownHandle(h, [](HandleRecord&) { return KXCC_OK; })) return status;
    PointSource points;
    if (int status = ReadPoints(*p, &points)) return status;
    // Measured first, then written: a file that does not fit leaves the buffer as it was.
    Sink measure;
    if (int status = PointCloudFile(points, p->enPointCloudFileType, &measure)) return status;
    if (measure.length > UINT32_MAX) return KXCC_E_NOT_SUPPORTED;  // no length field can tell it
    p->nDstLen = static_cast<uint32_t>(measure.length);
    if (p->nDstBufSize < measure.length) return KXCC_E_BUFFER_TOO_SMALL;
    Sink write{p->pDstBuf};
    return PointCloudFile(points, p->enPointCloudFileType, &write);
}

}  // namespace impl
}  // namespace kxemu
