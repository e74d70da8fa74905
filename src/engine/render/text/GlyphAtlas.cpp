/*
 * Packs glyph pictures left to right on shelves of the last page and starts a new page when the
 * next picture does not fit. Adding writes to memory and widens the page's range of changed rows;
 * asking for a texture creates it from the whole page or uploads just that range.
 */
#include "engine/render/text/GlyphAtlas.h"

#include <algorithm>

namespace engine {

namespace {
// Keeps linear filtering from pulling in a neighbour's pixels.
constexpr int kPadding = 1;
}  // namespace

GlyphAtlas::Page& GlyphAtlas::newPage() {
    Page page;
    page.rgba.assign(static_cast<size_t>(pageSize_) * pageSize_ * 4, 0);
    page.shelfY = kPadding;
    page.cursorX = kPadding;
    page.dirtyTop = 0;
    page.dirtyBottom = pageSize_;
    // May reallocate pages_, so Page pointers taken earlier are no longer valid; add takes the
    // returned reference instead.
    pages_.push_back(std::move(page));
    return pages_.back();
}

// On a 512 page a first 20 x 30 picture lands at (1, 1) and moves the cursor to 22; if nothing
// taller joins it, the next shelf starts at 1 + 30 + 1 = 32.
bool GlyphAtlas::add(const uint8_t* coverage, int width, int height, int pitch, Slot& slot) {
    // A picture that passes fits on an empty page, so one new page below is enough.
    if (width < 0 || height < 0 || width + 2 * kPadding > pageSize_ || height + 2 * kPadding > pageSize_) {
        return false;
    }
    if (pages_.empty()) {
        newPage();
    }
    Page* page = &pages_.back();
    if (page->cursorX + width + kPadding > pageSize_) {
        page->shelfY += page->shelfHeight + kPadding;
        page->shelfHeight = 0;
        page->cursorX = kPadding;
    }
    if (page->shelfY + height + kPadding > pageSize_) {
        page = &newPage();
    }
    slot.page = static_cast<int>(pages_.size()) - 1;
    slot.x = page->cursorX;
    slot.y = page->shelfY;
    slot.width = width;
    slot.height = height;
    const float size = static_cast<float>(pageSize_);
    slot.uv = Rect(static_cast<float>(slot.x) / size, static_cast<float>(slot.y) / size,
                   static_cast<float>(width) / size, static_cast<float>(height) / size);
    // Null coverage reserves the slot and leaves its pixels clear.
    for (int row = 0; row < height && coverage != nullptr; ++row) {
        const uint8_t* src = coverage + static_cast<ptrdiff_t>(row) * pitch;
        uint8_t* dst = &page->rgba[(static_cast<size_t>(slot.y + row) * pageSize_ + slot.x) * 4];
        for (int col = 0; col < width; ++col) {
            std::fill_n(dst + col * 4, 4, src[col]);
        }
    }
    page->cursorX += width + kPadding;
    page->shelfHeight = std::max(page->shelfHeight, height);
    if (page->dirtyTop >= page->dirtyBottom) {
        page->dirtyTop = slot.y;
        page->dirtyBottom = slot.y + height;
    } else {
        page->dirtyTop = std::min(page->dirtyTop, slot.y);
        page->dirtyBottom = std::max(page->dirtyBottom, slot.y + height);
    }
    return true;
}

Texture2D* GlyphAtlas::getTexture(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) {
        return nullptr;
    }
    Page& page = pages_[static_cast<size_t>(index)];
    if (!page.texture) {
        page.texture = Texture2D::createWithRGBA(page.rgba.data(), pageSize_, pageSize_, true);
        page.dirtyTop = page.dirtyBottom = 0;
    } else if (page.dirtyTop < page.dirtyBottom) {
        // Rows are sent at full page width, so the source is one contiguous block.
        page.texture->updateRGBA(0, page.dirtyTop, pageSize_, page.dirtyBottom - page.dirtyTop,
                                 &page.rgba[static_cast<size_t>(page.dirtyTop) * pageSize_ * 4]);
        page.dirtyTop = page.dirtyBottom = 0;
    }
    return page.texture.get();
}

void GlyphAtlas::releaseTextures() {
    for (Page& page : pages_) {
        // The changed range needs no reset, since a missing texture is rebuilt from all pixels.
        page.texture.reset();
    }
}

}  // namespace engine
