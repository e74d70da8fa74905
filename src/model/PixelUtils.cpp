/*
 * Reduces an image to a small palette through an octree of its colours, and turns folders of PNG
 * files into saved pictures with blank colouring states. In the octree steps, the distinct colours
 * and their counts become leaves, a heap picks which leaves are folded into their parents, and the
 * surviving nodes' averages are the palette that the original colours are mapped onto. The heap
 * and the replacement map hold plain pointers into the tree, so the tree must outlive both and
 * must not be merged further once the replacements are recorded. The generator at the end reads
 * each source, converts it with pixelScan2 and writes the picture and its state as a pair.
 */
#include "model/PixelUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "model/PictureLimits.h"
#include "model/PicturePaths.h"
#include "model/PixelMap.h"
#include "model/detail/FastScan.h"
#include "model/detail/OctreeHeap.h"

namespace model {
namespace {

constexpr const char* kTag = "KZUtils";

// A lambda rather than the function pointer, so that the heap loops inline the comparison.
constexpr auto kRanksAfter = [](const OctTreeNode* a, const OctTreeNode* b) { return OctTreeNode::compare(a, b); };

// Appends the distinct colours of one red/green bucket to out, in ascending blue. The bucket is
// the slice of n bytes at first; rg holds red in its high byte and green in its low byte, so
// 0x1234 means red 0x12 and green 0x34. The slice may be reordered in place, so its pixel order is
// lost.
void sortCounts(std::vector<uint8_t>& blues, size_t first, size_t n, uint32_t rg, std::vector<PixelCountInfo>& out) {
    const uint8_t r = static_cast<uint8_t>(rg >> 8);
    const uint8_t g = static_cast<uint8_t>(rg);
    if (n <= 48) {
        // Few pixels share this red and green: sorting them is cheaper than clearing 256 counters.
        auto begin = blues.begin() + static_cast<std::ptrdiff_t>(first);
        auto end = begin + static_cast<std::ptrdiff_t>(n);
        std::sort(begin, end);
        // Each run of equal bytes becomes one entry: the sorted blues 5, 5, 9 give blue 5 with
        // count 2, then blue 9 with count 1.
        for (auto it = begin; it != end;) {
            auto run = std::find_if(it, end, [v = *it](uint8_t x) { return x != v; });
            out.emplace_back(Tintel(r, g, *it), static_cast<int32_t>(run - it));
            it = run;
        }
        return;
    }
    uint32_t counts[256] = {};
    for (size_t i = first; i < first + n; ++i) {
        ++counts[blues[i]];
    }
    for (int b = 0; b < 256; ++b) {
        if (counts[b]) {
            out.emplace_back(Tintel(r, g, static_cast<uint8_t>(b)), static_cast<int32_t>(counts[b]));
        }
    }
}

template <int Bpp>
std::vector<PixelCountInfo> countColors(const detail::PixelView& v) {
    // Counting sort on red and green (the Tintel order's leading 16 bits), then blue within each bucket: two passes,
    // one byte of scratch per pixel, and the result comes out in Tintel order.
    const size_t n = static_cast<size_t>(v.width) * static_cast<size_t>(v.height);
    // One slot more than the 65536 buckets: counts are stored one place up, so that after the
    // running sum start[k] is where bucket k begins and start[k + 1] where it ends. Two pixels in
    // bucket 3 and one in bucket 7 give start[3] = 0, start[4] = 2, start[7] = 2 and start[8] = 3.
    std::vector<uint32_t> start(65537, 0);
    size_t opaque = 0;
    for (const uint8_t *p = v.data, *end = v.data + n * Bpp; p != end; p += Bpp) {
        // Alpha 64 and below is left out of the counts, 65 and above is kept. With three bytes per
        // pixel the test stops before p[3], which would belong to the next pixel or lie past the
        // end.
        if (Bpp == 3 || p[3] > 64) {
            ++start[((uint32_t(p[0]) << 8) | p[1]) + 1];
            ++opaque;
        }
    }
    for (size_t i = 1; i < start.size(); ++i) {
        start[i] += start[i - 1];
    }
    std::vector<uint8_t> blues(opaque);
    // Separate write cursors, one per bucket; start must stay unchanged because the bucket bounds
    // are read from it again below.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (const uint8_t *p = v.data, *end = v.data + n * Bpp; p != end; p += Bpp) {
        // Must match the test of the first pass exactly: blues has room for just the pixels
        // counted there.
        if (Bpp == 3 || p[3] > 64) {
            blues[fill[(uint32_t(p[0]) << 8) | p[1]]++] = p[2];
        }
    }
    std::vector<PixelCountInfo> out;
    for (uint32_t rg = 0; rg < 65536; ++rg) {
        const size_t count = start[rg + 1] - start[rg];
        if (count) {
            sortCounts(blues, start[rg], count, rg, out);
        }
    }
    return out;
}

// Where the path of a colour ends: the deepest existing node on it.
const OctTreeNode* walkToPalette(const OctTreeNode* root, Tintel color) {
    // Merging deletes a node and adds its pixels to the parent, so the first missing child on the
    // way down means the colour was folded into the current node. An unmerged colour reaches level
    // 0.
    const OctTreeNode* node = root;
    while (node->level > 0) {
        const OctTreeNode* child = node->children[node->slotOf(color)];
        if (!child) {
            break;
        }
        node = child;
    }
    return node;
}

}  // namespace

