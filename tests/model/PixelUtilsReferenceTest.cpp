// The library's conversion against the literal reference version: random images of every shape and the shared
// photos. Both the flat palette path and the full-octree path must give the reference's picture cell for cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/Image.h"
#include "model/PixelUtils.h"
#include "model/detail/FastScan.h"
#include "model/reference/ConversionTestUtil.h"
#include "model/reference/ReferenceConversion.h"
#include "support/TestSupport.h"

using conversiontest::samePicture;
using model::PixelUtils;
using model::Tintel;
using model::detail::ScanPath;
using model::detail::ScanReport;
using testsupport::LogCapture;

namespace {

enum class Colors { Few, Clustered, Noise, Gradient };
enum class Alpha { None, Opaque, Random, Threshold, Holes };

struct RandomCase {
    int width;
    int height;
    Colors colors;
    Alpha alpha;
    int blockSize;
    int maxColors;
};

engine::Image makeRandomImage(const RandomCase& c, std::mt19937& rng) {
    auto byte = [&](int lo, int hi) { return static_cast<uint8_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    std::vector<Tintel> centres(static_cast<size_t>(byte(1, 8)));
    for (Tintel& t : centres) {
        t = Tintel(byte(0, 255), byte(0, 255), byte(0, 255));
    }
    const Tintel g0(byte(0, 255), byte(0, 255), byte(0, 255));
    const int bpp = c.alpha == Alpha::None ? 3 : 4;
    std::vector<uint8_t> px;
    px.reserve(static_cast<size_t>(c.width * c.height * bpp));
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            Tintel t;
            switch (c.colors) {
                case Colors::Few:
                    t = centres[std::uniform_int_distribution<size_t>(0, centres.size() - 1)(rng)];
                    break;
                case Colors::Clustered: {
                    const Tintel m = centres[std::uniform_int_distribution<size_t>(0, centres.size() - 1)(rng)];
                    auto jitter = [&](uint8_t v) {
                        return static_cast<uint8_t>(std::clamp(v + byte(0, 24) - 12, 0, 255));
                    };
                    t = Tintel(jitter(m.r), jitter(m.g), jitter(m.b));
                    break;
                }
                case Colors::Noise:
                    t = Tintel(byte(0, 255), byte(0, 255), byte(0, 255));
                    break;
                case Colors::Gradient:
                    t = Tintel(static_cast<uint8_t>(g0.r + x * 3 + byte(0, 2)), static_cast<uint8_t>(g0.g + y * 2),
                               static_cast<uint8_t>(g0.b + (x + y) + byte(0, 1)));
                    break;
            }
            px.insert(px.end(), {t.r, t.g, t.b});
            if (bpp == 4) {
                uint8_t a = 255;
                switch (c.alpha) {
                    case Alpha::Random:
                        a = byte(0, 255);
                        break;
                    case Alpha::Threshold:
                        a = byte(62, 67);
                        break;
                    case Alpha::Holes:
                        a = ((x / 3 + y / 2) % 3 == 0) ? 0 : 255;
                        break;
                    default:
                        break;
                }
                px.push_back(a);
            }
        }
    }
    engine::Image image;
    EXPECT_TRUE(image.initWithRawData(
        c.width, c.height, bpp == 3 ? engine::Image::PixelFormat::RGB888 : engine::Image::PixelFormat::RGBA8888,
        std::move(px)));
    return image;
}

std::string removedLine(const LogCapture& log) {
    for (const auto& line : log.lines()) {
        if (line.tag == "KZUtils" && line.message.rfind("One Pixel Color Removed", 0) == 0) {
            return line.message;
        }
    }
    return "";
}

std::string expectedRemovedLine(size_t n) {
    return n ? "One Pixel Color Removed : " + std::to_string(n) + "." : "";
}

struct PathUse {
    int flat = 0;
    int fullHeap = 0;
};

// Runs the reference, the library's automatic path and both of its exhaustive paths, and compares them all.
void compareAll(const engine::Image& image, int maxColors, int blockSize, const std::string& what, PathUse& use) {
    SCOPED_TRACE(what);
    const reference::Result ref = reference::pixelScan2(image, maxColors, blockSize);
    const std::string expectedLine = expectedRemovedLine(ref.replacedColors);
    for (ScanPath path : {ScanPath::Auto, ScanPath::FullHeap, ScanPath::Octree}) {
        ScanReport report;
        std::unique_ptr<model::PixelImage> picture;
        std::string line;
        {
            LogCapture log;
            picture = model::detail::scanImage(image, maxColors, blockSize, path, &report);
            line = removedLine(log);
        }
        ASSERT_TRUE(picture);
        if (path == ScanPath::Auto) {
            (report.path == ScanPath::Auto ? use.flat : use.fullHeap) += 1;
        }
        EXPECT_EQ(report.path, path == ScanPath::Auto ? report.path : path);
        EXPECT_TRUE(samePicture(*picture, *ref.picture))
            << "path " << int(path) << (path == ScanPath::Auto ? ", took " + std::to_string(int(report.path)) : "");
        EXPECT_EQ(line, expectedLine) << "path " << int(path);
    }
    EXPECT_LE(static_cast<int>(ref.picture->getDataMap().size()), maxColors);
}

}  // namespace

