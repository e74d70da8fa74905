#include "model/PixelMap.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "model/PictureLimits.h"
#include "model/PicturePaths.h"
#include "model/PixelImage.h"
#include "model/detail/ReadText.h"
#include "model/detail/TextFormat.h"

namespace model {
namespace {

constexpr AxisComparator kAxisLess{};

bool entryLess(const PixelStatusMap::value_type& a, const PixelStatusMap::value_type& b) {
    return kAxisLess(a.first, b.first);
}

}  // namespace

// --- PixelStatusMap ------------------------------------------------------------------------------------------

PixelStatusMap::PixelStatusMap(int32_t width, int32_t height) : width_(width), height_(height) {
    // The index is sized by the header, so it is only made for sizes a real picture can have: a damaged header
    // must not cost a huge allocation. Larger or negative sizes use the binary search alone.
    const int64_t cells = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    if (width > 0 && height > 0 && cells <= kMaxGridCells) {
        grid_.assign(static_cast<size_t>(cells), -1);
    }
}

int32_t PixelStatusMap::searchIndex(CellPos pos) const {
    if (inGrid(pos)) {
        return grid_[static_cast<size_t>(pos.y) * static_cast<size_t>(width_) + static_cast<size_t>(pos.x)];
    }
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), pos,
                                     [](const value_type& e, CellPos p) { return kAxisLess(e.first, p); });
    if (it == entries_.end() || !(it->first == pos)) {
        return -1;
    }
    return static_cast<int32_t>(it - entries_.begin());
}

void PixelStatusMap::insert(CellPos pos, const PixelInfo& info) {
    // Files list cells in order, so appending is the usual case; anything else shifts the tail.
    if (entries_.empty() || kAxisLess(entries_.back().first, pos)) {
        entries_.emplace_back(pos, info);
        if (inGrid(pos)) {
            grid_[static_cast<size_t>(pos.y) * static_cast<size_t>(width_) + static_cast<size_t>(pos.x)] =
                static_cast<int32_t>(entries_.size() - 1);
        }
        return;
    }
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), value_type(pos, info), entryLess);
    const size_t at = static_cast<size_t>(it - entries_.begin());
    entries_.insert(it, value_type(pos, info));
    reindexFrom(at);
}

void PixelStatusMap::assignUnsorted(std::vector<value_type> cells) {
    std::stable_sort(cells.begin(), cells.end(), entryLess);
    cells.erase(std::unique(cells.begin(), cells.end(),
                            [](const value_type& a, const value_type& b) { return a.first == b.first; }),
                cells.end());
    entries_ = std::move(cells);
    std::fill(grid_.begin(), grid_.end(), -1);
    reindexFrom(0);
}

void PixelStatusMap::reindexFrom(size_t first) {
    if (grid_.empty()) {
        return;
    }
    for (size_t i = first; i < entries_.size(); ++i) {
        const CellPos p = entries_[i].first;
        if (inGrid(p)) {
            grid_[static_cast<size_t>(p.y) * static_cast<size_t>(width_) + static_cast<size_t>(p.x)] =
                static_cast<int32_t>(i);
        }
    }
}

// --- PixelMap: state -----------------------------------------------------------------------------------------

PixelMap::PixelMap(int32_t width, int32_t height)
    : imageWidth_(width), imageHeight_(height), pixelStatusMap_(width, height) {}

PixelMap::PixelMap(const PixelImage& image) : PixelMap(image.getImageWidth(), image.getImageHeight()) {
    const auto sorted = image.getSortedImageData();
    size_t total = 0;
    for (const PixelArray* array : sorted) {
        total += array->getSize();
    }
    std::vector<PixelStatusMap::value_type> cells;
    cells.reserve(total);
    int32_t number = 0;
    for (const PixelArray* array : sorted) {
        ++number;
        const PixelInfo info(array->getColor(), number, 0);
        for (const CellPos& p : array->getPixelList()) {
            cells.emplace_back(p, info);
        }
    }
    pixelStatusMap_.assignUnsorted(std::move(cells));
}

float PixelMap::getCompletePercent() const {
    const int32_t cells = getPixelCount();
    if (cells == 0) {
        return 0.0f;
    }
    return static_cast<float>(coloredPixelCount_) * 100.0f / static_cast<float>(cells);
}

