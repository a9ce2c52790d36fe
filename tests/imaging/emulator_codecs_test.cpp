// The emulator's image functions through the SDK functions: files that Debian's decoders read
// back, conversions against references computed here, HB coding, transforms and corrections.

// clang-format off
#include <cstdio>
#include <jpeglib.h>  // after stdio.h, whose size types it needs
// clang-format on
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "harness/camera.h"
#include "harness/scratch.h"

namespace {

using kxtest::CameraTest;

using Bytes = std::vector<uint8_t>;

// Pixels are interleaved without line padding, and each byte is x * 3 + y * 2 + c * 40 modulo 256.
// Pixel (1, 0) of three channels is therefore 3, 43, 83, which the conversion table further down
// relies on. Up to 37 by 21 nothing wraps (36 * 3 + 20 * 2 + 80 = 228), so the JPEG comparison
// sees a smooth ramp without hard edges.
Bytes Gradient(uint32_t w, uint32_t h, uint32_t channels) {
    Bytes v(size_t(w) * h * channels);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                v[(size_t(y) * w + x) * channels + c] = static_cast<uint8_t>(x * 3 + y * 2 + c * 40);
    return v;
}

// ---- Decoders of Debian's libraries ----

struct Decoded {
    // A Decoded left at its defaults stands for a file that could not be read. The decoders return
    // it from their early exits, and its zero width then fails a test's size check before pixels
    // are compared.
    uint32_t width = 0, height = 0, channels = 0;
    Bytes pixels;
};

// The result has one channel for a grey JPEG and three for a colour one, in the order libjpeg puts
// out, with lines packed without padding so that it can be compared with Gradient byte for byte.
Decoded DecodeJpeg(const Bytes& file) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    // The error manager is set before jpeg_create_decompress, because creation already reports its
    // errors through info.err.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    // The source only points into file, so those bytes must stay in place until decompression is
    // over.
    jpeg_mem_src(&info, file.data(), file.size());
    Decoded d;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
        jpeg_start_decompress(&info);
        // The output size and component count are final only after jpeg_start_decompress, so the
        // buffer is sized here and not after the header.
        d.width = info.output_width, d.height = info.output_height, d.channels = info.output_components;
        d.pixels.resize(size_t(d.width) * d.height * d.channels);
        while (info.output_scanline < info.output_height) {
            // The row address is worked out before the call because jpeg_read_scanlines advances
            // output_scanline itself, and that also moves the loop on. jpeg_finish_decompress
            // expects every line to have been read.
            JSAMPROW row = d.pixels.data() + size_t(info.output_scanline) * d.width * d.channels;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return d;
}

Decoded DecodePng(const Bytes& file) {
    // The simplified libpng interface wants the structure zeroed and its version set before
    // reading begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Decoded d;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return d;
    // The format found in the file decides only between grey and colour. Storing an 8-bit format
    // back before the finishing call makes libpng convert to it, so alpha or 16-bit samples do not
    // reach the pixels.
    d.channels = (image.format & PNG_FORMAT_FLAG_COLOR) ? 3 : 1;
    image.format = d.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    d.width = image.width, d.height = image.height;
    // PNG_IMAGE_SIZE works from image.format, so it must follow the assignment above. The row
    // stride of 0 passed below means tightly packed lines, which matches this size.
    d.pixels.resize(PNG_IMAGE_SIZE(image));
    // A failure halfway would leave a plausible size with partial pixels, so the result is blanked
    // again.
    if (!png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr)) d = Decoded{};
    return d;
}

Decoded DecodeTiff(const std::string& path) {
    Decoded d;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return d;
    // libtiff writes this tag as 16 bits through an untyped argument, so it needs a uint16_t of
    // its own; d.channels is 32 bits wide and is filled from it afterwards.
    uint16_t samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &d.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &d.height);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    d.channels = samples;
    d.pixels.resize(size_t(d.width) * d.height * d.channels);
    // The line offsets assume one byte a sample and interleaved channels. Files with 16-bit
    // samples would overrun them, which is why the deep mono test reads its lines itself into
    // uint16_t.
    for (uint32_t y = 0; y < d.height; ++y)
        TIFFReadScanline(tiff, d.pixels.data() + size_t(y) * d.width * d.channels, y);
    TIFFClose(tiff);
    return d;
}

