/*
 * Encodes a raw picture as BMP, JPEG, PNG or TIFF bytes in the caller's vector. EncodePicture is
 * the way in: it rejects empty pictures and unsuitable depths, then hands over to one encoder per
 * format. Source rows are read top-down, tightly packed, with colour in RGB order. BMP is laid out
 * by hand in a buffer of known size, JPEG is copied from a buffer that libjpeg allocates, and PNG
 * and TIFF grow the vector through callbacks. The JPEG and PNG libraries report errors by longjmp,
 * so the functions that call setjmp keep no objects with destructors.
 */
#include "imaging/encoders.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>  // after stdio.h, whose size types it needs
// clang-format on
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>

#include "kxcc.h"

namespace kxemu {
namespace {

// Stores the low 16 bits, low byte first, whatever the host's byte order; the caller must have
// sized the vector.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

// Windows bitmap: 8-bit with a grey palette, or 24-bit BGR; lines bottom-up, padded to 4 bytes.
int EncodeBmp(const Picture& p, std::vector<uint8_t>* out) {
    const uint32_t bits = p.channels == 1 ? 8 : 24;
    const uint32_t palette = p.channels == 1 ? 256 * 4 : 0;
    // Rounds the line up to a multiple of 4: 5 colour pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16. The arithmetic is 64-bit so that large dimensions reach the size check below
    // without wrapping.
    const uint64_t stride = (uint64_t(p.width) * bits / 8 + 3) & ~uint64_t(3);
    const uint64_t offset = 14 + 40 + palette;
    const uint64_t size = offset + stride * p.height;
    if (size > INT32_MAX) return KXCC_E_NOT_SUPPORTED;
    std::vector<uint8_t>& b = *out;
    // The zero fill also supplies the line padding and the header fields not set below, among them
    // the compression field, where 0 means uncompressed.
    b.assign(size, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(size));
    Put32(b, 10, static_cast<uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, p.width);
    Put32(b, 22, p.height);  // positive: bottom-up
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 34, static_cast<uint32_t>(stride * p.height));
    Put32(b, 38, 2835);  // 72 dpi
    Put32(b, 42, 2835);
    if (palette != 0) {
        Put32(b, 46, 256);
        // The palette follows the 14 + 40 header bytes. Multiplying repeats the index in blue,
        // green and red: entry 0x80 becomes 0x00808080, with the reserved byte 0.
        for (uint32_t i = 0; i < 256; ++i) Put32(b, 54 + 4 * i, i * 0x010101u);
    }
    for (uint32_t y = 0; y < p.height; ++y) {
        // Source row 0 goes to the last line of the file, as the positive height requires.
        uint8_t* line = b.data() + offset + stride * (p.height - 1 - y);
        const uint8_t* from = p.pixels + size_t(y) * p.width * p.channels;
        if (p.channels == 1) {
            std::memcpy(line, from, p.width);
            continue;
        }
        for (uint32_t x = 0; x < p.width; ++x) {
            line[3 * x] = from[3 * x + 2];
            line[3 * x + 1] = from[3 * x + 1];
            line[3 * x + 2] = from[3 * x];
        }
    }
    return KXCC_OK;
}

struct JpegError {
    // Must stay the first member: JpegFail casts the manager's address back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so it jumps back to EncodeJpegRaw.
void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Kept apart from the C++ objects of the caller: longjmp skips no destructor here.
int EncodeJpegRaw(const Picture& p, int quality, unsigned char** bytes, unsigned long* size) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return KXCC_E_RESOURCE;
    }
    jpeg_create_compress(&info);
    // With a null buffer passed in, libjpeg allocates one and grows it as needed; the final
    // pointer and size are set by jpeg_finish_compress.
    jpeg_mem_dest(&info, bytes, size);
    info.image_width = p.width;
    info.image_height = p.height;
    info.input_components = static_cast<int>(p.channels);
    info.in_color_space = p.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(p.width) * p.channels;
    // jpeg_write_scanlines advances next_scanline, which both selects the row and ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(p.pixels + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return KXCC_OK;
}

int EncodeJpeg(const Picture& p, int quality, std::vector<uint8_t>* out) {
    if (p.width > JPEG_MAX_DIMENSION || p.height > JPEG_MAX_DIMENSION) return KXCC_E_NOT_SUPPORTED;
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    int status = EncodeJpegRaw(p, quality, &bytes, &size);
    // libjpeg's memory comes from malloc, so free releases it, also when the assign below throws.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(bytes, &std::free);
    if (status == KXCC_OK) out->assign(bytes, bytes + size);
    return status;
}

// Called from libpng's C code, which no exception may cross: a failure is libpng's error.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::exception&) {
        grown = false;
    }
    // Called after the handler has ended, because png_error leaves by longjmp and must not jump
    // out of a catch block.
    if (!grown) png_error(png, "out of memory");
}
void PngFlush(png_structp) {}