void PixelMap::setTintelStatus(CellPos pos, int32_t status) {
    PixelInfo* info = pixelStatusMap_.getMutable(pos);
    if (!ENGINE_CHECK(info != nullptr, "setTintelStatus on a position without a cell; nothing is changed")) {
        return;
    }
    if (info->status == status) {
        return;
    }
    const int32_t old = info->status;
    info->status = status;
    if (status == info->number) {
        ++coloredPixelCount_;
    } else if (old == info->number) {
        --coloredPixelCount_;
    }
}

bool PixelMap::addPixelInfo(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, int32_t number, int32_t status) {
    const CellPos pos{x, y};
    // A position after the last cell (the order of the files) cannot be taken yet.
    const auto& entries = pixelStatusMap_.entries_;
    const bool appending = entries.empty() || kAxisLess(entries.back().first, pos);
    if (!ENGINE_CHECK(appending || !pixelStatusMap_.contains(pos),
                      "addPixelInfo on a position that already has a cell")) {
        return false;
    }
    pixelStatusMap_.insert(pos, PixelInfo(Tintel(r, g, b), number, status));
    if (number == status) {
        ++coloredPixelCount_;
    }
    return true;
}

void PixelMap::setOneColorComplete(int32_t number) {
    for (auto& [pos, info] : pixelStatusMap_.entries_) {
        // Number 0 cells already count as coloured with status 0; counting them again would break the count.
        if (info.number == number && info.status == 0 && number != 0) {
            info.status = number;
            ++coloredPixelCount_;
        }
    }
}

void PixelMap::clearAllColorStatus() {
    coloredPixelCount_ = 0;
    for (auto& [pos, info] : pixelStatusMap_.entries_) {
        info.status = 0;
        // Only a (damaged) cell of number 0 is coloured with nothing painted.
        coloredPixelCount_ += info.number == 0 ? 1 : 0;
    }
}

// --- PixelMap: file ------------------------------------------------------------------------------------------

std::string PixelMap::serialize(const PixelMap& map) {
    using detail::writeInt;
    using detail::writeText;
    std::string out;
    // A cell line is about 22 characters for pictures of up to 100 x 100 cells; the text grows if needed.
    out.reserve(40 + 24 * map.pixelStatusMap_.size());
    char buf[8 * detail::kMaxIntChars];
    char* p = writeText(buf, "ver");
    p = writeInt(p, kCurrentVersion);
    p = writeText(p, "\n");
    p = writeInt(p, map.imageWidth_);
    p = writeText(p, "\n");
    p = writeInt(p, map.imageHeight_);
    out.append(buf, static_cast<size_t>(p - buf));
    // "\n(%d,%d),(%d,%d,%d),%d,%d" per cell
    for (const auto& [pos, info] : map.pixelStatusMap_) {
        p = writeText(buf, "\n(");
        p = writeInt(p, pos.x);
        p = writeText(p, ",");
        p = writeInt(p, pos.y);
        p = writeText(p, "),(");
        p = writeInt(p, info.color.r);
        p = writeText(p, ",");
        p = writeInt(p, info.color.g);
        p = writeText(p, ",");
        p = writeInt(p, info.color.b);
        p = writeText(p, "),");
        p = writeInt(p, info.number);
        p = writeText(p, ",");
        p = writeInt(p, info.status);
        out.append(buf, static_cast<size_t>(p - buf));
    }
    return out;
}

bool PixelMap::serializeToFile(const PixelMap& map, const std::string& path) {
    // A map its reader would refuse is not written: the old progress stays.
    std::string problem = pictureSizeProblem(map.imageWidth_, map.imageHeight_);
    if (problem.empty() && map.pixelStatusMap_.empty()) {
        problem = "the picture has no cells";
    } else if (problem.empty() && map.pixelStatusMap_.size() > size_t(kMaxPictureCells)) {
        problem = "more than " + std::to_string(kMaxPictureCells) + " cells";
    }
    if (!problem.empty()) {
        engine::logError("KZUtils", "%s: %s", __func__, ("not writing " + path + ": " + problem).c_str());
        return false;
    }
    std::string why;
    if (!engine::FileUtils::writeFileAtomically(path, serialize(map), &why)) {
        engine::logError("KZUtils", "%s: %s", __func__, ("the colouring state is not saved: " + why).c_str());
        return false;
    }
    return true;
}