// Bitmaps are read here: 8-bit with a palette or 24-bit, bottom-up.
Decoded DecodeBmp(const Bytes& f) {
    // Assembles a little-endian value. The top byte is widened to unsigned first, since shifting
    // an int of 0x80 or more by 24 would run into its sign bit.
    auto u32 = [&](size_t at) {
        return uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24);
    };
    Decoded d;
    // 54 bytes are the 14 of the file header and the 40 of the info header. The size test comes
    // first so that the reads after it stay inside, and the length recorded at byte 2 must match
    // the real one.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M' || u32(2) != f.size()) return d;
    d.width = u32(18), d.height = u32(22);
    uint32_t bits = f[28];
    d.channels = bits == 8 ? 1 : 3;
    // Bitmap lines are padded to a multiple of four bytes: 37 pixels take 40 bytes at 8 bits, and
    // 111 rounded up to 112 at 24 bits.
    uint32_t stride = (d.width * bits / 8 + 3) & ~3u, offset = u32(10);
    d.pixels.resize(size_t(d.width) * d.height * d.channels);
    for (uint32_t y = 0; y < d.height; ++y)
        for (uint32_t x = 0; x < d.width; ++x) {
            const uint8_t* px = f.data() + offset + size_t(d.height - 1 - y) * stride + x * (bits / 8);
            uint8_t* out = d.pixels.data() + (size_t(y) * d.width + x) * d.channels;
            if (bits == 8)
                out[0] = f[54 + 4 * px[0]];  // the palette's blue, grey anyway
            else
                out[0] = px[2], out[1] = px[1], out[2] = px[0];
        }
    return d;
}

// A file that cannot be opened gives an empty vector, which DecodePng and DecodeBmp turn into a
// blank Decoded.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets its own scratch folder, and Save and Convert wrap the SDK calls so that a test
// states only what it varies. Both fill the output with 0xEE beforehand and trim it only on
// success, so after a failure the whole buffer is there to be searched for stray writes.
class Imaging : public CameraTest {
  protected:
    void SetUp() override {
        CameraTest::SetUp();
        scratch = kxtest::ScratchFolder("/tmp/kx-imaging-");
        ASSERT_FALSE(scratch.path().empty()) << "no scratch folder";
        dir = scratch.path();
    }
    void TearDown() override {
        // Removal is itself checked and comes before the base class's teardown. A test that takes
        // away the folder's permissions must give them back first.
        EXPECT_TRUE(scratch.Remove());
        CameraTest::TearDown();
    }

    // Saves into a buffer, as KX_CC_SaveImageEx3 does.
    int Save(const Bytes& src, int64_t format, uint32_t w, uint32_t h, int type, Bytes* out,
             uint32_t quality = 0, uint32_t capacity = 1 << 22) {
        out->assign(capacity, 0xEE);
        KX_SAVE_IMAGE_PARAM_EX3 p{};
        p.pData = const_cast<uint8_t*>(src.data());
        p.nDataLen = static_cast<uint32_t>(src.size());
        p.enPixelType = format;
        p.nWidth = w, p.nHeight = h;
        // A capacity of zero goes with a null buffer, which is how a test asks for the length
        // alone.
        p.pImageBuffer = capacity != 0 ? out->data() : nullptr;
        p.nBufferSize = capacity;
        p.enImageType = type;
        p.nJpgQuality = quality;
        p.nMethodValue = 1;
        int status = KX_CC_SaveImageEx3(h_(), &p);
        // Kept on failure too, because a call with a short buffer still reports the length it
        // needs.
        reported = p.nImageLen;
        if (status == 0) out->resize(p.nImageLen);
        return status;
    }
    // Save has a parameter named h for the height, which hides the member of that name; this
    // accessor reaches the member from there. Convert calls its height hgt and needs no such
    // detour.
    void* h_() { return h; }

