#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/PixelImage.h"
#include "model/PixelInfo.h"
#include "model/Tintel.h"

namespace engine {
class Image;
}

namespace model {

/// One node of the palette octree. The root has level 8; a child of a node at level k+1 has level k, and a level-0
/// node stands for one full 8-bit colour. Destroying a node destroys its existing children first.
class OctTreeNode {
public:
    explicit OctTreeNode(int32_t nodeLevel) : level(nodeLevel) {}
    ~OctTreeNode();
    OctTreeNode(const OctTreeNode&) = delete;
    OctTreeNode& operator=(const OctTreeNode&) = delete;

    /// True when a ranks after b: a higher level, or the same level and more pixels.
    static bool compare(const OctTreeNode* a, const OctTreeNode* b) {
        return a->level > b->level || (a->level == b->level && a->pixelCount > b->pixelCount);
    }
    /// The truncated average of the pixels the node stands for; (0,0,0) for a node without pixels.
    Tintel averageColor() const;
    /// The child slot of a colour at this node: one bit of each channel, red the highest.
    int slotOf(Tintel color) const {
        const int bit = level - 1;
        return (((color.r >> bit) & 1) << 2) | (((color.g >> bit) & 1) << 1) | ((color.b >> bit) & 1);
    }

    int32_t level = 0;
    int32_t pixelCount = 0;  // 0 for a node that is only an inner node
    int32_t childCount = 0;  // occupied child slots
    OctTreeNode* parent = nullptr;
    OctTreeNode* children[8] = {};  // owned
    // 64-bit so that pictures of many millions of pixels cannot overflow the channel sums.
    int64_t sumR = 0;
    int64_t sumG = 0;
    int64_t sumB = 0;
};

/// Conversion of a decoded image into a numbered picture, with octree palette reduction.
class PixelUtils {
public:
    /// Min-heap of palette nodes ordered by OctTreeNode::compare (front: lowest level, then fewest pixels).
    using LeafHeap = std::vector<OctTreeNode*>;
    /// Small palette node -> the node whose colour replaces it.
    using ReplacementMap = std::map<const OctTreeNode*, const OctTreeNode*>;
    /// Source colour -> palette colour.
    using ColorMapping = std::map<Tintel, Tintel>;

    /// One entry per distinct colour of the opaque pixels, with its pixel count, in Tintel order. RGB888 pixels are
    /// all opaque; 4-byte pixels are opaque when their alpha is above 64.
    static std::vector<PixelCountInfo> rawDataScan(const engine::Image& image);

    /// The numbered picture of the image: at most maxColors palette colours, one cell per blockSize x blockSize
    /// block that is at least a quarter opaque, coloured with the block's most frequent palette colour (ties to the
    /// smaller colour). Null (with an assertion report) when maxColors or blockSize is below 1.
    static std::unique_ptr<PixelImage> pixelScan2(const engine::Image& image, int maxColors, int blockSize);

    // --- octree palette reduction ----------------------------------------------------------------------------------
    /// A new root with one level-0 leaf per counted colour, added in the counts' order.
    static std::unique_ptr<OctTreeNode> createOctTree(const std::vector<PixelCountInfo>& counts);
    /// Adds the path of the colour below the root; a new leaf gets the count and the sums. An existing leaf stays.
    static void addLeafToOctTree(OctTreeNode* root, Tintel color, int32_t count);
    /// The childless nodes, breadth first, made into a heap bottom-up.
    static LeafHeap makeLeafHeap(OctTreeNode* root);
    /// Folds the node into its parent and destroys it. True when the parent already had pixels (one colour less);
    /// false when the parent has just become a colour, or when the node has no parent (then nothing happens).
    static bool mergeOctTreeLeafToParent(OctTreeNode* node);
    /// Moves the front to the end and restores the heap over the others; the caller then removes the last element.
    static void popHeap(LeafHeap& heap);
    /// Restores the heap after a node was appended at the end.
    static void pushHeap(LeafHeap& heap);
    /// Reduces the palette: least-populated nodes are merged until at most maxColors colours remain; then every
    /// node below level forcedLevels is folded up (the surviving nodes are ordered by average colour and the heap is
    /// rebuilt); finally nodes of at most 5 pixels get a replacement by the nearest larger node (always for a single
    /// pixel, otherwise when the truncated distance is below 800).
    static void shrinkColorInOctTree(LeafHeap& heap, ReplacementMap& replacementMap, int colorCount, int maxColors,
                                     int forcedLevels);
    /// Squared redmean-weighted distance of two colours.
    static double colorDistance(Tintel a, Tintel b);
    /// The palette colour of every counted colour: the average of the node its path ends at, or of that node's
    /// replacement.
    static ColorMapping colorMappingInOctTree(const OctTreeNode* root, const ReplacementMap& replacementMap,
                                              const std::vector<PixelCountInfo>& counts);

    // --- shipped-picture generator ---------------------------------------------------------------------------------
    /// Called after each picture found with its input path and "" when both of its files were written, else why not.
    using GenerateProgress = std::function<void(const std::string& input, const std::string& problem)>;
    /// The same as PicturePaths::categoryDataFolder(folder).
    static std::string pictureDataFolderFor(const std::string& folder);
    /// Converts folder/pic_01.png .. pic_100.png (missing ones skipped) with 20 colours and block 1 into
    /// pic_NN.qm1 and pic_NN.qm2 in pictureDataFolderFor(folder). Returns the number of pictures written, -1 when
    /// the output folder cannot be created.
    static int generatePixelData(const std::string& folder);
    /// The same into outFolder (created if missing), reporting each picture. A source larger than 100 x 100
    /// pixels, one without cells and one that cannot be written are skipped with an error line; a picture's two
    /// files are written together or not at all.
    static int generatePixelData(const std::string& folder, const std::string& outFolder,
                                 const GenerateProgress& progress);
    /// Converts one source into outStem + ".qm1" and ".qm2"; "" when done, else why not.
    static std::string generateOne(const std::string& input, const std::string& outStem);
    /// Runs the generator on every shipped category folder.
    static void generateAllPixelData();
};

}  // namespace model