// --- OctTreeNode -----------------------------------------------------------------------------------------------------

OctTreeNode::~OctTreeNode() {
    for (OctTreeNode*& child : children) {
        delete child;
        child = nullptr;
    }
}

// Rounds down: a red sum of 511 over 2 pixels gives 255. A node without pixels gives a default
// Tintel instead of dividing by zero.
Tintel OctTreeNode::averageColor() const {
    if (pixelCount <= 0) {
        return {};
    }
    const auto n = static_cast<uint64_t>(pixelCount);
    return Tintel(static_cast<uint8_t>(static_cast<uint64_t>(sumR) / n),
                  static_cast<uint8_t>(static_cast<uint64_t>(sumG) / n),
                  static_cast<uint8_t>(static_cast<uint64_t>(sumB) / n));
}

// --- counting
// ----------------------------------------------------------------------------------------------------------

std::vector<PixelCountInfo> PixelUtils::rawDataScan(const engine::Image& image) {
    const detail::PixelView v = detail::viewOf(image);
    if (!v.valid) {
        return {};
    }
    return v.bytesPerPixel == 3 ? countColors<3>(v) : countColors<4>(v);
}

std::unique_ptr<PixelImage> PixelUtils::pixelScan2(const engine::Image& image, int maxColors, int blockSize) {
    // Row by row through the colour boxes when they decide the palette (the usual case), else over the whole image.
    // The row scan's tables cost more than they save on small images.
    const detail::PixelView v = detail::viewOf(image);
    // The product is taken in 64 bits so that large dimensions cannot overflow int. The row path
    // starts at 65536 pixels, for example 256 x 256; invalid views and arguments below 1 go
    // straight to scanImage.
    if (v.valid && maxColors >= 1 && blockSize >= 1 && int64_t(v.width) * v.height >= 256 * 256) {
        detail::RowScan rows(v.width, v.height, v.bytesPerPixel);
        const size_t stride = size_t(v.width) * size_t(v.bytesPerPixel);
        for (int y = 0; y < v.height; ++y) {
            rows.addRow(v.data + size_t(y) * stride);
        }
        bool needWholeImage = false;
        // A null picture from the row scan is not a failure: control drops to the whole-image scan
        // below.
        if (auto picture = rows.finish(maxColors, blockSize, needWholeImage)) {
            return picture;
        }
    }
    return detail::scanImage(image, maxColors, blockSize, detail::ScanPath::Auto, nullptr);
}

// --- octree
// ------------------------------------------------------------------------------------------------------------

