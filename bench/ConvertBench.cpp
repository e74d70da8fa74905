// pixelScan2 (decode excluded) against the literal reference on 800 x 800 centre crops of the shared photos, 50
// colours and 16-pixel blocks, and on 64 x 64 images with 20 colours and one cell per pixel: as callers get it
// ("library") and by each of its palette paths. Photos smaller than the crop are scaled up to it first (bilinear), as
// the import would do with a small photo.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/Image.h"
#include "model/PhotoPipeline.h"
#include "model/PixelUtils.h"
#include "model/detail/FastScan.h"
#include "model/reference/ReferenceConversion.h"

namespace {

struct Input {
    std::string name;
    engine::Image image;
};

std::vector<Input>& inputs() {
    static std::vector<Input> all;
    return all;
}

// The centred side x side square of the photo; a photo shorter than that gives its centred square scaled up.
engine::Image centreSquare(const engine::Image& photo, int side) {
    const int cropSide = std::min({photo.getWidth(), photo.getHeight(), side});
    const model::PixelRect rect{(photo.getWidth() - cropSide) / 2, (photo.getHeight() - cropSide) / 2, cropSide,
                                cropSide};
    return model::PhotoPipeline::scaleImage(photo, rect, side, side);
}

void fast(benchmark::State& state, const engine::Image* image, int maxColors, int blockSize) {
    model::detail::ScanReport report;
    for (auto _ : state) {
        auto picture = model::detail::scanImage(*image, maxColors, blockSize, model::detail::ScanPath::Auto, &report);
        benchmark::DoNotOptimize(picture);
    }
    state.counters["full_heap"] = report.path == model::detail::ScanPath::FullHeap ? 1 : 0;
    state.counters["palette"] = report.paletteSize;
}

// What callers get: row by row through the colour boxes when they decide the palette, else the whole image.
void library(benchmark::State& state, const engine::Image* image, int maxColors, int blockSize) {
    for (auto _ : state) {
        auto picture = model::PixelUtils::pixelScan2(*image, maxColors, blockSize);
        benchmark::DoNotOptimize(picture);
    }
}

void forced(benchmark::State& state, const engine::Image* image, int maxColors, int blockSize,
            model::detail::ScanPath path) {
    for (auto _ : state) {
        auto picture = model::detail::scanImage(*image, maxColors, blockSize, path, nullptr);
        benchmark::DoNotOptimize(picture);
    }
}

void literal(benchmark::State& state, const engine::Image* image, int maxColors, int blockSize) {
    for (auto _ : state) {
        auto result = reference::pixelScan2(*image, maxColors, blockSize);
        benchmark::DoNotOptimize(result.picture);
    }
}

void scale(benchmark::State& state, const engine::Image* image) {
    const int side = std::min(image->getWidth(), image->getHeight());
    const model::PixelRect rect{(image->getWidth() - side) / 2, (image->getHeight() - side) / 2, side, side};
    for (auto _ : state) {
        auto scaled = model::PhotoPipeline::scaleImage(*image, rect, 750, 750);
        benchmark::DoNotOptimize(scaled);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = std::string(PIXELART_TESTDATA) + "/photos/";
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".png" || ext == ".jpg") {
            files.push_back(e.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    static std::vector<engine::Image> photos;
    photos.reserve(files.size());
    for (const std::string& f : files) {
        engine::Image photo;
        if (!photo.initWithImageFile(f)) {
            fprintf(stderr, "cannot decode %s: %s\n", f.c_str(), photo.lastError().c_str());
            return 1;
        }
        const std::string name = std::filesystem::path(f).stem().string();
        inputs().push_back({name + "_800", centreSquare(photo, 800)});
        // The whole centred square shrunk to 64 x 64, like a small shipped picture.
        const int square = std::min(photo.getWidth(), photo.getHeight());
        inputs().push_back(
            {name + "_64",
             model::PhotoPipeline::scaleImage(
                 photo, {(photo.getWidth() - square) / 2, (photo.getHeight() - square) / 2, square, square}, 64, 64)});
        photos.push_back(std::move(photo));
    }
    for (const Input& in : inputs()) {
        const bool small = in.image.getWidth() == 64;
        const int colors = small ? 20 : 50;
        const int block = small ? 1 : 16;
        benchmark::RegisterBenchmark(("pixelScan2/fast/" + in.name).c_str(), fast, &in.image, colors, block)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pixelScan2/library/" + in.name).c_str(), library, &in.image, colors, block)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pixelScan2/full_heap/" + in.name).c_str(), forced, &in.image, colors, block,
                                     model::detail::ScanPath::FullHeap)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pixelScan2/octree_nodes/" + in.name).c_str(), forced, &in.image, colors, block,
                                     model::detail::ScanPath::Octree)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pixelScan2/reference/" + in.name).c_str(), literal, &in.image, colors, block)
            ->Unit(benchmark::kMillisecond);
    }
    for (size_t i = 0; i < photos.size(); ++i) {
        benchmark::RegisterBenchmark(
            ("scaleCentreSquareTo750/" + std::filesystem::path(files[i]).stem().string()).c_str(), scale, &photos[i])
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
