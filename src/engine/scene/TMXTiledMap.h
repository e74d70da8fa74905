#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

/// A minimal tiled map from a TMX (XML) file: map and tile sizes, the first tileset's image, and layers whose
/// data is CSV. Orthogonal maps are drawn, each layer's tiles as quads of the tileset texture (row 0 of the data
/// at the top); other orientations and encodings are read for their sizes only and draw nothing of that layer.
/// Content size = map size x tile size. Anchor (0, 0).
class TMXTiledMap : public Node {
public:
    /// Null (with a log line) when the file is missing or damaged.
    static TMXTiledMap* create(const std::string& tmxFile);
    /// From TMX text; image paths are relative to resourceFolder ("" or ending with "/").
    static TMXTiledMap* createWithXML(std::string_view tmxText, const std::string& resourceFolder);

    bool initWithXML(std::string_view tmxText, const std::string& resourceFolder, std::string& error);

    /// In tiles.
    const Size& getMapSize() const { return mapSize_; }
    /// In points.
    const Size& getTileSize() const { return tileSize_; }
    const std::string& getOrientation() const { return orientation_; }
    size_t getLayerCount() const { return layers_.size(); }
    /// Names in file order.
    std::vector<std::string> getLayerNames() const;
    /// The tile id at (x, y) of the named layer (row 0 at the top); 0 for none or out of range.
    uint32_t getTileGIDAt(const std::string& layerName, int x, int y) const;

    void draw(DrawContext& context, const AffineTransform& world, bool worldChanged) override;

private:
    struct Layer {
        std::string name;
        std::vector<uint32_t> gids;  // empty when the encoding is not CSV
        bool visible = true;
    };
    struct Tileset {
        uint32_t firstGid = 1;
        Size tileSize;
        int spacing = 0;
        int margin = 0;
        std::string image;
    };

    Size mapSize_;
    Size tileSize_;
    std::string orientation_;
    std::vector<Layer> layers_;
    std::vector<Tileset> tilesets_;
    RefPtr<Texture2D> texture_;
    bool textureTried_ = false;
    std::vector<Quad> quads_;
};

}  // namespace engine