std::unique_ptr<PixelMap> PixelMap::deserialize(std::string_view text, const std::string& path) {
    int32_t version = 1;
    if (text.substr(0, 3) == "ver") {
        version = detail::leadingInt(text.substr(3));
    }
    if (version < 1 || version > kCurrentVersion) {
        engine::logDebug("KZUtils", "%s: %s %d", __func__, "unknown colouring-state version", version);
        return nullptr;
    }
    // Version 1 has no header line: width, height, then cells.
    const size_t first = version == 1 ? 0 : 1;
    if (!ENGINE_CHECK(detail::hasPieces(text, '\n', first + 3),
                      "a colouring-state text needs a header, a width, a height and cells")) {
        return nullptr;
    }
    const auto refuse = [&](const std::string& why) {
        engine::logError("KZUtils", "%s: %s", __func__, ("not a colouring state the game makes: " + why).c_str());
        return nullptr;
    };
    if (text.size() > kMaxPictureTextBytes) {
        return refuse("the text is far larger than any picture's");
    }

    // Lines before the cells: the header (from version 2 on), the width and the height.
    size_t start = 0;
    const auto nextLine = [&]() {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        return line;
    };
    if (version != 1) {
        nextLine();
    }
    const int32_t width = detail::leadingInt(nextLine());
    const int32_t height = detail::leadingInt(nextLine());
    const std::string sizeProblem = pictureSizeProblem(width, height);
    if (!sizeProblem.empty()) {
        return refuse(sizeProblem);
    }
    // Cells are gathered first and sorted once: the file's order does not matter, and the cost stays n log n.
    std::vector<PixelStatusMap::value_type> cells;
    // Cell lines are at least 17 characters; a guess from the text's size, so it is bounded by the input.
    cells.reserve(std::min(text.size() / 20, size_t(kMaxPictureCells)));
    while (start <= text.size()) {
        int32_t v[7];
        // "(%d,%d),(%d,%d,%d),%d,%d"; our writer never produces a line that does not scan, a damaged one is skipped.
        if (detail::scanFormat<'(', '%', ',', '%', ')', ',', '(', '%', ',', '%', ',', '%', ')', ',', '%', ',', '%'>(
                nextLine(), v) != 7) {
            continue;
        }
        if (cells.size() == size_t(kMaxPictureCells)) {
            return refuse("more than " + std::to_string(kMaxPictureCells) + " cells");
        }
        // Version 1 only says whether the cell is coloured.
        const int32_t status = version == 1 ? (v[6] != 0 ? v[5] : 0) : v[6];
        cells.emplace_back(CellPos{v[0], v[1]}, PixelInfo(Tintel(static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[3]),
                                                                 static_cast<uint8_t>(v[4])),
                                                          v[5], status));
    }
    auto map = std::make_unique<PixelMap>(width, height);
    const size_t lines = cells.size();
    map->pixelStatusMap_.assignUnsorted(std::move(cells));
    ENGINE_CHECK(map->pixelStatusMap_.size() == lines,
                 "a colouring-state text lists a position twice; the first of its lines is kept");
    for (const auto& [pos, info] : map->pixelStatusMap_) {
        map->coloredPixelCount_ += info.number == info.status ? 1 : 0;
    }
    if (version != 1 && version != kCurrentVersion) {
        map = convertMapToNewVersion(std::move(map), path);
    }
    return map;
}

std::unique_ptr<PixelMap> PixelMap::deserializeFromFile(const std::string& path) {
    std::string bytes;
    const auto text = detail::readText(path, bytes, __func__);
    return text ? deserialize(*text, path) : nullptr;
}

std::unique_ptr<PixelMap> PixelMap::convertMapToNewVersion(std::unique_ptr<PixelMap> map, const std::string& path) {
    // Imports, paths outside "pictureData" and the shipped file itself have nothing to upgrade against.
    const std::string shippedPath = PicturePaths::shippedCounterpart(path);
    if (!map || shippedPath.empty()) {
        return map;
    }
    const std::unique_ptr<PixelMap> shipped = deserializeFromFile(shippedPath);
    if (!shipped) {
        // Keeping the player's progress as it is loses nothing; the picture may just look slightly dated.
        engine::logDebug("KZUtils", "%s: %s", __func__,
                         ("no shipped state to upgrade against: " + shippedPath).c_str());
        return map;
    }
    auto upgraded = std::make_unique<PixelMap>(map->imageWidth_, map->imageHeight_);
    upgraded->pixelStatusMap_.entries_.reserve(shipped->pixelStatusMap_.size());
    for (const auto& [pos, info] : shipped->pixelStatusMap_) {
        const PixelInfo* old = map->pixelStatusMap_.get(pos);
        const bool keepColored = old == nullptr || old->status == old->number;
        upgraded->addPixelInfo(pos.x, pos.y, info.color.r, info.color.g, info.color.b, info.number,
                               keepColored ? info.number : 0);
    }
    return upgraded;
}

}  // namespace model
