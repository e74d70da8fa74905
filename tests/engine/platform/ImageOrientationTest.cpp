#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/Image.h"

namespace {

using engine::Image;

// The upright picture: four quadrants of distinct colours, wider than high so that a turn shows in the size too.
constexpr int kW = 64;
constexpr int kH = 32;
const uint8_t kQuadrant[4][3] = {{230, 20, 20}, {20, 230, 20}, {20, 20, 230}, {240, 240, 240}};

const uint8_t* uprightAt(int x, int y) {
    return kQuadrant[(y < kH / 2 ? 0 : 2) + (x < kW / 2 ? 0 : 1)];
}

// What a camera stores for each orientation tag: the upright picture turned the other way.
Image stored(int orientation) {
    const bool swap = orientation >= 5;
    const int w = swap ? kH : kW;
    const int h = swap ? kW : kH;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int ux = x;
            int uy = y;
            switch (orientation) {
                case 2:
                    ux = kW - 1 - x;
                    break;  // mirrored
                case 3:
                    ux = kW - 1 - x;
                    uy = kH - 1 - y;
                    break;  // upside down
                case 4:
                    uy = kH - 1 - y;
                    break;  // flipped
                case 5:
                    ux = y;
                    uy = x;
                    break;  // transposed
                case 6:
                    ux = kW - 1 - y;
                    uy = x;
                    break;  // turned left
                case 7:
                    ux = kW - 1 - y;
                    uy = kH - 1 - x;
                    break;  // transversed
                case 8:
                    ux = y;
                    uy = kH - 1 - x;
                    break;  // turned right
                default:
                    break;
            }
            const uint8_t* c = uprightAt(ux, uy);
            std::copy(c, c + 3, &pixels[(static_cast<size_t>(y) * w + x) * 3]);
        }
    }
    Image image;
    EXPECT_TRUE(image.initWithRawData(w, h, Image::PixelFormat::RGB888, std::move(pixels)));
    return image;
}

// An APP1 segment with a TIFF header in the given byte order and IFD0 holding a few tags around the orientation.
std::string exifSegment(int orientation, bool little) {
    std::string tiff;
    auto put16 = [&](uint32_t v) {
        tiff += little ? char(v & 0xFF) : char((v >> 8) & 0xFF);
        tiff += little ? char((v >> 8) & 0xFF) : char(v & 0xFF);
    };
    auto put32 = [&](uint32_t v) {
        if (little) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        } else {
            put16(v >> 16);
            put16(v & 0xFFFF);
        }
    };
    tiff += little ? "II" : "MM";
    put16(42);
    put32(8);
    put16(3);                                              // entries
    put16(0x010F), put16(2), put32(4), put32(0x41424300);  // make, ASCII in place
    put16(0x0112), put16(3), put32(1), put16(static_cast<uint32_t>(orientation)), put16(0);
    put16(0x011A), put16(5), put32(1), put32(100);  // x resolution (offset, not followed)
    put32(0);                                       // no next IFD
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const size_t length = body.size() + 2;
    return std::string("\xFF\xE1") + char(length >> 8) + char(length & 0xFF) + body;
}

std::string withExif(const std::string& jpeg, const std::string& segment) {
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

void expectUpright(const Image& image) {
    ASSERT_EQ(image.getWidth(), kW);
    ASSERT_EQ(image.getHeight(), kH);
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const int x = kW / 4 + qx * kW / 2;
            const int y = kH / 4 + qy * kH / 2;
            const uint8_t* got = image.getData() + (static_cast<size_t>(y) * kW + x) * 3;
            const uint8_t* want = uprightAt(x, y);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(got[c], want[c], 12) << "quadrant " << qx << "," << qy;
            }
        }
    }
}

TEST(ImageOrientationTest, EveryOrientationDecodesUprightInBothByteOrders) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool little : {true, false}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (little ? " II" : " MM"));
            std::string jpeg;
            ASSERT_TRUE(stored(orientation).encodeJPEG(jpeg, 95));
            const std::string file = withExif(jpeg, exifSegment(orientation, little));
            const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
            EXPECT_EQ(Image::readJpegOrientation(bytes, file.size()), orientation);
            Image image;
            ASSERT_TRUE(image.initWithImageData(bytes, file.size())) << image.lastError();
            expectUpright(image);
            // Decoded a few rows at a time, the same picture, turned the same way.
            engine::ImageRowDecoder decoder;
            ASSERT_TRUE(decoder.open(bytes, file.size())) << decoder.lastError();
            while (decoder.readRows(5)) {
            }
            Image stepped;
            ASSERT_TRUE(decoder.take(stepped)) << decoder.lastError();
            ASSERT_EQ(stepped.getWidth(), image.getWidth());
            ASSERT_EQ(stepped.getDataLen(), image.getDataLen());
            EXPECT_EQ(0, std::memcmp(stepped.getData(), image.getData(), image.getDataLen()));
        }
    }
}

// Damaged EXIF never reads outside the file and leaves the picture as stored.
TEST(ImageOrientationTest, DamagedExifIsIgnored) {
    std::string jpeg;
    ASSERT_TRUE(stored(1).encodeJPEG(jpeg, 95));
    const std::string good = exifSegment(6, true);
    std::vector<std::string> segments;
    segments.push_back(good.substr(0, 4) + "Exif");  // length beyond the data
    std::string badMagic = good;
    badMagic[10] = 'X';  // byte order mark
    segments.push_back(badMagic);
    std::string hugeCount = good;
    hugeCount[10 + 8] = '\xFF', hugeCount[10 + 9] = '\xFF';  // entry count runs past the segment
    hugeCount[10 + 22] = 0x13;                               // and no orientation entry before its end
    segments.push_back(hugeCount);
    std::string badOffset = good;
    badOffset[10 + 4] = '\xF0';  // IFD offset outside
    segments.push_back(badOffset);
    std::string badValue = good;
    badValue[10 + 10 + 12 + 8] = 9;  // orientation 9
    segments.push_back(badValue);
    for (size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        std::string file = i == 0 ? jpeg.substr(0, 2) + "\xFF\xE1\x7F\xFF" + "Exif" : withExif(jpeg, segments[i]);
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
        EXPECT_EQ(Image::readJpegOrientation(bytes, file.size()), 1);
        if (i > 0) {
            Image image;
            ASSERT_TRUE(image.initWithImageData(bytes, file.size())) << image.lastError();
            expectUpright(image);
        }
    }
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::string part = jpeg.substr(0, 2) + good.substr(0, cut);
        EXPECT_EQ(Image::readJpegOrientation(reinterpret_cast<const uint8_t*>(part.data()), part.size()), 1);
    }
}

}  // namespace
