#include "model/detail/FastScan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "model/PixelUtils.h"
#include "model/detail/ImageScale.h"
#include "model/detail/OctreeHeap.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PIXELART_X86_KERNELS 1
#endif

// Why the flat path gives the octree's answer without building it from every colour:
// - Merging pops all level-k nodes before any level-(k+1) node, and once a whole level is popped the palette is the
//   set of all level-(k+1) nodes, whatever order the pops took. So merging ends inside the first level L whose
//   parents' level has at most maxColors nodes.
// - The forced levels then fold everything below level 3 up. When L <= 2 the palette is therefore every level-3 node:
//   one per box of the top 5 bits of each channel, which a single counting pass gives.
// - When L >= 3 the popped level-L nodes are the smallest ones; their order matters only among equal counts. If the
//   last popped node's count is unique at its level, the popped set is the same for every pop order and the flat
//   simulation below is exact. Otherwise the merging is simulated over every distinct colour (ScanPath::FullHeap).
// Every palette node sits at level 3 or above, so a pixel's palette colour depends only on its box: the block pass
// maps pixels through a table of 32768 entries.

namespace model::detail {
namespace {

constexpr uint16_t kNoCell = 0xFFFF;
constexpr uint16_t kNoBox = kBoxCount;  // a transparent pixel, in place of its box
constexpr uint64_t kSpillAt = 9000;     // pixels a packed box counter takes before it is emptied

// What one step of a stepped scan does at most: a tenth of a millisecond or so on the desktop at the photo import's
// sizes, a millisecond or two in the browser, whose build of this code is many times slower (no vector
// instructions, optimised for size).
constexpr size_t kStepPixels = size_t(1) << 15;           // pixels of a pass over the image
constexpr size_t kStepScatteredPixels = size_t(1) << 14;  // pixels of the pass that writes them to their buckets
constexpr size_t kStepSortedColors = size_t(1) << 12;     // pixels (and buckets) put into path order
constexpr size_t kStepTreeNodes = size_t(1) << 13;        // nodes given their parent
constexpr size_t kStepMerges = size_t(1) << 9;            // pops of the merging
constexpr size_t kStepBlockPixels = size_t(1) << 13;      // pixels tallied into their blocks

std::atomic<size_t> gStepDivisor{1};

// Rows of an image of this width that make one step of a pass over this many of its pixels.
int stepRows(int width, size_t pixels = kStepPixels) {
    return int(std::max<size_t>(1, stepShare(pixels) / size_t(std::max(width, 1))));
}

template <int Bpp>
void fillBoxes(const PixelView& v, Box* boxes) {
    const size_t n = static_cast<size_t>(v.width) * static_cast<size_t>(v.height);
    for (const uint8_t *p = v.data, *end = v.data + n * Bpp; p != end; p += Bpp) {
        if (Bpp == 3 || p[3] > 64) {
            Box& b = boxes[boxOf(p[0], p[1], p[2])];
            ++b.count;
            b.lowR += p[0] & 7u;
            b.lowG += p[1] & 7u;
            b.lowB += p[2] & 7u;
        }
    }
}

struct FlatNode {
    int32_t level = 0;
    int64_t count = 0;
    int64_t sumR = 0;
    int64_t sumG = 0;
    int64_t sumB = 0;
    int32_t parent = -1;
    int32_t childCount = 0;
    int32_t children = 0;  // child count before any merge
    bool inHeap = false;
    bool popped = false;

    void add(const FlatNode& o) {
        count += o.count;
        sumR += o.sumR;
        sumG += o.sumG;
        sumB += o.sumB;
    }
    Tintel average() const {
        const auto n = static_cast<uint64_t>(count);
        return Tintel(static_cast<uint8_t>(static_cast<uint64_t>(sumR) / n),
                      static_cast<uint8_t>(static_cast<uint64_t>(sumG) / n),
                      static_cast<uint8_t>(static_cast<uint64_t>(sumB) / n));
    }
};

// The key of the level (3..8) node that holds a box: the top 8 - level bits of each channel.
uint32_t keyAt(uint32_t box, int level) {
    const int shift = level - 3;
    const int bits = 5 - shift;
    const uint32_t r = (box >> 10) >> shift;
    const uint32_t g = ((box >> 5) & 31u) >> shift;
    const uint32_t b = (box & 31u) >> shift;
    return (r << (2 * bits)) | (g << bits) | b;
}

size_t keySpace(int level) {
    return size_t(1) << (3 * (8 - level));
}

size_t distinctAt(const std::vector<uint32_t>& boxes, int level) {
    std::vector<uint8_t> seen(keySpace(level), 0);
    size_t n = 0;
    for (uint32_t box : boxes) {
        uint8_t& s = seen[keyAt(box, level)];
        n += s ? 0 : 1;
        s = 1;
    }
    return n;
}

struct BoxColor {
    uint32_t box;
    Tintel color;
};

/// Every box's palette colour, and the distinct palette colours in Tintel order.
struct Palette {
    std::vector<BoxColor> boxes;
    std::vector<Tintel> colors;
};

void sortColors(std::vector<Tintel>& colors) {
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
}

// Orders the surviving nodes canonically, rebuilds the heap, runs the small-colour stage and gives every box its
// palette colour. boxNode holds, per box, the node the box's colours end at.
Palette finishFlat(std::vector<FlatNode>& nodes, std::vector<int32_t> heap, const std::vector<uint32_t>& boxes,
                   const std::vector<int32_t>& boxNode) {
    std::sort(heap.begin(), heap.end(),
              [&](int32_t a, int32_t b) { return nodes[size_t(a)].average() < nodes[size_t(b)].average(); });
    buildHeap(heap, [&](int32_t a, int32_t b) {
        const FlatNode& x = nodes[size_t(a)];
        const FlatNode& y = nodes[size_t(b)];
        return x.level > y.level || (x.level == y.level && x.count > y.count);
    });
    std::vector<PaletteEntry> entries;
    entries.reserve(heap.size());
    for (int32_t i : heap) {
        entries.push_back({nodes[size_t(i)].average(), nodes[size_t(i)].count});
    }
    const std::vector<int> best = findReplacements(entries);
    std::vector<Tintel> colorOf(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].count > 0) {
            colorOf[i] = nodes[i].average();
        }
    }
    size_t replaced = 0;
    for (size_t i = 0; i < heap.size(); ++i) {
        if (best[i] >= 0) {
            colorOf[size_t(heap[i])] = entries[size_t(best[i])].color;
            ++replaced;
        }
    }
    logReplacements(replaced);
    Palette out;
    out.boxes.reserve(boxes.size());
    std::vector<uint8_t> used(nodes.size(), 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        out.boxes.push_back({boxes[i], colorOf[size_t(boxNode[i])]});
        used[size_t(boxNode[i])] = 1;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (used[i]) {
            out.colors.push_back(colorOf[i]);
        }
    }
    sortColors(out.colors);
    return out;
}

