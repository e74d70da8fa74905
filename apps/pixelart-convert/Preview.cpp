/*
 * Draws a picture as an RGB image in which each cell is a flat square with its palette number on
 * it. previewCellPixels picks the size of a cell, renderPreview lays out the grid and chooses the
 * colours, and drawNumber builds digits from small squares. Background, cells and digits are all
 * painted through Canvas::fill, so clipping happens in one place.
 */
#include "Preview.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace convert {
namespace {

// Digits 0-9 in a 3 x 5 grid, one row of three bits per entry (bit 2 = left column).
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int kDigitW = 3;
constexpr int kDigitH = 5;
constexpr model::Tintel kBackground(236, 236, 236);
constexpr model::Tintel kDarkInk(32, 32, 32);
constexpr model::Tintel kLightInk(245, 245, 245);

// Three bytes per pixel, rows without padding; rgb must hold width * height * 3 bytes before fill
// is called.
struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> rgb;

    void fill(int x0, int y0, int w, int h, model::Tintel c) {
        for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y) {
            // Starts at the same clipped column as the loop below; an unclipped x0 would put the
            // pointer and x out of step.
            uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(std::max(0, x0))) * 3;
            for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x, p += 3) {
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
            }
        }
    }
};

// Draws the number centred in the cell at (cx, cy) of side s.
void drawNumber(Canvas& canvas, int cx, int cy, int s, int number, model::Tintel ink) {
    const std::string text = std::to_string(number);
    const int digits = int(text.size());
    // The largest whole scale that keeps the text inside 80% of the cell's width and 60% of its height.
    const int scale = std::max(1, std::min((s * 8 / 10) / (digits * (kDigitW + 1) - 1), (s * 6 / 10) / kDigitH));
    // A digit takes 3 columns and a gap of 1, with no gap after the last: three digits need 11. In
    // a cell of 12 pixels the scale works out as 0 and is lifted to 1, so the text is 11 pixels
    // wide.
    const int textW = (digits * (kDigitW + 1) - 1) * scale;
    const int textH = kDigitH * scale;
    int x = cx + (s - textW) / 2;
    const int y = cy + (s - textH) / 2;
    for (char ch : text) {
        const uint8_t* glyph = kDigits[ch - '0'];
        for (int row = 0; row < kDigitH; ++row) {
            for (int col = 0; col < kDigitW; ++col) {
                // 4 >> col gives 4, 2, 1, the bits from the left column to the right.
                if (glyph[row] & (4 >> col)) {
                    canvas.fill(x + col * scale, y + row * scale, scale, scale, ink);
                }
            }
        }
        x += (kDigitW + 1) * scale;
    }
}

}  // namespace

// The longer side decides: 48 cells give 960 / 48 = 20 pixels, 100 cells would give 9 and are
// raised to 12, 10 cells would give 96 and are held at 64. The inner max prevents a division by
// zero.
int previewCellPixels(int columns, int rows) {
    const int cells = std::max(1, std::max(columns, rows));
    return std::clamp(960 / cells, 12, 64);
}

engine::Image renderPreview(const model::PixelImage& picture, bool grey, int cellPixels) {
    engine::Image image;
    const int columns = picture.getImageWidth();
    const int rows = picture.getImageHeight();
    if (columns < 1 || rows < 1 || cellPixels < 1) {
        return image;
    }
    Canvas canvas{columns * cellPixels, rows * cellPixels, {}};
    canvas.rgb.resize(size_t(canvas.width) * size_t(canvas.height) * 3);
    canvas.fill(0, 0, canvas.width, canvas.height, kBackground);
    // A colour's place in this order, counted from 1, is the number drawn in its cells.
    const auto sorted = picture.getSortedImageData();
    for (size_t i = 0; i < sorted.size(); ++i) {
        const model::Tintel color = grey ? sorted[i]->getColor().toGreyScale() : sorted[i]->getColor();
        // Perceived brightness decides the ink.
        const int luma = (299 * color.r + 587 * color.g + 114 * color.b) / 1000;
        // The weights add up to 1000, so luma stays within 0 to 255. Pure green gives 149 and gets
        // dark ink, pure red gives 76 and gets light ink.
        const model::Tintel ink = luma > 140 ? kDarkInk : kLightInk;
        for (const model::CellPos& p : sorted[i]->getPixelList()) {
            if (p.x < 0 || p.y < 0 || p.x >= columns || p.y >= rows) {
                continue;
            }
            // Rows count from the bottom; the image's rows go top first.
            const int x = p.x * cellPixels;
            const int y = (rows - 1 - p.y) * cellPixels;
            canvas.fill(x, y, cellPixels, cellPixels, color);
            drawNumber(canvas, x, y, cellPixels, int(i) + 1, ink);
        }
    }
    image.initWithRawData(canvas.width, canvas.height, engine::Image::PixelFormat::RGB888, std::move(canvas.rgb));
    return image;
}

}  // namespace convert
