/*
 * Reduces an image to a limited set of colours with an octree, then lets every block of pixels
 * vote for one of them. pixelScan2 runs the steps in order: count the opaque colours, build the
 * tree, heap its leaves, merge leaves into their parents, read off where each original colour
 * ended up, and fill the picture. The tree owns its nodes through the children pointers, while the
 * heap and the replacement map only borrow them, so both are unusable once the root is deleted.
 */
#include "model/reference/ReferenceConversion.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "engine/platform/Image.h"

namespace reference {

using model::PixelCountInfo;
using model::Tintel;

// Takes the whole subtree along, so deleting the root frees the tree. A node deleted on its own
// must first be unlinked from its parent, or it would be deleted twice.
Node::~Node() {
    for (Node* c : children) {
        delete c;
    }
}

// Integer division drops the fraction: a red sum of 5 over 2 pixels gives 2. The node must hold at
// least one pixel, which an inner node that nothing was merged into does not.
Tintel Node::average() const {
    const unsigned long long n = static_cast<unsigned long long>(pixelCount);
    return Tintel(static_cast<uint8_t>(static_cast<unsigned long long>(sumR) / n),
                  static_cast<uint8_t>(static_cast<unsigned long long>(sumG) / n),
                  static_cast<uint8_t>(static_cast<unsigned long long>(sumB) / n));
}

// A higher level ranks later, and within a level the larger count does. The heap's top is
// therefore a node of the deepest level present with the fewest pixels. Equal nodes give false
// both ways round.
bool compare(const Node* a, const Node* b) {
    if (a->level > b->level) {
        return true;
    }
    return a->level == b->level && a->pixelCount > b->pixelCount;
}

namespace {

struct Pixel {
    uint8_t r, g, b;
    bool opaque;
};

// Any format but RGB888 is read as four bytes per pixel with alpha last. Alpha 64 still counts as
// transparent, 65 as opaque.
Pixel pixelAt(const engine::Image& image, int x, int y) {
    const uint8_t* data = image.getData();
    if (image.getPixelFormat() == engine::Image::PixelFormat::RGB888) {
        const uint8_t* p = data + (static_cast<size_t>(y) * image.getWidth() + x) * 3;
        return {p[0], p[1], p[2], true};
    }
    const uint8_t* p = data + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3] > 64};
}

// Bit k of each channel picks one of eight children: (255, 0, 128) gives 4 + 0 + 1 = 5 for k = 7
// and 4 for k = 6.
int slot(Tintel c, int k) {
    return 4 * ((c.r >> k) & 1) + 2 * ((c.g >> k) & 1) + ((c.b >> k) & 1);
}

}  // namespace

// The map makes each colour appear once in the result, which createOctTree depends on, and puts
// the colours in Tintel's order.
std::vector<PixelCountInfo> rawDataScan(const engine::Image& image) {
    std::map<Tintel, int> counts;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const Pixel p = pixelAt(image, x, y);
            if (p.opaque) {
                counts[Tintel(p.r, p.g, p.b)] += 1;
            }
        }
    }
    std::vector<PixelCountInfo> out;
    for (const auto& [color, count] : counts) {
        out.push_back(PixelCountInfo(color, count));
    }
    return out;
}

Node* createOctTree(const std::vector<PixelCountInfo>& counts) {
    Node* root = new Node(8);
    for (const PixelCountInfo& info : counts) {
        Node* node = root;
        // From the root at level 8, bits 7 down to 0 lead to a leaf at level 0, so two colours
        // share a path for as long as their leading bits agree.
        for (int k = 7; k >= 0; --k) {
            const int s = slot(info.color, k);
            if (node->children[s] == nullptr) {
                Node* child = new Node(k);
                child->parent = node;
                node->children[s] = child;
                node->childCount += 1;
                // The totals are set only when the leaf is created; a colour listed a second time
                // would add nothing.
                if (k == 0) {
                    child->pixelCount = info.count;
                    child->sumR = static_cast<int64_t>(info.color.r) * info.count;
                    child->sumG = static_cast<int64_t>(info.color.g) * info.count;
                    child->sumB = static_cast<int64_t>(info.color.b) * info.count;
                }
            }
            node = node->children[s];
        }
    }
    return root;
}

namespace {

// Heapifies from the last parent back to the root. At each position the hole first sinks to the
// bottom along the better child, then v climbs back to its place. An empty list skips the loop,
// and a single element is put back where it was.
void buildBottomUp(std::vector<Node*>& h) {
    const int n = static_cast<int>(h.size());
    for (int p = (n - 2) / 2; p >= 0; --p) {
        Node* v = h[p];
        int hole = p;
        // While the hole has two children inside the heap.
        while (2 * hole + 2 <= n - 1) {
            const int left = 2 * hole + 1;
            const int right = 2 * hole + 2;
            // The child that does not rank after the other; the right one on equal rank.
            const int pick = compare(h[right], h[left]) ? left : right;
            h[hole] = h[pick];
            hole = pick;
        }
        // Exactly one child: the last element.
        if (2 * hole + 1 == n - 1) {
            h[hole] = h[n - 1];
            hole = n - 1;
        }
        // Move v up towards p.
        while (hole > p) {
            const int parent = (hole - 1) / 2;
            // Equal rank stops the climb as well, so v stays below its equals. Ties decide which
            // colours merge first, so changing one changes the resulting picture.
            if (!compare(h[parent], v)) {
                break;
            }
            h[hole] = h[parent];
            hole = parent;
        }
        h[hole] = v;
    }
}

}  // namespace