// Whether every order of equal-count pops stops with the same popped set. The pops went through levelNodes (sorted
// by count) up to popped and stopped at exactly maxColors colours (each pop removes at most one). Groups of equal
// count before the last one are popped whole in any order. The last group is safe when it is a single node, or when
// it was popped whole and leaving out any one of its nodes would keep one colour too many: then no shorter prefix of
// any order stops the merging.
bool popOrderIsFree(const std::vector<FlatNode>& nodes, const std::vector<int32_t>& levelNodes, size_t popped) {
    const int64_t last = nodes[size_t(levelNodes[popped - 1])].count;
    if (popped < levelNodes.size() && nodes[size_t(levelNodes[popped])].count == last) {
        return false;  // the group straddles the stop
    }
    size_t first = popped - 1;
    while (first > 0 && nodes[size_t(levelNodes[first - 1])].count == last) {
        --first;
    }
    if (first == popped - 1) {
        return true;
    }
    for (size_t i = first; i < popped; ++i) {
        // Without this node the colour count rises by one only if its parent got pixels from another child too.
        const FlatNode& parent = nodes[size_t(nodes[size_t(levelNodes[i])].parent)];
        if (parent.children - parent.childCount < 2) {
            return false;
        }
    }
    return true;
}

// The palette by boxes (stats[i] holds the pixels of boxes[i]); false when equal counts at the last merge make the
// pop order matter.
bool flatPalette(const std::vector<uint32_t>& boxes, const std::vector<Box>& stats, int maxColors, Palette& out,
                 int& mergeLevel) {
    auto boxNodeOf = [&](size_t i) {
        const uint32_t box = boxes[i];
        const Box& b = stats[i];
        FlatNode n;
        n.count = b.count;
        n.sumR = int64_t(box >> 10 << 3) * b.count + b.lowR;
        n.sumG = int64_t((box >> 5 & 31u) << 3) * b.count + b.lowG;
        n.sumB = int64_t((box & 31u) << 3) * b.count + b.lowB;
        return n;
    };
    std::vector<FlatNode> nodes;
    std::vector<int32_t> boxNode(boxes.size());
    std::vector<int32_t> heap;

    if (boxes.size() <= size_t(maxColors)) {
        nodes.reserve(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            nodes.push_back(boxNodeOf(i));
            nodes.back().level = 3;
            boxNode[i] = int32_t(i);
            heap.push_back(int32_t(i));
        }
        out = finishFlat(nodes, std::move(heap), boxes, boxNode);
        return true;
    }

    int level = 3;
    while (level < 7 && distinctAt(boxes, level + 1) > size_t(maxColors)) {
        ++level;
    }
    mergeLevel = level;
    std::vector<int32_t> nodeOfKey(keySpace(level), -1);
    std::vector<int32_t> parentOfKey(keySpace(level + 1), -1);
    std::vector<int32_t> levelNodes;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const uint32_t key = keyAt(boxes[i], level);
        int32_t& id = nodeOfKey[key];
        if (id < 0) {
            id = int32_t(nodes.size());
            nodes.emplace_back().level = level;
            levelNodes.push_back(id);
            int32_t& pid = parentOfKey[keyAt(boxes[i], level + 1)];
            if (pid < 0) {
                pid = int32_t(nodes.size());
                nodes.emplace_back().level = level + 1;
            }
            nodes[size_t(id)].parent = pid;
            ++nodes[size_t(pid)].childCount;
        }
        nodes[size_t(id)].add(boxNodeOf(i));
        boxNode[i] = id;
    }

    for (FlatNode& n : nodes) {
        n.children = n.childCount;
    }
    std::sort(levelNodes.begin(), levelNodes.end(),
              [&](int32_t a, int32_t b) { return nodes[size_t(a)].count < nodes[size_t(b)].count; });
    size_t colorCount = levelNodes.size();
    size_t popped = 0;
    while (colorCount > size_t(maxColors)) {
        FlatNode& node = nodes[size_t(levelNodes[popped++])];
        FlatNode& parent = nodes[size_t(node.parent)];
        if (parent.count != 0) {
            --colorCount;
        }
        parent.add(node);
        node.popped = true;
        if (--parent.childCount == 0) {
            parent.inHeap = true;
        }
    }
    if (!popOrderIsFree(nodes, levelNodes, popped)) {
        return false;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const FlatNode& n = nodes[i];
        if ((n.level == level && !n.popped) || n.inHeap) {
            heap.push_back(int32_t(i));
        }
    }
    for (int32_t& id : boxNode) {
        if (nodes[size_t(id)].popped) {
            id = nodes[size_t(id)].parent;
        }
    }
    out = finishFlat(nodes, std::move(heap), boxes, boxNode);
    return true;
}

// Spreads the bits of a byte three apart (bit k to bit 3k), for the octree's interleaved colour order.
constexpr std::array<uint32_t, 256> kSpread = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t v = 0; v < 256; ++v) {
        for (uint32_t k = 0; k < 8; ++k) {
            t[v] |= ((v >> k) & 1u) << (3 * k);
        }
    }
    return t;
}();

// The path of a colour from the root: 3 bits per level, red's bit first, the root's level highest.
inline uint32_t mortonOf(uint8_t r, uint8_t g, uint8_t b) {
    return (kSpread[r] << 2) | (kSpread[g] << 1) | kSpread[b];
}

// The octree's merging simulated in flat arrays over every distinct colour: the same heap, the same keys in the same
// order as the tree of OctTreeNode objects, without a node allocation per colour. Used when equal counts at the
// last merge make the pop order matter. Averages come from the boxes at the end: every palette node sits at level 3
// or above. Runs in steps of bounded work: the two counting passes over the pixels a batch of rows at a time, the
// buckets' colours, the tree a batch of nodes at a time, the heap, the merges a batch at a time, and the palette.
class FullHeapScan {
public:
    FullHeapScan(const PixelView& v, const std::vector<Box>& boxCounts, const std::vector<uint32_t>& boxes,
                 int maxColors)
        : v_(v), boxCounts_(boxCounts), boxes_(boxes), maxColors_(maxColors), start_(kBoxCount + 1, 0) {}

    /// Does the next piece; true while there is more.
    bool step();
    /// False when the tree has too many nodes for the heap's entries; then only the tree of objects can decide.
    bool ok() const { return ok_; }
    Palette takePalette() { return std::move(out_); }

private:
    enum class Stage { Count, Prefix, Fill, Buckets, Leaves, Tree, HeapEntries, Heap, Merge, Palette, Done };
    // The fields the merging touches share one record, since pops visit nodes in no useful memory order.
    struct Node {
        int32_t parent = -1;
        uint32_t count = 0;
        uint16_t childCount = 0;
        uint8_t level = 0;
        uint8_t dead = 0;
    };
    // Heap entries: level, count and node id in one word; only level and count decide the rank.
    static constexpr int kIdBits = 28;
    static constexpr uint64_t kIdMask = (uint64_t(1) << kIdBits) - 1;
    static bool ranksAfter(uint64_t a, uint64_t b) { return (a >> kIdBits) > (b >> kIdBits); }
    uint64_t entry(size_t id) const {
        return (uint64_t(nodes_[id].level) << 60) | (uint64_t(nodes_[id].count) << kIdBits) | uint64_t(id);
    }
    // Folds the node into its parent; true when the parent has no child left.
    bool merge(size_t id, uint32_t pixels) {
        Node& p = nodes_[size_t(nodes_[id].parent)];
        p.count += pixels;
        nodes_[id].dead = 1;
        return --p.childCount == 0;
    }

