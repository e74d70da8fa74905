// Picture file (".qm1") and colouring-state file (".qm2") of a 100 x 100 picture of 20 colours, fully coloured:
// texts alone (also with the cell lines in reverse order), and through real files (atomic write, whole-file read). Also
// the board's lookups and walk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"

namespace {

constexpr int kSide = 100;
constexpr int kColors = 20;

// Cells are added row by row, each position exactly once, so the picture is full: 100 x 100 gives
// 10,000 cells with no gaps.
std::unique_ptr<model::PixelImage> makePicture() {
    auto image = std::make_unique<model::PixelImage>(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Bands of uneven width give every colour a different cell count.
            const int c = ((x * x + 3 * y) / 37) % kColors;
            // In row 0, x = 0 to 6 gives x * x up to 36 and so c = 0, while x = 7 gives 49 / 37 =
            // 1. The largest c is 19, which makes the colour (228, 27, 133), so no channel leaves
            // the 0 to 255 range of uint8_t, and the twenty colours stay distinct.
            image->addPixel({uint8_t(c * 12), uint8_t(255 - c * 12), uint8_t(c * 7)}, {x, y});
        }
    }
    return image;
}

// Colour numbers passed to the map run from 1 to kColors inclusive, unlike the zero-based c in
// makePicture.
std::unique_ptr<model::PixelMap> makeColoredMap(const model::PixelImage& image) {
    auto map = std::make_unique<model::PixelMap>(image);
    for (int n = 1; n <= kColors; ++n) {
        map->setOneColorComplete(n);
    }
    return map;
}

// Members initialise in declaration order, before the constructor body: the map is built from the
// image, and both texts from the finished objects. Moving image below map or qm1 would dereference
// a pointer that is not yet set.
struct Fixture {
    std::unique_ptr<model::PixelImage> image = makePicture();
    std::unique_ptr<model::PixelMap> map = makeColoredMap(*image);
    std::string qm1 = model::PixelImage::serialize(*image);
    std::string qm2 = model::PixelMap::serialize(*map);
    std::string dir;

    Fixture() {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/pixelart-bench-XXXXXX";
        dir = ::mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
    }
    ~Fixture() { engine::FileUtils::removeDirectory(dir); }
};

// Built on the first call and then shared by the benchmarks, which only read the picture, map and
// texts; a benchmark that changed them would alter the input of those run after it.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Qm1Serialize(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::PixelImage::serialize(*fixture().image));
    }
    // Total bytes are passes times the size of one text, from which the library reports a
    // throughput. The widening to int64_t comes before the multiplication.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture().qm1.size()));
}

void BM_Qm1Deserialize(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::PixelImage::deserialize(fixture().qm1));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture().qm1.size()));
}

void BM_Qm2Serialize(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::PixelMap::serialize(*fixture().map));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture().qm2.size()));
}

void BM_Qm2Deserialize(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::PixelMap::deserialize(fixture().qm2, "pictureData/Fashion/pic_01.qm2"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture().qm2.size()));
}

// The same cells with their lines in reverse order: read side by side with BM_Qm2Deserialize, the ratio shows that
// the order of a file's lines costs (almost) nothing.
void BM_Qm2DeserializeReversed(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps the reversed text from being rebuilt, and it is ready before timing starts.
    static const std::string reversed = [] {
        const std::string& text = fixture().qm2;
        std::vector<std::string> lines;
        size_t start = 0;
        // Splits at each newline and leaves start just past the last one, so the text "a\nb\nc"
        // yields a and b here and c from the push after the loop.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        lines.push_back(text.substr(start));
        // The first three lines keep their places and only those after them are reversed. The text
        // must have at least three lines, as they are indexed unchecked.
        std::string out = lines[0] + "\n" + lines[1] + "\n" + lines[2];
        // The test compares before the decrement, so with 6 lines the body sees i = 5, 4, 3 and
        // stops without the unsigned index wrapping.
        for (size_t i = lines.size(); i-- > 3;) {
            out += "\n" + lines[i];
        }
        return out;
    }();
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::PixelMap::deserialize(reversed, "pictureData/Fashion/pic_01.qm2"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reversed.size()));
}

// Both texts written and read back: the in-memory part of saving and loading a picture.
void BM_BothTextsRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        const auto image = model::PixelImage::deserialize(model::PixelImage::serialize(*fixture().image));
        const auto map = model::PixelMap::deserialize(model::PixelMap::serialize(*fixture().map), "x/pictureData/a");
        benchmark::DoNotOptimize(image);
        benchmark::DoNotOptimize(map);
    }
}

// Both files written (temp file, sync, rename) and read back: the target is under 3 ms.
void BM_BothFilesRoundTrip(benchmark::State& state) {
    const std::string qm1 = fixture().dir + "pic_01.qm1";
    const std::string qm2 = fixture().dir + "pictureData/pic_01.qm2";
    // Done once, ahead of the loop, so that creating the folder is not timed.
    engine::FileUtils::createDirectory(fixture().dir + "pictureData");
    for (auto _ : state) {
        model::PixelImage::serializeToFile(*fixture().image, qm1);
        model::PixelMap::serializeToFile(*fixture().map, qm2);
        const auto image = model::PixelImage::deserializeFromFile(qm1);
        const auto map = model::PixelMap::deserializeFromFile(qm2);
        // This checks only that both reads gave a result, not that the contents match.
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!image || !map) {
            state.SkipWithError("files did not read back");
            break;
        }
    }
}

void BM_BothFilesRead(benchmark::State& state) {
    const std::string qm1 = fixture().dir + "read.qm1";
    const std::string qm2 = fixture().dir + "read.qm2";
    // Written here under names of its own, so this benchmark times reads alone and also works when
    // run by itself through a filter.
    model::PixelImage::serializeToFile(*fixture().image, qm1);
    model::PixelMap::serializeToFile(*fixture().map, qm2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model::PixelImage::deserializeFromFile(qm1));
        benchmark::DoNotOptimize(model::PixelMap::deserializeFromFile(qm2));
    }
}

void BM_BothFilesWrite(benchmark::State& state) {
    const std::string qm1 = fixture().dir + "write.qm1";
    const std::string qm2 = fixture().dir + "write.qm2";
    for (auto _ : state) {
        // The same two paths are used on every pass, so from the second pass on each write
        // replaces an existing file.
        model::PixelImage::serializeToFile(*fixture().image, qm1);
        model::PixelMap::serializeToFile(*fixture().map, qm2);
    }
}

// Every cell looked up by position once, as the board's brush and redraws do.
void BM_MapLookupAllCells(benchmark::State& state) {
    const model::PixelMap& map = *fixture().map;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                sum += map.getTintelStatus({x, y});
            }
        }
        // Using the sum keeps the compiler from dropping the lookups as dead code.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void BM_MapWalkAllCells(benchmark::State& state) {
    const model::PixelMap& map = *fixture().map;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& [pos, info] : map.getPixelStatusMap()) {
            // Adding pos.x makes the walk read the key as well as the value of each entry.
            sum += info.status + pos.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

}  // namespace

// Registration order is the order of the runs, and times are reported in microseconds.
BENCHMARK(BM_Qm1Serialize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Qm1Deserialize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Qm2Serialize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Qm2Deserialize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Qm2DeserializeReversed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BothTextsRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BothFilesRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BothFilesRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BothFilesWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapLookupAllCells)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapWalkAllCells)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
