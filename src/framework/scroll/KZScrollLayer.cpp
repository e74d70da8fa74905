/*
 * Scrolls a row or column of item nodes by moving the layer itself, so its position in the parent
 * is the scroll position. An init call turns nodes into cells and measures the content, from which
 * the page count and both end positions follow. Touch events drive the drag, and its release goes
 * to updateScrollPosition, which turns a page, flings the content or settles it back inside the
 * ends. With lazy loading, the pages around the target are loaded and shown, and the item range
 * recorded then also limits what visitContent draws.
 */
#include "framework/scroll/KZScrollLayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "framework/utils/KZUtils.h"

namespace framework {

using engine::Node;
using engine::Rect;
using engine::Vec2;

// Shared by all layers and appended to the schedule keys of removeItem and insertItem, so that two
// changes running at the same time have different keys and each keeps its own completion step.
int KZScrollLayer::s_scheduleNo = 0;

namespace {
// Small enough that a float holds every whole page number up to it exactly and the casts to int
// cannot overflow.
constexpr float kMaxPages = 1e6f;
}  // namespace

namespace {

template <typename T>
T* makeLayer() {
    // The layer is returned autoreleased, so a caller that wants to keep it must retain it or add
    // it to a parent.
    auto* layer = new T();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool finiteRect(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

}  // namespace

KZHScrollLayer* KZHScrollLayer::create() {
    return makeLayer<KZHScrollLayer>();
}

KZVScrollLayer* KZVScrollLayer::create() {
    return makeLayer<KZVScrollLayer>();
}

// Dragging is allowed along one axis only. The layer itself takes no clicks; those belong to the
// items, which initWithItems connects to itemClicked.
KZScrollLayer::KZScrollLayer(bool horizontal) : horizontal_(horizontal) {
    setMoveAble(true);
    setClickAble(false);
    setRelativeMove(false);
    setMoveEffect(false);
    setTouchSwallowsTouches(true);
    setHorizontalMove(horizontal);
    setVerticalMove(!horizontal);
}

KZScrollLayer::~KZScrollLayer() = default;

// Out-of-range indices give null, which lets callers pass the "nothing selected" values -1 and -2
// without a check of their own.
KZScrollItem* KZScrollLayer::getItem(int index) const {
    return index >= 0 && index < getItemCount() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// -- building ------------------------------------------------------------------------------------------------

bool KZScrollLayer::initWithItems(const KZScrollItems& items, const Rect& scrollRect, const Rect* touchRect,
                                  bool lazyLoad, uint8_t effectOpacity, const engine::Color3B& effectColor,
                                  bool itemClickAble, bool itemTouchAcross, bool clip, float itemSpace,
                                  float firstOffset) {
    // insertItem reads this flag to know where the first cell starts: at the scroll rectangle
    // here, at the layer's own edge after initWithSubNodes.
    fromSubNodes_ = false;
    // A broken rectangle (NaN from a layout) is taken as empty rather than poisoning every position.
    scrollRect_ = finiteRect(scrollRect) ? scrollRect : Rect::ZERO;
    touchRect_ = touchRect != nullptr && finiteRect(*touchRect) ? *touchRect : scrollRect_;
    lazyLoad_ = lazyLoad;
    preSelectedItem_ = -2;
    selectedItem_ = -1;
    setCustomizeTouchRect(touchRect_, true);
    itemSpace_ = std::max(0.0f, std::isfinite(itemSpace) ? itemSpace : 0.0f);
    if (!std::isfinite(firstOffset)) {
        firstOffset = 0.0f;
    }
    // The caller may pass the current list back in: keep the nodes alive across the clean-up.
    const KZScrollItems keep = items;
    // Items do not retain their nodes, so copying the item list is not enough: without these
    // references removeAllChildrenWithCleanup below could destroy a node that is about to be added
    // again.
    std::vector<engine::RefPtr<Node>> nodes;
    for (const auto& item : keep) {
        if (item) {
            nodes.emplace_back(item->getContentNode());
        }
    }
    // Clearing is possible only because keep is a copy; items may refer to items_ itself. Null
    // entries are dropped here, so the rest of the class uses the entries without checking them.
    items_.clear();
    for (const auto& item : keep) {
        if (item) {
            items_.push_back(item);
        }
    }
    removeAllChildrenWithCleanup(true);
    // -1 means that no lazy range is known, so the next lazyLoadPage goes through the whole list
    // instead of trusting indices of the old one.
    rangeFirst_ = rangeLast_ = -1;
    contentWidth_ = contentHeight_ = 0.0f;
    pageCount_ = currentPage_ = lastNotifiedPage_ = 0.0f;
    firstPageLoaded_ = false;
    if (items_.empty()) {
        return true;
    }
    if (clip) {
        setClipArea(scrollRect_, true);
    }
    // The cursor is the leading edge of the next cell. A row grows to the right from the left
    // edge; a column grows downwards from the top edge, because y points up. In both cases
    // firstOffset moves the start inwards.
    float cursor =
        horizontal_ ? scrollRect_.origin.x + firstOffset : scrollRect_.origin.y + scrollRect_.size.height - firstOffset;
    if (horizontal_) {
        contentHeight_ = scrollRect_.size.height;
    } else {
        contentWidth_ = scrollRect_.size.width;
    }
    const int priority = getTouchPriority();
    for (size_t i = 0; i < items_.size(); ++i) {
        KZScrollItem& item = *items_[i];
        KZBase* base = item.getContentBase();
        Node* node = item.getContentNode();
        node->setTag(static_cast<int>(i));
        float anchorOffset = 0.0f;
        // With a gap the node is anchored by its leading edge and put right at the cursor: cells
        // of 100 with a gap of 10 start at 0, 110 and 220. Without a gap the node keeps its anchor
        // and the position makes up for it: an anchor of 0.5 puts cells of 100 at 50, 150 and 250.
        if (itemSpace_ > 0.0f) {
            const Vec2 a = node->getAnchorPoint();
            node->setAnchorPoint(horizontal_ ? Vec2(0.0f, a.y) : Vec2(a.x, 1.0f));
        } else {
            anchorOffset = horizontal_ ? item.getWidth() * node->getAnchorPoint().x
                                       : item.getHeight() * (1.0f - node->getAnchorPoint().y);
        }
        // The gap is added after the last item as well, so three cells of 100 with a gap of 10
        // give a content length of 330, not 320.
        const float step = cellLength(item) + itemSpace_;
        if (horizontal_) {
            node->setPositionX(cursor + anchorOffset);
            cursor += step;
            contentWidth_ += step;
        } else {
            node->setPositionY(cursor - anchorOffset);
            cursor -= step;
            contentHeight_ += step;
        }
        // Must follow the placement above, so that what is saved includes the position in the
        // list.
        base->saveCurrentProperties();
        // The items lie on top of the layer. If they swallowed touches, a drag that starts on an
        // item would not reach the layer and could not scroll it.
        base->setTouchSwallowsTouches(false);
        if (priority != 0) {
            base->setTouchPriority(priority - 1);
        }
        base->setClickAble(itemClickAble);
        // Full opacity and white would change nothing on a press, so this pair means that no press
        // effect is wanted.
        if (effectOpacity == 255 && effectColor == engine::Color3B::WHITE) {
            base->noClickMoveEffect();
        } else {
            base->setEffectOpacity(effectOpacity);
            base->setEffectColor(effectColor);
        }
        if (hasItemSelectedLook_) {
            base->setSelectedSpriteSuffix(itemSelectedSuffix_.c_str(), itemSelectedFile_.c_str(), false);
        }
        // Stretches the item's hit area over the full touch rectangle across the axis. The
        // rectangle is taken relative to the node: with touchRect_ starting at y 100 and the node
        // at y 250 it starts at -150.
        if (itemTouchAcross && dynamic_cast<KZLayer*>(node) != nullptr) {
            const Vec2 p = node->getPosition();
            base->setCustomizeTouchRect(
                horizontal_ ? Rect(-anchorOffset, touchRect_.origin.y - p.y, item.getWidth(), touchRect_.size.height)
                            : Rect(touchRect_.origin.x - p.x, -anchorOffset, touchRect_.size.width, item.getHeight()),
                true);
        }
        if (itemClickAble) {
            base->setOnClick([this](Node* n, KZTouchEvent& e) { itemClicked(n, e); });
        }
        addChild(node);
    }
    // Cells are measured in the layer's own units, but the scroll limits are compared with its
    // position in the parent, so the lengths take on the layer's scale here. The page count needs
    // the scaled values and therefore comes after.
    contentWidth_ *= getScaleX();
    contentHeight_ *= getScaleY();
    computePageCount();
    return true;
}

// A remainder counts as a page of its own only above 5 percent of the window. With a window of
// 400, a length of 1000 gives 2.5 and so 3 pages, while 810 gives 2.025 and stays at 2. It also
// goes back to page 0 and lets loadFirstPageOnce run again.
void KZScrollLayer::computePageCount() {
    const float l = contentLength();
    const float v = viewLength();
    // Written as a negation so that a NaN window length is caught together with zero and negative
    // ones, before the division.
    if (!(v > 0.0f) || !std::isfinite(l)) {
        pageCount_ = items_.empty() ? 0.0f : 1.0f;
    } else {
        const float ratio = l / v;
        pageCount_ = std::floor(ratio) + (ratio - std::floor(ratio) > 0.05f ? 1.0f : 0.0f);
        // Pages are counted in ints elsewhere; a window of almost no size must not overflow them.
        pageCount_ = std::min(pageCount_, kMaxPages);
    }
    currentPage_ = lastNotifiedPage_ = 0.0f;
    firstPageLoaded_ = false;
}

// Builds the list from children that are already placed, for example by a layout. They keep their
// positions; only the cells are worked out from them, and the layer's present position becomes the
// one of the first page.
bool KZScrollLayer::initWithSubNodes(bool clip) {
    fromSubNodes_ = true;
    scrollRect_ = getBoundingBox();
    if (clip) {
        setClipArea(scrollRect_, true);
    }
    touchRect_ = scrollRect_;
    setCustomizeTouchRect(touchRect_, true);
    selectedItem_ = -1;
    preSelectedItem_ = -2;
    items_.clear();
    rangeFirst_ = rangeLast_ = -1;
    std::vector<Node*> children;
    for (Node* child : getChildren()) {
        // Other children stay in the layer but do not become items. As they then outnumber the
        // items, visitContent walks all the children.
        if (KZBase::convertToKZBase(child) != nullptr) {
            children.push_back(child);
        }
    }
    // Puts the children in reading order: left to right, or top to bottom by their upper edge.
    // Cell borders are computed from neighbours, so this has to come first. Children with equal
    // edges keep their child order.
    std::stable_sort(children.begin(), children.end(), [this](Node* a, Node* b) {
        return horizontal_ ? a->getBoundingBox().getMinX() < b->getBoundingBox().getMinX()
                           : a->getBoundingBox().getMaxY() > b->getBoundingBox().getMaxY();
    });
    const int priority = getTouchPriority();
    const float layerHeight = getContentSize().height;
    float largestMaxX = 0.0f, smallestMinY = 99999.0f;
    for (size_t i = 0; i < children.size(); ++i) {
        Node* child = children[i];
        KZBase* base = KZBase::convertToKZBase(child);
        base->setTouchSwallowsTouches(false);
        if (priority != 0) {
            base->setTouchPriority(priority - 1);
        }
        // Neighbouring cells meet in the middle of the gap between their boxes, so no space is
        // left between them. In a row with boxes from 10 to 90 and from 110 to 200, the first cell
        // runs from 0 to 100 and the second from 100 to 200.
        const Rect box = child->getBoundingBox();
        float start = 0.0f, end = 0.0f;
        if (horizontal_) {
            start = i == 0 ? 0.0f : (children[i - 1]->getBoundingBox().getMaxX() + box.getMinX()) * 0.5f;
            end = i + 1 == children.size() ? box.getMaxX()
                                           : (box.getMaxX() + children[i + 1]->getBoundingBox().getMinX()) * 0.5f;
        } else {
            start = i == 0 ? layerHeight : (children[i - 1]->getBoundingBox().getMinY() + box.getMaxY()) * 0.5f;
            end = i + 1 == children.size() ? box.getMinY()
                                           : (box.getMinY() + children[i + 1]->getBoundingBox().getMaxY()) * 0.5f;
        }
        child->setTag(static_cast<int>(i));
        items_.emplace_back(horizontal_ ? KZScrollItem::create(base, end - start, layerHeight)
                                        : KZScrollItem::create(base, getContentSize().width, start - end));
        largestMaxX = std::max(largestMaxX, box.getMaxX());
        smallestMinY = std::min(smallestMinY, box.getMinY());
    }
    if (horizontal_) {
        contentWidth_ = largestMaxX * getScaleX();
        contentHeight_ = scrollRect_.size.height;
    } else {
        contentWidth_ = scrollRect_.size.width;
        // A column hangs down from the top of the layer, so lower children have a negative y. At
        // scale 1, a height of 500 and a lowest edge at -300 give a content height of 800.
        contentHeight_ = scrollRect_.size.height - smallestMinY * getScaleY();
    }
    firstPagePosition_ = getPosition();
    computePageCount();
    return true;
}

void KZScrollLayer::setScrollRect(const Rect& rect) {
    scrollRect_ = touchRect_ = finiteRect(rect) ? rect : Rect::ZERO;
    setCustomizeTouchRect(touchRect_, true);
    // The clip state is read before the area is set and put back afterwards, so that changing the
    // rectangle does not switch clipping on for a layer that had it off.
    const bool clipped = isClipAreaEnabled();
    setClipArea(scrollRect_, true);
    setClipEnabled(clipped);
    updateScrollPosition(0.0f, 0);
}

// The position has to be stored first: setScrollRect ends by settling the layer against limits
// that are computed from it.
void KZScrollLayer::resetScrollRectWithBoundingBox() {
    firstPagePosition_ = getPosition();
    setScrollRect(getBoundingBox());
}

// Widens the range in which the layer may rest, before the first item and after the last. The
// update then pulls the layer back if the new limits leave it outside.
void KZScrollLayer::setScrollFirstLastSpace(float first, float last) {
    firstSpace_ = first;
    lastSpace_ = last;
    updateScrollPosition(0.0f, 0);
}

// Replaces the measured length, in parent units with the layer's scale included. It neither moves
// the layer nor counts pages, and the next refreshScrollContent, which also runs after an
// insertion or removal, overwrites it.
void KZScrollLayer::setScrollContentLength(float length) {
    (horizontal_ ? contentWidth_ : contentHeight_) = length;
}

// Measures the length again from the cells, to be called when items or their sizes have changed.
// While scrolling is paused the layer is not moved, even if it now lies beyond an end.
void KZScrollLayer::refreshScrollContent() {
    float total = 0.0f;
    for (const auto& item : items_) {
        total += cellLength(*item) + itemSpace_;
    }
    (horizontal_ ? contentWidth_ : contentHeight_) = total * mainScale();
    if (!paused_) {
        updateScrollPosition(0.0f, 0);
    }
}

void KZScrollLayer::setBackground(Node* node, float x, float y) {
    if (background_) {
        background_->removeFromParentAndCleanup(true);
    }
    background_ = node;
    if (node != nullptr) {
        node->setPosition(x, y);
        // The low z-order puts the node in the group that visitContent draws before the items.
        // Null only removes the old background.
        addChild(node, -1000);
    }
}

void KZScrollLayer::lockLayerJsonBackground() {
    if (!hasProtectedNode()) {
        return;
    }
    lastBackgroundTransform_ = engine::AffineTransform(0, 0, 0, 0, NAN, NAN);  // forces the first placement
    // An interval of 0 runs this every frame. The comparison makes it cheap while the layer rests,
    // and since NaN equals nothing, not even itself, the first run gets past it.
    schedule(
        [this](float) {
            const engine::AffineTransform& t = getNodeToParentTransform();
            const engine::AffineTransform& l = lastBackgroundTransform_;
            if (t.a == l.a && t.b == l.b && t.c == l.c && t.d == l.d && t.tx == l.tx && t.ty == l.ty) {
                return;
            }
            lastBackgroundTransform_ = t;
            const Vec2 centre(scrollRect_.getMidX(), scrollRect_.getMidY());
            // The centre is fixed in the parent's space, so its local position has to change
            // against the scroll to keep the background still: at scale 1, with the layer at x
            // -200 and the centre at 400, the local x is 600.
            const Vec2 local = getParent() != nullptr ? convertToNodeSpace(getParent()->convertToWorldSpace(centre))
                                                      : getParentToNodeTransform().apply(centre);
            for (Node* child : getProtectedNode()->getChildren()) {
                if (child->getTag() == kBackgroundTag) {
                    child->setPosition(local);
                }
            }
        },
        "KZScrollBackground", 0.0f);
}

// Only stores the look; initWithItems hands it to the items, so this has to be called before it.
// Without a suffix the look is off, even when a file name is given.
void KZScrollLayer::setSpriteItemSelectedSuffix(const char* suffix, const char* fileName) {
    itemSelectedSuffix_ = suffix != nullptr ? suffix : "";
    itemSelectedFile_ = fileName != nullptr ? fileName : "";
    hasItemSelectedLook_ = !itemSelectedSuffix_.empty();
}

// Hands over the page count and the present page at once, so it belongs after the items are set. A
// node that is no KZPageIndicator is remembered but gets no page updates.
void KZScrollLayer::setPageChangedTrackbar(Node* indicator) {
    indicatorNode_ = indicator;
    indicator_ = dynamic_cast<KZPageIndicator*>(indicator);
    if (indicator_ != nullptr) {
        indicator_->setPageCount(static_cast<int>(pageCount_));
        indicator_->setSelectedPage(static_cast<int>(currentPage_));
    }
}

// -- hit test and dragging -----------------------------------------------------------------------------------

Vec2 KZScrollLayer::parentPointOf(engine::Touch* touch) const {
    const Vec2 world = touch->getLocation();
    return getParent() != nullptr ? getParent()->convertToNodeSpace(world) : world;
}

bool KZScrollLayer::containsTouchLocation(engine::Touch* touch) {
    if (hasCustomizeTouchRect() && isCustomizeTouchRectInNode()) {
        // The hit area is in the parent's space, so it stays where it is while the content moves.
        return getCustomizeTouchRect().containsPoint(parentPointOf(touch));
    }
    return KZLayer::containsTouchLocation(touch);
}

bool KZScrollLayer::doEventTouchAble(Node* node, KZTouchEvent& event) {
    // A finger put down catches content that is still gliding. The point stored next is the start
    // from which the first drag step is measured.
    stopActionByTag(kScrollActionTag);
    lastTouchPoint_ = parentPointOf(event.touch);
    return KZLayer::doEventTouchAble(node, event);
}

// Adds the resistance beyond the ends by changing the target in the event before the base class
// handles it. Inside the limits the event stays as it came. With setLimitScroll on nothing is done
// here, as the layer then has a fixed movable rectangle.
bool KZScrollLayer::doEventWillMoveTo(Node* node, KZTouchEvent& event) {
    if (!limitScroll_) {
        Vec2 p = parentPointOf(event.touch);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            // Falling back to the last point makes the step 0, so an unusable touch position moves
            // nothing and is not stored either.
            p = lastTouchPoint_;
        }
        const float step = horizontal_ ? p.x - lastTouchPoint_.x : p.y - lastTouchPoint_.y;
        lastTouchPoint_ = p;
        const float h = mainPosition();
        const float lo = getMinPosition(), hi = getMaxPosition();
        if (h < lo || h > hi) {
            // Beyond an end the content follows the finger less the farther out it is.
            const float bound = h < lo ? lo : hi;
            // The step shrinks by 50 / (distance + 50). A finger step of 10 moves the content by 5
            // when it is 50 beyond the end, and by 2.5 when it is 150 beyond.
            const float target = h + step * 50.0f / (std::fabs(h - bound) + 50.0f);
            (horizontal_ ? event.x : event.y) = target;
        }
    }
    return KZLayer::doEventWillMoveTo(node, event);
}

void KZScrollLayer::doEventMoveEnded(Node* node, KZTouchEvent& event) {
    KZLayer::doEventMoveEnded(node, event);
    // A layer that was paused or disabled during the drag stays where it was released, without a
    // fling or a pull back.
    if (isEnabled() && !paused_) {
        updateScrollPosition(horizontal_ ? event.worldOffsetX : event.worldOffsetY, event.elapsedMs);
    }
}

void KZScrollLayer::doEventScrollStoped(Node* /*node*/) {
    if (onScrollStopped_) {
        onScrollStopped_(this);
    }
}

// -- limits and release --------------------------------------------------------------------------------------

float KZScrollLayer::getMinPosition() const {
    if (horizontal_) {
        return std::min(firstPagePosition_.x, firstPagePosition_.x - (contentWidth_ - scrollRect_.size.width)) -
               lastSpace_;
    }
    return firstPagePosition_.y - firstSpace_;
}

// The counterpart of getMinPosition with the roles swapped: the first page for a row, the last one
// for a column. A column with the first page at 0, a content of 1000 and a window of 400 ends at
// 600 plus lastSpace_.
float KZScrollLayer::getMaxPosition() const {
    if (horizontal_) {
        return firstPagePosition_.x + firstSpace_;
    }
    return std::max(firstPagePosition_.y, firstPagePosition_.y + contentHeight_ - scrollRect_.size.height) + lastSpace_;
}

Vec2 KZScrollLayer::getLastPagePosition() const {
    return horizontal_ ? Vec2(getMinPosition(), getPositionY()) : Vec2(getPositionX(), getMaxPosition());
}

// Scroll movements go through here so that at most one runs under the tag; two at once would both
// set the position. The tag is also how a new touch finds and stops the movement.
void KZScrollLayer::runScrollAction(engine::FiniteTimeAction* action) {
    stopActionByTag(kScrollActionTag);
    action->setTag(kScrollActionTag);
    runAction(action);
}

// Decides where the layer goes after a release. An elapsed time of 0, as passed after a change of
// size or spacing, can never count as a fling, so such calls only pull the layer back inside its
// ends or report that it stands still.
void KZScrollLayer::updateScrollPosition(float offset, std::int64_t elapsedMs) {
    // With page animation off the layer is placed by showPage alone, so nothing is settled here
    // and no stop is reported.
    if (!pageScrollAni_) {
        return;
    }
    if (!std::isfinite(offset)) {
        offset = 0.0f;
    }
    if (paging_) {
        // A horizontal swipe to the left (negative) shows the next page; a vertical one downwards the previous.
        if (offset < -100.0f) {
            horizontal_ ? showNextPage() : showPrevPage();
        } else if (offset > 100.0f) {
            horizontal_ ? showPrevPage() : showNextPage();
        } else {
            // A swipe of at most 100 either way is too short to turn the page, so the current one
            // slides back into place.
            showCurrPage(true);
        }
        return;
    }
    const float cur = mainPosition();
    const float lo = getMinPosition(), hi = getMaxPosition();
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    const float w = horizontal_ ? win.width : win.height;
    auto stopped = [this] { doEventScrollStoped(this); };
    // Where the layer will come to rest, not where it is now; the lazy loading at the end depends
    // on it.
    float finalPosition = cur;
    if (elapsedMs >= 1 && elapsedMs <= 299 && std::fabs(offset) > 30.0f) {
        // Whole-number division: a swipe of 50 ms gives 4, one of 150 ms gives 1, and above 200 ms
        // it is 0, which leaves the target at the present position. So 60 units in 50 ms carry the
        // content 240 further.
        const float boost = static_cast<float>(200 / elapsedMs);
        const float target = std::clamp(cur + boost * offset, lo - w, hi + w);
        if (target < lo || target > hi) {
            // A fling past an end first runs 50 beyond it and then eases back to the end.
            const float overshoot = target < lo ? lo - 50.0f : hi + 50.0f;
            const float end = target < lo ? lo : hi;
            // With limited scrolling the overshoot would leave the permitted range, so an empty
            // delay takes its place in the sequence.
            engine::FiniteTimeAction* out =
                limitScroll_ ? static_cast<engine::FiniteTimeAction*>(engine::DelayTime::create(0.0f))
                             : engine::EaseSineIn::create(engine::MoveTo::create(0.1f, withMain(overshoot)));
            runScrollAction(
                engine::Sequence::create({out, engine::EaseSineOut::create(engine::MoveTo::create(0.3f, withMain(end))),
                                          engine::CallFunc::create(stopped)}));
            finalPosition = end;
        } else {
            runScrollAction(
                engine::Sequence::create({engine::EaseSineOut::create(engine::MoveTo::create(0.3f, withMain(target))),
                                          engine::CallFunc::create(stopped)}));
            finalPosition = target;
        }
    } else if (cur < lo || cur > hi) {
        const float end = cur < lo ? lo : hi;
        runScrollAction(
            engine::Sequence::create({engine::EaseSineOut::create(engine::MoveTo::create(0.2f, withMain(end))),
                                      engine::CallFunc::create(stopped)}));
        finalPosition = end;
    } else {
        doEventScrollStoped(this);
    }
    if (lazyLoad_) {
        // Loads around the resting place while the animation is still on its way, so the items are
        // there when it arrives. The cast drops the fraction, but lazyLoadPage also takes in the
        // next page: at 2.6, page 3 is covered too.
        lazyLoadPage(static_cast<int>(getPageFromPosition(finalPosition)), true);
    }
}

// -- items ---------------------------------------------------------------------------------------------------

void KZScrollLayer::itemClicked(Node* node, KZTouchEvent& event) {
    // A press on the part of an item scrolled out of the window does not count.
    if (event.touch == nullptr || !touchRect_.containsPoint(parentPointOf(event.touch))) {
        return;
    }
    if (onItemClick_) {
        onItemClick_(node, event);
    }
}

// Keeps the rule that a node's tag is its index in items_. It has to run after a change of order
// that does not set the tags itself.
void KZScrollLayer::retag() {
    for (size_t i = 0; i < items_.size(); ++i) {
        items_[i]->getContentNode()->setTag(static_cast<int>(i));
    }
}

// The list and the tags change at once, while the later nodes slide into the gap over the
// duration. The content length and the callback wait for the end of the slide. An index out of
// range does nothing and the callback is not called.
void KZScrollLayer::removeItem(int index, float duration, bool removeNode, ScrollStoppedCallback callback) {
    if (index < 0 || index >= getItemCount()) {
        return;
    }
    // This reference keeps the item alive after the erase below. The step is the cell plus the
    // gap: a cell of 100 with a gap of 10 moves the later items by 110.
    engine::RefPtr<KZScrollItem> removed = items_[static_cast<size_t>(index)];
    const float step = cellLength(*removed) + itemSpace_;
    for (int i = index + 1; i < getItemCount(); ++i) {
        KZScrollItem& item = *items_[static_cast<size_t>(i)];
        Node* node = item.getContentNode();
        KZBase* base = item.getContentBase();
        node->setTag(i - 1);
        node->runAction(engine::Sequence::create(
            {engine::MoveBy::create(duration, horizontal_ ? Vec2(-step, 0.0f) : Vec2(0.0f, step)),
             engine::CallFunc::create([base] { base->saveCurrentPosition(); })}));
    }
    if (removeNode) {
        removed->getContentNode()->removeFromParent();
    }
    items_.erase(items_.begin() + index);
    // The indices have shifted, so the old lazy range no longer describes the same items.
    rangeFirst_ = rangeLast_ = -1;
    scheduleOnce(
        [this, callback](float) {
            refreshScrollContent();
            if (callback) {
                callback(this);
            }
        },
        duration, "scrollRemoveItemKey" + std::to_string(++s_scheduleNo));
}

void KZScrollLayer::removeItem(KZScrollItem* item, float duration, bool removeNode, ScrollStoppedCallback callback) {
    int index = -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == item) {
            index = static_cast<int>(i);
            break;
        }
    }
    // An item that is not in the list leaves the index at -1, which the index version turns away.
    removeItem(index, duration, removeNode, std::move(callback));
}

void KZScrollLayer::removeItem(Node* node, float duration, bool removeNode, ScrollStoppedCallback callback) {
    const int index = getItemIndex(node);
    // Makes sure that the entry found really holds this node, so that a node from elsewhere cannot
    // remove an item that happens to share its index.
    if (getItem(index) == nullptr || getItem(index)->getContentNode() != node) {
        return;
    }
    removeItem(index, duration, removeNode, std::move(callback));
}

// Enters the item into the list at once and opens a gap for it, but adds its node only after delay
// plus duration. The returned position is where the node will then be, so a caller can animate
// something towards it in the meantime.
float KZScrollLayer::insertItem(int index, KZScrollItem* item, float duration, ScrollStoppedCallback callback,
                                float delay) {
    if (item == nullptr) {
        return 0.0f;
    }
    // An index outside the list means its nearest end: 9 in a list of 4 items appends.
    index = std::clamp(index, 0, getItemCount());
    float before = 0.0f;
    for (int i = 0; i < index; ++i) {
        before += cellLength(*items_[static_cast<size_t>(i)]);
    }
    items_.insert(items_.begin() + index, engine::RefPtr<KZScrollItem>(item));
    rangeFirst_ = rangeLast_ = -1;
    // The scheduled step below holds this reference, since the item does not own its node and
    // nothing else may keep it alive until then.
    engine::RefPtr<Node> node(item->getContentNode());
    const float sign = horizontal_ ? 1.0f : -1.0f;
    const float origin = horizontal_ ? (fromSubNodes_ ? 0.0f : scrollRect_.origin.x)
                                     : (fromSubNodes_ ? getContentSize().height : scrollRect_.getMaxY());
    const float halfNode = (horizontal_ ? node->getContentSize().width * node->getScaleX()
                                        : node->getContentSize().height * node->getScaleY()) *
                           0.5f;
    const float cell = cellLength(*item);
    float position = 0.0f;
    // The first and the last node sit flush with the outer edge of their cell, the others in the
    // middle of it. Inserting a cell of 80 at index 1 of a row, behind one cell of 100 with the
    // origin at 0, gives 100 + 40 = 140.
    if (index == 0) {
        position = origin + sign * halfNode;
    } else if (index == getItemCount() - 1) {
        position = origin + sign * (before + cell - halfNode);
    } else {
        position = origin + sign * (before + cell * 0.5f);
    }
    node->setTag(index);
    for (int i = index + 1; i < getItemCount(); ++i) {
        KZScrollItem& later = *items_[static_cast<size_t>(i)];
        Node* n = later.getContentNode();
        KZBase* base = later.getContentBase();
        n->setTag(i);
        n->runAction(engine::Sequence::create(
            {engine::DelayTime::create(delay),
             engine::MoveBy::create(duration, horizontal_ ? Vec2(cell, 0.0f) : Vec2(0.0f, -cell)),
             engine::CallFunc::create([base] { base->saveCurrentPosition(); })}));
    }
    KZBase* base = item->getContentBase();
    scheduleOnce(
        [this, node, base, position, callback](float) {
            if (node->getParent() != this) {
                if (node->getParent() != nullptr) {
                    // Removed without clean-up because the node is about to be used again, so its
                    // running actions are not thrown away. A node that already is a child of this
                    // layer is only moved.
                    node->removeFromParentAndCleanup(false);
                }
                addChild(node.get());
            }
            if (horizontal_) {
                node->setPositionX(position);
            } else {
                node->setPositionY(position);
            }
            base->saveCurrentPosition();
            // Comes after the node is in place, since this may start a settling movement of the
            // whole layer.
            refreshScrollContent();
            if (callback) {
                callback(this);
            }
        },
        delay + duration, "scrollInsertItemKey" + std::to_string(++s_scheduleNo));
    return position;
}

// The item count is read before the insertion, so it is the index behind the last item.
float KZScrollLayer::addItem(KZScrollItem* item, float duration, ScrollStoppedCallback callback, float delay) {
    return insertItem(getItemCount(), item, duration, std::move(callback), delay);
}

// Accepts any index: one outside the list, such as -1, only clears the selection. The old item is
// switched off before the new one is switched on, so selecting the same item again leaves it
// selected.
void KZScrollLayer::setSelectedItem(int index) {
    preSelectedItem_ = selectedItem_;
    if (KZScrollItem* previous = getItem(selectedItem_)) {
        previous->getContentBase()->setIsSelected(false);
    }
    selectedItem_ = index;
    if (KZScrollItem* item = getItem(index)) {
        item->getContentBase()->setIsSelected(true);
    }
}

float KZHScrollLayer::getItemScrollPosition(int index) {
    float s = 0.0f;
    for (int i = 0; i <= index && i < getItemCount(); ++i) {
        s += (items_[static_cast<size_t>(i)]->getWidth() + itemSpace_) * getScaleX();
    }
    return -std::max(s, getMinPosition());
}

// The sum includes the cell at index itself: with cells of 100, no gap and scale 1, index 1 gives
// 200. The result never exceeds the end of the content, and a negative index gives a sum of 0.
float KZVScrollLayer::getItemScrollPosition(int index) {
    float s = 0.0f;
    for (int i = 0; i <= index && i < getItemCount(); ++i) {
        s += (items_[static_cast<size_t>(i)]->getHeight() + itemSpace_) * getScaleY();
    }
    return std::min(s, getMaxPosition());
}

// -- pages ---------------------------------------------------------------------------------------------------

void KZScrollLayer::getPageItems(int page, int& first, int& last, float& position) {
    first = last = -1;
    position = 0.0f;
    if (items_.empty()) {
        return;
    }
    const float v = viewLength();
    // One unit short of the real end, so that rounding in the sum cannot pull in the next item
    // when a cell ends exactly on the border.
    const float pageEnd = v * static_cast<float>(page + 1) - 1.0f;
    const float scale = mainScale();
    float d = 0.0f, e = 0.0f;
    for (size_t i = 0; i < items_.size(); ++i) {
        const float cell = cellLength(*items_[i]) * scale;
        const float step = (cellLength(*items_[i]) + itemSpace_) * scale;
        d += step;
        e += cell;
        // An item starts the page when more than half of it lies behind the page's beginning. In
        // the example above item 2 has exactly half, 50 of 100, and therefore stays with page 0.
        if (first < 0 && e - v * static_cast<float>(page) > cell * 0.5f) {
            first = static_cast<int>(i);
            position = horizontal_ ? (d - step) - firstPagePosition_.x : (d - step) + firstPagePosition_.y;
        }
        if (last < 0 && pageEnd <= d) {
            last = static_cast<int>(i);
        }
    }
    // A page beyond the summed cells falls back to the last item, so with a filled list both
    // indices can be used directly.
    if (first < 0) {
        first = getItemCount() - 1;
    }
    if (last < 0) {
        last = getItemCount() - 1;
    }
}

// The result has a fraction: with the first page at 0 and a window of 400, a row at -600 is on
// page 1.5. It can be negative while the content is dragged before its beginning, so callers that
// need a valid page must clamp it, as lazyLoadPage does.
float KZScrollLayer::getPageFromPosition(float position) const {
    const float v = viewLength();
    if (!(v > 0.0f)) {
        return 0.0f;
    }
    float page = horizontal_ ? (firstPagePosition_.x - position) / v : (position - firstPagePosition_.y) / v;
    if (!std::isfinite(page)) {
        return 0.0f;
    }
    if (page >= pageCount_) {
        page = pageCount_ - 1.0f;
    }
    return std::max(page, -kMaxPages);
}

// With paging this is the page last shown, a whole number; otherwise it follows the position and
// may lie between two pages.
float KZScrollLayer::getCurrentPage() {
    return paging_ ? currentPage_ : getPageFromPosition(mainPosition());
}

int KZScrollLayer::getCurrentPageFirstItem() {
    int first = 0, last = 0;
    float position = 0.0f;
    getPageItems(static_cast<int>(currentPage_), first, last, position);
    return first;
}

// Every page turn ends up here. It picks the page, loads its surroundings, moves the layer and
// then reports a change. When the move is animated, the page change is reported at its start and
// the stop only at its end.
void KZScrollLayer::showPage(int page, bool loadFlag, bool animate) {
    if (items_.empty() || pageCount_ < 1.0f) {
        return;
    }
    const int count = static_cast<int>(pageCount_);
    // With page animation on, going past an end stays at that end; with it off, the pages wrap
    // around. Of 5 pages, asking for page 5 gives 4 in the first case and 0 in the second.
    if (page < 0) {
        page = pageScrollAni_ ? 0 : count - 1;
    } else if (page >= count) {
        page = pageScrollAni_ ? count - 1 : 0;
    }
    currentPage_ = static_cast<float>(page);
    int first = 0, last = 0;
    float position = 0.0f;
    getPageItems(page, first, last, position);
    if (lazyLoad_) {
        lazyLoadPage(page, loadFlag);
    }
    // getPageItems measures along the content, but a row advances by moving left, so its position
    // changes sign here.
    const float target = horizontal_ ? -position : position;
    if (pageScrollAni_ && animate) {
        runScrollAction(
            engine::Sequence::create({engine::EaseSineOut::create(engine::MoveTo::create(0.3f, withMain(target))),
                                      engine::CallFunc::create([this] { doEventScrollStoped(this); })}));
    } else {
        setPosition(withMain(target));
        doEventScrollStoped(this);
    }
    if (currentPage_ != lastNotifiedPage_) {
        if (indicator_ != nullptr) {
            indicator_->setSelectedPage(page);
        }
        const int previous = static_cast<int>(lastNotifiedPage_);
        // Updated before the callback runs, so a callback that calls showPage itself compares
        // against the right page and gets the right previous one.
        lastNotifiedPage_ = currentPage_;
        if (onPageChange_) {
            onPageChange_(this, page, previous);
        }
    }
    firstPageLoaded_ = true;
}

void KZScrollLayer::showCurrPage(bool animate) {
    showPage(static_cast<int>(currentPage_), true, animate);
}

void KZScrollLayer::showNextPage() {
    showPage(static_cast<int>(currentPage_) + 1, true, true);
}

void KZScrollLayer::showPrevPage() {
    showPage(static_cast<int>(currentPage_) - 1, true, true);
}

void KZScrollLayer::showLast(bool loadFlag, bool animate) {
    if (paging_) {
        showPage(static_cast<int>(pageCount_) - 1, loadFlag, animate);
        return;
    }
    // Without paging the layer jumps straight to its end. The update that follows finds it within
    // the limits, so it only reports the stop and loads the items there.
    setPosition(withMain(horizontal_ ? getMinPosition() : getMaxPosition()));
    updateScrollPosition(0.0f, 0);
}

// Needed because onEnter runs each time the layer comes back on stage: without the flag it would
// throw the user back to the start of the page.
void KZScrollLayer::loadFirstPageOnce(bool loadFlag, bool animate) {
    if (!firstPageLoaded_) {
        showPage(static_cast<int>(currentPage_), loadFlag, animate);
    }
}

void KZScrollLayer::showPageAndHideOther(int page) {
    showPage(page, lazyLoad_, false);
    int first = 0, last = 0;
    float position = 0.0f;
    // Reads currentPage_ rather than the argument, which showPage may have clamped or wrapped. The
    // hiding comes afterwards because lazy loading has just made the neighbouring pages visible
    // too.
    getPageItems(static_cast<int>(currentPage_), first, last, position);
    for (int i = 0; i < getItemCount(); ++i) {
        if (i < first || i > last) {
            items_[static_cast<size_t>(i)]->getContentNode()->setVisible(false);
        }
    }
}

// Shows the items of the page and of its two neighbours and hides the others: for page 3 of 10,
// those of pages 2 to 4. The neighbours are there so that a drag does not uncover empty cells.
void KZScrollLayer::lazyLoadPage(int page, bool loadFlag) {
    if (items_.empty()) {
        return;
    }
    const int count = std::max(1, static_cast<int>(pageCount_));
    page = std::clamp(page, 0, count - 1);
    int first = 0, last = 0, unused = 0;
    float position = 0.0f;
    getPageItems(page > 0 ? page - 1 : page, first, unused, position);
    getPageItems(page + 1 < count ? page + 1 : page, unused, last, position);
    // A hidden item refuses touches anyway; without its listener the dispatcher does not walk it either, so a
    // touch costs the same for 500 items as for 5,000.
    auto hide = [](KZScrollItem& item) {
        item.getContentNode()->setVisible(false);
        KZBase* base = item.getContentBase();
        // An item that is being touched keeps its listener, so its touch can still run to the end
        // after it was hidden.
        if (!base->isInvisibleTouchAble() && !base->isTouching() && base->isAutoRegisterTouchEventListener()) {
            base->removeTouchEventListener();
        }
    };
    // Only the previous range can hold visible items: hide what leaves it.
    const int from = rangeFirst_ >= 0 ? rangeFirst_ : 0;
    // The recorded range is cut to the list as it is now. Without a recorded range any item may be
    // visible, so the whole list is checked.
    const int to = rangeFirst_ >= 0 ? std::min(rangeLast_, getItemCount() - 1) : getItemCount() - 1;
    for (int i = from; i <= to; ++i) {
        if (i < first || i > last) {
            hide(*items_[static_cast<size_t>(i)]);
        }
    }
    for (int i = first; i <= last; ++i) {
        KZScrollItem& item = *items_[static_cast<size_t>(i)];
        // The texture is requested before the item is made visible. The listener that hide may
        // have removed is put back only while the layer is running.
        item.getContentBase()->loadSpriteTexture(loadFlag);
        item.getContentNode()->setVisible(true);
        if (isRunning()) {
            item.getContentBase()->autoAddTouchEventListener();
        }
    }
    rangeFirst_ = first;
    rangeLast_ = last;
}

// Gives the stretch of the scroll axis, in world units, that can be seen. False means that it is
// unknown or empty; visitContent then draws without leaving items out on this account.
bool KZScrollLayer::shownSpan(float& low, float& high) const {
    Rect world;
    if (isClipAreaEnabled()) {
        // Whatever lies outside the clip never reaches a pixel, on screen or in a capture.
        const Node* space = isClipInParentSpace() && getParent() != nullptr ? getParent() : this;
        world = space->getNodeToWorldTransform().apply(getClipRect());
    } else if (!KZUtils::s_isCaptureScreen) {
        world = engine::Director::getInstance()->getVisibleRect();
    } else {
        return false;  // a capture may frame any part of the world
    }
    if (!(world.size.width > 0.0f) || !(world.size.height > 0.0f)) {
        return false;
    }
    low = horizontal_ ? world.getMinX() : world.getMinY();
    high = horizontal_ ? world.getMaxX() : world.getMaxY();
    return true;
}

bool KZScrollLayer::itemReaches(Node* item, float low, float high) const {
    const engine::Size size = item->getContentSize();
    const engine::AffineTransform toWorld =
        engine::AffineTransform::concat(item->getNodeToParentTransform(), visitWorldTransform());
    const Rect box = toWorld.apply(Rect(0.0f, 0.0f, size.width, size.height));
    const float from = horizontal_ ? box.getMinX() : box.getMinY();
    const float to = horizontal_ ? box.getMaxX() : box.getMaxY();
    // Half an item's length is allowed on both sides, for parts that stick out of its content
    // size: an item 100 long is skipped only when it is more than 50 away from the visible
    // stretch.
    const float margin = (to - from) * 0.5f;
    return to + margin >= low && from - margin <= high;
}

// Draws like a plain node, children below zero first, then the layer, then the rest, but leaves
// out items that cannot be seen. This keeps the cost of a frame tied to what is visible and not to
// the length of the list.
void KZScrollLayer::visitContent(engine::DrawContext& context) {
    if (hasProtectedNode()) {
        KZLayer::visitContent(context);
        return;
    }
    const bool changed = prepareVisit();
    const std::vector<Node*>& children = getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        children[i]->visit(context);
    }
    ++context.drawnNodes;
    draw(context, visitWorldTransform(), changed);
    float low = 0.0f, high = 0.0f;
    const bool spanned = shownSpan(low, high);
    // Equal numbers are taken to mean that the remaining children are just the items. During an
    // insertion or after a removal that keeps the node they differ, and nothing is left out.
    if (children.size() - i != items_.size()) {
        // Children besides the items (or items elsewhere): walk them all.
        for (; i < children.size(); ++i) {
            children[i]->visit(context);
        }
        return;
    }
    if (!lazyLoad_ || rangeFirst_ < 0) {
        for (; i < children.size(); ++i) {
            if (!spanned || itemReaches(children[i], low, high)) {
                children[i]->visit(context);
            }
        }
        return;
    }
    const int last = std::min(rangeLast_, getItemCount() - 1);
    for (int k = rangeFirst_; k <= last; ++k) {
        Node* node = items_[static_cast<size_t>(k)]->getContentNode();
        // The parent check matters for an inserted item: it is in the list before its node is
        // added to the layer.
        if (node->getParent() == this && (!spanned || itemReaches(node, low, high))) {
            node->visit(context);
        }
    }
}

