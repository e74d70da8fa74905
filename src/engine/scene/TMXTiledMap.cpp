/*
 * Parses TMX text into map sizes, tilesets and layers of tile ids, then turns those ids into
 * textured quads at draw time. Control runs from create, which finds and reads the file, to
 * createWithXML, which owns the new node until initWithXML has accepted the text. A layer that
 * passes parsing holds either no ids or exactly width x height of them in row order, and both draw
 * and getTileGIDAt index by that rule without further checks. The texture is fetched by the first
 * draw that gets past the early exits, not while parsing.
 */
#include "engine/scene/TMXTiledMap.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/RenderContext.h"
#include "engine/scene/detail/DrawUtil.h"

namespace engine {

namespace {

// Keeps a hostile file from asking for gigabytes of tile ids.
constexpr int64_t kMaxTiles = 4 * 1024 * 1024;
// Flip flags live in the top bits of a tile id.
constexpr uint32_t kGidMask = 0x1FFFFFFFu;

// Separators are skipped in any number and mix, so "1,2,\n3,4" and "1 2 3 4" both give four ids.
// Empty text passes when expected is 0, which happens for a map with a zero side.
bool readCsv(const char* text, size_t expected, std::vector<uint32_t>& out) {
    out.clear();
    out.reserve(expected);
    const char* p = text;
    const char* end = text + std::strlen(text);
    while (p < end) {
        if (*p == ',' || *p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') {
            ++p;
            continue;
        }
        uint32_t v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        // A letter, a minus sign or a value above 4294967295 makes from_chars fail. The count is
        // tested before the push, so a surplus number ends the read and the vector never outgrows
        // its reservation.
        if (ec != std::errc() || out.size() == expected) {
            return false;
        }
        out.push_back(v);
        p = next;
    }
    return out.size() == expected;
}

}  // namespace

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(tmxFile);
    std::string data;
    if (fullPath.empty() || !files->getContents(fullPath, data)) {
        logError("TMXTiledMap", "map '%s' not found", tmxFile.c_str());
        return nullptr;
    }
    // The slash stays on the folder because image names are appended to it directly:
    // "maps/a/level.tmx" gives "maps/a/".
    const size_t slash = fullPath.find_last_of('/');
    return createWithXML(data, slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1));
}

TMXTiledMap* TMXTiledMap::createWithXML(std::string_view tmxText, const std::string& resourceFolder) {
    auto* map = new TMXTiledMap();
    std::string error;
    if (!map->initWithXML(tmxText, resourceFolder, error)) {
        logError("TMXTiledMap", "map refused: %s", error.c_str());
        delete map;
        return nullptr;
    }
    // Handed to the autorelease pool after a successful init, so the delete above acts on a node
    // that nothing else refers to.
    map->autorelease();
    return map;
}

// Fills the members while reading, so a false return can leave sizes and some tilesets behind;
// createWithXML throws such a node away.
bool TMXTiledMap::initWithXML(std::string_view tmxText, const std::string& resourceFolder, std::string& error) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(tmxText.data(), tmxText.size()) != tinyxml2::XML_SUCCESS) {
        error = std::string("not XML: ") + (doc.ErrorStr() ? doc.ErrorStr() : "");
        return false;
    }
    const tinyxml2::XMLElement* map = doc.RootElement();
    if (map == nullptr || std::strcmp(map->Name(), "map") != 0) {
        error = "no <map> element";
        return false;
    }
    // The -1 defaults make a missing attribute fail the range check below. Zero tiles are accepted
    // as an empty map, but a zero tile size is not. The product is taken in 64 bits because 70000
    // x 70000 would overflow an int before it could be compared with the limit.
    const int width = map->IntAttribute("width", -1), height = map->IntAttribute("height", -1);
    const int tileW = map->IntAttribute("tilewidth", -1), tileH = map->IntAttribute("tileheight", -1);
    if (width < 0 || height < 0 || tileW <= 0 || tileH <= 0 || static_cast<int64_t>(width) * height > kMaxTiles) {
        error = "map or tile size missing or out of range";
        return false;
    }
    mapSize_ = Size(static_cast<float>(width), static_cast<float>(height));
    tileSize_ = Size(static_cast<float>(tileW), static_cast<float>(tileH));
    orientation_ = map->Attribute("orientation") ? map->Attribute("orientation") : "orthogonal";
    for (const tinyxml2::XMLElement* ts = map->FirstChildElement("tileset"); ts != nullptr;
         ts = ts->NextSiblingElement("tileset")) {
        Tileset tileset;
        tileset.firstGid = ts->UnsignedAttribute("firstgid", 1);
        // A tileset without its own tile size takes the map's, which is why tileSize_ is set
        // before this loop.
        tileset.tileSize =
            Size(ts->FloatAttribute("tilewidth", tileSize_.width), ts->FloatAttribute("tileheight", tileSize_.height));
        // Negative values become 0, so the tile pitch that draw divides by (width plus spacing)
        // cannot shrink below the tile width.
        tileset.spacing = std::max(0, ts->IntAttribute("spacing", 0));
        tileset.margin = std::max(0, ts->IntAttribute("margin", 0));
        // Drawing divides by the tile width, so a tileset without a usable tile size cannot be shown.
        if (!(tileset.tileSize.width >= 1.0f && tileset.tileSize.height >= 1.0f &&
              tileset.tileSize.width < static_cast<float>(kMaxTiles) &&
              tileset.tileSize.height < static_cast<float>(kMaxTiles))) {
            // The test above asks for good values and negates the result, so a NaN, which fails
            // any ordered comparison, is refused too.
            error = "tileset tile size missing or out of range";
            return false;
        }
        if (const tinyxml2::XMLElement* image = ts->FirstChildElement("image");
            image != nullptr && image->Attribute("source") != nullptr) {
            tileset.image = resourceFolder + image->Attribute("source");
        }
        tilesets_.push_back(tileset);
    }
    for (const tinyxml2::XMLElement* el = map->FirstChildElement("layer"); el != nullptr;
         el = el->NextSiblingElement("layer")) {
        Layer layer;
        layer.name = el->Attribute("name") ? el->Attribute("name") : "";
        layer.visible = el->IntAttribute("visible", 1) != 0;
        const tinyxml2::XMLElement* data = el->FirstChildElement("data");
        const char* encoding = data != nullptr ? data->Attribute("encoding") : nullptr;
        if (data != nullptr && encoding != nullptr && std::strcmp(encoding, "csv") == 0) {
            const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height);
            if (!readCsv(data->GetText() ? data->GetText() : "", expected, layer.gids)) {
                error = "layer '" + layer.name + "' does not hold " + std::to_string(expected) + " tile ids";
                return false;
            }
        }
        // A layer in another encoding is still stored, with no ids, so that layer counts and names
        // match the file.
        layers_.push_back(std::move(layer));
    }
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // A map of 30 x 20 tiles of 32 x 32 becomes 960 x 640.
    setContentSize(Size(mapSize_.width * tileSize_.width, mapSize_.height * tileSize_.height));
    return true;
}

