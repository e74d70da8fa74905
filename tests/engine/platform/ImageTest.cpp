#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/platform/Image.h"
#include "support/TestSupport.h"

using engine::Image;

namespace {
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
                p[3] = static_cast<uint8_t>((x + y) % 2 ? 255 : 10);
            }
        }
    }
    Image img;
    EXPECT_TRUE(img.initWithRawData(w, h, format, std::move(px)));
    return img;
}
}  // namespace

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
        ASSERT_EQ(back.getDataLen(), src.getDataLen());
        EXPECT_EQ(0, std::memcmp(back.getData(), src.getData(), src.getDataLen())) << "rows stay top first";
    }
}

TEST(Image, JpegRoundTripIsCloseAndRgb) {
    Image src = makeGradient(32, 24, Image::PixelFormat::RGBA8888);
    std::string jpg;
    ASSERT_TRUE(src.encodeJPEG(jpg, 95));
    Image back;
    ASSERT_TRUE(back.initWithImageData(reinterpret_cast<const uint8_t*>(jpg.data()), jpg.size())) << back.lastError();
    EXPECT_EQ(back.getPixelFormat(), Image::PixelFormat::RGB888);
    ASSERT_EQ(back.getWidth(), 32);
    int worst = 0;
    for (int i = 0; i < 32 * 24; ++i) {
        for (int c = 0; c < 3; ++c) {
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
        EXPECT_EQ(img.getWidth(), 0) << c.name;
    }
}

TEST(Image, PixelLimitRefusesHugePictures) {
    Image src = makeGradient(40, 30, Image::PixelFormat::RGB888);
    std::string png, jpg;
    ASSERT_TRUE(src.encodePNG(png));
    ASSERT_TRUE(src.encodeJPEG(jpg));
    Image::setMaxPixels(1199);
    for (const std::string* bytes : {&png, &jpg}) {
        Image img;
        EXPECT_FALSE(img.initWithImageData(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
        EXPECT_NE(img.lastError().find("1199"), std::string::npos) << img.lastError();
    }
    Image::setMaxPixels(1200);
    Image ok;
    EXPECT_TRUE(ok.initWithImageData(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
    Image::setMaxPixels(0);
    EXPECT_EQ(Image::getMaxPixels(), Image::kDefaultMaxPixels);
}

TEST(Image, DecodesSharedPhotosAndSavesByExtension) {
    testsupport::TempDir dir;
    Image photo;
    ASSERT_TRUE(photo.initWithImageFile(testsupport::testdataDir() + "photos/safe-landing.jpg")) << photo.lastError();
    EXPECT_EQ(photo.getWidth(), 1600);
    EXPECT_EQ(photo.getHeight(), 900);
    Image astro;
    ASSERT_TRUE(astro.initWithImageFile(testsupport::testdataDir() + "photos/astronaut.png")) << astro.lastError();
    EXPECT_EQ(astro.getWidth(), 512);

    ASSERT_TRUE(astro.saveToFile(dir.file("a.png")));
    ASSERT_TRUE(astro.saveToFile(dir.file("a.jpg")));
    EXPECT_FALSE(astro.saveToFile(dir.file("a.bmp")));
    Image reread;
    ASSERT_TRUE(reread.initWithImageFile(dir.file("a.png")));
    EXPECT_EQ(0, std::memcmp(reread.getData(), astro.getData(), astro.getDataLen()));
}

TEST(Image, PremultiplyScalesColourByAlpha) {
    Image img;
    ASSERT_TRUE(img.initWithRawData(2, 1, Image::PixelFormat::RGBA8888, {200, 100, 50, 255, 200, 100, 50, 128}));
    img.premultiplyAlpha();
    EXPECT_TRUE(img.isPremultipliedAlpha());
    const uint8_t* p = img.getData();
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[4], 100);
    EXPECT_EQ(p[5], 50);
    EXPECT_EQ(p[6], 25);
    EXPECT_EQ(p[7], 128);
}
