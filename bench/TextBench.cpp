// Text layout cost per label change, side by side: shaped TrueType text in Latin, Arabic (joined, right to left,
// through the fallback chain) and Japanese, against the same Latin text laid out character by character from a
// bitmap font. A label lays out only when its text or style changes; drawing reuses the built quads.
#include <benchmark/benchmark.h>

#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/text/BitmapFont.h"
#include "engine/render/text/FontCache.h"
#include "engine/render/text/TextLayout.h"

namespace {

using namespace engine;

const char* const kLatin = "Pick a colour in the strip below, then tap the cells with its number.";
const char* const kArabic =
    "\xD8\xA7\xD8\xAE\xD8\xAA\xD8\xB1 \xD9\x84\xD9\x88\xD9\x86\xD9\x8B\xD8\xA7 \xD9\x85\xD9\x86 "
    "\xD8\xA7\xD9\x84\xD8\xB4\xD8\xB1\xD9\x8A\xD8\xB7 \xD9\x81\xD9\x8A \xD8\xA7\xD9\x84\xD8\xA3\xD8\xB3\xD9\x81\xD9"
    "\x84\xD8\x8C \xD8\xAB\xD9\x85 \xD8\xA7\xD9\x84\xD9\x85\xD8\xB3 \xD8\xA7\xD9\x84\xD9\x85\xD8\xB1\xD8\xA8\xD8\xB9"
    "\xD8\xA7\xD8\xAA \xD8\xA7\xD9\x84\xD8\xAA\xD9\x8A \xD8\xAA\xD8\xAD\xD9\x85\xD9\x84 \xD8\xB1\xD9\x82\xD9\x85\xD9"
    "\x87.";
const char* const kJapanese =
    "\xE4\xB8\x8B\xE3\x81\xAE\xE3\x83\x91\xE3\x83\xAC\xE3\x83\x83\xE3\x83\x88\xE3\x81\xA7\xE8\x89\xB2\xE3\x82\x92"
    "\xE9\x81\xB8\xE3\x81\xB3\xE3\x80\x81\xE5\x90\x8C\xE3\x81\x98\xE7\x95\xAA\xE5\x8F\xB7\xE3\x81\xAE\xE3\x83\x9E"
    "\xE3\x82\xB9\xE3\x82\x92\xE3\x82\xBF\xE3\x83\x83\xE3\x83\x97\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82";

Font* trueType() {
    FileUtils::getInstance()->setResourceRoot(PIXELART_RESOURCES);
    return FontCache::getInstance()->getTrueTypeFont("fonts/NotoSans-Regular.ttf", 28);
}

void layout(benchmark::State& state, Font* font, const char* text, float width = 500) {
    if (font == nullptr) {
        state.SkipWithError("font missing");
        return;
    }
    TextLayoutOptions options;
    options.dimensions = Size(width, 0);
    layoutText(*font, text, options);  // glyph pictures made once, as a running game has them
    for (auto _ : state) {
        benchmark::DoNotOptimize(layoutText(*font, text, options));
    }
}

void BM_LayoutShapedLatin(benchmark::State& state) {
    layout(state, trueType(), kLatin);
}
void BM_LayoutShapedArabic(benchmark::State& state) {
    layout(state, trueType(), kArabic);
}
void BM_LayoutShapedJapanese(benchmark::State& state) {
    layout(state, trueType(), kJapanese);
}
// One line without a box, as most labels are (the count-down changes every second).
void BM_LayoutShapedShortLine(benchmark::State& state) {
    layout(state, trueType(), "Next picture in 01:02:03", 0);
}
void BM_LayoutBitmapLatin(benchmark::State& state) {
    std::string fnt = "common lineHeight=32 base=26 scaleW=512 scaleH=512\n";
    for (int c = 32; c < 127; ++c) {
        fnt += "char id=" + std::to_string(c) + " x=0 y=0 width=14 height=20 xadvance=15\n";
    }
    RefPtr<BitmapFont> font = BitmapFont::createWithText(fnt, "", nullptr);
    layout(state, font.get(), kLatin);
}

BENCHMARK(BM_LayoutShapedLatin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutShapedArabic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutShapedJapanese)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutShapedShortLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutBitmapLatin)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
