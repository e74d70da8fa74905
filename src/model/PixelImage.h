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
    /// Writes the picture file atomically. A picture its reader would refuse (no cells, or larger than the board)
    /// is not written; that and a failed write give false with an error line.
    static bool serializeToFile(const PixelImage& image, const std::string& path);
    /// Why the picture cannot be saved as a file its reader takes back, or "" when it can.
    static std::string whyNotSaved(const PixelImage& image);
    /// Reads a picture text. A text of fewer than 3 lines reports an assertion failure and yields null; a grid
    /// outside 1 x 1 to 100 x 100 cells or more than 10,000 cells yields null with an error line.
    static std::unique_ptr<PixelImage> deserialize(std::string_view text);
    /// Reads the whole file through FileUtils (search paths apply), up to the first NUL byte.
    static std::unique_ptr<PixelImage> deserializeFromFile(const std::string& path);

private:
    int32_t imageWidth_;
    int32_t imageHeight_;
    DataMap dataMap_;
};

}  // namespace model