std::unique_ptr<OctTreeNode> PixelUtils::createOctTree(const std::vector<PixelCountInfo>& counts) {
    // The root sits at level 8 and single colours at level 0, one level for each of the 8 bits of
    // a channel.
    auto root = std::make_unique<OctTreeNode>(8);
    for (const PixelCountInfo& info : counts) {
        addLeafToOctTree(root.get(), info.color, info.count);
    }
    return root;
}

// Walks from the root to the colour's level 0 leaf, creating the missing nodes. Only the leaf
// receives pixels; inner nodes stay at count 0 until something is merged into them. Each colour
// should be added once, since a leaf that already exists keeps its first count.
void PixelUtils::addLeafToOctTree(OctTreeNode* root, Tintel color, int32_t count) {
    OctTreeNode* node = root;
    for (int k = 7; k >= 0; --k) {
        OctTreeNode*& slot = node->children[node->slotOf(color)];
        if (!slot) {
            slot = new OctTreeNode(k);
            slot->parent = node;
            ++node->childCount;
            if (k == 0) {
                slot->pixelCount = count;
                // Sums are 64-bit because 255 times a count above about 8.4 million no longer fits
                // in 32 bits.
                slot->sumR = int64_t(color.r) * count;
                slot->sumG = int64_t(color.g) * count;
                slot->sumB = int64_t(color.b) * count;
            }
        }
        node = slot;
    }
}

// Collects the childless nodes breadth first, then orders them as a heap. A tree without colours
// yields the root alone.
PixelUtils::LeafHeap PixelUtils::makeLeafHeap(OctTreeNode* root) {
    LeafHeap heap;
    std::vector<OctTreeNode*> queue{root};
    for (size_t head = 0; head < queue.size(); ++head) {
        OctTreeNode* node = queue[head];
        if (node->childCount == 0) {
            heap.push_back(node);
            continue;
        }
        for (OctTreeNode* child : node->children) {
            if (child) {
                queue.push_back(child);
            }
        }
    }
    detail::buildHeap(heap, kRanksAfter);
    return heap;
}

// Moves a node's pixels into its parent and frees the node. The result is true when the palette
// lost a colour, false when the colour only moved up. With sibling leaves of 2, 3 and 5 pixels
// under an empty parent, the first merge gives false and the next two true, so three colours
// become one of 10 pixels. The root has no parent and is left alone.
bool PixelUtils::mergeOctTreeLeafToParent(OctTreeNode* node) {
    OctTreeNode* parent = node->parent;
    if (!parent) {
        return false;
    }
    // Has to be read before the counts are added, as afterwards the parent would look like a
    // colour in every case.
    const bool wasColor = parent->pixelCount != 0;
    parent->pixelCount += node->pixelCount;
    parent->sumR += node->sumR;
    parent->sumG += node->sumG;
    parent->sumB += node->sumB;
    for (OctTreeNode*& slot : parent->children) {
        if (slot == node) {
            // The slot is cleared before the delete; otherwise the parent's destructor would free
            // the node a second time and colour walks would follow a dangling pointer.
            slot = nullptr;
            --parent->childCount;
            break;
        }
    }
    // The destructor also frees whatever hangs below the node, so a node should be childless by
    // the time it is merged.
    delete node;
    return wasColor;
}

// Brings the top-ranked node to the back of the vector, where the caller reads it and then removes
// it with pop_back.
void PixelUtils::popHeap(LeafHeap& heap) {
    detail::popHeap(heap, kRanksAfter);
}

// Expects the new node to have just been appended at the back.
void PixelUtils::pushHeap(LeafHeap& heap) {
    detail::pushHeap(heap, kRanksAfter);
}

