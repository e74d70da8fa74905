/*
 * Holds a picture as one cell list per colour and turns it into text and back. Writing goes
 * through the sorted view, so colour lines stand in palette order, most cells first. Saving first
 * checks the grid size and cell count, and reading applies the same upper limits, so that damaged
 * text ends in null and an error line. The colour map owns the arrays; the sorted view only
 * borrows them.
 */
#include "model/PixelImage.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "model/PictureLimits.h"
#include "model/detail/ReadText.h"
#include "model/detail/TextFormat.h"

namespace model {

void PixelImage::addPixel(Tintel color, CellPos pos) {
    // For a new colour the lookup itself inserts a null pointer, which must be filled at once
    // because the other methods dereference every entry unchecked.
    auto& slot = dataMap_[color];
    if (!slot) {
        slot = std::make_unique<PixelArray>(color);
    }
    slot->addPixel(pos);
}

void PixelImage::addPixelArray(std::unique_ptr<PixelArray> array) {
    if (!array) {
        return;
    }
    // The colour is read before the move, which leaves the pointer null.
    const Tintel color = array->getColor();
    dataMap_[color] = std::move(array);
}

// The pointers dangle once an array is replaced or the picture is destroyed, so use them before
// changing the picture.
std::vector<const PixelArray*> PixelImage::getSortedImageData() const {
    std::vector<const PixelArray*> sorted;
    sorted.reserve(dataMap_.size());
    for (const auto& [color, array] : dataMap_) {
        sorted.push_back(array.get());
    }
    // The map is in colour order already, so a stable sort by size leaves ties with the smaller colour first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PixelArray* a, const PixelArray* b) { return a->getSize() > b->getSize(); });
    return sorted;
}

std::unique_ptr<PixelImage> PixelImage::convertToGreyScaleImage() const {
    auto grey = std::make_unique<PixelImage>(imageWidth_, imageHeight_);
    for (const auto& [color, array] : dataMap_) {
        // Merging can change the palette order: colours of 30 and 20 cells that share a grey
        // become one array of 50, ahead of a colour with 40.
        const Tintel g = color.toGreyScale();
        for (const CellPos& p : array->getPixelList()) {
            grey->addPixel(g, p);
        }
    }
    return grey;
}

std::string PixelImage::serialize(const PixelImage& image) {
    const auto sorted = image.getSortedImageData();
    // Counted up front so the text can be reserved in one go: 2 colours with 10 cells reserve 24 +
    // 30 + 80 = 134 bytes.
    size_t cells = 0;
    for (const PixelArray* a : sorted) {
        cells += a->getSize();
    }
    std::string out;
    // " (x,y)" is up to 8 characters for pictures of up to 100 x 100 cells, a colour line head up to 15.
    out.reserve(24 + 15 * sorted.size() + 8 * cells);
    detail::appendInt(out, image.imageWidth_);
    out.push_back('\n');
    detail::appendInt(out, image.imageHeight_);
    for (const PixelArray* a : sorted) {
        // The line break goes before each colour line, so the text does not end in an empty line.
        out.push_back('\n');
        PixelArray::serializeTo(*a, out);
    }
    return out;
}

bool PixelImage::serializeToFile(const PixelImage& image, const std::string& path) {
    // Checked before the file is touched, so a refused picture leaves whatever is already at the
    // path.
    const std::string problem = whyNotSaved(image);
    if (!problem.empty()) {
        engine::logError("KZUtils", "%s: %s", __func__, ("not writing " + path + ": " + problem).c_str());
        return false;
    }
    std::string why;
    if (!engine::FileUtils::writeFileAtomically(path, serialize(image), &why)) {
        engine::logError("KZUtils", "%s: %s", __func__, ("the picture file is not saved: " + why).c_str());
        return false;
    }
    return true;
}

std::string PixelImage::whyNotSaved(const PixelImage& image) {
    const std::string size = pictureSizeProblem(image.imageWidth_, image.imageHeight_);
    if (!size.empty()) {
        return "the picture is not one the board can show: " + size;
    }
    // Counts list entries, not distinct positions: a position held by two colours counts twice.
    size_t cells = 0;
    for (const auto& [color, array] : image.dataMap_) {
        cells += array->getSize();
    }
    if (cells == 0) {
        // Its text would hold only the size, which no reader takes as a picture.
        return "the picture has no cells (the image is transparent, or nearly so)";
    }
    if (cells > size_t(kMaxPictureCells)) {
        return "the picture has " + std::to_string(cells) + " cells, more than " + std::to_string(kMaxPictureCells);
    }
    return {};
}

std::unique_ptr<PixelImage> PixelImage::deserialize(std::string_view text) {
    if (!ENGINE_CHECK(detail::hasPieces(text, '\n', 3), "a picture text needs a width, a height and colours")) {
        return nullptr;
    }
    if (text.size() > kMaxPictureTextBytes) {
        engine::logError("KZUtils", "%s: %s", __func__, "the picture text is far larger than any picture; not read");
        return nullptr;
    }
    std::unique_ptr<PixelImage> image;
    size_t index = 0;
    int32_t width = 0;
    size_t cells = 0;
    std::string problem;
    detail::forEachPiece(text, '\n', [&](std::string_view line) {
        // The callback does not stop the walk over the lines, so after the first problem the
        // remaining ones are passed over and that first reason is kept.
        if (!problem.empty()) {
            return;
        }
        if (index == 0) {
            width = detail::leadingInt(line);
        } else if (index == 1) {
            const int32_t height = detail::leadingInt(line);
            problem = pictureSizeProblem(width, height);
            // Made even when the size is refused; the check after the loop then discards it.
            // Colour lines start at index 2, so they find the picture in place.
            image = std::make_unique<PixelImage>(width, height);
        } else if (index - 2 >= size_t(kMaxPictureCells)) {
            // The 10,001st colour line, index 10,002, ends up here. The cell count alone would not
            // bound the lines, since a line can carry a colour without cells.
            problem = "more colour lines than a picture has cells";
        } else if (auto array = PixelArray::deserialize(line)) {
            // Added before the move empties the pointer. If a colour has two lines, the later one
            // replaces the earlier, yet the cells of both count towards the limit.
            cells += array->getSize();
            if (cells > size_t(kMaxPictureCells)) {
                problem = "more than " + std::to_string(kMaxPictureCells) + " cells";
            }
            image->addPixelArray(std::move(array));
        }
        ++index;
    });
    if (!problem.empty()) {
        engine::logError("KZUtils", "%s: %s", __func__, ("not a picture the game makes: " + problem).c_str());
        return nullptr;
    }
    return image;
}

std::unique_ptr<PixelImage> PixelImage::deserializeFromFile(const std::string& path) {
    std::string bytes;
    const auto text = detail::readText(path, bytes, __func__);
    // A failed read and a refused text both give null, so the caller cannot tell them apart by the
    // result.
    return text ? deserialize(*text) : nullptr;
}

}  // namespace model