// Gathers the leaves breadth first with children in slot order, which fixes the starting order of
// equally ranked nodes.
std::vector<Node*> makeLeafHeap(Node* root) {
    std::vector<Node*> list;
    std::queue<Node*> fifo;
    fifo.push(root);
    while (!fifo.empty()) {
        Node* node = fifo.front();
        fifo.pop();
        if (node->childCount != 0) {
            for (int i = 0; i < 8; ++i) {
                if (node->children[i]) {
                    fifo.push(node->children[i]);
                }
            }
        } else {
            // With no opaque pixel at all, the childless root itself lands here as the only entry.
            list.push_back(node);
        }
    }
    buildBottomUp(list);
    return list;
}

// Moves a leaf's pixels into its parent and deletes the leaf, so pointers to it are dead
// afterwards. The result tells whether the number of colours fell: the first child only hands its
// colour on, later ones join it. Three leaves under one parent return false, true, true and leave
// one colour.
bool mergeToParent(Node* node) {
    Node* parent = node->parent;
    if (parent == nullptr) {
        return false;
    }
    // Has to be read before the counts are added, or it would be true every time.
    const bool had = parent->pixelCount != 0;
    parent->pixelCount += node->pixelCount;
    parent->sumR += node->sumR;
    parent->sumG += node->sumG;
    parent->sumB += node->sumB;
    for (int i = 0; i < 8; ++i) {
        if (parent->children[i] == node) {
            parent->children[i] = nullptr;
        }
    }
    parent->childCount -= 1;
    delete node;
    return had;
}

// Puts the top at the end and sifts the rest back into order. The caller takes the old top from
// the back, and the heap must not be empty.
void popHeap(std::vector<Node*>& h) {
    const int last = static_cast<int>(h.size()) - 1;
    std::swap(h[0], h[last]);
    const int n = last;  // the reduced heap
    int i = 0;
    while (true) {
        const int l = 2 * i + 1;
        const int r = 2 * i + 2;
        const bool hasL = l < n;
        const bool hasR = r < n;
        if (!hasL && !hasR) {
            break;
        }
        if (hasL && !hasR) {
            if (compare(h[i], h[l])) {
                std::swap(h[i], h[l]);
                i = l;
                continue;
            }
            break;
        }
        const bool afterL = compare(h[i], h[l]);
        const bool afterR = compare(h[i], h[r]);
        int to;
        if (!afterL && !afterR) {
            break;
        } else if (afterL && !afterR) {
            to = l;
        } else if (afterR && !afterL) {
            to = r;
        } else {
            // On equal rank the left child moves up, whereas buildBottomUp takes the right one.
            to = compare(h[l], h[r]) ? r : l;
        }
        std::swap(h[i], h[to]);
        i = to;
    }
}

// Expects the new node at the back and a valid heap before it. The node also climbs past parents
// of equal rank.
void pushHeap(std::vector<Node*>& h) {
    int i = static_cast<int>(h.size()) - 1;
    while (i > 0) {
        const int p = (i - 1) / 2;
        if (compare(h[i], h[p])) {
            break;
        }
        std::swap(h[i], h[p]);
        i = p;
    }
}

