#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/PixelInfo.h"
#include "model/Tintel.h"

namespace model {

class PixelImage;

/// The cells of a colouring state, read-only: iteration in AxisComparator order (bottom row first, left to right)
/// and lookup by position. Cells live in one sorted vector; pictures of up to kMaxGridCells cells also keep a dense
/// index over the grid, so a lookup inside the grid is one array access (others fall back to a binary search).
/// Changes go through PixelMap, which keeps the coloured count right.
class PixelStatusMap {
public:
    using value_type = std::pair<CellPos, PixelInfo>;
    using const_iterator = std::vector<value_type>::const_iterator;

    /// Largest width x height that gets the dense index (4 bytes per grid cell).
    static constexpr int64_t kMaxGridCells = 256 * 256;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    /// The cell at the position, or end().
    const_iterator find(CellPos pos) const {
        const int32_t i = indexOf(pos);
        return i < 0 ? entries_.end() : entries_.begin() + i;
    }
    bool contains(CellPos pos) const { return indexOf(pos) >= 0; }
    /// The cell's info, or null when the position has no cell.
    const PixelInfo* get(CellPos pos) const {
        const int32_t i = indexOf(pos);
        return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
    }

private:
    friend class PixelMap;

    PixelStatusMap(int32_t width, int32_t height);

    int32_t indexOf(CellPos pos) const {
        if (inGrid(pos)) {
            return grid_[static_cast<size_t>(pos.y) * static_cast<size_t>(width_) + static_cast<size_t>(pos.x)];
        }
        return searchIndex(pos);
    }
    bool inGrid(CellPos pos) const {
        return !grid_.empty() && pos.x >= 0 && pos.y >= 0 && pos.x < width_ && pos.y < height_;
    }
    int32_t searchIndex(CellPos pos) const;
    PixelInfo* getMutable(CellPos pos) {
        const int32_t i = indexOf(pos);
        return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
    }
    /// Adds a cell that is not present yet; keeps the order and the index.
    void insert(CellPos pos, const PixelInfo& info);
    /// Replaces the content by cells given in any order; the first of equal positions is kept.
    void assignUnsorted(std::vector<value_type> cells);
    void reindexFrom(size_t first);

    int32_t width_;
    int32_t height_;
    std::vector<value_type> entries_;
    std::vector<int32_t> grid_;  // index into entries_ per in-grid position, -1 for none; empty when too large
};

/// The colouring state of one numbered picture: per cell its colour, palette number and painted number, and the
/// count of correctly coloured cells (status equal to number), which every operation keeps right.
class PixelMap {
public:
    /// The version the writer produces; readers accept 1 to this one.
    static constexpr int kCurrentVersion = 7;

    /// An empty map of the given grid size.
    PixelMap(int32_t width, int32_t height);
    /// A fresh map of the picture: the k-th array of getSortedImageData() gives number k, nothing painted.
    /// A position listed twice keeps its first (more frequent) colour.
    explicit PixelMap(const PixelImage& image);

    int32_t getImageWidth() const { return imageWidth_; }
    int32_t getImageHeight() const { return imageHeight_; }
    int32_t getPixelCount() const { return static_cast<int32_t>(pixelStatusMap_.size()); }
    int32_t getColoredPixelCount() const { return coloredPixelCount_; }
    bool isAllTinteled() const { return coloredPixelCount_ == getPixelCount(); }
    bool isAllPixelNotColored() const { return coloredPixelCount_ == 0; }
    /// Coloured share in percent (0 to 100); 0 for a map without cells.
    float getCompletePercent() const;

    /// Every cell, for walking in row order and for lookup (see PixelStatusMap).
    const PixelStatusMap& getPixelStatusMap() const { return pixelStatusMap_; }

    /// A copy of the cell's info, or PixelInfo::NullInfo when the position has no cell.
    PixelInfo getPixelInfo(CellPos pos) const {
        const PixelInfo* info = pixelStatusMap_.get(pos);
        return info ? *info : PixelInfo::NullInfo;
    }
    /// The painted number of the cell, -1 when the position has no cell.
    int32_t getTintelStatus(CellPos pos) const { return getPixelInfo(pos).status; }
    /// Paints a number into the cell. A position without a cell reports an assertion failure and changes nothing.
    void setTintelStatus(CellPos pos, int32_t status);
    /// Adds a cell. A position that already has one reports an assertion failure, changes nothing and gives false.
    bool addPixelInfo(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, int32_t number, int32_t status);
    /// Colours every unpainted cell of the number; cells holding a wrong number stay as they are.
    void setOneColorComplete(int32_t number);
    /// Wipes every painted number.
    void clearAllColorStatus();

    /// The colouring-state text (".qm2", always the current version).
    static std::string serialize(const PixelMap& map);
    /// Writes the colouring-state file atomically. A map its reader would refuse (no cells, or larger than the
    /// board) is not written; that and a failed write give false with an error line.
    static bool serializeToFile(const PixelMap& map, const std::string& path);
    /// Reads a colouring-state text of version 1 to 7; older versions (2 to 6) are upgraded against the shipped
    /// file of the picture the path names. Null for another version or a text of too few lines (the latter with an
    /// assertion report), and for a grid outside 1 x 1 to 100 x 100 or more than 10,000 cells (with an error line).
    /// Cell lines that do not scan are skipped; the lines may come in any order.
    static std::unique_ptr<PixelMap> deserialize(std::string_view text, const std::string& path);
    /// Reads the whole file through FileUtils (search paths apply), up to the first NUL byte; null when unreadable.
    static std::unique_ptr<PixelMap> deserializeFromFile(const std::string& path);
    /// Brings an old map up to the shipped picture at PicturePaths::shippedCounterpart(path): cells take the
    /// shipped colour and number and stay coloured when they were coloured (or are new). Imports, the shipped file
    /// itself, paths without "pictureData" and unreadable shipped files keep the map as it is.
    static std::unique_ptr<PixelMap> convertMapToNewVersion(std::unique_ptr<PixelMap> map, const std::string& path);

private:
    int32_t imageWidth_;
    int32_t imageHeight_;
    int32_t coloredPixelCount_ = 0;
    PixelStatusMap pixelStatusMap_;
};

}  // namespace model
