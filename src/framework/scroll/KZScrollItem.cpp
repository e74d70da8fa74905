/*
 * Wraps nodes as scroll cells: one factory takes a ready node, the other makes a sprite per file
 * and passes it to the first.
 */
#include "framework/scroll/KZScrollItem.h"

#include "framework/nodes/KZSprite.h"

namespace framework {

KZScrollItem* KZScrollItem::create(KZBase* content, float width, float height) {
    if (content == nullptr) {
        return nullptr;
    }
    auto* item = new KZScrollItem();
    item->content_ = content;
    item->width_ = width;
    item->height_ = height;
    item->autorelease();
    return item;
}

KZScrollItems KZScrollItem::create(const std::vector<std::string>& files, float x, float y, float scale) {
    KZScrollItems items;
    for (size_t i = 0; i < files.size(); ++i) {
        KZSprite* sprite = KZSprite::create(files[i], true);
        if (sprite == nullptr) {
            continue;
        }
        // The tag is the index in files, so a skipped file leaves a gap: if the second of three
        // fails, the tags are 0 and 2.
        sprite->setTag(static_cast<int>(i));
        sprite->setPosition(x, y);
        sprite->setScale(scale);
        const engine::Size size = sprite->getContentScaleSize();
        items.emplace_back(create(sprite, size.width, size.height));
    }
    return items;
}

}  // namespace framework