void PixelUtils::shrinkColorInOctTree(LeafHeap& heap, ReplacementMap& replacementMap, int colorCount, int maxColors,
                                      int forcedLevels) {
    // Stage 1: merge the least-populated node into its parent until the palette fits.
    while (colorCount > maxColors && !heap.empty()) {
        // Popping the root merges nothing and empties the heap, which ends the loop even if
        // maxColors is below 1.
        popHeap(heap);
        OctTreeNode* node = heap.back();
        heap.pop_back();
        // Saved first, because the merge frees the node.
        OctTreeNode* parent = node->parent;
        if (mergeOctTreeLeafToParent(node)) {
            --colorCount;
        }
        // A parent enters the heap only when its last child is gone, so the heap holds childless
        // nodes and no merge can cut off a living subtree.
        if (parent && parent->childCount == 0) {
            heap.push_back(parent);
            pushHeap(heap);
        }
    }

    // Stage 2: fold the lowest levels up so that no palette colour rests on the 3 low bits of a channel.
    std::vector<OctTreeNode*> set(heap.begin(), heap.end());
    // Passes run from the lowest level up, so a node's children are folded into it before it is
    // folded itself. With forcedLevels 3, passes 0, 1 and 2 lift the set to level 3 or higher.
    for (int pass = 0; pass < forcedLevels; ++pass) {
        std::vector<OctTreeNode*> next;
        std::unordered_set<const OctTreeNode*> present;
        next.reserve(set.size());
        for (OctTreeNode* node : set) {
            OctTreeNode* keep = node;
            if (node->level == pass && node->parent) {
                keep = node->parent;
                mergeOctTreeLeafToParent(node);
            }
            // Siblings share one parent; only the first of them adds it to the next set, so no
            // node is later merged after being freed.
            if (present.insert(keep).second) {
                next.push_back(keep);
            }
        }
        set = std::move(next);
    }
    // The set's order only breaks exact distance ties below; average colour gives it a meaning-free canonical form
    // (the surviving nodes cover disjoint colour boxes, so their averages differ).
    std::sort(set.begin(), set.end(),
              [](const OctTreeNode* a, const OctTreeNode* b) { return a->averageColor() < b->averageColor(); });
    heap.assign(set.begin(), set.end());
    detail::buildHeap(heap, kRanksAfter);

    // Stage 3: colours of very few pixels take the nearest well-populated colour.
    std::vector<detail::PaletteEntry> entries;
    entries.reserve(heap.size());
    // Entries follow the heap's order, so an index in best is also an index in heap; the heap must
    // not be reordered until the loop below is done.
    for (const OctTreeNode* node : heap) {
        entries.push_back({node->averageColor(), node->pixelCount});
    }
    const std::vector<int> best = detail::findReplacements(entries);
    for (size_t i = 0; i < best.size(); ++i) {
        if (best[i] >= 0) {
            replacementMap[heap[i]] = heap[static_cast<size_t>(best[i])];
        }
    }
    detail::logReplacements(replacementMap.size());
}

// A squared distance with weights that depend on the mean red of both colours; there is no square
// root, so it suits comparisons and thresholds on the same scale. From black, a step of 10 costs
// about 202 in red, 400 in green and 298 in blue.
double PixelUtils::colorDistance(Tintel a, Tintel b) {
    const double m = (double(a.r) + double(b.r)) * 0.5;
    const double dr = double(int(a.r) - int(b.r));
    const double dg = double(int(a.g) - int(b.g));
    const double db = double(int(a.b) - int(b.b));
    return (2.0 + m * 0.00390625) * dr * dr + 4.0 * dg * dg + (2.0 + (255.0 - m) * 0.00390625) * db * db;
}

// Maps each counted colour to the average of the node its path ends at, or of that node's
// replacement. Only one replacement step is followed. A colour that ends at a node without pixels
// is reported and gets no entry.
PixelUtils::ColorMapping PixelUtils::colorMappingInOctTree(const OctTreeNode* root,
                                                           const ReplacementMap& replacementMap,
                                                           const std::vector<PixelCountInfo>& counts) {
    ColorMapping mapping;
    for (const PixelCountInfo& info : counts) {
        const OctTreeNode* node = walkToPalette(root, info.color);
        if (!ENGINE_CHECK(node->pixelCount >= 1, "a counted colour must end at a palette node")) {
            continue;
        }
        const auto it = replacementMap.find(node);
        // The end hint makes each insertion cheap when counts are in ascending colour order, as
        // rawDataScan returns them.
        mapping.emplace_hint(mapping.end(), info.color,
                             (it != replacementMap.end() ? it->second : node)->averageColor());
    }
    return mapping;
}

