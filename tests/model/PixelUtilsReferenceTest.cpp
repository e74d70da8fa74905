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

// The smallest steps there are, while it lives.
struct SmallestSteps {
    SmallestSteps() { model::detail::setStepDivisor(size_t(1) << 40); }
    ~SmallestSteps() { model::detail::setStepDivisor(1); }
};

struct PathUse {
    int flat = 0;
    int fullHeap = 0;
    int rows = 0;  // pictures made row by row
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
    // Row by row, as a decoder hands the rows over: the same picture unless only the whole image can decide.
    model::detail::RowScan rows(image.getWidth(), image.getHeight(), image.getBytesPerPixel());
    for (int y = 0; y < image.getHeight(); ++y) {
        rows.addRow(image.getData() + size_t(y) * size_t(image.getWidth()) * size_t(image.getBytesPerPixel()));
    }
    bool needWholeImage = false;
    std::unique_ptr<model::PixelImage> streamed;
    {
        // Its end in the smallest steps: a block row at a time.
        SmallestSteps smallest;
        streamed = rows.finish(maxColors, blockSize, needWholeImage);
    }
    EXPECT_EQ(needWholeImage, streamed == nullptr);
    if (streamed) {
        ++use.rows;
        EXPECT_TRUE(samePicture(*streamed, *ref.picture)) << "row by row";
    }
    // The scan cut at every boundary a large image meets (a row of a pass, a bucket, a node, a merge, a block row).
    for (ScanPath path : {ScanPath::Auto, ScanPath::FullHeap}) {
        LogCapture quiet;
        SmallestSteps smallest;
        model::detail::ImageScan scan(image, maxColors, blockSize, path);
        int steps = 1;
        while (scan.step()) {
            ++steps;
        }
        const auto picture = scan.take();
        ASSERT_TRUE(picture);
        EXPECT_TRUE(samePicture(*picture, *ref.picture)) << "in " << steps << " steps, path " << int(path);
        EXPECT_GE(steps, image.getHeight()) << "path " << int(path);
    }
    const auto library = PixelUtils::pixelScan2(image, maxColors, blockSize);
    ASSERT_TRUE(library);
    EXPECT_TRUE(samePicture(*library, *ref.picture)) << "pixelScan2 as callers get it";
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
    EXPECT_GE(use.rows, use.flat) << "row by row wherever the boxes decide";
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

TEST(PixelUtilsReference, LargePalettesMatchTheReference) {
    // Palettes of hundreds and thousands of colours take other counting loops in the row-by-row scan: a grid of
    // distinct colour boxes (800 or 2048), with a little noise inside each box, under a larger colour limit.
    std::mt19937 rng(7);
    PathUse use;
    for (const int depth : {1, 2}) {
        const int w = 256, h = 200;
        std::vector<uint8_t> px;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int b = depth == 1 ? 0 : ((x / 32 + y / 32) % 2) * 8;
                px.insert(px.end(), {uint8_t((x % 32) * 8 + rng() % 8), uint8_t((y % (depth == 1 ? 25 : 32)) * 8),
                                     uint8_t(b + rng() % 4)});
            }
        }
        engine::Image image;
        ASSERT_TRUE(image.initWithRawData(w, h, engine::Image::PixelFormat::RGB888, std::move(px)));
        for (const int blockSize : {1, 4}) {
            ScanReport report;
            model::detail::scanImage(image, 3000, blockSize, ScanPath::Auto, &report);
            EXPECT_GT(report.paletteSize, depth == 1 ? 255 : 1024);
            compareAll(image, 3000, blockSize, "depth " + std::to_string(depth) + " block " + std::to_string(blockSize),
                       use);
        }
    }
    EXPECT_EQ(use.rows, 4);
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