    int Convert(const Bytes& src, int64_t from, uint32_t w, uint32_t hgt, int64_t to, Bytes* out) {
        // Four bytes a pixel is the widest output the tests ask for, RGBA8 or BGRA8, and 16 more
        // are spare. Trimming to nDstLen afterwards lets a plain vector comparison check the
        // length as well.
        out->assign(size_t(w) * hgt * 4 + 16, 0xEE);
        KX_CC_PIXEL_CONVERT_PARAM_EX p{};
        p.nWidth = w, p.nHeight = hgt;
        p.enSrcPixelType = from;
        p.pSrcData = const_cast<uint8_t*>(src.data());
        p.nSrcDataLen = static_cast<uint32_t>(src.size());
        p.enDstPixelType = to;
        p.pDstBuffer = out->data();
        p.nDstBufferSize = static_cast<uint32_t>(out->size());
        int status = KX_CC_ConvertPixelTypeEx(h, &p);
        if (status == 0) out->resize(p.nDstLen);
        return status;
    }

    kxtest::ScratchFolder scratch;
    std::string dir;
    // The image length from the latest Save, whether it succeeded or not.
    uint32_t reported = 0;
};

TEST_F(Imaging, SavedFilesDecodeBackToThePixels) {
    const uint32_t w = 37, hgt = 21;  // odd sizes: bitmap lines are padded
    struct Case {
        int64_t format;
        uint32_t channels;
    } formats[] = {{KXCC_PIXEL_MONO8, 1}, {KXCC_PIXEL_RGB8, 3}};
    for (const Case& c : formats) {
        Bytes src = Gradient(w, hgt, c.channels);
        for (int type : {KXCC_IMAGE_BMP, KXCC_IMAGE_PNG, KXCC_IMAGE_JPEG, KXCC_IMAGE_TIFF}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", channels " << c.channels);
            Bytes file;
            ASSERT_EQ(Save(src, c.format, w, hgt, type, &file, 95), 0);
            EXPECT_EQ(reported, file.size());
            Decoded d;
            if (type == KXCC_IMAGE_BMP) d = DecodeBmp(file);
            if (type == KXCC_IMAGE_PNG) d = DecodePng(file);
            if (type == KXCC_IMAGE_JPEG) d = DecodeJpeg(file);
            if (type == KXCC_IMAGE_TIFF) {
                // libtiff is given a path here, so the bytes go through a file. The stream is a
                // temporary that closes at the end of this statement, which puts all the data on
                // disk before DecodeTiff opens it.
                std::ofstream(dir + "/t.tif", std::ios::binary)
                    .write(reinterpret_cast<const char*>(file.data()), file.size());
                d = DecodeTiff(dir + "/t.tif");
            }
            ASSERT_EQ(d.width, w);
            ASSERT_EQ(d.height, hgt);
            ASSERT_EQ(d.channels, c.channels);
            if (type != KXCC_IMAGE_JPEG) {
                EXPECT_EQ(d.pixels, src) << "lossless";
                continue;
            }
            // JPEG loses detail, so the test takes the largest difference of any single byte. The
            // size checks above guarantee that both arrays have the same length.
            int worst = 0;
            for (size_t i = 0; i < src.size(); ++i)
                worst = std::max(worst, std::abs(int(d.pixels[i]) - int(src[i])));
            EXPECT_LE(worst, 24) << "JPEG at quality 95 stays near";
        }
    }
}