// --- shipped-picture generator ---------------------------------------------------------------------------------------

std::string PixelUtils::pictureDataFolderFor(const std::string& folder) {
    return PicturePaths::categoryDataFolder(folder);
}

int PixelUtils::generatePixelData(const std::string& folder) {
    return generatePixelData(folder, pictureDataFolderFor(folder), nullptr);
}

// Tries pic_01 to pic_100 in the folder and returns how many were written, or -1 when the output
// folder cannot be created. One bad source is logged and does not stop the rest.
int PixelUtils::generatePixelData(const std::string& folder, const std::string& outFolder,
                                  const GenerateProgress& progress) {
    if (!engine::FileUtils::createDirectory(outFolder)) {
        engine::logError(kTag, "%s: %s", __func__, ("cannot create the folder " + outFolder).c_str());
        return -1;
    }
    std::string out = outFolder;
    if (out.empty() || out.back() != '/') {
        out.push_back('/');
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    int written = 0;
    for (int i = 1; i <= 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "pic_%02d", i);
        const std::string input = folder + "/" + name + ".png";
        // Gaps in the numbering are allowed: a missing file is neither logged nor passed to
        // progress.
        if (files->fullPathForFilename(input).empty()) {
            continue;
        }
        const std::string problem = generateOne(input, out + name);
        if (!problem.empty()) {
            engine::logError(kTag, "%s: %s", __func__, (input + ": " + problem).c_str());
        } else {
            ++written;
        }
        if (progress) {
            // Also called after a success, with an empty problem text.
            progress(input, problem);
        }
    }
    return written;
}

// Returns an empty string on success, otherwise the reason for the refusal. outStem has no
// extension; .qm1 and .qm2 are added to it.
std::string PixelUtils::generateOne(const std::string& input, const std::string& outStem) {
    std::string bytes;
    if (!engine::FileUtils::getInstance()->getContents(input, bytes)) {
        return "cannot read the file";
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // One pixel per cell: a source the board cannot show is refused from its header, before it is decoded.
    int width = 0, height = 0;
    std::string why;
    if (!engine::Image::readSize(data, bytes.size(), width, height, why)) {
        return why;
    }
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        return "the image is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels; shipped pictures have one cell per pixel, at most " + std::to_string(kMaxPictureSide) + " x " +
               std::to_string(kMaxPictureSide);
    }
    engine::Image image;
    if (!image.initWithImageData(data, bytes.size())) {
        return image.lastError();
    }
    // At most 20 colours, and a block size of 1 for one cell per pixel.
    const auto picture = pixelScan2(image, 20, 1);
    if (!picture) {
        return "the conversion failed";
    }
    const std::string problem = PixelImage::whyNotSaved(*picture);
    if (!problem.empty()) {
        return problem;
    }
    // Built from the finished picture, so both files agree on colours and numbers, and no cell is
    // painted yet.
    const PixelMap map(*picture);
    const std::string qm1 = PixelImage::serialize(*picture);
    const std::string qm2 = PixelMap::serialize(map);
    // The picture and its state appear together or not at all.
    if (!engine::FileUtils::writeFilesTogether({{outStem + ".qm1", qm1}, {outStem + ".qm2", qm2}}, &why)) {
        return why;
    }
    return {};
}

void PixelUtils::generateAllPixelData() {
    static const char* const kFolders[] = {
        "game/picture/Animals_0", "game/picture/Fashion_0", "game/picture/Food_0",      "game/picture/Fun_0",
        "game/picture/People_0",  "game/picture/Plants_0",  "game/picture/Valentine_0", "game/picture/Cute_0",
        "game/picture/Emoji_0",   "game/picture/Places_0",  "game/picture/Festivals_0", "game/picture/Games_0",
    };
    for (const char* folder : kFolders) {
        // The result is ignored, so a folder that fails leaves only its log line and the next one
        // still runs.
        generatePixelData(folder);
    }
}

}  // namespace model
