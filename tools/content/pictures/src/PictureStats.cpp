/*
 * Reduces a picture to the numbers declared in PictureStats. One pass over the data map sums cells
 * and gathers the colours in use, then each pair of those colours is compared once for the
 * smallest distance.
 */
#include "PictureStats.h"

#include <algorithm>
#include <vector>

#include "Palette.h"

namespace content {

PictureStats measurePicture(const model::PixelImage& picture) {
    PictureStats stats;
    std::vector<model::Tintel> colors;
    int largest = 0;
    for (const auto& [color, array] : picture.getDataMap()) {
        const int size = int(array->getSize());
        // Colours without cells stay out of the count and the distance search.
        if (size == 0) {
            continue;
        }
        colors.push_back(color);
        stats.cells += size;
        largest = std::max(largest, size);
    }
    stats.colors = int(colors.size());
    // Cells of 30, 50 and 20 give 0.5; an empty picture gives 0 instead of dividing by zero.
    stats.largestShare = stats.cells > 0 ? double(largest) / stats.cells : 0;
    stats.nearestDistance = colors.size() > 1 ? 1e9 : 0;
    for (size_t i = 0; i < colors.size(); ++i) {
        for (size_t j = i + 1; j < colors.size(); ++j) {
            stats.nearestDistance = std::min(stats.nearestDistance, colorDistance(colors[i], colors[j]));
        }
    }
    return stats;
}

}  // namespace content
