/*
 * Reduces a picture to a few well separated opaque colours on a transparent ground. cleanPalette
 * counts the colours of the pixels it keeps, then folds entries of that colour list into one
 * another, first by closeness and then by rarity, and finally repaints each pixel with the colour
 * its own ended up in. Folding never removes an entry: it only sets a link to another one, and
 * following the links gives the final colour. Closeness is measured in CIE Lab, where equal
 * distances look roughly equally different, which RGB values don't offer.
 */
#include "Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace content {
namespace {

struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};

// Undoes the sRGB transfer curve, giving light intensity from 0 to 1. Dark channels use the
// straight part: 10 / 255 = 0.039 is below the limit, 11 / 255 = 0.043 is above it.
double linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A cube root, with a straight line near zero where the root would be too steep. Both parts meet
// at the limit: 216 / 24389 gives 24 / 116 = 0.207 either way.
double labCurve(double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

// Each weighted sum is divided by the white point's value (1 for the middle one), so white comes
// out at about l = 100, a = 0, b = 0, and greys have a and b near 0.
Lab toLab(model::Tintel c) {
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    // sRGB primaries, D65 white.
    const double x = labCurve((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
    const double y = labCurve(0.2126 * r + 0.7152 * g + 0.0722 * b);
    const double z = labCurve((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
    return {116.0 * y - 16.0, 500.0 * (x - y), 200.0 * (y - z)};
}

double distance(const Lab& p, const Lab& q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

struct Entry {
    model::Tintel color;
    Lab lab;
    int count = 0;
    int target = -1;  // index of the entry this one was folded into, -1 while it stands
};

// Follows the links to the entry still standing, since a target may itself be folded later: with A
// into B and then B into C, A ends at C. The walk ends because a standing entry is only ever
// folded into a different standing one, so no circle can form.
int root(std::vector<Entry>& entries, int i) {
    while (entries[size_t(i)].target >= 0) {
        i = entries[size_t(i)].target;
    }
    return i;
}

// The standing entry nearest to entry i, or -1 when no other one stands.
int nearestStanding(const std::vector<Entry>& entries, size_t i) {
    int best = -1;
    double bestDistance = 0;
    for (size_t j = 0; j < entries.size(); ++j) {
        if (j == i || entries[j].target >= 0) {
            continue;
        }
        const double d = distance(entries[i].lab, entries[j].lab);
        if (best < 0 || d < bestDistance) {
            best = int(j);
            bestDistance = d;
        }
    }
    return best;
}

// The receiving entry takes over the pixel count but keeps its own colour; shades are not
// averaged, so every final colour occurs in the source. Both entries must be standing and
// different.
void foldInto(std::vector<Entry>& entries, size_t from, int into) {
    entries[size_t(into)].count += entries[from].count;
    entries[from].count = 0;
    entries[from].target = into;
}

}  // namespace

double colorDistance(model::Tintel a, model::Tintel b) {
    return distance(toLab(a), toLab(b));
}

engine::Image cleanPalette(const engine::Image& source, const CleanOptions& options, CleanResult& result) {
    result = CleanResult();
    const int width = source.getWidth();
    const int height = source.getHeight();
    const size_t pixels = size_t(width) * size_t(height);
    const int bpp = source.getBytesPerPixel();
    const uint8_t* in = source.getData();

    // Pass 1: which pixels stay, and how often each colour occurs.
    std::vector<uint32_t> packed(pixels, 0);
    std::vector<bool> opaque(pixels, false);
    std::map<uint32_t, int> counts;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = in + i * size_t(bpp);
        // Pixels without an alpha channel count as fully opaque. The colour is read from the first
        // three bytes, so the source needs at least three bytes per pixel.
        const int alpha = bpp == 4 ? p[3] : 255;
        // With the default cut of 128, alpha 127 is dropped and 128 stays. Dropped pixels don't
        // count towards any colour.
        if (alpha < options.alphaCut) {
            continue;
        }
        opaque[i] = true;
        packed[i] = model::Tintel(p[0], p[1], p[2]).packed();
        ++counts[packed[i]];
    }

    // Most common first, so a shade merges into the colour it was blended from.
    std::vector<Entry> entries;
    entries.reserve(counts.size());
    for (const auto& [color, count] : counts) {
        const model::Tintel c = model::Tintel::fromPacked(color);
        entries.push_back({c, toLab(c), count, -1});
    }
    // The map yields colours in packed order and the stable sort keeps that order for equal
    // counts, so the same picture gives the same palette on every run.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.count > b.count; });

    // Near colours merge into the nearest more common colour that still stands.
    for (size_t i = 1; i < entries.size(); ++i) {
        int best = -1;
        // Starting from the limit makes it the cutoff: with 12, a colour at distance 11.9 merges
        // and one at exactly 12 stays. Only earlier entries are tried, so the link points to a
        // colour that was at least as common in the source.
        double bestDistance = options.mergeDistance;
        for (size_t j = 0; j < i; ++j) {
            if (entries[j].target >= 0) {
                continue;
            }
            const double d = distance(entries[i].lab, entries[j].lab);
            if (d < bestDistance) {
                best = int(j);
                bestDistance = d;
            }
        }
        if (best >= 0) {
            foldInto(entries, i, best);
        }
    }

    // Rare colours, and then the rarest until the palette fits, fold into their nearest standing colour.
    for (;;) {
        // Counted afresh each round, because a fold changes the receiver's count. With counts 100,
        // 7 and 3 and minCells 5, the 3 folds first; if it goes into the 7, that becomes 10 and is
        // no longer rare.
        int standing = 0;
        int rarest = -1;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].target >= 0) {
                continue;
            }
            ++standing;
            if (rarest < 0 || entries[i].count < entries[size_t(rarest)].count) {
                rarest = int(i);
            }
        }
        // No entry stands when every pixel was cut, and a single one has nothing to fold into;
        // stopping here also keeps nearestStanding from returning -1 below. Otherwise the loop
        // goes on until both limits hold, and each round removes one standing entry, so it ends.
        if (rarest < 0 || standing <= 1 ||
            (entries[size_t(rarest)].count >= options.minCells && standing <= options.maxColors)) {
            break;
        }
        foldInto(entries, size_t(rarest), nearestStanding(entries, size_t(rarest)));
    }

    std::map<uint32_t, uint32_t> mapping;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Resolved once per colour, after all folding is done, so the pixel loop needs just one
        // lookup.
        mapping[entries[i].color.packed()] = entries[size_t(root(entries, int(i)))].color.packed();
        result.colors += entries[i].target < 0 ? 1 : 0;
    }

    // Zero-filled, so the pixels skipped below come out as transparent black whatever colour they
    // had in the source.
    std::vector<uint8_t> out(pixels * 4, 0);
    for (size_t i = 0; i < pixels; ++i) {
        if (!opaque[i]) {
            continue;
        }
        const model::Tintel c = model::Tintel::fromPacked(mapping[packed[i]]);
        out[i * 4 + 0] = c.r;
        out[i * 4 + 1] = c.g;
        out[i * 4 + 2] = c.b;
        out[i * 4 + 3] = 255;
        ++result.cells;
    }
    engine::Image image;
    image.initWithRawData(width, height, engine::Image::PixelFormat::RGBA8888, std::move(out));
    return image;
}

}  // namespace content