TEST_F(Imaging, DeepMonoKeepsItsBitsInTiffAndPng) {
    const uint32_t w = 5, hgt = 3;
    struct Case {
        int64_t format;
        unsigned bits;
    } formats[] = {
        {KXCC_PIXEL_MONO10, 10}, {KXCC_PIXEL_MONO12, 12}, {KXCC_PIXEL_MONO14, 14}, {KXCC_PIXEL_MONO16, 16}};
    for (const Case& c : formats) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits);
        Bytes src(size_t(w) * hgt * 2);
        for (size_t i = 0; i < src.size() / 2; ++i) {
            // Samples sit in the low bits of two little-endian bytes. With 10 bits, sample 2 is
            // 1957 % 1024 = 933, or 0x3A5, stored as A5 03.
            const unsigned sample = (i * 977 + 3) % (1u << c.bits);
            src[2 * i] = static_cast<uint8_t>(sample), src[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
        }
        Bytes file;
        ASSERT_EQ(Save(src, c.format, w, hgt, KXCC_IMAGE_TIFF, &file), 0);
        std::ofstream(dir + "/deep.tif", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), file.size());
        TIFF* tiff = TIFFOpen((dir + "/deep.tif").c_str(), "r");
        ASSERT_NE(tiff, nullptr);
        uint16_t bits = 0, samples = 0;
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        std::vector<uint16_t> read(size_t(w) * hgt);
        for (uint32_t y = 0; y < hgt; ++y) TIFFReadScanline(tiff, read.data() + size_t(y) * w, y);
        TIFFClose(tiff);
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(samples, 1);
        // The file is expected to hold the samples moved up to the top of 16 bits, so that full
        // scale stays full scale: 933 from a 10-bit source is read back as 933 << 6 = 59712.
        for (size_t i = 0; i < read.size(); ++i)
            ASSERT_EQ(read[i], uint16_t((src[2 * i] | src[2 * i + 1] << 8) << (16 - c.bits)))
                << "sample " << i;
        ASSERT_EQ(Save(src, c.format, w, hgt, KXCC_IMAGE_PNG, &file), 0);
        ASSERT_GT(file.size(), 25u);
        // Byte 24 follows the 8-byte signature, the chunk's length and type, and the width and
        // height, four bytes each. The size check above keeps this index inside the file.
        EXPECT_EQ(file[24], 16) << "the PNG header's bit depth";
        ASSERT_EQ(Save(src, c.format, w, hgt, KXCC_IMAGE_BMP, &file), 0);
        EXPECT_EQ(DecodeBmp(file).channels, 1u) << "a bitmap stays 8-bit grey";
    }
    Bytes file;
    // A 5 by 3 image of two-byte samples needs 30 bytes and gets 4, so the length must be refused
    // before the data is read.
    EXPECT_EQ(Save(Bytes(4), KXCC_PIXEL_MONO12, w, hgt, KXCC_IMAGE_TIFF, &file), KXCC_E_PARAMETER)
        << "short source";
}

TEST_F(Imaging, JpegQualityChangesTheSizeAndAShortBufferLearnsTheLength) {
    Bytes src = Gradient(64, 48, 3), low, high;
    ASSERT_EQ(Save(src, KXCC_PIXEL_RGB8, 64, 48, KXCC_IMAGE_JPEG, &low, 10), 0);
    ASSERT_EQ(Save(src, KXCC_PIXEL_RGB8, 64, 48, KXCC_IMAGE_JPEG, &high, 100), 0);
    EXPECT_LT(low.size(), high.size());
    const uint32_t needed = static_cast<uint32_t>(high.size());
    Bytes out;
    // One byte less than the encoder needs: the call must fail, report the full length and leave
    // all needed - 1 marker bytes as they were, with no partial file in them.
    EXPECT_EQ(Save(src, KXCC_PIXEL_RGB8, 64, 48, KXCC_IMAGE_JPEG, &out, 100, needed - 1),
              KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(reported, needed);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), long(needed - 1)) << "nothing written";
    EXPECT_EQ(Save(src, KXCC_PIXEL_RGB8, 64, 48, KXCC_IMAGE_JPEG, &out, 100, 0), KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(reported, needed);
    EXPECT_EQ(Save(src, KXCC_PIXEL_RGB8, 64, 48, KXCC_IMAGE_JPEG, &out, 101), KXCC_E_PARAMETER);
    EXPECT_EQ(Save(src, KXCC_PIXEL_RGB8, 64, 48, 9, &out), KXCC_E_NOT_SUPPORTED);
    // 64 * 48 * 3 = 9216 bytes are needed and 100 are given.
    EXPECT_EQ(Save(Bytes(100), KXCC_PIXEL_RGB8, 64, 48, KXCC_IMAGE_PNG, &out), KXCC_E_PARAMETER)
        << "short source";
}

