#include "model/PixelImage.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "model/detail/ReadText.h"
#include "model/detail/TextFormat.h"

namespace model {

void PixelImage::addPixel(Tintel color, CellPos pos) {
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
    const Tintel color = array->getColor();
    dataMap_[color] = std::move(array);
}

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
        const Tintel g = color.toGreyScale();
        for (const CellPos& p : array->getPixelList()) {
            grey->addPixel(g, p);
        }
    }
    return grey;
}

std::string PixelImage::serialize(const PixelImage& image) {
    const auto sorted = image.getSortedImageData();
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
        out.push_back('\n');
        PixelArray::serializeTo(*a, out);
    }
    return out;
}

bool PixelImage::serializeToFile(const PixelImage& image, const std::string& path) {
    const std::string text = serialize(image);
    return ENGINE_CHECK(engine::FileUtils::writeFileAtomically(path, text),
                        "cannot write the picture file " + path + "; check the folder exists and is writable");
}

std::unique_ptr<PixelImage> PixelImage::deserialize(std::string_view text) {
    if (!ENGINE_CHECK(detail::hasPieces(text, '\n', 3), "a picture text needs a width, a height and colours")) {
        return nullptr;
    }
    std::unique_ptr<PixelImage> image;
    size_t index = 0;
    int32_t width = 0;
    detail::forEachPiece(text, '\n', [&](std::string_view line) {
        if (index == 0) {
            width = detail::leadingInt(line);
        } else if (index == 1) {
            image = std::make_unique<PixelImage>(width, detail::leadingInt(line));
        } else {
            image->addPixelArray(PixelArray::deserialize(line));
        }
        ++index;
    });
    return image;
}

std::unique_ptr<PixelImage> PixelImage::deserializeFromFile(const std::string& path) {
    std::string bytes;
    const auto text = detail::readText(path, bytes, __func__);
    return text ? deserialize(*text) : nullptr;
}

}  // namespace model
