#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"

namespace engine {

/// Glyph pictures packed on square pages in rows (shelves). Pages are kept in memory as premultiplied white
/// RGBA (coverage in every channel) and uploaded when their texture is asked for, so packing and measuring need no
/// GL context.
class GlyphAtlas {
public:
    explicit GlyphAtlas(int pageSize = 512) : pageSize_(pageSize) {}

    struct Slot {
        int page = 0;
        /// Region in pixels on the page.
        int x = 0, y = 0, width = 0, height = 0;
        /// The same region in 0..1 texture coordinates.
        Rect uv;
    };
    /// Copies an 8-bit coverage bitmap (pitch bytes per row, top row first) onto a page. Returns false when the
    /// picture is larger than a page.
    bool add(const uint8_t* coverage, int width, int height, int pitch, Slot& slot);

    int getPageCount() const { return static_cast<int>(pages_.size()); }
    int getPageSize() const { return pageSize_; }
    /// The page's texture, with pending glyphs uploaded; null for an unknown page.
    Texture2D* getTexture(int page);
    /// Drops the textures (the pixels stay, and are uploaded again on the next request).
    void releaseTextures();

private:
    struct Page {
        std::vector<uint8_t> rgba;
        RefPtr<Texture2D> texture;
        int shelfY = 0, shelfHeight = 0, cursorX = 0;
        int dirtyTop = 0, dirtyBottom = 0;  // rows still to upload, [top, bottom)
    };
    Page& newPage();

    int pageSize_;
    std::vector<Page> pages_;
};

}  // namespace engine