TEST_F(Imaging, FilesAppearWholeOrNotAtAll) {
    Bytes src = Gradient(16, 8, 1);
    auto save = [&](const std::string& path) {
        KX_SAVE_IMAGE_TO_FILE_PARAM_EX p{};
        p.nWidth = 16, p.nHeight = 8;
        p.enPixelType = KXCC_PIXEL_MONO8;
        p.pData = src.data();
        p.nDataLen = static_cast<uint32_t>(src.size());
        p.enImageType = KXCC_IMAGE_PNG;
        p.pImagePath = path.c_str();
        return KX_CC_SaveImageToFileEx(h, &p);
    };
    const std::string path = dir + "/frame.png";
    // The older content is put there so that a save has something to replace; the PNG must then
    // decode to the new pixels.
    std::ofstream(path) << "an older file";
    ASSERT_EQ(save(path), 0);
    Decoded d = DecodePng(ReadFile(path));
    EXPECT_EQ(d.pixels, src) << "the older file replaced whole";
    EXPECT_EQ(save(dir + "/missing/frame.png"), KXCC_E_IO);
    // Without write permission on the folder no new file can be created in it, so the save must
    // fail and leave no file under the target name.
    ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
    if (access(dir.c_str(), W_OK) != 0) {  // root writes anywhere
        EXPECT_EQ(save(dir + "/other.png"), KXCC_E_IO);
        EXPECT_NE(access((dir + "/other.png").c_str(), F_OK), 0);
    }
    // Write permission comes back here, or TearDown could not empty the folder and its check would
    // fail.
    chmod(dir.c_str(), 0700);
    // The recorded path field: at most 255 bytes and its zero.
    KX_SAVE_IMAGE_TO_FILE_PARAM q{};
    q.enPixelType = KXCC_PIXEL_MONO8, q.pData = src.data(), q.nDataLen = 128, q.nWidth = 16, q.nHeight = 8;
    q.enImageType = KXCC_IMAGE_BMP;
    std::memset(q.pImagePath, 'a', sizeof q.pImagePath);
    EXPECT_EQ(KX_CC_SaveImageToFile(h, &q), KXCC_E_PARAMETER) << "a path without its zero";
    std::snprintf(q.pImagePath, sizeof q.pImagePath, "%s/f.bmp", dir.c_str());
    EXPECT_EQ(KX_CC_SaveImageToFile(h, &q), 0);
    EXPECT_EQ(DecodeBmp(ReadFile(q.pImagePath)).pixels, src);
}

// ---- Conversion ----

int Site(int64_t format, uint32_t x, uint32_t y) {
    // Each string is the 2 by 2 tile read line by line, and a format other than the first three
    // named falls through to BGGR. For RGGB, site (1, 1) has index 1 * 2 + 1 = 3, which is B. The
    // result 0, 1 or 2 is also the channel's position in RGB output.
    const char* tile = format == KXCC_PIXEL_BAYER_GR8   ? "GRBG"
                       : format == KXCC_PIXEL_BAYER_RG8 ? "RGGB"
                       : format == KXCC_PIXEL_BAYER_GB8 ? "GBRG"
                                                        : "BGGR";
    char c = tile[(y & 1) * 2 + (x & 1)];
    return c == 'R' ? 0 : c == 'G' ? 1 : 2;
}

// Bilinear demosaic: each missing colour the rounded mean of its 3x3 neighbours of that colour.
Bytes BilinearReference(const Bytes& raw, int64_t format, uint32_t w, uint32_t h) {
    Bytes rgb(size_t(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            int own = Site(format, x, y);
            for (int c = 0; c < 3; ++c) {
                int sum = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = int(x) + dx, ny = int(y) + dy;
                        // The bounds come first, so Site is never asked about a negative position.
                        // Neighbours outside the image are dropped and not mirrored, so border
                        // pixels average fewer samples.
                        if (nx < 0 || ny < 0 || nx >= int(w) || ny >= int(h) || Site(format, nx, ny) != c)
                            continue;
                        // The colour a site measured itself is taken as it is: only the centre
                        // sample counts, and n is 1.
                        if (c == own && (dx || dy)) continue;
                        sum += raw[size_t(ny) * w + nx], ++n;
                    }
                // Adding n / 2 rounds to nearest: a sum of 10 over 4 gives 12 / 4 = 3. From 2 by 2
                // pixels up, the 3x3 area around any site holds all three colours, so n is not
                // zero.
                rgb[(size_t(y) * w + x) * 3 + c] = static_cast<uint8_t>((sum + n / 2) / n);
            }
        }
    return rgb;
}