// -- control -------------------------------------------------------------------------------------------------

void KZScrollLayer::pauseScroll() {
    paused_ = true;
    setHorizontalMove(false);
    setVerticalMove(false);
    setEnabled(false, false);
}

void KZScrollLayer::resumeScroll() {
    // Scrolling comes back a tenth of a second later, not at once; until then paused_ stays set
    // and its effects go on.
    scheduleOnce(
        [this](float) {
            paused_ = false;
            setHorizontalMove(horizontal_);
            setVerticalMove(!horizontal_);
            setEnabled(true, false);
        },
        0.1f, "KZScrollResume");
}

// Replaces the elastic ends with a fixed range and also turns off the resistance and the
// overshoot. The range is computed only once, so it has to be set again when the content or the
// rectangle changes.
void KZScrollLayer::setLimitScroll(bool limit, float afterMax, float beforeMin) {
    limitScroll_ = limit;
    if (!limit) {
        setMoveAbleRect(Rect::ZERO);
        return;
    }
    const float lo = getMinPosition() - beforeMin;
    const float hi = getMaxPosition() + afterMax;
    // Only the scroll axis is limited; across it the range is wide enough not to matter. Limits of
    // -600 and 0 with 50 extra on both sides give a range that starts at -650 and is 700 long.
    setMoveAbleRect(horizontal_ ? Rect(lo, -10000.0f, hi - lo, 20000.0f) : Rect(-10000.0f, lo, 20000.0f, hi - lo));
}

// Turning this off also ends dragging, makes showPage jump instead of slide, and lets it wrap
// around at the ends.
void KZScrollLayer::setIsPageScrollAni(bool on) {
    pageScrollAni_ = on;
    setMoveAble(on);
}

void KZScrollLayer::onEnter() {
    // The base class comes first so that the layer already counts as running when the first page
    // is loaded; lazyLoadPage registers touch listeners only then.
    KZLayer::onEnter();
    loadFirstPageOnce(true, false);
}

}  // namespace framework