    template <int Bpp>
    void countRows(const uint8_t* p, const uint8_t* end);
    template <int Bpp>
    void fillRows(const uint8_t* p, const uint8_t* end);
    // The next batch of rows of a pass over the pixels; true when the pass is over.
    template <typename Pass>
    bool rowBatch(size_t pixels, Pass&& pass);
    void sortBuckets();
    bool addLeaves();
    void growTree();
    bool addHeapEntries();
    void mergeSome();
    void makePalette();

    const PixelView v_;
    const std::vector<Box>& boxCounts_;
    const std::vector<uint32_t>& boxes_;
    const int maxColors_;
    Stage stage_ = Stage::Count;
    bool ok_ = true;
    int row_ = 0;  // the counting passes' next row
    // Counting sort on the top 15 path bits, then the low 9 within each bucket: the distinct colours come out in
    // path order, which is the order in which the tree's breadth-first walk meets its leaves.
    std::vector<uint32_t> start_;
    std::vector<uint32_t> fill_;
    std::vector<uint16_t> low_;
    uint32_t bucket_ = 0;
    std::vector<uint32_t> key_;
    std::vector<uint32_t> count_;
    size_t leaves_ = 0;
    // Nodes level by level, each level in path order; a node's parent is the next level's node of key >> 3.
    std::vector<Node> nodes_;
    std::vector<int32_t> levelThree_;
    uint8_t level_ = 1;  // the level whose parents are being made, from the nodes levelBegin_ .. levelEnd_ - 1
    size_t levelBegin_ = 0;
    size_t levelEnd_ = 0;
    size_t next_ = 0;
    size_t firstUpper_ = 0;  // the first node of level 3
    std::vector<uint64_t> heap_;
    size_t colorCount_ = 0;
    Palette out_;
};

template <int Bpp>
void FullHeapScan::countRows(const uint8_t* p, const uint8_t* end) {
    uint32_t* start = start_.data();
    for (; p != end; p += Bpp) {
        if (Bpp == 3 || p[3] > 64) {
            ++start[(mortonOf(p[0], p[1], p[2]) >> 9) + 1];
        }
    }
}

template <int Bpp>
void FullHeapScan::fillRows(const uint8_t* p, const uint8_t* end) {
    uint32_t* fill = fill_.data();
    uint16_t* low = low_.data();
    for (; p != end; p += Bpp) {
        if (Bpp == 3 || p[3] > 64) {
            const uint32_t m = mortonOf(p[0], p[1], p[2]);
            low[fill[m >> 9]++] = uint16_t(m & 511u);
        }
    }
}

template <typename Pass>
bool FullHeapScan::rowBatch(size_t pixels, Pass&& pass) {
    const int rows = std::min(stepRows(v_.width, pixels), v_.height - row_);
    const size_t stride = size_t(v_.width) * size_t(v_.bytesPerPixel);
    const uint8_t* p = v_.data + size_t(row_) * stride;
    pass(p, p + size_t(rows) * stride);
    row_ += rows;
    return row_ >= v_.height;
}

void FullHeapScan::sortBuckets() {
    uint32_t tally[512];
    const size_t budget = stepShare(kStepSortedColors);
    size_t done = 0;
    for (; bucket_ < uint32_t(kBoxCount) && done < budget; ++bucket_) {
        const uint32_t bucket = bucket_;
        const uint32_t first = start_[bucket];
        const uint32_t size = start_[bucket + 1] - first;
        done += 1 + size;
        if (size == 0) {
            continue;
        }
        if (size <= 64) {
            std::sort(low_.begin() + first, low_.begin() + first + size);
            for (uint32_t i = first; i < first + size;) {
                uint32_t j = i;
                while (j < first + size && low_[j] == low_[i]) {
                    ++j;
                }
                key_.push_back((bucket << 9) | low_[i]);
                count_.push_back(j - i);
                i = j;
            }
            continue;
        }
        done += 512;
        std::fill(std::begin(tally), std::end(tally), 0u);
        for (uint32_t i = first; i < first + size; ++i) {
            ++tally[low_[i]];
        }
        for (uint32_t k = 0; k < 512; ++k) {
            if (tally[k]) {
                key_.push_back((bucket << 9) | k);
                count_.push_back(tally[k]);
            }
        }
    }
}

void FullHeapScan::growTree() {
    const size_t budget = stepShare(kStepTreeNodes);
    for (size_t done = 0; level_ <= 8 && done < budget;) {
        if (next_ == levelEnd_) {
            levelBegin_ = levelEnd_;
            levelEnd_ = key_.size();
            next_ = levelBegin_;
            if (++level_ == 3) {
                firstUpper_ = levelEnd_;  // where the level-3 nodes about to be made start
            }
            continue;
        }
        const size_t j = next_++;
        ++done;
        const uint32_t pk = key_[j] >> 3;
        if (key_.size() == levelEnd_ || key_.back() != pk) {
            key_.push_back(pk);
            nodes_.emplace_back().level = level_;
            if (level_ == 3) {
                levelThree_[pk] = int32_t(key_.size() - 1);
            }
        }
        nodes_[j].parent = int32_t(key_.size() - 1);
        ++nodes_.back().childCount;
    }
}

// The most nodes a tree of this many leaves can have: every level has at most as many nodes as the one below and
// at most one per key of its bits.
size_t treeBound(size_t leaves) {
    size_t nodes = leaves;
    for (int level = 1; level <= 8; ++level) {
        nodes += std::min(leaves, size_t(1) << (3 * (8 - level)));
    }
    return nodes;
}

// Memory is reserved ahead and first written a batch at a time: a fresh page costs a fault on its first write, and
// a few megabytes of them at once would make one long step.
bool FullHeapScan::addLeaves() {
    if (nodes_.capacity() == 0) {
        nodes_.reserve(treeBound(leaves_));
    }
    const size_t end = std::min(leaves_, nodes_.size() + stepShare(kStepTreeNodes));
    for (size_t i = nodes_.size(); i < end; ++i) {
        nodes_.emplace_back().count = count_[i];
    }
    return nodes_.size() == leaves_;
}

bool FullHeapScan::addHeapEntries() {
    if (heap_.capacity() == 0) {
        heap_.reserve(leaves_);
    }
    const size_t end = std::min(leaves_, heap_.size() + stepShare(kStepTreeNodes));
    for (size_t i = heap_.size(); i < end; ++i) {
        heap_.push_back(entry(i));
    }
    return heap_.size() == leaves_;
}

