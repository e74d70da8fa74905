#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "framework/touch/KZBase.h"

namespace framework {

class KZScrollItem;
using KZScrollItems = std::vector<engine::RefPtr<KZScrollItem>>;

/// One entry of a scroll layer: a framework node (not retained by the item; the layer holds it as a child) and
/// the size of the cell it occupies along and across the axis.
class KZScrollItem : public engine::Ref {
public:
    /// Null for a null content.
    static KZScrollItem* create(KZBase* content, float width, float height);
    /// One item per file: a KZSprite of the file tagged with its index, at (x, y), scaled by `scale`, its cell the
    /// sprite's scaled size. Files that cannot be made are skipped.
    static KZScrollItems create(const std::vector<std::string>& files, float x, float y, float scale);

    KZBase* getContentBase() const { return content_; }
    engine::Node* getContentNode() const { return content_->nodeInstance(); }
    float getWidth() const { return width_; }
    float getHeight() const { return height_; }
    void setSize(float width, float height) {
        width_ = width;
        height_ = height;
    }

private:
    KZBase* content_ = nullptr;
    float width_ = 0.0f;
    float height_ = 0.0f;
};

}  // namespace framework