size_t shrink(std::vector<Node*>& heap, std::map<const Node*, const Node*>& replacement, int colorCount, int maxColors,
              int forcedLevels) {
    // Stage 1.
    while (colorCount > maxColors) {
        popHeap(heap);
        Node* node = heap.back();
        heap.pop_back();
        // Read now because mergeToParent deletes the node.
        Node* parent = node->parent;
        if (mergeToParent(node)) {
            colorCount -= 1;
        }
        // A parent joins the heap only after its last child is gone, so the heap holds nothing but
        // leaves.
        if (parent != nullptr && parent->childCount == 0) {
            heap.push_back(parent);
            pushHeap(heap);
        }
    }
    // Stage 2.
    std::vector<Node*> set = heap;
    // Merges every node below level forcedLevels upwards, one level per round. With 3, levels 0 to
    // 2 vanish and a remaining node spans at least 8 values per channel, such as 8 to 15.
    for (int i = 0; i < forcedLevels; ++i) {
        std::vector<Node*> next;
        for (Node* node : set) {
            Node* keep = node;
            if (node->level == i) {
                keep = node->parent;
                mergeToParent(node);
            }
            // Siblings all lead to the same parent, which must be listed only once.
            if (std::find(next.begin(), next.end(), keep) == next.end()) {
                next.push_back(keep);
            }
        }
        set = next;
    }
    // The working set's order is free; the library orders it by average colour, and so does this version.
    std::sort(set.begin(), set.end(), [](const Node* a, const Node* b) { return a->average() < b->average(); });
    // This order is also the one in which Stage 3 tries candidates, so it settles equal distances.
    heap = set;
    buildBottomUp(heap);
    // Stage 3.
    std::vector<Node*> small;
    std::vector<Node*> candidates;
    for (Node* node : heap) {
        if (node->pixelCount <= 5) {
            small.push_back(node);
        } else {
            candidates.push_back(node);
        }
    }
    for (Node* s : small) {
        // Above every possible distance, which stays under (3 + 4 + 3) * 255 * 255 = 650250, so
        // the first candidate is always taken.
        double bestDistance = 1310720.0;
        Node* best = nullptr;
        for (Node* c : candidates) {
            // The fraction is cut off before comparing, so 10.2 and 10.7 tie and the earlier
            // candidate stays.
            const double d = static_cast<double>(static_cast<long long>(colorDistance(s->average(), c->average())));
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        // A single pixel takes its nearest candidate at any distance; 2 to 5 pixels need one below
        // 800. Between greys, a step of 9 gives 728 and is replaced, a step of 10 gives 899 and is
        // not.
        if (best != nullptr && (s->pixelCount == 1 || bestDistance < 800.0)) {
            // Only the link is stored: the target's average does not shift, and as a target is
            // never replaced itself, no chains arise.
            replacement[s] = best;
        }
    }
    return replacement.size();
}

// A squared distance whose red and blue weights shift with the mean red of the two colours. The
// channel differences are taken as int, so they can be negative without wrapping.
double colorDistance(Tintel a, Tintel b) {
    const double m = (a.r + b.r) * 0.5;
    const double dR = a.r - b.r;
    const double dG = a.g - b.g;
    const double dB = a.b - b.b;
    return (2 + m * 0.00390625) * dR * dR + 4 * dG * dG + (2 + (255 - m) * 0.00390625) * dB * dB;
}

std::map<Tintel, Tintel> colorMapping(const Node* root, const std::map<const Node*, const Node*>& repl,
                                      const std::vector<PixelCountInfo>& counts) {
    std::map<Tintel, Tintel> mapping;
    for (const PixelCountInfo& info : counts) {
        const Node* node = root;
        for (int k = 7; k >= 0; --k) {
            const Node* child = node->children[slot(info.color, k)];
            if (child == nullptr) {
                // The path ends at the node this colour was merged into, which may still have
                // other children.
                break;
            }
            node = child;
        }
        // Keeps average() from dividing by zero.
        if (node->pixelCount < 1) {
            continue;
        }
        auto it = repl.find(node);
        mapping[info.color] = it != repl.end() ? it->second->average() : node->average();
    }
    return mapping;
}

Result pixelScan2(const engine::Image& image, int maxColors, int blockSize) {
    const int w = image.getWidth();
    const int h = image.getHeight();
    const std::vector<PixelCountInfo> counts = rawDataScan(image);
    Node* root = createOctTree(counts);
    std::vector<Node*> heap = makeLeafHeap(root);
    std::map<const Node*, const Node*> repl;
    Result result;
    result.replacedColors = shrink(heap, repl, static_cast<int>(counts.size()), maxColors, 3);
    // Must come before the tree is deleted; the mapping holds plain colours and no node pointers.
    const std::map<Tintel, Tintel> mapping = colorMapping(root, repl, counts);
    delete root;

    // Rounds up, so a partly filled block at the edge gets its own cell: width 10 with blocks of 4
    // gives 3 columns.
    const int columns = w / blockSize + (w % blockSize != 0 ? 1 : 0);
    const int rows = h / blockSize + (h % blockSize != 0 ? 1 : 0);
    result.picture = std::make_unique<model::PixelImage>(columns, rows);
    for (int bx = 0; bx < w; bx += blockSize) {
        for (int by = 0; by < h; by += blockSize) {
            std::map<Tintel, int> tally;
            int transparent = 0;
            int total = 0;
            for (int x = bx; x < bx + blockSize && x < w; ++x) {
                for (int y = by; y < by + blockSize && y < h; ++y) {
                    const Pixel p = pixelAt(image, x, y);
                    total += 1;
                    if (p.opaque) {
                        // at() would throw for an unknown colour, but every opaque pixel was
                        // counted with the same alpha test.
                        tally[mapping.at(Tintel(p.r, p.g, p.b))] += 1;
                    } else {
                        transparent += 1;
                    }
                }
            }
            // Leaves the cell empty when more than three quarters is transparent: of 16 pixels, 12
            // still give a colour and 13 do not. Past this check the tally has at least one entry.
            if (4 * transparent > 3 * total) {
                continue;
            }
            Tintel color(255, 255, 255);
            int best = 0;
            for (const auto& [c, n] : tally) {
                // On a tie the colour that comes first in Tintel's order wins.
                if (n > best) {
                    best = n;
                    color = c;
                }
            }
            // Cell rows count from the bottom, image rows from the top: with 3 rows, the topmost
            // block gets y = 2.
            result.picture->addPixel(color, model::CellPos{bx / blockSize, rows - 1 - by / blockSize});
        }
    }
    return result;
}

}  // namespace reference