void FullHeapScan::mergeSome() {
    const size_t budget = stepShare(kStepMerges);
    for (size_t done = 0; colorCount_ > size_t(maxColors_) && !heap_.empty() && done < budget; ++done) {
        popHeap(heap_, ranksAfter);
        const uint64_t e = heap_.back();
        heap_.pop_back();
        const size_t id = size_t(e & kIdMask);
        const int32_t p = nodes_[id].parent;
        if (p < 0) {
            continue;  // the root has nowhere to go
        }
        if (nodes_[size_t(p)].count != 0) {
            --colorCount_;
        }
        if (merge(id, uint32_t(e >> kIdBits))) {
            heap_.push_back(entry(size_t(p)));
            pushHeap(heap_, ranksAfter);
        }
    }
}

void FullHeapScan::makePalette() {
    std::vector<int32_t> set;
    set.reserve(heap_.size());
    for (uint64_t e : heap_) {
        set.push_back(int32_t(e & kIdMask));
    }
    // The set is about as large as the palette: a set of its members costs less than a mark for every node.
    std::unordered_set<int32_t> present;
    for (uint8_t pass = 0; pass < 3; ++pass) {
        std::vector<int32_t> next;
        next.reserve(set.size());
        present.clear();
        for (int32_t id : set) {
            int32_t keep = id;
            if (nodes_[size_t(id)].level == pass && nodes_[size_t(id)].parent >= 0) {
                keep = nodes_[size_t(id)].parent;
                merge(size_t(id), nodes_[size_t(id)].count);
            }
            if (present.insert(keep).second) {
                next.push_back(keep);
            }
        }
        set = std::move(next);
    }

    // Each box's palette node is its deepest living ancestor; the palette nodes get their sums from their boxes.
    // Palette nodes sit at level 3 or above, which the nodes from firstUpper_ on are.
    std::vector<int32_t> flatOfUpper(nodes_.size() - firstUpper_, -1);
    const auto flatOf = [&](int32_t id) -> int32_t& { return flatOfUpper[size_t(id) - firstUpper_]; };
    std::vector<FlatNode> flatNodes;
    std::vector<int32_t> boxNode(boxes_.size());
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const uint32_t box = boxes_[i];
        int32_t id = levelThree_[mortonOf(uint8_t(box >> 10), uint8_t(box >> 5 & 31u), uint8_t(box & 31u))];
        while (nodes_[size_t(id)].dead) {
            id = nodes_[size_t(id)].parent;
        }
        int32_t& flat = flatOf(id);
        if (flat < 0) {
            flat = int32_t(flatNodes.size());
            flatNodes.emplace_back().level = nodes_[size_t(id)].level;
        }
        const Box& b = boxCounts_[box];
        FlatNode& n = flatNodes[size_t(flat)];
        n.count += b.count;
        n.sumR += int64_t(box >> 10 << 3) * b.count + b.lowR;
        n.sumG += int64_t((box >> 5 & 31u) << 3) * b.count + b.lowG;
        n.sumB += int64_t((box & 31u) << 3) * b.count + b.lowB;
        boxNode[i] = flat;
    }
    std::vector<int32_t> heapSet;
    heapSet.reserve(set.size());
    for (int32_t id : set) {
        if (!ENGINE_CHECK(size_t(id) >= firstUpper_ && flatOf(id) >= 0,
                          "every palette node holds pixels of some box")) {
            ok_ = false;
            return;
        }
        heapSet.push_back(flatOf(id));
    }
    out_ = finishFlat(flatNodes, std::move(heapSet), boxes_, boxNode);
}

bool FullHeapScan::step() {
    switch (stage_) {
        case Stage::Count:
            if (v_.bytesPerPixel == 3 ? rowBatch(kStepPixels, [&](auto p, auto end) { countRows<3>(p, end); })
                                      : rowBatch(kStepPixels, [&](auto p, auto end) { countRows<4>(p, end); })) {
                stage_ = Stage::Prefix;
            }
            return true;
        case Stage::Prefix:
            for (size_t i = 1; i < start_.size(); ++i) {
                start_[i] += start_[i - 1];
            }
            low_.resize(start_.back());
            fill_.assign(start_.begin(), start_.end() - 1);
            row_ = 0;
            stage_ = Stage::Fill;
            return true;
        case Stage::Fill:
            if (v_.bytesPerPixel == 3
                    ? rowBatch(kStepScatteredPixels, [&](auto p, auto end) { fillRows<3>(p, end); })
                    : rowBatch(kStepScatteredPixels, [&](auto p, auto end) { fillRows<4>(p, end); })) {
                fill_ = {};
                // At most one leaf per pixel, and the tree's nodes after them: reserved, so that growing never
                // copies what is there.
                key_.reserve(treeBound(low_.size()));
                count_.reserve(low_.size());
                stage_ = Stage::Buckets;
            }
            return true;
        case Stage::Buckets:
            sortBuckets();
            if (bucket_ < uint32_t(kBoxCount)) {
                return true;
            }
            start_ = {};
            low_ = {};
            leaves_ = key_.size();
            if (leaves_ == 0) {
                stage_ = Stage::Done;
                return false;
            }
            stage_ = Stage::Leaves;
            return true;
        case Stage::Leaves:
            if (addLeaves()) {
                count_ = {};
                levelThree_.assign(kBoxCount, -1);
                levelEnd_ = leaves_;
                stage_ = Stage::Tree;
            }
            return true;
        case Stage::Tree:
            growTree();
            if (level_ <= 8) {
                return true;
            }
            key_ = {};
            if (nodes_.size() >= (size_t(1) << kIdBits)) {
                ok_ = false;
                stage_ = Stage::Done;
                return false;
            }
            stage_ = Stage::HeapEntries;
            return true;
        case Stage::HeapEntries:
            if (addHeapEntries()) {
                stage_ = Stage::Heap;
            }
            return true;
        case Stage::Heap:
            buildHeap(heap_, ranksAfter);
            colorCount_ = leaves_;
            stage_ = Stage::Merge;
            return true;
        case Stage::Merge:
            mergeSome();
            if (colorCount_ > size_t(maxColors_) && !heap_.empty()) {
                return true;
            }
            stage_ = Stage::Palette;
            return true;
        case Stage::Palette:
            makePalette();
            heap_ = {};
            stage_ = Stage::Done;
            return false;
        case Stage::Done:
            break;
    }
    return false;
}

// The palette through the octree of every distinct colour.
Palette exactPalette(const engine::Image& image, int maxColors) {
    const std::vector<PixelCountInfo> counts = PixelUtils::rawDataScan(image);
    const auto root = PixelUtils::createOctTree(counts);
    PixelUtils::LeafHeap heap = PixelUtils::makeLeafHeap(root.get());
    PixelUtils::ReplacementMap replacements;
    PixelUtils::shrinkColorInOctTree(heap, replacements, static_cast<int>(counts.size()), maxColors, 3);

    Palette out;
    std::vector<uint8_t> seen(kBoxCount, 0);
    for (const PixelCountInfo& info : counts) {
        const uint32_t box = boxOf(info.color.r, info.color.g, info.color.b);
        if (seen[box]) {
            continue;
        }
        seen[box] = 1;
        // No node below level 3 survives the forced levels, so the colour's first representative speaks for its box.
        const PixelUtils::ColorMapping one = PixelUtils::colorMappingInOctTree(root.get(), replacements, {info});
        if (!one.empty()) {
            out.boxes.push_back({box, one.begin()->second});
            out.colors.push_back(one.begin()->second);
        }
    }
    sortColors(out.colors);
    return out;
}

// Calls fn(index, x0, x1, y0, y1) for every block of the block rows rowBegin .. rowEnd - 1, row by row from the top:
// the pixel columns x0 .. x1 - 1 and rows y0 .. y1 - 1 it covers.
template <typename Fn>
void forEachBlock(int64_t w, int64_t h, int64_t bs, int64_t cols, int64_t rowBegin, int64_t rowEnd, Fn&& fn) {
    for (int64_t cy = rowBegin; cy < rowEnd; ++cy) {
        const int64_t y0 = cy * bs;
        const int64_t y1 = std::min(y0 + bs, h);
        for (int64_t cx = 0; cx < cols; ++cx) {
            const int64_t x0 = cx * bs;
            fn(size_t(cy * cols + cx), x0, std::min(x0 + bs, w), y0, y1);
        }
    }
}

template <int Bpp>
void tallyBlocks(const PixelView& v, int64_t bs, const uint16_t* table, size_t paletteSize, int64_t cols,
                 int64_t rowBegin, int64_t rowEnd, std::vector<uint16_t>& cells) {
    const int64_t w = v.width;
    const int64_t h = v.height;
    if (bs == 1) {
        const uint8_t* p = v.data + size_t(rowBegin * w) * Bpp;
        for (size_t i = size_t(rowBegin * w), n = size_t(rowEnd * w); i < n; ++i, p += Bpp) {
            cells[i] = (Bpp == 3 || p[3] > 64) ? table[boxOf(p[0], p[1], p[2])] : kNoCell;
        }
        return;
    }
    std::vector<uint32_t> tally(paletteSize, 0);
    std::vector<uint16_t> touched;
    touched.reserve(size_t(std::min<int64_t>(int64_t(paletteSize), bs * bs)));
    forEachBlock(w, h, bs, cols, rowBegin, rowEnd, [&](size_t cell, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
        int64_t transparent = 0;
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* p = v.data + size_t(y * w + x0) * Bpp;
            for (int64_t x = x0; x < x1; ++x, p += Bpp) {
                if (Bpp == 3 || p[3] > 64) {
                    const uint16_t idx = table[boxOf(p[0], p[1], p[2])];
                    if (tally[idx]++ == 0) {
                        touched.push_back(idx);
                    }
                } else {
                    ++transparent;
                }
            }
        }
        const int64_t total = (y1 - y0) * (x1 - x0);
        uint16_t best = kNoCell;
        if (4 * transparent <= 3 * total) {
            // Palette indices follow the colour order: the most frequent wins, a tie goes to the smaller colour.
            uint32_t bestCount = 0;
            for (uint16_t idx : touched) {
                if (tally[idx] > bestCount || (tally[idx] == bestCount && idx < best)) {
                    bestCount = tally[idx];
                    best = idx;
                }
            }
        }
        for (uint16_t idx : touched) {
            tally[idx] = 0;
        }
        touched.clear();
        cells[cell] = best;
    });
}

// Palette index of every box, in the palette's colour order.
std::vector<uint16_t> paletteTable(const Palette& colors) {
    const std::vector<Tintel>& palette = colors.colors;
    std::vector<uint16_t> table(kBoxCount, 0);
    for (const BoxColor& bc : colors.boxes) {
        table[bc.box] = uint16_t(std::lower_bound(palette.begin(), palette.end(), bc.color) - palette.begin());
    }
    return table;
}

// The picture from each block's palette index (kNoCell for none), blocks row by row from the top.
std::unique_ptr<PixelImage> buildPicture(const std::vector<uint16_t>& cells, const std::vector<Tintel>& palette,
                                         int64_t cols, int64_t rows) {
    auto image = std::make_unique<PixelImage>(int32_t(cols), int32_t(rows));
    std::vector<size_t> sizes(palette.size(), 0);
    for (uint16_t c : cells) {
        if (c != kNoCell) {
            ++sizes[c];
        }
    }
    std::vector<std::unique_ptr<PixelArray>> arrays(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        if (sizes[i]) {
            arrays[i] = std::make_unique<PixelArray>(palette[i]);
            arrays[i]->reserve(sizes[i]);
        }
    }
    // Column by column, top row first: the order in which each colour's cells are listed.
    for (int64_t cx = 0; cx < cols; ++cx) {
        for (int64_t cy = 0; cy < rows; ++cy) {
            const uint16_t c = cells[size_t(cy * cols + cx)];
            if (c != kNoCell) {
                arrays[c]->addPixel({int32_t(cx), int32_t(rows - 1 - cy)});
            }
        }
    }
    for (auto& array : arrays) {
        if (array) {
            image->addPixelArray(std::move(array));
        }
    }
    return image;
}

template <typename Index>
void tallyBoxBlocksWith(const uint16_t* ids, int64_t w, int64_t h, int64_t bs, const uint16_t* table,
                        size_t paletteSize, int64_t cols, int64_t rowBegin, int64_t rowEnd,
                        std::vector<uint16_t>& cells) {
    // Four counters per colour, side by side; index paletteSize counts transparent pixels.
    std::vector<uint32_t> tally(4 * (paletteSize + 1), 0);
    std::vector<Index> lookup(table, table + kBoxCount);
    lookup.push_back(Index(paletteSize));  // kNoBox
    const Index* __restrict look = lookup.data();
    uint32_t* __restrict t = tally.data();
    forEachBlock(w, h, bs, cols, rowBegin, rowEnd, [&](size_t cell, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
        const int64_t n = x1 - x0;
        for (int64_t y = y0; y < y1; ++y) {
            const uint16_t* p = ids + size_t(y * w + x0);
            int64_t x = 0;
            for (; x + 4 <= n; x += 4) {
                ++t[4 * size_t(look[p[x]])];
                ++t[4 * size_t(look[p[x + 1]]) + 1];
                ++t[4 * size_t(look[p[x + 2]]) + 2];
                ++t[4 * size_t(look[p[x + 3]]) + 3];
            }
            for (; x < n; ++x) {
                ++t[4 * size_t(look[p[x]])];
            }
        }
        const auto take = [&](size_t idx) {
            uint32_t* c = t + 4 * idx;
            const uint32_t sum = c[0] + c[1] + c[2] + c[3];
            c[0] = c[1] = c[2] = c[3] = 0;
            return sum;
        };
        const int64_t transparent = take(paletteSize);
        const int64_t total = (y1 - y0) * n;
        uint16_t best = kNoCell;
        uint32_t bestCount = 0;
        // Palette indices follow the colour order: the most frequent wins, a tie goes to the smaller colour.
        for (size_t idx = 0; idx < paletteSize; ++idx) {
            const uint32_t count = take(idx);
            if (count > bestCount) {
                bestCount = count;
                best = uint16_t(idx);
            }
        }
        cells[cell] = 4 * transparent <= 3 * total ? best : kNoCell;
    });
}

// The blocks' palette indices from the boxes of their pixels (kNoBox for a transparent pixel). Neighbouring pixels
// mostly share a palette colour, so four counters per colour take turns: a pixel seldom waits on the one before it.
// Every colour's counters are read per block, which suits palettes of a few hundred colours; larger ones count
// only the colours a block has.
void tallyBoxBlocks(const uint16_t* ids, int64_t w, int64_t h, int64_t bs, const uint16_t* table, size_t paletteSize,
                    int64_t cols, int64_t rowBegin, int64_t rowEnd, std::vector<uint16_t>& cells) {
    if (paletteSize < 255) {
        tallyBoxBlocksWith<uint8_t>(ids, w, h, bs, table, paletteSize, cols, rowBegin, rowEnd, cells);
        return;
    }
    if (paletteSize <= 1024) {
        tallyBoxBlocksWith<uint16_t>(ids, w, h, bs, table, paletteSize, cols, rowBegin, rowEnd, cells);
        return;
    }
    std::vector<uint32_t> tally(paletteSize + 1, 0);
    std::vector<uint16_t> touched;
    forEachBlock(w, h, bs, cols, rowBegin, rowEnd, [&](size_t cell, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
        int64_t transparent = 0;
        for (int64_t y = y0; y < y1; ++y) {
            const uint16_t* p = ids + size_t(y * w + x0);
            for (int64_t x = 0, n = x1 - x0; x < n; ++x) {
                if (p[x] == kNoBox) {
                    ++transparent;
                    continue;
                }
                const uint16_t idx = table[p[x]];
                if (tally[idx]++ == 0) {
                    touched.push_back(idx);
                }
            }
        }
        uint16_t best = kNoCell;
        uint32_t bestCount = 0;
        for (uint16_t idx : touched) {
            if (tally[idx] > bestCount || (tally[idx] == bestCount && idx < best)) {
                bestCount = tally[idx];
                best = idx;
            }
            tally[idx] = 0;
        }
        touched.clear();
        cells[cell] = 4 * transparent <= 3 * (y1 - y0) * (x1 - x0) ? best : kNoCell;
    });
}

// The cells of a picture, a batch of block rows at a time (the block pass of both scans).
struct BlockPass {
    int64_t blockSize = 1;
    int64_t cols = 0;
    int64_t rows = 0;
    int64_t next = 0;  // the next block row
    std::vector<uint16_t> table;
    std::vector<uint16_t> cells;

    // False when there is nothing to tally (no cell or no colour); the picture is then empty.
    bool start(int64_t width, int64_t height, int size, const Palette& colors) {
        blockSize = size;
        cols = (width + blockSize - 1) / blockSize;
        rows = (height + blockSize - 1) / blockSize;
        if (cols == 0 || rows == 0 || colors.colors.empty()) {
            return false;
        }
        table = paletteTable(colors);
        cells.resize(size_t(cols * rows));
        return true;
    }
    // The end of the next batch of block rows of an image this wide.
    int64_t batchEnd(int64_t width) const {
        const int64_t perStep = int64_t(stepShare(kStepBlockPixels)) / std::max<int64_t>(1, width * blockSize);
        return std::min(rows, next + std::max<int64_t>(1, perStep));
    }
};

}  // namespace

PixelView viewOf(const engine::Image& image) {
    PixelView v;
    v.data = image.getData();
    v.width = image.getWidth();
    v.height = image.getHeight();
    v.bytesPerPixel = image.getPixelFormat() == engine::Image::PixelFormat::RGB888 ? 3 : 4;
    v.valid = v.width >= 0 && v.height >= 0 &&
              image.getDataLen() >= size_t(v.width) * size_t(v.height) * size_t(v.bytesPerPixel);
    return v;
}

std::vector<int> findReplacements(const std::vector<PaletteEntry>& entries) {
    std::vector<int> best(entries.size(), -1);
    for (size_t s = 0; s < entries.size(); ++s) {
        if (entries[s].pixelCount > kSmallNodePixels) {
            continue;
        }
        double bestDistance = 1310720.0;
        int bestIndex = -1;
        for (size_t c = 0; c < entries.size(); ++c) {
            if (entries[c].pixelCount <= kSmallNodePixels) {
                continue;
            }
            const double d = std::trunc(PixelUtils::colorDistance(entries[s].color, entries[c].color));
            if (d < bestDistance) {
                bestDistance = d;
                bestIndex = int(c);
            }
        }
        if (bestIndex >= 0 && (entries[s].pixelCount == 1 || bestDistance < 800.0)) {
            best[s] = bestIndex;
        }
    }
    return best;
}

void logReplacements(size_t count) {
    if (count > 0) {
        engine::logDebug("KZUtils", "One Pixel Color Removed : %d.", int(count));
    }
}

void setStepDivisor(size_t divisor) {
    gStepDivisor = std::max<size_t>(divisor, 1);
}

size_t stepShare(size_t work) {
    return std::max<size_t>(1, work / gStepDivisor.load(std::memory_order_relaxed));
}

// --- RowScan -------------------------------------------------------------------------------------------------------

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t kHugePage = size_t(2) << 20;
#endif

}  // namespace

void* RowScan::Zeroed::allocate(size_t bytes) {
    bytes_ = 0;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A large region on 2 MB pages where the system allows it: one fault fills what would otherwise take hundreds
    // of 4 KB faults.
    if (bytes >= kHugePage / 4) {
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            auto* raw = static_cast<uint8_t*>(p);
            const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
            uint8_t* aligned = raw + ((kHugePage - at % kHugePage) % kHugePage);
            if (aligned > raw) {
                munmap(raw, size_t(aligned - raw));
            }
            const size_t tail = size_t(raw + rounded + kHugePage - (aligned + rounded));
            if (tail) {
                munmap(aligned + rounded, tail);
            }
            madvise(aligned, rounded, MADV_HUGEPAGE);
            bytes_ = rounded;
            data_ = aligned;
            return data_;
        }
    }
#endif
    data_ = std::calloc(bytes, 1);
    if (!data_) {
        throw std::bad_alloc();
    }
    return data_;
}

RowScan::Zeroed::~Zeroed() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes_) {
        munmap(data_, bytes_);
        return;
    }
#endif
    std::free(data_);
}

struct RowScan::Finish {
    bool started = false;
    bool done = false;
    bool needWholeImage = false;
    Palette colors;
    BlockPass blocks;
    std::unique_ptr<PixelImage> picture;
};

RowScan::RowScan(int width, int height, int bytesPerPixel)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), bpp_(bytesPerPixel) {
    // The box counters and every pixel's box in one zeroed region: the pages of boxes no pixel falls into are never
    // touched.
    const size_t packedBytes = size_t(kBoxCount) * sizeof(uint64_t);
    const size_t pixels = size_t(width_) * size_t(height_) + 1;
    auto* base = static_cast<uint8_t*>(memory_.allocate(packedBytes + pixels * sizeof(uint16_t)));
    packed_ = reinterpret_cast<uint64_t*>(base);
    ids_ = reinterpret_cast<uint16_t*>(base + packedBytes);
    lows_.resize(size_t(width_) + 16);
}