TEST_F(Imaging, BayerToRgbIsBilinearForEveryTile) {
    const uint32_t w = 12, hgt = 9;
    Bytes raw(w * hgt);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<uint8_t>((i * 37) ^ (i >> 2));  // no ramp: every average shows
    for (int64_t format :
         {KXCC_PIXEL_BAYER_GR8, KXCC_PIXEL_BAYER_RG8, KXCC_PIXEL_BAYER_GB8, KXCC_PIXEL_BAYER_BG8}) {
        SCOPED_TRACE(testing::Message() << std::hex << format);
        Bytes rgb, bgr;
        ASSERT_EQ(Convert(raw, format, w, hgt, KXCC_PIXEL_RGB8, &rgb), 0);
        EXPECT_EQ(rgb, BilinearReference(raw, format, w, hgt));
        ASSERT_EQ(Convert(raw, format, w, hgt, KXCC_PIXEL_BGR8, &bgr), 0);
        for (size_t i = 0; i < rgb.size(); i += 3)
            ASSERT_TRUE(bgr[i] == rgb[i + 2] && bgr[i + 2] == rgb[i]) << i;
    }
    // Nearest, when the handle asks for it: a red site keeps its value, and its tile's blue.
    ASSERT_EQ(KX_CC_SetBayerCvtQuality(h, 0), 0);
    Bytes rgb;
    // In an RGGB tile pixel (0, 0) is red and the tile's blue lies diagonally below it, at index w
    // + 1.
    ASSERT_EQ(Convert(raw, KXCC_PIXEL_BAYER_RG8, w, hgt, KXCC_PIXEL_RGB8, &rgb), 0);
    EXPECT_EQ(rgb[0], raw[0]);
    EXPECT_EQ(rgb[2], raw[w + 1]);
}

