#pragma once

// A plain, literal version of the conversion (counting, octree reduction and block pass), kept as the yardstick for
// the library's fast one. It follows the algorithm step by step with ordered maps per pixel and its own octree code;
// it is slow on purpose and shares nothing with the library but the picture classes.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "model/PixelImage.h"
#include "model/PixelInfo.h"
#include "model/Tintel.h"

namespace engine {
class Image;
}

namespace reference {

struct Node {
    explicit Node(int lvl) : level(lvl) {}
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    int level;
    int pixelCount = 0;
    int childCount = 0;
    Node* parent = nullptr;
    Node* children[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    int64_t sumR = 0;
    int64_t sumG = 0;
    int64_t sumB = 0;

    model::Tintel average() const;
};

/// a ranks after b.
bool compare(const Node* a, const Node* b);

std::vector<model::PixelCountInfo> rawDataScan(const engine::Image& image);
Node* createOctTree(const std::vector<model::PixelCountInfo>& counts);
std::vector<Node*> makeLeafHeap(Node* root);
bool mergeToParent(Node* node);
void popHeap(std::vector<Node*>& heap);
void pushHeap(std::vector<Node*>& heap);
/// Returns the number of replaced small colours (the figure of the debug line).
size_t shrink(std::vector<Node*>& heap, std::map<const Node*, const Node*>& replacement, int colorCount, int maxColors,
              int forcedLevels);
double colorDistance(model::Tintel a, model::Tintel b);
std::map<model::Tintel, model::Tintel> colorMapping(const Node* root, const std::map<const Node*, const Node*>& repl,
                                                    const std::vector<model::PixelCountInfo>& counts);

struct Result {
    std::unique_ptr<model::PixelImage> picture;
    size_t replacedColors = 0;
};
Result pixelScan2(const engine::Image& image, int maxColors, int blockSize);

}  // namespace reference