TEST(PixelUtilsReference, RandomImagesMatchTheReference) {
    std::mt19937 rng(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    PathUse use;
    for (int i = 0; i < 700; ++i) {
        RandomCase c{};
        c.width = pick(1, 64);
        c.height = pick(1, 64);
        c.colors = static_cast<Colors>(pick(0, 3));
        c.alpha = static_cast<Alpha>(pick(0, 4));
        c.blockSize = pick(1, 26);
        c.maxColors = pick(1, 50);
        const engine::Image image = makeRandomImage(c, rng);
        compareAll(image, c.maxColors, c.blockSize,
                   "case " + std::to_string(i) + ": " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                       " colours " + std::to_string(int(c.colors)) + " alpha " + std::to_string(int(c.alpha)) +
                       " block " + std::to_string(c.blockSize) + " max " + std::to_string(c.maxColors),
                   use);
        if (HasFailure()) {
            break;
        }
    }
    // Both palette paths must have been tried on these images.
    EXPECT_GT(use.flat, 100);
    EXPECT_GT(use.fullHeap, 20);
}

TEST(PixelUtilsReference, LargerSmoothImagesMatchTheReference) {
    // Smooth images with many colours end the merging above level 3, where the flat path simulates the merges.
    std::mt19937 rng(7);
    PathUse use;
    for (int i = 0; i < 24; ++i) {
        const RandomCase c{
            std::uniform_int_distribution<int>(90, 220)(rng),  std::uniform_int_distribution<int>(90, 220)(rng),
            i % 3 == 0 ? Colors::Clustered : Colors::Gradient, i % 2 ? Alpha::None : Alpha::Holes,
            std::uniform_int_distribution<int>(1, 26)(rng),    std::uniform_int_distribution<int>(2, 50)(rng)};
        const engine::Image image = makeRandomImage(c, rng);
        compareAll(image, c.maxColors, c.blockSize, "smooth case " + std::to_string(i), use);
    }
    EXPECT_GT(use.flat, 0);
}

TEST(PixelUtilsReference, RawDataScanMatchesTheReference) {
    std::mt19937 rng(99);
    for (int i = 0; i < 60; ++i) {
        const RandomCase c{std::uniform_int_distribution<int>(1, 80)(rng),
                           std::uniform_int_distribution<int>(1, 80)(rng),
                           static_cast<Colors>(i % 4),
                           static_cast<Alpha>(i % 5),
                           1,
                           1};
        const engine::Image image = makeRandomImage(c, rng);
        const auto fast = PixelUtils::rawDataScan(image);
        const auto ref = reference::rawDataScan(image);
        ASSERT_EQ(fast.size(), ref.size()) << "case " << i;
        for (size_t k = 0; k < fast.size(); ++k) {
            ASSERT_EQ(fast[k].color, ref[k].color) << "case " << i << " entry " << k;
            ASSERT_EQ(fast[k].count, ref[k].count) << "case " << i << " entry " << k;
        }
    }
}

std::vector<std::string> sharedPhotos() {
    std::vector<std::string> photos;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::testdataDir() + "photos/", ec)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
            photos.push_back(entry.path().filename().string());
        }
    }
    std::sort(photos.begin(), photos.end());
    return photos;
}

TEST(PixelUtilsReference, EverySharedPhotoIsCompared) {
    EXPECT_GE(sharedPhotos().size(), 3u) << "photos expected in " << testsupport::testdataDir() << "photos/";
}

// One test per photo, so that they run side by side.
class PhotoReference : public ::testing::TestWithParam<std::string> {};

TEST_P(PhotoReference, MatchesTheReference) {
    const std::string path = testsupport::testdataDir() + "photos/" + GetParam();
    engine::Image image;
    ASSERT_TRUE(image.initWithImageFile(path)) << path << ": " << image.lastError();
    PathUse use;
    struct Setting {
        int maxColors;
        int blockSize;
    };
    const Setting settings[] = {{50, 16}, {50, 26}, {20, 1}, {5, 10}};
    for (const Setting& s : settings) {
        compareAll(image, s.maxColors, s.blockSize,
                   path + " max " + std::to_string(s.maxColors) + " block " + std::to_string(s.blockSize), use);
    }
}

INSTANTIATE_TEST_SUITE_P(SharedPhotos, PhotoReference, ::testing::ValuesIn(sharedPhotos()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });
