#include "model/detail/FastScan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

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

template <int Bpp>
void countByPath(const PixelView& v, std::vector<uint32_t>& keys, std::vector<uint32_t>& counts) {
    // Counting sort on the top 15 path bits, then the low 9 within each bucket: the distinct colours come out in
    // path order, which is the order in which the tree's breadth-first walk meets its leaves.
    const size_t n = size_t(v.width) * size_t(v.height);
    std::vector<uint32_t> start(kBoxCount + 1, 0);
    for (const uint8_t *p = v.data, *end = v.data + n * Bpp; p != end; p += Bpp) {
        if (Bpp == 3 || p[3] > 64) {
            ++start[(mortonOf(p[0], p[1], p[2]) >> 9) + 1];
        }
    }
    for (size_t i = 1; i < start.size(); ++i) {
        start[i] += start[i - 1];
    }
    std::vector<uint16_t> low(start.back());
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (const uint8_t *p = v.data, *end = v.data + n * Bpp; p != end; p += Bpp) {
        if (Bpp == 3 || p[3] > 64) {
            const uint32_t m = mortonOf(p[0], p[1], p[2]);
            low[fill[m >> 9]++] = uint16_t(m & 511u);
        }
    }
    uint32_t tally[512];
    for (uint32_t bucket = 0; bucket < uint32_t(kBoxCount); ++bucket) {
        const uint32_t first = start[bucket];
        const uint32_t size = start[bucket + 1] - first;
        if (size == 0) {
            continue;
        }
        if (size <= 64) {
            std::sort(low.begin() + first, low.begin() + first + size);
            for (uint32_t i = first; i < first + size;) {
                uint32_t j = i;
                while (j < first + size && low[j] == low[i]) {
                    ++j;
                }
                keys.push_back((bucket << 9) | low[i]);
                counts.push_back(j - i);
                i = j;
            }
            continue;
        }
        std::fill(std::begin(tally), std::end(tally), 0u);
        for (uint32_t i = first; i < first + size; ++i) {
            ++tally[low[i]];
        }
        for (uint32_t k = 0; k < 512; ++k) {
            if (tally[k]) {
                keys.push_back((bucket << 9) | k);
                counts.push_back(tally[k]);
            }
        }
    }
}

// The octree's merging simulated in flat arrays over every distinct colour: the same heap, the same keys in the same
// order as the tree of OctTreeNode objects, without a node allocation per colour. Used when equal counts at the
// last merge make the pop order matter. Averages come from the boxes at the end: every palette node sits at level 3
// or above.
bool fullHeapPalette(const PixelView& v, const std::vector<Box>& boxCounts, const std::vector<uint32_t>& boxes,
                     int maxColors, Palette& out) {
    std::vector<uint32_t> key;
    std::vector<uint32_t> count;
    if (v.bytesPerPixel == 3) {
        countByPath<3>(v, key, count);
    } else {
        countByPath<4>(v, key, count);
    }
    const size_t leaves = key.size();
    if (leaves == 0) {
        return true;
    }
    // Nodes level by level, each level in path order; a node's parent is the next level's node of key >> 3. The
    // fields the merging touches share one record, since pops visit nodes in no useful memory order.
    struct Node {
        int32_t parent = -1;
        uint32_t count = 0;
        uint16_t childCount = 0;
        uint8_t level = 0;
        uint8_t dead = 0;
    };
    std::vector<Node> nodes(leaves);
    for (size_t i = 0; i < leaves; ++i) {
        nodes[i].count = count[i];
    }
    std::vector<int32_t> levelThree(kBoxCount, -1);
    size_t begin = 0;
    for (uint8_t k = 1; k <= 8; ++k) {
        const size_t end = key.size();
        for (size_t j = begin; j < end; ++j) {
            const uint32_t pk = key[j] >> 3;
            if (key.size() == end || key.back() != pk) {
                key.push_back(pk);
                nodes.emplace_back().level = k;
                if (k == 3) {
                    levelThree[pk] = int32_t(key.size() - 1);
                }
            }
            nodes[j].parent = int32_t(key.size() - 1);
            ++nodes.back().childCount;
        }
        begin = end;
    }
    if (nodes.size() >= (size_t(1) << 28)) {
        return false;
    }

    // Heap entries: level, count and node id in one word; only level and count decide the rank.
    constexpr int kIdBits = 28;
    constexpr uint64_t kIdMask = (uint64_t(1) << kIdBits) - 1;
    auto entry = [&](size_t id) {
        return (uint64_t(nodes[id].level) << 60) | (uint64_t(nodes[id].count) << kIdBits) | uint64_t(id);
    };
    const auto ranksAfter = [](uint64_t a, uint64_t b) { return (a >> kIdBits) > (b >> kIdBits); };
    std::vector<uint64_t> heap(leaves);
    for (size_t i = 0; i < leaves; ++i) {
        heap[i] = entry(i);
    }
    buildHeap(heap, ranksAfter);

    // Folds the node into its parent; true when the parent has no child left.
    auto merge = [&](size_t id, uint32_t pixels) {
        Node& p = nodes[size_t(nodes[id].parent)];
        p.count += pixels;
        nodes[id].dead = 1;
        return --p.childCount == 0;
    };
    size_t colorCount = leaves;
    while (colorCount > size_t(maxColors) && !heap.empty()) {
        popHeap(heap, ranksAfter);
        const uint64_t e = heap.back();
        heap.pop_back();
        const size_t id = size_t(e & kIdMask);
        const int32_t p = nodes[id].parent;
        if (p < 0) {
            continue;  // the root has nowhere to go
        }
        if (nodes[size_t(p)].count != 0) {
            --colorCount;
        }
        if (merge(id, uint32_t(e >> kIdBits))) {
            heap.push_back(entry(size_t(p)));
            pushHeap(heap, ranksAfter);
        }
    }
    std::vector<int32_t> set;
    set.reserve(heap.size());
    for (uint64_t e : heap) {
        set.push_back(int32_t(e & kIdMask));
    }
    std::vector<uint8_t> present(nodes.size(), 0);
    for (uint8_t pass = 0; pass < 3; ++pass) {
        std::vector<int32_t> next;
        next.reserve(set.size());
        for (int32_t id : set) {
            int32_t keep = id;
            if (nodes[size_t(id)].level == pass && nodes[size_t(id)].parent >= 0) {
                keep = nodes[size_t(id)].parent;
                merge(size_t(id), nodes[size_t(id)].count);
            }
            if (!present[size_t(keep)]) {
                present[size_t(keep)] = 1;
                next.push_back(keep);
            }
        }
        for (int32_t id : next) {
            present[size_t(id)] = 0;
        }
        set = std::move(next);
    }

    // Each box's palette node is its deepest living ancestor; the palette nodes get their sums from their boxes.
    std::vector<int32_t> flatOf(nodes.size(), -1);
    std::vector<FlatNode> flatNodes;
    std::vector<int32_t> boxNode(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const uint32_t box = boxes[i];
        int32_t id = levelThree[mortonOf(uint8_t(box >> 10), uint8_t(box >> 5 & 31u), uint8_t(box & 31u))];
        while (nodes[size_t(id)].dead) {
            id = nodes[size_t(id)].parent;
        }
        int32_t& flat = flatOf[size_t(id)];
        if (flat < 0) {
            flat = int32_t(flatNodes.size());
            flatNodes.emplace_back().level = nodes[size_t(id)].level;
        }
        const Box& b = boxCounts[box];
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
        if (!ENGINE_CHECK(flatOf[size_t(id)] >= 0, "every palette node holds pixels of some box")) {
            return false;
        }
        heapSet.push_back(flatOf[size_t(id)]);
    }
    out = finishFlat(flatNodes, std::move(heapSet), boxes, boxNode);
    return true;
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

// Calls fn(index, x0, x1, y0, y1) for every block, row by row from the top: the pixel columns x0 .. x1 - 1 and rows
// y0 .. y1 - 1 it covers.
template <typename Fn>
void forEachBlock(int64_t w, int64_t h, int64_t bs, int64_t cols, int64_t rows, Fn&& fn) {
    for (int64_t cy = 0; cy < rows; ++cy) {
        const int64_t y0 = cy * bs;
        const int64_t y1 = std::min(y0 + bs, h);
        for (int64_t cx = 0; cx < cols; ++cx) {
            const int64_t x0 = cx * bs;
            fn(size_t(cy * cols + cx), x0, std::min(x0 + bs, w), y0, y1);
        }
    }
}

template <int Bpp>
void tallyBlocks(const PixelView& v, int64_t bs, const uint16_t* table, size_t paletteSize, int64_t cols, int64_t rows,
                 std::vector<uint16_t>& cells) {
    const int64_t w = v.width;
    const int64_t h = v.height;
    if (bs == 1) {
        const uint8_t* p = v.data;
        for (size_t i = 0, n = size_t(w * h); i < n; ++i, p += Bpp) {
            cells[i] = (Bpp == 3 || p[3] > 64) ? table[boxOf(p[0], p[1], p[2])] : kNoCell;
        }
        return;
    }
    std::vector<uint32_t> tally(paletteSize, 0);
    std::vector<uint16_t> touched;
    touched.reserve(size_t(std::min<int64_t>(int64_t(paletteSize), bs * bs)));
    forEachBlock(w, h, bs, cols, rows, [&](size_t cell, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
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

std::unique_ptr<PixelImage> cutBlocks(const PixelView& v, const Palette& colors, int blockSize) {
    const std::vector<Tintel>& palette = colors.colors;
    const int64_t bs = blockSize;
    const int64_t cols = (int64_t(v.width) + bs - 1) / bs;
    const int64_t rows = (int64_t(v.height) + bs - 1) / bs;
    if (cols == 0 || rows == 0 || palette.empty()) {
        return std::make_unique<PixelImage>(int32_t(cols), int32_t(rows));
    }
    const std::vector<uint16_t> table = paletteTable(colors);
    std::vector<uint16_t> cells(size_t(cols * rows));
    if (v.bytesPerPixel == 3) {
        tallyBlocks<3>(v, bs, table.data(), palette.size(), cols, rows, cells);
    } else {
        tallyBlocks<4>(v, bs, table.data(), palette.size(), cols, rows, cells);
    }
    return buildPicture(cells, palette, cols, rows);
}

template <typename Index>
void tallyBoxBlocksWith(const uint16_t* ids, int64_t w, int64_t h, int64_t bs, const uint16_t* table,
                        size_t paletteSize, int64_t cols, int64_t rows, std::vector<uint16_t>& cells) {
    // Four counters per colour, side by side; index paletteSize counts transparent pixels.
    std::vector<uint32_t> tally(4 * (paletteSize + 1), 0);
    std::vector<Index> lookup(table, table + kBoxCount);
    lookup.push_back(Index(paletteSize));  // kNoBox
    const Index* __restrict look = lookup.data();
    uint32_t* __restrict t = tally.data();
    forEachBlock(w, h, bs, cols, rows, [&](size_t cell, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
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
                    int64_t cols, int64_t rows, std::vector<uint16_t>& cells) {
    if (paletteSize < 255) {
        tallyBoxBlocksWith<uint8_t>(ids, w, h, bs, table, paletteSize, cols, rows, cells);
        return;
    }
    if (paletteSize <= 1024) {
        tallyBoxBlocksWith<uint16_t>(ids, w, h, bs, table, paletteSize, cols, rows, cells);
        return;
    }
    std::vector<uint32_t> tally(paletteSize + 1, 0);
    std::vector<uint16_t> touched;
    forEachBlock(w, h, bs, cols, rows, [&](size_t cell, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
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

std::unique_ptr<PixelImage> RowScan::finish(int maxColors, int blockSize, bool& needWholeImage) {
    needWholeImage = false;
    if (!ENGINE_CHECK(maxColors >= 1 && blockSize >= 1, "pixelScan2 needs maxColors >= 1 and blockSize >= 1") ||
        !ENGINE_CHECK(rowsDone_ == height_, "every row must be given before the scan is finished")) {
        return nullptr;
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
    Palette colors;
    int mergeLevel = 0;
    if (!flatPalette(boxes, stats, maxColors, colors, mergeLevel)) {
        needWholeImage = true;  // equal counts at the last merge: only the whole image can settle it
        return nullptr;
    }
    const int64_t bs = blockSize;
    const int64_t cols = (int64_t(width_) + bs - 1) / bs;
    const int64_t rows = (int64_t(height_) + bs - 1) / bs;
    if (cols == 0 || rows == 0 || colors.colors.empty()) {
        return std::make_unique<PixelImage>(int32_t(cols), int32_t(rows));
    }
    const std::vector<uint16_t> table = paletteTable(colors);
    std::vector<uint16_t> cells(size_t(cols * rows));
    tallyBoxBlocks(ids_, width_, height_, bs, table.data(), colors.colors.size(), cols, rows, cells);
    return buildPicture(cells, colors.colors, cols, rows);
}

std::unique_ptr<PixelImage> scanImage(const engine::Image& image, int maxColors, int blockSize, ScanPath path,
                                      ScanReport* report) {
    if (!ENGINE_CHECK(maxColors >= 1 && blockSize >= 1, "pixelScan2 needs maxColors >= 1 and blockSize >= 1")) {
        return nullptr;
    }
    const PixelView v = viewOf(image);
    if (!ENGINE_CHECK(v.valid, "the image's pixel buffer is shorter than its size")) {
        return nullptr;
    }
    Palette boxColors;
    ScanPath used = path;
    int mergeLevel = 0;
    if (path == ScanPath::Octree) {
        boxColors = exactPalette(image, maxColors);
    } else {
        std::vector<Box> counts(kBoxCount);
        if (v.bytesPerPixel == 3) {
            fillBoxes<3>(v, counts.data());
        } else {
            fillBoxes<4>(v, counts.data());
        }
        std::vector<uint32_t> boxes;
        std::vector<Box> stats;
        for (uint32_t box = 0; box < uint32_t(kBoxCount); ++box) {
            if (counts[box].count) {
                boxes.push_back(box);
                stats.push_back(counts[box]);
            }
        }
        if (path == ScanPath::Auto && !flatPalette(boxes, stats, maxColors, boxColors, mergeLevel)) {
            used = ScanPath::FullHeap;
        }
        if (used == ScanPath::FullHeap && !fullHeapPalette(v, counts, boxes, maxColors, boxColors)) {
            used = ScanPath::Octree;
            boxColors = exactPalette(image, maxColors);
        }
    }
    auto picture = cutBlocks(v, boxColors, blockSize);
    if (report) {
        report->path = used;
        report->mergeLevel = used == ScanPath::Auto ? mergeLevel : 0;
        report->paletteSize = int(boxColors.colors.size());
    }
    return picture;
}

}  // namespace model::detail