int EncodePngRaw(const Picture& p, std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return KXCC_E_RESOURCE;
    png_infop info = png_create_info_struct(png);
    // An error in a later libpng call returns here with a nonzero value, and both structs are
    // released in one place.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return KXCC_E_RESOURCE;
    }
    png_set_write_fn(png, out, PngWrite, PngFlush);
    png_set_IHDR(png, info, p.width, p.height, static_cast<int>(p.bits),
                 p.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);  // fast; the size matters less than the time per frame
    png_write_info(png, info);
    // Has to follow png_write_info and precede the rows. A sample 0x1234, in memory as 34 12, is
    // then written as 12 34.
    if (p.bits == 16 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) png_set_swap(png);  // PNG is big-endian
    const size_t stride = size_t(p.width) * p.channels * (p.bits / 8);
    for (uint32_t y = 0; y < p.height; ++y) png_write_row(png, const_cast<png_bytep>(p.pixels + stride * y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return KXCC_OK;
}

int EncodePng(const Picture& p, std::vector<uint8_t>* out) {
    // PngWrite only appends, so earlier contents would end up in front of the PNG signature.
    out->clear();
    return EncodePngRaw(p, out);
}

// libtiff writes through these procedures into a growing buffer that it may seek in.
struct TiffBuffer {
    std::vector<uint8_t>* bytes;
    toff_t at = 0;
};

tsize_t TiffRead(thandle_t h, tdata_t data, tsize_t n) {
    auto b = static_cast<TiffBuffer*>(h);
    if (b->at >= b->bytes->size()) return 0;
    size_t count = std::min<size_t>(static_cast<size_t>(n), b->bytes->size() - b->at);
    std::memcpy(data, b->bytes->data() + b->at, count);
    b->at += count;
    return static_cast<tsize_t>(count);
}
tsize_t TiffWrite(thandle_t h, tdata_t data, tsize_t n) {
    auto b = static_cast<TiffBuffer*>(h);
    try {  // libtiff's C code calls this: a failure is a short write
        // The position may lie past the end after a seek. With 8 bytes held, writing 4 at 100
        // resizes to 104 and leaves zeros between.
        if (b->at + n > b->bytes->size()) b->bytes->resize(b->at + n);
    } catch (const std::exception&) {
        return 0;
    }
    std::memcpy(b->bytes->data() + b->at, data, static_cast<size_t>(n));
    b->at += n;
    return n;
}
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    auto b = static_cast<TiffBuffer*>(h);
    toff_t base = whence == SEEK_CUR ? b->at : whence == SEEK_END ? b->bytes->size() : 0;
    b->at = base + offset;
    return b->at;
}
int TiffClose(thandle_t) {
    return 0;
}
toff_t TiffSize(thandle_t h) {
    return static_cast<TiffBuffer*>(h)->bytes->size();
}
int TiffMap(thandle_t, tdata_t*, toff_t*) {
    // Zero tells libtiff that the file cannot be mapped, so it uses the read procedure.
    return 0;
}
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

int EncodeTiff(const Picture& p, std::vector<uint8_t>* out) {
    out->clear();
    TiffBuffer buffer{out};
    TIFF* tiff = TIFFClientOpen("memory", "w", &buffer, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                TiffMap, TiffUnmap);
    if (tiff == nullptr) return KXCC_E_RESOURCE;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, p.channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, p.bits);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, p.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The default is derived from the line size, so the dimensions, samples and depth must be set
    // before this.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    const size_t stride = size_t(p.width) * p.channels * (p.bits / 8);
    bool written = true;
    for (uint32_t y = 0; y < p.height && written; ++y)
        written = TIFFWriteScanline(tiff, const_cast<uint8_t*>(p.pixels + stride * y), y, 0) == 1;
    // Closing writes out what is pending through the callbacks, so it must happen while the buffer
    // exists, and it also runs after a failed line.
    TIFFClose(tiff);
    return written ? KXCC_OK : KXCC_E_RESOURCE;
}

}  // namespace

bool TakesDeepGrey(int imageType) {
    return imageType == KXCC_IMAGE_PNG || imageType == KXCC_IMAGE_TIFF;
}

// The channel count must be 1 or 3, because the encoders treat anything but 1 as RGB. Sixteen bits
// pass only for grey in PNG or TIFF; 16-bit RGB or a 16-bit grey BMP gives KXCC_E_NOT_SUPPORTED.
int EncodePicture(const Picture& picture, int imageType, int jpegQuality, std::vector<uint8_t>* out) {
    if (picture.width == 0 || picture.height == 0) return KXCC_E_PARAMETER;
    if (picture.bits != 8 && !(picture.bits == 16 && picture.channels == 1 && TakesDeepGrey(imageType)))
        return KXCC_E_NOT_SUPPORTED;
    switch (imageType) {
        case KXCC_IMAGE_BMP:
            return EncodeBmp(picture, out);
        case KXCC_IMAGE_JPEG:
            return EncodeJpeg(picture, jpegQuality, out);
        case KXCC_IMAGE_PNG:
            return EncodePng(picture, out);
        case KXCC_IMAGE_TIFF:
            return EncodeTiff(picture, out);
        default:
            return KXCC_E_NOT_SUPPORTED;
    }
}

}  // namespace kxemu