std::vector<std::string> TMXTiledMap::getLayerNames() const {
    std::vector<std::string> names;
    for (const Layer& layer : layers_) {
        names.push_back(layer.name);
    }
    return names;
}

// With duplicate layer names the first one answers. In a map 10 wide, (3, 2) is entry 2 * 10 + 3 =
// 23. The mask drops the top three bits, so a stored 0x80000005 is returned as 5.
uint32_t TMXTiledMap::getTileGIDAt(const std::string& layerName, int x, int y) const {
    const int w = static_cast<int>(mapSize_.width), h = static_cast<int>(mapSize_.height);
    for (const Layer& layer : layers_) {
        if (layer.name == layerName) {
            if (x < 0 || y < 0 || x >= w || y >= h || layer.gids.empty()) {
                return 0;
            }
            return layer.gids[static_cast<size_t>(y) * w + x] & kGidMask;
        }
    }
    return 0;
}

void TMXTiledMap::draw(DrawContext& context, const AffineTransform& world, bool /*worldChanged*/) {
    RenderContext* rc = RenderContext::from(context);
    if (rc == nullptr || tilesets_.empty() || orientation_ != "orthogonal") {
        return;
    }
    if (!textureTried_) {
        // Set before the load, so a missing image costs one attempt and not one per frame.
        textureTried_ = true;
        if (!tilesets_[0].image.empty()) {
            texture_ = TextureCache::getInstance()->addImage(tilesets_[0].image);
        }
    }
    if (!texture_) {
        return;
    }
    const Tileset& ts = tilesets_[0];
    const float tw = static_cast<float>(texture_->getPixelsWide()), th = static_cast<float>(texture_->getPixelsHigh());
    // The last column has no spacing after it, so one spacing is added back before dividing: a 256
    // wide texture with margin 2, spacing 2 and 32 wide tiles gives 254 / 34, cut to 7. At least 1
    // is kept because the tile id is taken modulo this number.
    const int columns =
        std::max(1, static_cast<int>((tw - 2.0f * static_cast<float>(ts.margin) + static_cast<float>(ts.spacing)) /
                                     (ts.tileSize.width + static_cast<float>(ts.spacing))));
    const int w = static_cast<int>(mapSize_.width), h = static_cast<int>(mapSize_.height);
    const Color4B color =
        detail::vertexColor(getDisplayedColor(), getDisplayedOpacity(), texture_->hasPremultipliedAlpha());
    quads_.clear();
    for (const Layer& layer : layers_) {
        if (!layer.visible || layer.gids.empty()) {
            continue;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t gid = layer.gids[static_cast<size_t>(y) * w + x] & kGidMask;
                // Skips empty cells (id 0 when firstgid is 1), and keeps the unsigned subtraction
                // below from wrapping.
                if (gid < ts.firstGid) {
                    continue;
                }
                // With firstgid 1, 7 columns, and margin 2, spacing 2 and 32 x 32 tiles, gid 10
                // becomes id 9: column 2, row 1, so its corner is at px 2 + 2 * 34 = 70 and py 2 +
                // 34 = 36.
                const uint32_t id = gid - ts.firstGid;
                const float px = ts.margin + static_cast<float>(id % columns) * (ts.tileSize.width + ts.spacing);
                const float py = ts.margin + static_cast<float>(id / columns) * (ts.tileSize.height + ts.spacing);
                const Rect uv(px / tw, py / th, ts.tileSize.width / tw, ts.tileSize.height / th);
                // Data rows run downwards while node y runs upwards, so row 0 of a 20 row map
                // lands at 19 tile heights. The box uses the map's tile size and uv the tileset's,
                // so art of a different size is scaled to the cell.
                const Rect box(x * tileSize_.width, (h - 1 - y) * tileSize_.height, tileSize_.width, tileSize_.height);
                quads_.push_back(Quad::make(box, uv, color).transformed(world));
            }
        }
    }
    QuadCommand command;
    command.globalZ = getGlobalZOrder();
    command.texture = texture_.get();
    // Has to follow the same premultiplied flag as the vertex colour above, or translucent tiles
    // would blend wrongly.
    command.blend =
        texture_->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // A bare pointer into quads_, taken after the last push_back because growth can move the
    // storage.
    command.quads = quads_.data();
    command.quadCount = quads_.size();
    rc->getRenderer().addQuads(command);
}

}  // namespace engine
