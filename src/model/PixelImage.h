#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/PixelArray.h"
#include "model/Tintel.h"

namespace model {

/// A numbered picture: a grid size in cells and the cells of each colour. Palette number k is the k-th array of
/// getSortedImageData(): more cells first, ties to the smaller colour.
class PixelImage {
public:
    using DataMap = std::map<Tintel, std::unique_ptr<PixelArray>>;

    PixelImage(int32_t width, int32_t height) : imageWidth_(width), imageHeight_(height) {}
    virtual ~PixelImage() = default;
    PixelImage(const PixelImage&) = delete;
    PixelImage& operator=(const PixelImage&) = delete;

    int32_t getImageWidth() const { return imageWidth_; }
    int32_t getImageHeight() const { return imageHeight_; }
    const DataMap& getDataMap() const { return dataMap_; }

    /// Appends the position to the colour's array, creating the array on first use.
    void addPixel(Tintel color, CellPos pos);
    /// Takes the array and files it under its colour, replacing any array of that colour.
    void addPixelArray(std::unique_ptr<PixelArray> array);
    /// The arrays in palette order; they stay owned by the picture.
    std::vector<const PixelArray*> getSortedImageData() const;
    /// A picture of the same size whose colours are replaced by their grey (equal greys merge).
    std::unique_ptr<PixelImage> convertToGreyScaleImage() const;

    /// The picture file text (".qm1").
    static std::string serialize(const PixelImage& image);
    /// Writes the picture file atomically; reports an assertion failure and writes nothing when it cannot.
    static bool serializeToFile(const PixelImage& image, const std::string& path);
    /// Reads a picture text. A text of fewer than 3 lines reports an assertion failure and yields null.
    static std::unique_ptr<PixelImage> deserialize(std::string_view text);
    /// Reads the whole file through FileUtils (search paths apply), up to the first NUL byte.
    static std::unique_ptr<PixelImage> deserializeFromFile(const std::string& path);

private:
    int32_t imageWidth_;
    int32_t imageHeight_;
    DataMap dataMap_;
};

}  // namespace model
