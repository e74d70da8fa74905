/*
 * Paints a cell picture into an RGBA image, one flat opaque square per listed cell. One function
 * picks the pixels per cell, the other goes through the picture colour by colour and fills a
 * zeroed buffer that the image then takes over.
 */
#include "model/GalleryImage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace model {

int galleryCellPixels(const model::PixelImage& picture, int side) {
    const int cells = std::max(1, std::max(picture.getImageWidth(), picture.getImageHeight()));
    // With side 256, 50 cells give 5 pixels each, 250 in all; 300 cells give 0, raised to 1, so
    // the image is larger than side.
    return std::max(1, side / cells);
}

engine::Image renderCells(const model::PixelImage& picture, bool grey, int cellPixels) {
    engine::Image image;
    const int columns = picture.getImageWidth();
    const int rows = picture.getImageHeight();
    if (columns < 1 || rows < 1 || cellPixels < 1) {
        return image;
    }
    const int width = columns * cellPixels;
    const int height = rows * cellPixels;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
    for (const auto& [color, array] : picture.getDataMap()) {
        const model::Tintel c = grey ? color.toGreyScale() : color;
        for (const model::CellPos& p : array->getPixelList()) {
            // A cell outside the picture would be written outside its row or the buffer.
            if (p.x < 0 || p.y < 0 || p.x >= columns || p.y >= rows) {
                continue;
            }
            // Cells count rows from the bottom; images go top first.
            const int x0 = p.x * cellPixels;
            // With 10 rows of 4 pixels, cell row 0 starts at y 36 and row 9 at y 0.
            const int y0 = (rows - 1 - p.y) * cellPixels;
            for (int y = y0; y < y0 + cellPixels; ++y) {
                uint8_t* px = rgba.data() + (size_t(y) * size_t(width) + size_t(x0)) * 4;
                for (int x = 0; x < cellPixels; ++x, px += 4) {
                    px[0] = c.r;
                    px[1] = c.g;
                    px[2] = c.b;
                    px[3] = 255;
                }
            }
        }
    }
    image.initWithRawData(width, height, engine::Image::PixelFormat::RGBA8888, std::move(rgba));
    return image;
}

}  // namespace model
