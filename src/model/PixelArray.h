#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Tintel.h"

namespace model {

/// The cells of one colour, in the order they were added.
class PixelArray {
public:
    explicit PixelArray(Tintel color) : color_(color) {}
    virtual ~PixelArray() = default;

    Tintel getColor() const { return color_; }
    size_t getSize() const { return pixelList_.size(); }
    const std::vector<CellPos>& getPixelList() const { return pixelList_; }
    void addPixel(CellPos pos) { pixelList_.push_back(pos); }
    void reserve(size_t n) { pixelList_.reserve(n); }

    /// The colour line of the picture file: "(r,g,b) (x,y) (x,y) ...".
    static std::string serialize(const PixelArray& array);
    /// Appends the colour line to out (no allocation per cell).
    static void serializeTo(const PixelArray& array, std::string& out);
    /// Reads a colour line; position pieces that do not scan are skipped, and a line whose colour piece does not
    /// scan gives null. Never reads past the text.
    static std::unique_ptr<PixelArray> deserialize(std::string_view line);

private:
    Tintel color_;
    std::vector<CellPos> pixelList_;
};

}  // namespace model