TEST_F(Imaging, EveryEngineFormatConvertsToEveryOutput) {
    const uint32_t w = 4, hgt = 2;
    // The r, g, b fields are what pixel (1, 0) must become. The Mono12 sample F0 0F is 0x0FF0, and
    // its top 8 bits are 0xFF. The BGR source has the same bytes as the RGB one, so its outer
    // values swap. The YUV source has neutral chroma of 128, so the luma of 110 appears in all
    // three channels.
    struct Source {
        int64_t format;
        Bytes data;
        uint8_t r, g, b;  // pixel (1, 0)
    } sources[] = {
        {KXCC_PIXEL_MONO8, {10, 20, 30, 40, 50, 60, 70, 80}, 20, 20, 20},
        {KXCC_PIXEL_MONO12, {0, 0, 0xF0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0xFF, 0xFF, 0xFF},
        {KXCC_PIXEL_RGB8, Gradient(w, hgt, 3), 3, 43, 83},
        {KXCC_PIXEL_BGR8, Gradient(w, hgt, 3), 83, 43, 3},
        {KXCC_PIXEL_YUV422_8,
         {100, 128, 110, 128, 0, 128, 0, 128, 0, 128, 0, 128, 0, 128, 0, 128},
         110,
         110,
         110},
    };
    for (const Source& s : sources) {
        for (int64_t to :
             {KXCC_PIXEL_MONO8, KXCC_PIXEL_RGB8, KXCC_PIXEL_BGR8, KXCC_PIXEL_RGBA8, KXCC_PIXEL_BGRA8}) {
            SCOPED_TRACE(testing::Message() << std::hex << s.format << " to " << to);
            Bytes out;
            ASSERT_EQ(Convert(s.data, s.format, w, hgt, to, &out), 0);
            const bool mono = to == KXCC_PIXEL_MONO8,
                       alpha = to == KXCC_PIXEL_RGBA8 || to == KXCC_PIXEL_BGRA8;
            const bool bgr = to == KXCC_PIXEL_BGR8 || to == KXCC_PIXEL_BGRA8;
            const size_t bpp = mono ? 1 : alpha ? 4 : 3;
            ASSERT_EQ(out.size(), w * hgt * bpp);
            const uint8_t* px = out.data() + bpp;
            if (mono) {
                // The weights add up to 256, so a grey pixel keeps its value, and 128 rounds. For
                // 3, 43, 83 the sum is 231 + 6450 + 2407 + 128 = 9216, which gives 36.
                EXPECT_EQ(px[0], (77 * s.r + 150 * s.g + 29 * s.b + 128) >> 8);
                continue;
            }
            EXPECT_EQ(px[bgr ? 2 : 0], s.r);
            EXPECT_EQ(px[1], s.g);
            EXPECT_EQ(px[bgr ? 0 : 2], s.b);
            if (alpha) {
                EXPECT_EQ(px[3], 255);
            }
        }
    }
    // The structure is reused from here on, and each call breaks one thing: a buffer of 8 bytes
    // where 4 * 2 * 3 = 24 are needed, an output format that is not offered, a source one byte
    // short, and a pointer that is no handle.
    Bytes out(8), src(8);
    KX_CC_PIXEL_CONVERT_PARAM p{};
    p.nWidth = 4, p.nHeight = 2, p.enSrcPixelType = KXCC_PIXEL_MONO8, p.pSrcData = src.data(),
    p.nSrcDataLen = 8;
    p.enDstPixelType = KXCC_PIXEL_RGB8, p.pDstBuffer = out.data(), p.nDstBufferSize = 8;
    EXPECT_EQ(KX_CC_ConvertPixelType(h, &p), KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(p.nDstLen, 24u) << "the length it needs";
    p.enDstPixelType = KXCC_PIXEL_MONO16;
    EXPECT_EQ(KX_CC_ConvertPixelType(h, &p), KXCC_E_NOT_SUPPORTED);
    p.enDstPixelType = KXCC_PIXEL_MONO8, p.nSrcDataLen = 7;
    EXPECT_EQ(KX_CC_ConvertPixelType(h, &p), KXCC_E_PARAMETER) << "a source shorter than its size";
    EXPECT_EQ(KX_CC_ConvertPixelType(reinterpret_cast<void*>(0x1234), &p), KXCC_E_INVALID_HANDLE);
}

TEST_F(Imaging, GammaOfAFormatAppliesToItsConversions) {
    Bytes src = {0, 64, 128, 255};
    Bytes out;
    ASSERT_EQ(KX_CC_SetGammaValue(h, static_cast<int64_t>(static_cast<int32_t>(KXCC_PIXEL_MONO8)), 2.0f), 0);
    ASSERT_EQ(Convert(src, KXCC_PIXEL_MONO8, 4, 1, KXCC_PIXEL_MONO8, &out), 0);
    // 64 becomes 255 * sqrt(64 / 255) = 127.7, rounded to 128, and 128 becomes 180.7, rounded to
    // 181. Both ends of the range stay fixed.
    EXPECT_EQ(out, (Bytes{0, 128, 181, 255}));  // 255 * (v / 255) ^ (1 / 2)
    EXPECT_EQ(KX_CC_SetGammaValue(h, KXCC_PIXEL_MONO8, 5.0f), KXCC_E_PARAMETER);
    KX_CC_BAYER_GAMMA_PARAM curve{};
    Bytes table(256);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    curve.enGammaType = KXCC_GAMMA_USER_CURVE, curve.pGammaCurveBuf = table.data(),
    curve.nGammaCurveBufLen = 256;
    ASSERT_EQ(KX_CC_SetBayerGammaParam(h, &curve), 0);
    // A uniform mosaic demosaics to 200 everywhere, so the inverted table must turn all 4 * 4 * 3
    // = 48 bytes into 255 - 200 = 55, whether it is applied before or after the interpolation.
    Bytes bayer(16, 200);
    ASSERT_EQ(Convert(bayer, KXCC_PIXEL_BAYER_RG8, 4, 4, KXCC_PIXEL_RGB8, &out), 0);
    EXPECT_EQ(out, Bytes(48, 55)) << "the user curve";
    curve.nGammaCurveBufLen = 255;
    EXPECT_EQ(KX_CC_SetBayerGammaParam(h, &curve), KXCC_E_PARAMETER);
}

}  // namespace
