/*
 * Checks that pictures survive encoding and decoding as PNG and JPEG, and that damaged, oversized
 * or hostile files are refused with a readable error. The helpers build input in memory:
 * makeGradient gives pixels to encode, while the PNG and JPEG writers call libpng and libjpeg
 * directly to make kinds of file the tests need, such as interlaced or progressive ones. The tests
 * feed those bytes to the whole-image decoder and to the readers that work in batches of rows,
 * then compare pixels, call counts and error text. The pixel limit is shared by all images, so the
 * test that changes it has to put it back.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/platform/Image.h"
#include "support/TestSupport.h"

using engine::Image;

namespace {
// Red grows with x and green with y, so a swapped channel or flipped row shows up in a comparison.
// Both sides must be at least 2, because the steps divide by w - 1 and h - 1. At width 17, x = 1
// gives 255 / 16 = 15 and x = 16 gives 255.
Image makeGradient(int w, int h, Image::PixelFormat format) {
    const int bpp = format == Image::PixelFormat::RGBA8888 ? 4 : 3;
    std::vector<uint8_t> px(static_cast<size_t>(w * h * bpp));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[static_cast<size_t>((y * w + x) * bpp)];
            p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            p[2] = 77;
            if (bpp == 4) {
                // Alpha alternates like a chessboard: 10 where x + y is even, 255 where it is odd.
                // The nearly clear pixels keep full colour values, so a round trip that multiplied
                // colour by alpha would not match.
                p[3] = static_cast<uint8_t>((x + y) % 2 ? 255 : 10);
            }
        }
    }
    Image img;
    // An EXPECT is used because ASSERT returns without a value and so cannot stand in a function
    // that returns an Image.
    EXPECT_TRUE(img.initWithRawData(w, h, format, std::move(px)));
    return img;
}
// Makes the writer append the file to out.
void writeInto(png_structp png, std::string& out) {
    // The writer keeps only the address of out, so the string must stay alive and in place until
    // the last write. The lambda captures nothing, which lets it convert to the plain function
    // pointer libpng takes; it finds the string again through the io pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
}
// A 2x2 PNG of the given kind whose two rows are both `row` (raw PNG row bytes).
std::string pngOfKind(int colorType, int depth, int interlace, const std::vector<uint8_t>& row) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    writeInto(png, out);
    png_set_IHDR(png, info, 2, 2, depth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette files get two colours, the first opaque and the second with alpha 128. Both chunks
    // must be set before png_write_info, which is the call that writes them out.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{10, 20, 30}, {40, 50, 60}};
        png_byte alpha[2] = {255, 128};
        png_set_PLTE(png, info, palette, 2);
        png_set_tRNS(png, info, alpha, 2, nullptr);
    }
    png_write_info(png, info);
    // The row is doubled before any pointer is taken, since growing the vector afterwards could
    // move its storage and leave the pointers dangling.
    std::vector<uint8_t> rows = row;
    rows.insert(rows.end(), row.begin(), row.end());
    png_bytep pointers[2] = {rows.data(), rows.data() + row.size()};
    // Takes whole rows even for an interlaced file: libpng picks the pixels of each pass itself,
    // which a single pass of png_write_row would not do.
    png_write_image(png, pointers);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}
// A grey PNG of one row with the given samples, with a gAMA chunk of gamma / 100000 unless gamma is 0.
std::string greyPngWithGamma(int gamma, int depth, const std::vector<uint16_t>& samples) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    writeInto(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(samples.size()), 1, depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Leaving the chunk out is a case of its own, because a decoder may then assume a default
    // gamma.
    if (gamma != 0) {
        png_set_gAMA_fixed(png, info, gamma);
    }
    png_write_info(png, info);
    std::vector<uint8_t> row;
    for (uint16_t v : samples) {
        // PNG stores 16-bit samples with the high byte first. The sample 16 * 257 = 4112 is 0x1010
        // and becomes the bytes 0x10, 0x10. At depth 8 only the low byte is kept, so samples must
        // not exceed 255.
        if (depth == 16) {
            row.push_back(static_cast<uint8_t>(v >> 8));
        }
        row.push_back(static_cast<uint8_t>(v));
    }
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A progressive JPEG of a w x h gradient, written with the library's own scan script.
std::string progressiveJpeg(int w, int h) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // Starting from a null buffer and size 0 makes libjpeg allocate the output itself and grow it
    // as needed; the memory then belongs to this function.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Must come after jpeg_set_defaults, which chooses the colour components that the scan script
    // is built from, and before jpeg_start_compress, which fixes the settings.
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < w; ++x) {
            // The cast wraps past 255: column 63 gives 252, but column 64 starts again at 0.
            // Pictures wider than 64 therefore have a sharp edge, which does no harm where two
            // decodes of the same file are compared.
            row[size_t(x) * 3] = static_cast<uint8_t>(x * 4);
            row[size_t(x) * 3 + 1] = static_cast<uint8_t>(cinfo.next_scanline * 4);
            row[size_t(x) * 3 + 2] = 90;
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffer and size are final only after jpeg_finish_compress has flushed the last bytes. The
    // string takes a copy, so the malloc'ed block can be freed right after.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// Keeps the cast from char to uint8_t in one place; the reason for a failure stays in
// img.lastError().
bool decodes(Image& img, const std::string& bytes) {
    return img.initWithImageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

// Each case gives the packed bytes of one row and the 8-bit pixels they must become. The sample
// 0x0E22 is 3618 = 14 * 257 + 20, so it must come out as 14. In the 2-bit palette the byte 0x40
// starts with the bits 01 00, so entry 1 comes before entry 0. In the 1-bit grey 0x80 means white,
// then black.
TEST(Image, DecodesEveryPngKindToStraightRgbOrRgba) {
    struct Case {
        const char* name;
        int colorType;
        int depth;
        std::vector<uint8_t> row;
        Image::PixelFormat format;
        std::vector<uint8_t> pixels;  // one row
    };
    // 16-bit samples are v * 257 + 20, which is v in 8 bits.
    const Case cases[] = {
        {"16-bit rgb without gamma information",
         PNG_COLOR_TYPE_RGB,
         16,
         {0x0E, 0x22, 0xC8, 0xDC, 0xFF, 0xFF, 0x00, 0x00, 0x12, 0x26, 0xAB, 0xBF},
         Image::PixelFormat::RGB888,
         {14, 200, 255, 0, 18, 171}},
        {"16-bit grey and alpha",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         16,
         {0x0E, 0x22, 0xFF, 0xFF, 0xC8, 0xDC, 0x80, 0x80},
         Image::PixelFormat::RGBA8888,
         {14, 14, 14, 255, 200, 200, 200, 128}},
        {"palette with transparency",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {0, 1},
         Image::PixelFormat::RGBA8888,
         {10, 20, 30, 255, 40, 50, 60, 128}},
        {"2-bit palette",
         PNG_COLOR_TYPE_PALETTE,
         2,
         {0x40},
         Image::PixelFormat::RGBA8888,
         {40, 50, 60, 128, 10, 20, 30, 255}},
        {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1, {0x80}, Image::PixelFormat::RGB888, {255, 255, 255, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // In a 2x2 Adam7 picture only passes 1, 6 and 7 hold pixels, so the interlaced runs also
        // cover passes that are empty.
        for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
            SCOPED_TRACE(std::string(c.name) + (interlace ? ", interlaced" : ""));
            std::string png = pngOfKind(c.colorType, c.depth, interlace, c.row);
            Image img;
            ASSERT_TRUE(img.initWithImageData(reinterpret_cast<const uint8_t*>(png.data()), png.size()))
                << img.lastError();
            EXPECT_EQ(img.getPixelFormat(), c.format);
            // Both rows of the file are alike, so the expected picture is the one row twice.
            // Comparing the full data length also shows that no padding sits between the rows.
            std::vector<uint8_t> expected = c.pixels;
            expected.insert(expected.end(), c.pixels.begin(), c.pixels.end());
            EXPECT_EQ(std::vector<uint8_t>(img.getData(), img.getData() + img.getDataLen()), expected);
        }
    }
}

// PNG is lossless, so the comparison is exact. The odd size 17 x 9 makes an RGB row 51 bytes long,
// which would expose code that pads rows to a multiple of four.
TEST(Image, PngRoundTripKeepsPixelsExactlyForRgbAndRgba) {
    for (auto format : {Image::PixelFormat::RGB888, Image::PixelFormat::RGBA8888}) {
        Image src = makeGradient(17, 9, format);
        std::string png;
        ASSERT_TRUE(src.encodePNG(png));
        Image back;
        ASSERT_TRUE(back.initWithImageData(reinterpret_cast<const uint8_t*>(png.data()), png.size()))
            << back.lastError();
        EXPECT_EQ(back.getWidth(), 17);
        EXPECT_EQ(back.getHeight(), 9);
        EXPECT_EQ(back.getPixelFormat(), format);
        // Has to stop the test on a mismatch, because memcmp below reads the source's length from
        // both buffers.
        ASSERT_EQ(back.getDataLen(), src.getDataLen());
        EXPECT_EQ(0, std::memcmp(back.getData(), src.getData(), src.getDataLen())) << "rows stay top first";
    }
}

// Written a few rows at a time, a PNG has the same bytes as written at once; an empty image writes nothing.
TEST(Image, PngWrittenInBatchesOfRowsIsTheSameFile) {
    for (auto format : {Image::PixelFormat::RGB888, Image::PixelFormat::RGBA8888}) {
        const Image src = makeGradient(17, 9, format);
        std::string whole;
        ASSERT_TRUE(src.encodePNG(whole));
        // One row at a time, a batch that does not divide the 9 rows evenly, and a batch larger
        // than the picture.
        for (int rows : {1, 4, 100}) {
            engine::PngRowWriter writer(src);
            // writeRows returns true while rows remain, so the call that writes the last ones
            // already returns false. Counting starts at 1 to include that call.
            int calls = 1;
            while (writer.writeRows(rows)) {
                ++calls;
            }
            // False from writeRows means either finished or failed, and failed() is what tells the
            // two apart.
            EXPECT_FALSE(writer.failed());
            // Rounds 9 / rows up: 9 calls for 1 row, 12 / 4 = 3 calls for 4 rows, and 108 / 100 =
            // 1 call for 100 rows.
            EXPECT_EQ(calls, (9 + rows - 1) / rows) << rows;
            // Compared with == inside EXPECT_TRUE, so a mismatch does not print the binary
            // contents of both files.
            EXPECT_TRUE(writer.take() == whole) << rows;
            EXPECT_FALSE(writer.writeRows(rows)) << "nothing more once done";
        }
    }
    const Image none;
    engine::PngRowWriter empty(none);
    EXPECT_FALSE(empty.writeRows(4));
    EXPECT_TRUE(empty.failed());
    EXPECT_EQ(empty.take(), "");
}

// Read a few rows at a time, a PNG gives the pixels a whole decode gives, interlaced or not; damage past the header
// fails in the batch that meets it.
TEST(Image, PngReadInBatchesOfRowsGivesTheSamePixels) {
    const Image src = makeGradient(17, 9, Image::PixelFormat::RGBA8888);
    std::string plain, interlaced;
    ASSERT_TRUE(src.encodePNG(plain));
    {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        writeInto(png, interlaced);
        // Written through libpng directly to get an Adam7 file with the same pixels as the plain
        // one, so both can be checked against src.
        png_set_IHDR(png, info, 17, 9, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_bytep> rows;
        for (int y = 0; y < 9; ++y) {
            // png_write_image takes non-const row pointers but only reads through them, so the
            // cast leaves src unchanged. Rows are 17 * 4 = 68 bytes apart.
            rows.push_back(const_cast<png_bytep>(src.getData() + y * 17 * 4));
        }
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
    }
    for (const std::string* file : {&plain, &interlaced}) {
        for (int rows : {1, 4, 1000}) {
            SCOPED_TRACE((file == &plain ? "plain, " : "interlaced, ") + std::to_string(rows) + " rows");
            engine::PngRowReader reader;
            ASSERT_TRUE(reader.open(reinterpret_cast<const uint8_t*>(file->data()), file->size()));
            EXPECT_EQ(reader.getWidth(), 17);
            Image early;
            // An early take must fail without disturbing the reader, since the same reader goes on
            // to deliver the whole picture below.
            EXPECT_FALSE(reader.take(early)) << "nothing to take before the last row";
            int calls = 1;
            while (reader.readRows(rows)) {
                ++calls;
            }
            // An interlaced file is counted as 9 rows for each of its 7 passes, so 63 in all. In
            // batches of 4 that makes 66 / 4 = 16 calls, against 3 for the plain file; a batch of
            // 1000 finishes either in one call.
            const int passes = file == &plain ? 1 : 7;
            EXPECT_EQ(calls, (9 * passes + rows - 1) / rows);
            Image out;
            ASSERT_TRUE(reader.take(out)) << reader.lastError();
            ASSERT_EQ(out.getDataLen(), src.getDataLen());
            EXPECT_EQ(0, std::memcmp(out.getData(), src.getData(), src.getDataLen()));
        }
    }
    // Cut inside the pixel data: the header reads, a later batch fails with the reason, and nothing is handed over.
    const std::string cut = plain.substr(0, plain.size() - 40);
    engine::PngRowReader reader;
    ASSERT_TRUE(reader.open(reinterpret_cast<const uint8_t*>(cut.data()), cut.size()));
    // The loop ends on failure just as it does on success, so failed() has to be asked afterwards.
    while (reader.readRows(1)) {
    }
    EXPECT_TRUE(reader.failed());
    EXPECT_NE(reader.lastError().find("damaged PNG"), std::string::npos) << reader.lastError();
    Image none;
    EXPECT_FALSE(reader.take(none));
    // A failed reader stays failed: asking again must not resume decoding.
    EXPECT_FALSE(reader.readRows(1));
}

TEST(Image, JpegRoundTripIsCloseAndRgb) {
    Image src = makeGradient(32, 24, Image::PixelFormat::RGBA8888);
    std::string jpg;
    ASSERT_TRUE(src.encodeJPEG(jpg, 95));
    Image back;
    ASSERT_TRUE(back.initWithImageData(reinterpret_cast<const uint8_t*>(jpg.data()), jpg.size())) << back.lastError();
    EXPECT_EQ(back.getPixelFormat(), Image::PixelFormat::RGB888);
    ASSERT_EQ(back.getWidth(), 32);
    // JPEG is lossy, so the test keeps the largest difference of any channel and allows up to 23
    // levels.
    int worst = 0;
    for (int i = 0; i < 32 * 24; ++i) {
        for (int c = 0; c < 3; ++c) {
            // The decoded picture has 3 bytes a pixel and the source 4, hence the two strides; the
            // source's alpha has no counterpart and is left out.
            worst = std::max(worst, std::abs(int(back.getData()[i * 3 + c]) - int(src.getData()[i * 4 + c])));
        }
    }
    EXPECT_LT(worst, 24);
}

TEST(Image, BadInputGivesAClearErrorNeverACrash) {
    Image good = makeGradient(8, 8, Image::PixelFormat::RGB888);
    std::string png, jpg;
    ASSERT_TRUE(good.encodePNG(png));
    ASSERT_TRUE(good.encodeJPEG(jpg));
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // The first 8 bytes of a PNG are its signature, so that case holds no chunk at all. Taking 6
    // bytes off the JPEG removes the two-byte end marker and the 4 bytes before it, leaving the
    // headers whole.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"text", "hello, not an image", "not a PNG or JPEG"},
        {"png signature only", png.substr(0, 8), "PNG"},
        {"truncated png", png.substr(0, png.size() / 2), "PNG"},
        {"truncated jpeg", jpg.substr(0, 40), "JPEG"},
        {"jpeg cut in its scan data", jpg.substr(0, jpg.size() - 6), "JPEG"},
    };
    for (const auto& c : cases) {
        Image img;
        EXPECT_FALSE(img.initWithImageData(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size())) << c.name;
        EXPECT_NE(img.lastError().find(c.error), std::string::npos) << c.name << ": " << img.lastError();
        // A failed decode must leave no half-made picture behind, and the width of 0 shows it.
        EXPECT_EQ(img.getWidth(), 0) << c.name;
        // The decoder in steps fails on the same files, in open() or in a later batch, and hands nothing over.
        engine::ImageRowDecoder decoder;
        // When open() already fails there is nothing to step through, and the checks below apply
        // just the same.
        if (decoder.open(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size())) {
            while (decoder.readRows(1)) {
            }
        }
        EXPECT_TRUE(decoder.failed()) << c.name;
        EXPECT_NE(decoder.lastError().find(c.error), std::string::npos) << c.name << ": " << decoder.lastError();
        Image none;
        EXPECT_FALSE(decoder.take(none)) << c.name;
    }
}

TEST(Image, PixelLimitRefusesHugePictures) {
    Image src = makeGradient(40, 30, Image::PixelFormat::RGB888);
    std::string png, jpg;
    ASSERT_TRUE(src.encodePNG(png));
    ASSERT_TRUE(src.encodeJPEG(jpg));
    // The picture has 40 * 30 = 1200 pixels, so 1199 is the highest limit that refuses it. The
    // limit is static and reaches other tests, so only EXPECT is used from here on: an ASSERT
    // would leave before it is reset.
    Image::setMaxPixels(1199);
    for (const std::string* bytes : {&png, &jpg}) {
        Image img;
        EXPECT_FALSE(img.initWithImageData(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
        // The message has to name the limit itself, so that a user can see which bound was hit.
        EXPECT_NE(img.lastError().find("1199"), std::string::npos) << img.lastError();
    }
    // The limit is inclusive: exactly 1200 pixels are still accepted.
    Image::setMaxPixels(1200);
    Image ok;
    EXPECT_TRUE(ok.initWithImageData(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    // Zero does not mean that no pixels are allowed; it restores the default limit.
    Image::setMaxPixels(0);
    EXPECT_EQ(Image::getMaxPixels(), Image::kDefaultMaxPixels);
}

TEST(Image, DecodesSharedPhotosAndSavesByExtension) {
    testsupport::TempDir dir;
    Image photo;
    ASSERT_TRUE(photo.initWithImageFile(testsupport::testdataDir() + "photos/hubble_deep_field.jpg"))
        << photo.lastError();
    EXPECT_EQ(photo.getWidth(), 1000);
    EXPECT_EQ(photo.getHeight(), 872);
    Image astro;
    ASSERT_TRUE(astro.initWithImageFile(testsupport::testdataDir() + "photos/astronaut.png")) << astro.lastError();
    EXPECT_EQ(astro.getWidth(), 512);

    ASSERT_TRUE(astro.saveToFile(dir.file("a.png")));
    ASSERT_TRUE(astro.saveToFile(dir.file("a.jpg")));
    // The extension picks the encoder, and one without an encoder must fail.
    EXPECT_FALSE(astro.saveToFile(dir.file("a.bmp")));
    Image reread;
    ASSERT_TRUE(reread.initWithImageFile(dir.file("a.png")));
    // Only the PNG copy is compared byte for byte, since the JPEG one loses detail.
    EXPECT_EQ(0, std::memcmp(reread.getData(), astro.getData(), astro.getDataLen()));
}

TEST(Image, PremultiplyScalesColourByAlpha) {
    Image img;
    // Both pixels have the same colour and differ in alpha, so the opaque one shows that 255
    // leaves colour alone. With division by 256 its red would drop from 200 to 199.
    ASSERT_TRUE(img.initWithRawData(2, 1, Image::PixelFormat::RGBA8888, {200, 100, 50, 255, 200, 100, 50, 128}));
    img.premultiplyAlpha();
    EXPECT_TRUE(img.isPremultipliedAlpha());
    const uint8_t* p = img.getData();
    EXPECT_EQ(p[0], 200);
    // 200 * 128 / 255 is 100.4, which gives 100; in the same way 100 becomes 50 and 50 becomes 25.
    // Alpha itself stays 128.
    EXPECT_EQ(p[4], 100);
    EXPECT_EQ(p[5], 50);
    EXPECT_EQ(p[6], 25);
    EXPECT_EQ(p[7], 128);
}

TEST(Image, PngSamplesComeOutAsStoredWhateverTheGammaChunkSays) {
    // gAMA 1.0, 0.5, 0.45455 (sRGB-like) and none: the stored greys 16 and 32 stay 16 and 32.
    for (int gamma : {100000, 50000, 45455, 0}) {
        for (int depth : {8, 16}) {
            SCOPED_TRACE("gAMA " + std::to_string(gamma) + ", " + std::to_string(depth) + " bits");
            // White stays white under any gamma, so it is the dark greys 16 and 32 that would
            // reveal a correction. Multiplying by 257 repeats the byte, so both depths describe
            // the same greys.
            const std::vector<uint16_t> samples =
                depth == 16 ? std::vector<uint16_t>{16 * 257, 32 * 257, 65535} : std::vector<uint16_t>{16, 32, 255};
            Image img;
            ASSERT_TRUE(decodes(img, greyPngWithGamma(gamma, depth, samples))) << img.lastError();
            EXPECT_EQ(img.getPixelFormat(), Image::PixelFormat::RGB888);
            // Grey files decode to RGB888, so each sample appears three times.
            EXPECT_EQ(std::vector<uint8_t>(img.getData(), img.getData() + img.getDataLen()),
                      (std::vector<uint8_t>{16, 16, 16, 32, 32, 32, 255, 255, 255}));
        }
    }
}

TEST(Image, HostileJpegsAreRefusedBeforeTheyCostMuch) {
    const std::string progressive = progressiveJpeg(64, 48);
    Image ok;
    // An ordinary progressive file has to pass first, or a decoder that refused them all would
    // pass the checks below.
    ASSERT_TRUE(decodes(ok, progressive)) << "a progressive file of the usual 10 scans: " << ok.lastError();
    EXPECT_EQ(ok.getWidth(), 64);

    // The first scan (DC coefficients, which reads the same data whatever came before) repeated until there are
    // more scans than any encoder writes.
    const size_t first = progressive.find("\xFF\xDA");
    ASSERT_NE(first, std::string::npos);
    size_t end = first + 2;
    // Looks for the next marker that ends the scan. FF 00 is an escaped data byte and FF D0 to FF
    // D7 are restart markers, so both belong to the scan; masking with 0xF8 turns D3, for example,
    // into D0. The casts matter because char may be signed, and 0xFF would then compare as -1.
    while (end + 1 < progressive.size() && !(uint8_t(progressive[end]) == 0xFF && uint8_t(progressive[end + 1]) != 0 &&
                                             (uint8_t(progressive[end + 1]) & 0xF8) != 0xD0)) {
        ++end;
    }
    const std::string scan = progressive.substr(first, end - first);
    std::string manyScans = progressive.substr(0, end);
    // The original first scan plus kMaxJpegScans copies is already one more than allowed, before
    // the remaining scans are added.
    for (uint64_t i = 0; i < Image::kMaxJpegScans; ++i) {
        manyScans += scan;
    }
    manyScans += progressive.substr(end);

    // Most of the scan data gone, but the end marker still there.
    Image baseline = makeGradient(64, 64, Image::PixelFormat::RGB888);
    std::string jpg;
    ASSERT_TRUE(baseline.encodeJPEG(jpg, 90));
    const size_t data = jpg.rfind("\xFF\xDA");
    // With three components the scan marker and its header take 14 bytes, so 26 bytes of picture
    // data are left. libjpeg only warns about such a gap and fills in the rest, so the decoder has
    // to turn that warning into a failure.
    const std::string gutted = jpg.substr(0, data + 40) + "\xFF\xD9";

    struct Case {
        const char* name;
        const std::string* bytes;
        const char* error;
    };
    const Case cases[] = {
        {"more scans than allowed", &manyScans, "too many scans"},
        {"scan data missing before the end marker", &gutted, "premature end of data segment"},
    };
    for (const Case& c : cases) {
        Image img;
        EXPECT_FALSE(decodes(img, *c.bytes)) << c.name;
        EXPECT_NE(img.lastError().find("damaged JPEG"), std::string::npos) << c.name << ": " << img.lastError();
        // Checking the specific reason as well makes sure that each file is refused for its own
        // defect and not for some other damage.
        EXPECT_NE(img.lastError().find(c.error), std::string::npos) << c.name << ": " << img.lastError();
    }
}

TEST(Image, ReadSizeLooksAtTheHeaderOnly) {
    Image src = makeGradient(40, 30, Image::PixelFormat::RGB888);
    std::string png, jpg;
    ASSERT_TRUE(src.encodePNG(png));
    ASSERT_TRUE(src.encodeJPEG(jpg));
    for (std::string* bytes : {&png, &jpg}) {
        // Cut after the header: the size is known without the pixels.
        const std::string head = bytes->substr(0, bytes == &png ? 33 : bytes->rfind("\xFF\xDA") + 20);
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(Image::readSize(reinterpret_cast<const uint8_t*>(head.data()), head.size(), w, h, error))
            << (bytes == &png ? "png: " : "jpeg: ") << error;
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
    }
    // Starting from 1 shows that a failed call resets the width to 0 instead of leaving the old
    // value.
    int w = 1, h = 1;
    std::string error;
    EXPECT_FALSE(Image::readSize(reinterpret_cast<const uint8_t*>("nope"), 4, w, h, error));
    EXPECT_EQ(w, 0);
    EXPECT_NE(error.find("not a PNG or JPEG"), std::string::npos);
}

TEST(Image, JpegRowsComeOutAsAWholeDecodeGivesThem) {
    // Neither 70 nor 37 is a multiple of 8, so the blocks at the right and bottom edges are only
    // partly used.
    const std::string progressive = progressiveJpeg(70, 37);
    std::string baseline;
    ASSERT_TRUE(makeGradient(70, 37, Image::PixelFormat::RGB888).encodeJPEG(baseline, 85));
    // The list type is spelled out because one string is const and the other is not; the two
    // pointer types differ, so bare braces would not compile.
    for (const std::string* bytes : std::initializer_list<const std::string*>{&progressive, &baseline}) {
        Image whole;
        ASSERT_TRUE(decodes(whole, *bytes));
        engine::JpegRowReader reader;
        ASSERT_TRUE(reader.open(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size())) << reader.lastError();
        ASSERT_EQ(reader.getWidth(), 70);
        ASSERT_EQ(reader.getHeight(), 37);
        std::vector<uint8_t> rows(size_t(70) * 3 * 37);
        int got = 0;
        // readRows returns how many rows it stored, 0 after the last and -1 on failure. Batches of
        // 5 give seven full ones and then 2 rows. The buffer holds exactly 37 rows of 210 bytes,
        // so the reader must never store more than remain, even when asked for 5.
        for (int n; (n = reader.readRows(rows.data() + size_t(got) * 70 * 3, 5)) > 0;) {
            got += n;
        }
        EXPECT_EQ(got, 37);
        // Damage may show only after the last row, so finish() has the final word on whether the
        // file was whole.
        EXPECT_TRUE(reader.finish()) << reader.lastError();
        EXPECT_EQ(rows, std::vector<uint8_t>(whole.getData(), whole.getData() + whole.getDataLen()));
    }
    // Data missing before the end marker: told while the rows are read.
    const std::string gutted = baseline.substr(0, baseline.rfind("\xFF\xDA") + 40) + "\xFF\xD9";
    engine::JpegRowReader reader;
    ASSERT_TRUE(reader.open(reinterpret_cast<const uint8_t*>(gutted.data()), gutted.size()));
    std::vector<uint8_t> rows(size_t(70) * 3 * 37);
    // The call must report failure rather than a count of the rows that came before the gap.
    EXPECT_EQ(reader.readRows(rows.data(), 37), -1);
    EXPECT_NE(reader.lastError().find("premature end of data segment"), std::string::npos) << reader.lastError();
    EXPECT_FALSE(reader.finish());
    // The same reader is opened again after its failure, this time with the start of a PNG, which
    // a JPEG reader has to refuse.
    EXPECT_FALSE(reader.open(reinterpret_cast<const uint8_t*>("\x89PNG"), 4));
}