RowScan::~RowScan() = default;

namespace {

// Every pixel's box and its 9 low bits (3 per channel, red highest) for a row of RGB pixels.
void boxesOfRowScalar(const uint8_t* row, int width, uint16_t* ids, uint16_t* lows) {
    for (int x = 0; x < width; ++x, row += 3) {
        ids[x] = uint16_t(boxOf(row[0], row[1], row[2]));
        lows[x] = uint16_t(((row[0] & 7u) << 6) | ((row[1] & 7u) << 3) | (row[2] & 7u));
    }
}

#ifdef PIXELART_X86_KERNELS
// 16 pixels at a time: three shuffles per channel take the bytes apart, then shifts and masks make both numbers.
__attribute__((target("ssse3"))) void boxesOfRowSsse3(const uint8_t* row, int width, uint16_t* ids, uint16_t* lows) {
    const __m128i r0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i r2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i g2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i b0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    const __m128i zero = _mm_setzero_si128();
    const __m128i high5 = _mm_set1_epi16(0xF8);
    const __m128i low3 = _mm_set1_epi16(7);
    const auto store = [&](__m128i r, __m128i g, __m128i b, int x) {
        const __m128i box = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, high5), 7), _mm_slli_epi16(_mm_and_si128(g, high5), 2)),
            _mm_srli_epi16(b, 3));
        const __m128i low = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, low3), 6), _mm_slli_epi16(_mm_and_si128(g, low3), 3)),
            _mm_and_si128(b, low3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ids + x), box);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lows + x), low);
    };
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* p = row + size_t(x) * 3;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i r =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, r0), _mm_shuffle_epi8(m, r1)), _mm_shuffle_epi8(c, r2));
        const __m128i g =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, g0), _mm_shuffle_epi8(m, g1)), _mm_shuffle_epi8(c, g2));
        const __m128i b =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, b0), _mm_shuffle_epi8(m, b1)), _mm_shuffle_epi8(c, b2));
        store(_mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(g, zero), _mm_unpacklo_epi8(b, zero), x);
        store(_mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(g, zero), _mm_unpackhi_epi8(b, zero), x + 8);
    }
    boxesOfRowScalar(row + size_t(x) * 3, width - x, ids + x, lows + x);
}

bool hasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && vectorKernelsAllowed();
}
#endif

// What one pixel adds to its box's packed counter, by its 9 low bits.
const std::array<uint64_t, 512> kLowAdd = [] {
    std::array<uint64_t, 512> t{};
    for (uint64_t v = 0; v < 512; ++v) {
        t[v] = 1u | ((v >> 6) << 16) | (((v >> 3) & 7u) << 32) | ((v & 7u) << 48);
    }
    return t;
}();

}  // namespace

template <int Bpp>
void RowScan::add(const uint8_t* row) {
    uint64_t* packed = packed_;
    uint16_t* ids = ids_ + size_t(rowsDone_) * size_t(width_);
    uint16_t* lows = lows_.data();
    if constexpr (Bpp == 3) {
#ifdef PIXELART_X86_KERNELS
        if (hasSsse3()) {
            boxesOfRowSsse3(row, width_, ids, lows);
        } else
#endif
        {
            boxesOfRowScalar(row, width_, ids, lows);
        }
    } else {
        for (int x = 0; x < width_; ++x, row += 4) {
            const bool opaque = row[3] > 64;
            ids[x] = opaque ? uint16_t(boxOf(row[0], row[1], row[2])) : kNoBox;
            lows[x] = uint16_t(((row[0] & 7u) << 6) | ((row[1] & 7u) << 3) | (row[2] & 7u));
        }
    }
    // Neighbouring pixels mostly share a box, and adding to one counter waits for the add before it. Four quarters
    // of the row take turns instead, so consecutive adds seldom meet the same counter.
    const auto one = [&](int x) {
        const uint32_t box = ids[x];
        if (Bpp == 4 && box == kNoBox) {
            return;
        }
        uint64_t& e = packed[box];
        if (e == 0) {
            present_.push_back(box);
        }
        e += kLowAdd[lows[x]];
        if ((e & 0xFFFFu) == kSpillAt) {
            spill(box);
        }
    };
    const int full = width_ / 4;
    for (int i = 0; i < full; ++i) {
        one(i);
        one(i + full);
        one(i + 2 * full);
        one(i + 3 * full);
    }
    for (int x = 4 * full; x < width_; ++x) {
        one(x);
    }
}

void RowScan::spill(uint32_t box) {
    // The 16-bit fields of a box are emptied into full counters before they could overflow (7 x kSpillAt < 65536).
    // That happens once per kSpillAt pixels at most, so a short list does.
    uint64_t& e = packed_[box];
    auto it = std::find_if(wide_.begin(), wide_.end(), [&](const auto& w) { return w.first == box; });
    if (it == wide_.end()) {
        it = wide_.insert(wide_.end(), {box, Box{}});
    }
    Box& w = it->second;
    w.count += uint32_t(e & 0xFFFFu);
    w.lowR += uint32_t((e >> 16) & 0xFFFFu);
    w.lowG += uint32_t((e >> 32) & 0xFFFFu);
    w.lowB += uint32_t(e >> 48);
    // A box met again after this is listed again; finish() drops the repeats.
    e = 0;
}

void RowScan::addRow(const uint8_t* row) {
    if (rowsDone_ >= height_) {
        return;
    }
    if (bpp_ == 3) {
        add<3>(row);
    } else {
        add<4>(row);
    }
    ++rowsDone_;
}

bool RowScan::finishStep(int maxColors, int blockSize) {
    if (!finish_) {
        finish_ = std::make_unique<Finish>();
    }
    Finish& f = *finish_;
    if (f.done) {
        return false;
    }
    const auto end = [&] {
        f.done = true;
        return false;
    };
    if (!f.started) {
        f.started = true;
        if (!ENGINE_CHECK(maxColors >= 1 && blockSize >= 1, "pixelScan2 needs maxColors >= 1 and blockSize >= 1") ||
            !ENGINE_CHECK(rowsDone_ == height_, "every row must be given before the scan is finished")) {
            return end();
        }
        const uint64_t* packed = packed_;
        // The boxes met, in order: a mark per box is cheaper than sorting the list.
        std::vector<uint8_t> met(kBoxCount, 0);
        for (uint32_t box : present_) {
            met[box] = 1;
        }
        std::vector<uint32_t> boxes;
        boxes.reserve(present_.size());
        for (uint32_t box = 0; box < uint32_t(kBoxCount); ++box) {
            if (met[box]) {
                boxes.push_back(box);
            }
        }
        std::vector<Box> stats(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            const uint64_t e = packed[boxes[i]];
            Box& b = stats[i];
            for (const auto& [box, w] : wide_) {
                if (box == boxes[i]) {
                    b = w;
                }
            }
            b.count += uint32_t(e & 0xFFFFu);
            b.lowR += uint32_t((e >> 16) & 0xFFFFu);
            b.lowG += uint32_t((e >> 32) & 0xFFFFu);
            b.lowB += uint32_t(e >> 48);
        }
        int mergeLevel = 0;
        if (!flatPalette(boxes, stats, maxColors, f.colors, mergeLevel)) {
            f.needWholeImage = true;  // equal counts at the last merge: only the whole image can settle it
            return end();
        }
        if (!f.blocks.start(width_, height_, blockSize, f.colors)) {
            f.picture = std::make_unique<PixelImage>(int32_t(f.blocks.cols), int32_t(f.blocks.rows));
            return end();
        }
        return true;
    }
    BlockPass& b = f.blocks;
    const int64_t last = b.batchEnd(width_);
    tallyBoxBlocks(ids_, width_, height_, b.blockSize, b.table.data(), f.colors.colors.size(), b.cols, b.next, last,
                   b.cells);
    b.next = last;
    if (b.next < b.rows) {
        return true;
    }
    f.picture = buildPicture(b.cells, f.colors.colors, b.cols, b.rows);
    return end();
}