namespace {

// The heap operations of the library and of the reference behind one face, so that the worked examples below check
// both: they share no code, and a misread tie rule in both would pass every comparison between them.
struct LibraryHeap {
    using Node = model::OctTreeNode;
    static std::unique_ptr<Node> tree(const std::vector<model::PixelCountInfo>& counts) {
        return PixelUtils::createOctTree(counts);
    }
    static std::vector<Node*> leafHeap(Node* root) { return PixelUtils::makeLeafHeap(root); }
    static void pop(std::vector<Node*>& h) { PixelUtils::popHeap(h); }
    static void push(std::vector<Node*>& h) { PixelUtils::pushHeap(h); }
    static Tintel color(const Node* n) { return n->averageColor(); }
};

struct ReferenceHeap {
    using Node = reference::Node;
    static std::unique_ptr<Node> tree(const std::vector<model::PixelCountInfo>& counts) {
        return std::unique_ptr<Node>(reference::createOctTree(counts));
    }
    static std::vector<Node*> leafHeap(Node* root) { return reference::makeLeafHeap(root); }
    static void pop(std::vector<Node*>& h) { reference::popHeap(h); }
    static void push(std::vector<Node*>& h) { reference::pushHeap(h); }
    static Tintel color(const Node* n) { return n->average(); }
};

// Leaf k has colour (0, k / 2, k % 2): all share one level-1 parent, in slot order, so the breadth-first list is the
// leaves in k order. The result names each heap element by its k.
template <typename Ops>
std::vector<int> leafHeapOrder(const std::vector<int>& counts) {
    std::vector<model::PixelCountInfo> infos;
    for (size_t k = 0; k < counts.size(); ++k) {
        infos.emplace_back(Tintel(0, uint8_t(k / 2), uint8_t(k % 2)), counts[k]);
    }
    const auto root = Ops::tree(infos);
    std::vector<int> order;
    for (const auto* n : Ops::leafHeap(root.get())) {
        order.push_back(Ops::color(n).g * 2 + Ops::color(n).b);
    }
    return order;
}

// Pops once from a heap of standalone level-0 nodes with the given counts; names the elements by their index.
template <typename Ops>
std::vector<int> afterPop(const std::vector<int>& counts) {
    std::vector<std::unique_ptr<typename Ops::Node>> owned;
    std::vector<typename Ops::Node*> h;
    for (int c : counts) {
        owned.push_back(std::make_unique<typename Ops::Node>(0));
        owned.back()->pixelCount = c;
        h.push_back(owned.back().get());
    }
    Ops::pop(h);
    std::vector<int> order;
    for (const auto* n : h) {
        for (size_t i = 0; i < owned.size(); ++i) {
            if (owned[i].get() == n) {
                order.push_back(int(i));
            }
        }
    }
    return order;
}

template <typename Ops>
void checkHeapTieRules() {
    // Bottom-up build: on equal rank the right child fills the hole; a lone last child moves up; v moves back up
    // only past parents that rank after it.
    EXPECT_EQ(leafHeapOrder<Ops>({1, 1}), (std::vector<int>{1, 0})) << "the lone last child moves up";
    EXPECT_EQ(leafHeapOrder<Ops>({1, 1, 1}), (std::vector<int>{2, 1, 0})) << "the right child on equal rank";
    EXPECT_EQ(leafHeapOrder<Ops>({2, 1, 1, 1}), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(leafHeapOrder<Ops>({1, 1, 2}), (std::vector<int>{1, 0, 2}));

    // Pop: ranking after both equal children goes left; an element equal to its only child stays.
    EXPECT_EQ(afterPop<Ops>({1, 2, 2, 3}), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_EQ(afterPop<Ops>({1, 1, 1}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(afterPop<Ops>({1, 1, 5, 4}), (std::vector<int>{1, 3, 2, 0})) << "ranks after the left only";
    EXPECT_EQ(afterPop<Ops>({1, 5, 1, 5}), (std::vector<int>{2, 1, 3, 0})) << "ranks after the right only";

    // Push: an element of equal rank moves up past its parent.
    std::vector<model::PixelCountInfo> infos = {{Tintel(0, 0, 0), 1}, {Tintel(0, 0, 1), 1}};
    const auto root = Ops::tree(infos);
    auto h = Ops::leafHeap(root.get());
    typename Ops::Node extra(0);
    extra.pixelCount = 1;
    h.push_back(&extra);
    Ops::push(h);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0], &extra);
    EXPECT_EQ(Ops::color(h[2]), Tintel(0, 0, 1)) << "the old front moved down";
}

}  // namespace

TEST(PixelUtilsReference, HeapTiesFollowTheWorkedExamples) {
    {
        SCOPED_TRACE("library");
        checkHeapTieRules<LibraryHeap>();
    }
    {
        SCOPED_TRACE("reference");
        checkHeapTieRules<ReferenceHeap>();
    }
}