std::unique_ptr<PixelImage> RowScan::finish(int maxColors, int blockSize, bool& needWholeImage) {
    while (finishStep(maxColors, blockSize)) {
    }
    needWholeImage = finish_->needWholeImage;
    return std::move(finish_->picture);
}

// --- ImageScan -----------------------------------------------------------------------------------------------------

struct ImageScan::State {
    enum class Stage { Check, Boxes, Palette, FullHeap, Release, Blocks, Done };

    State(const engine::Image& im, int most, int block, ScanPath p)
        : image(im), maxColors(most), blockSize(block), path(p), used(p) {}

    const engine::Image& image;
    const int maxColors;
    const int blockSize;
    const ScanPath path;
    Stage stage = Stage::Check;
    PixelView v;
    int row = 0;  // the box pass's next row
    std::vector<Box> counts;
    std::vector<uint32_t> boxes;
    Palette colors;
    ScanPath used;
    int mergeLevel = 0;
    std::unique_ptr<FullHeapScan> fullHeap;
    BlockPass blocks;
    std::unique_ptr<PixelImage> picture;
};

ImageScan::ImageScan(const engine::Image& image, int maxColors, int blockSize, ScanPath path)
    : state_(std::make_unique<State>(image, maxColors, blockSize, path)) {}

ImageScan::~ImageScan() = default;

bool ImageScan::step() {
    State& s = *state_;
    switch (s.stage) {
        case State::Stage::Check:
            if (!ENGINE_CHECK(s.maxColors >= 1 && s.blockSize >= 1,
                              "pixelScan2 needs maxColors >= 1 and blockSize >= 1")) {
                s.stage = State::Stage::Done;
                return false;
            }
            s.v = viewOf(s.image);
            if (!ENGINE_CHECK(s.v.valid, "the image's pixel buffer is shorter than its size")) {
                s.stage = State::Stage::Done;
                return false;
            }
            if (s.path == ScanPath::Octree) {
                s.colors = exactPalette(s.image, s.maxColors);
                s.stage = State::Stage::Blocks;
            } else {
                s.counts.assign(kBoxCount, Box{});
                s.stage = State::Stage::Boxes;
            }
            return true;
        case State::Stage::Boxes: {
            PixelView rows = s.v;
            rows.height = std::min(stepRows(s.v.width), s.v.height - s.row);
            rows.data = s.v.data + size_t(s.row) * size_t(s.v.width) * size_t(s.v.bytesPerPixel);
            if (s.v.bytesPerPixel == 3) {
                fillBoxes<3>(rows, s.counts.data());
            } else {
                fillBoxes<4>(rows, s.counts.data());
            }
            s.row += rows.height;
            if (s.row >= s.v.height) {
                s.stage = State::Stage::Palette;
            }
            return true;
        }
        case State::Stage::Palette: {
            std::vector<Box> stats;
            for (uint32_t box = 0; box < uint32_t(kBoxCount); ++box) {
                if (s.counts[box].count) {
                    s.boxes.push_back(box);
                    stats.push_back(s.counts[box]);
                }
            }
            if (s.path == ScanPath::Auto && !flatPalette(s.boxes, stats, s.maxColors, s.colors, s.mergeLevel)) {
                s.used = ScanPath::FullHeap;
            }
            if (s.used == ScanPath::FullHeap) {
                s.fullHeap = std::make_unique<FullHeapScan>(s.v, s.counts, s.boxes, s.maxColors);
                s.stage = State::Stage::FullHeap;
            } else {
                s.stage = State::Stage::Blocks;
            }
            return true;
        }
        case State::Stage::FullHeap:
            if (s.fullHeap->step()) {
                return true;
            }
            if (s.fullHeap->ok()) {
                s.colors = s.fullHeap->takePalette();
            } else {
                s.used = ScanPath::Octree;
                s.colors = exactPalette(s.image, s.maxColors);
            }
            s.stage = State::Stage::Release;
            return true;
        case State::Stage::Release:
            // The tree of every distinct colour can take tens of megabytes; handing them back costs a step.
            s.fullHeap.reset();
            s.stage = State::Stage::Blocks;
            return true;
        case State::Stage::Blocks: {
            BlockPass& b = s.blocks;
            if (b.cells.empty() && !b.start(s.v.width, s.v.height, s.blockSize, s.colors)) {
                s.picture = std::make_unique<PixelImage>(int32_t(b.cols), int32_t(b.rows));
                s.stage = State::Stage::Done;
                return false;
            }
            const int64_t last = b.batchEnd(s.v.width);
            if (s.v.bytesPerPixel == 3) {
                tallyBlocks<3>(s.v, b.blockSize, b.table.data(), s.colors.colors.size(), b.cols, b.next, last, b.cells);
            } else {
                tallyBlocks<4>(s.v, b.blockSize, b.table.data(), s.colors.colors.size(), b.cols, b.next, last, b.cells);
            }
            b.next = last;
            if (b.next < b.rows) {
                return true;
            }
            s.picture = buildPicture(b.cells, s.colors.colors, b.cols, b.rows);
            s.stage = State::Stage::Done;
            return false;
        }
        case State::Stage::Done:
            break;
    }
    return false;
}

std::unique_ptr<PixelImage> ImageScan::take(ScanReport* report) {
    State& s = *state_;
    while (step()) {
    }
    if (report && s.picture) {
        report->path = s.used;
        report->mergeLevel = s.used == ScanPath::Auto ? s.mergeLevel : 0;
        report->paletteSize = int(s.colors.colors.size());
    }
    return std::move(s.picture);
}

std::unique_ptr<PixelImage> scanImage(const engine::Image& image, int maxColors, int blockSize, ScanPath path,
                                      ScanReport* report) {
    ImageScan scan(image, maxColors, blockSize, path);
    while (scan.step()) {
    }
    return scan.take(report);
}

}  // namespace model::detail
