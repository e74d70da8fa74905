#pragma once

#include <functional>

#include "framework/nodes/KZLayer.h"
#include "framework/scroll/KZScrollItem.h"

namespace framework {

/// A node that shows which page a scroll layer is on (any node kind that implements this).
class KZPageIndicator {
public:
    virtual ~KZPageIndicator() = default;
    virtual void setPageCount(int count) = 0;
    virtual void setSelectedPage(int page) = 0;
};

/// A framework layer whose children are a row (KZHScrollLayer) or column (KZVScrollLayer) of items that the player
/// drags along one axis. The layer itself moves: an absolute one-axis drag with a rubber band beyond the ends; a
/// release within 300 ms of the touch start flings the content further (overshoot and settle at the ends); with
/// paging the layer snaps to whole pages. A horizontal layer moves left (x falls) to show later items, a vertical
/// one up (y rises). Limits, positions and the scroll rect are in the parent's space.
class KZScrollLayer : public KZLayer {
public:
    static constexpr int kScrollActionTag = 3101;
    static constexpr int kBackgroundTag = 32020;
    static int s_scheduleNo;

    using ItemClickCallback = std::function<void(engine::Node*, KZTouchEvent&)>;
    using PageChangeCallback = std::function<void(engine::Node*, int, int)>;
    using ScrollStoppedCallback = std::function<void(KZScrollLayer*)>;

    ~KZScrollLayer() override;

    // -- building ------------------------------------------------------------------------------------------
    /// Lays the items out from the scroll rect's start (plus `firstOffset`) with `itemSpace` between them (never
    /// negative), clipping to the scroll rect when `clip`. `touchRect` null: the scroll rect. Items get swallow off,
    /// click-able = `itemClickAble`, the effect opacity and colour (255 and white: no press effect) and, with
    /// `itemTouchAcross`, a hit area across the whole touch rect.
    bool initWithItems(const KZScrollItems& items, const engine::Rect& scrollRect, const engine::Rect* touchRect,
                       bool lazyLoad, uint8_t effectOpacity, const engine::Color3B& effectColor, bool itemClickAble,
                       bool itemTouchAcross, bool clip, float itemSpace = 0.0f, float firstOffset = 0.0f);
    /// The layer's framework children (from a layout) become the items, the bounding box the scroll rect.
    bool initWithSubNodes(bool clip);
    void setScrollRect(const engine::Rect& rect);
    void resetScrollRectWithBoundingBox();
    void setScrollFirstLastSpace(float first, float last);
    void setScrollContentLength(float length);
    void refreshScrollContent();
    void setBackground(engine::Node* node, float x, float y);
    void lockLayerJsonBackground();
    /// Every item gets this selected look at initialisation.
    void setSpriteItemSelectedSuffix(const char* suffix, const char* fileName);
    /// Told the page count and the current page (the node must implement KZPageIndicator; retained).
    void setPageChangedTrackbar(engine::Node* indicator);
    /// The page-turn layout flag: pages snap (page views).
    void setPaging(bool paging) { paging_ = paging; }
    bool isPaging() const { return paging_; }

    // -- items ---------------------------------------------------------------------------------------------
    const KZScrollItems& getItems() const { return items_; }
    KZScrollItem* getItem(int index) const;
    KZScrollItem* getItem(engine::Node* node) const { return node != nullptr ? getItem(node->getTag()) : nullptr; }
    int getItemIndex(engine::Node* node) const { return node != nullptr ? node->getTag() : -1; }
    int getItemCount() const { return static_cast<int>(items_.size()); }
    virtual float getItemScrollPosition(int index) = 0;
    void removeItem(int index, float duration, bool removeNode, ScrollStoppedCallback callback = {});
    void removeItem(KZScrollItem* item, float duration, bool removeNode, ScrollStoppedCallback callback = {});
    void removeItem(engine::Node* node, float duration, bool removeNode, ScrollStoppedCallback callback = {});
    /// Returns the main-axis position the new item will take.
    float insertItem(int index, KZScrollItem* item, float duration, ScrollStoppedCallback callback = {},
                     float delay = 0.0f);
    float addItem(KZScrollItem* item, float duration, ScrollStoppedCallback callback = {}, float delay = 0.0f);
    void setSelectedItem(int index);
    int getSelectedItem() const { return selectedItem_; }
    int getPreSelectedItem() const { return preSelectedItem_; }

    // -- pages and position --------------------------------------------------------------------------------
    virtual void getPageItems(int page, int& first, int& last, float& position);
    void showPage(int page, bool loadFlag, bool animate);
    void showCurrPage(bool animate);
    void showNextPage();
    void showPrevPage();
    void showLast(bool loadFlag, bool animate);
    void loadFirstPageOnce(bool loadFlag, bool animate);
    void showPageAndHideOther(int page);
    float getCurrentPage();
    int getCurrentPageFirstItem();
    float getPageCount() const { return pageCount_; }
    float getPageFromPosition(float position) const;
    float getMinPosition() const;
    float getMaxPosition() const;
    const engine::Vec2& getFirstPagePosition() const { return firstPagePosition_; }
    engine::Vec2 getLastPagePosition() const;
    const engine::Rect& getScrollRect() const { return scrollRect_; }
    const engine::Rect& getTouchRect() const { return touchRect_; }
    float getContentWidth() const { return contentWidth_; }
    float getContentHeight() const { return contentHeight_; }
    void lazyLoadPage(int page, bool loadFlag);
    /// Settles, flings or pages after a release: `offset` the main-axis travel since touch start, `elapsedMs` the
    /// touch's duration.
    void updateScrollPosition(float offset, std::int64_t elapsedMs);

    // -- control -------------------------------------------------------------------------------------------
    void pauseScroll();
    /// Resumes 0.1 s later.
    void resumeScroll();
    bool isScrollPaused() const { return paused_; }
    /// Hard limits instead of the rubber band: [min - beforeMin, max + afterMax] along the axis.
    void setLimitScroll(bool limit, float afterMax = 0.0f, float beforeMin = 0.0f);
    void setIsPageScrollAni(bool on);
    bool getIsPageScrollAni() const { return pageScrollAni_; }
    void setFirstPageLoaded(bool loaded) { firstPageLoaded_ = loaded; }

    void setOnItemClick(ItemClickCallback cb) { onItemClick_ = std::move(cb); }
    void setOnPageChange(PageChangeCallback cb) { onPageChange_ = std::move(cb); }
    void setOnScrollStoped(ScrollStoppedCallback cb) { onScrollStopped_ = std::move(cb); }

    // -- hooks ---------------------------------------------------------------------------------------------
    bool doEventTouchAble(engine::Node* node, KZTouchEvent& event) override;
    bool doEventWillMoveTo(engine::Node* node, KZTouchEvent& event) override;
    void doEventMoveEnded(engine::Node* node, KZTouchEvent& event) override;
    virtual void doEventScrollStoped(engine::Node* node);
    virtual bool isHScrollbox() const = 0;
    bool containsTouchLocation(engine::Touch* touch) override;
    void onEnter() override;

protected:
    explicit KZScrollLayer(bool horizontal);

    /// With lazy loading, only the items of the loaded range are walked (the others are hidden), so a frame costs
    /// the same for 500 items as for 5,000. Items that lie wholly outside what can show (the clip rectangle, or the
    /// screen for a list that does not clip) along the scrolling axis are not walked either.
    void visitContent(engine::DrawContext& context) override;
    /// The main-axis span of world space where an item may show, for this frame's visit; false when any may.
    bool shownSpan(float& low, float& high) const;
    /// Whether the item, widened by half its length either way (for children that stick out), reaches the span.
    bool itemReaches(engine::Node* item, float low, float high) const;

    float mainPosition() const { return horizontal_ ? getPositionX() : getPositionY(); }
    float mainScale() const { return horizontal_ ? getScaleX() : getScaleY(); }
    float cellLength(const KZScrollItem& item) const { return horizontal_ ? item.getWidth() : item.getHeight(); }
    float viewLength() const { return horizontal_ ? scrollRect_.size.width : scrollRect_.size.height; }
    float contentLength() const { return horizontal_ ? contentWidth_ : contentHeight_; }
    engine::Vec2 withMain(float value) const {
        return horizontal_ ? engine::Vec2(value, getPositionY()) : engine::Vec2(getPositionX(), value);
    }
    void computePageCount();
    void itemClicked(engine::Node* node, KZTouchEvent& event);
    /// Replaces any scroll action by `action` (tag 3101).
    void runScrollAction(engine::FiniteTimeAction* action);
    engine::Vec2 parentPointOf(engine::Touch* touch) const;
    void retag();

    const bool horizontal_;
    KZScrollItems items_;
    bool fromSubNodes_ = false;
    float contentWidth_ = 0.0f, contentHeight_ = 0.0f;
    float pageCount_ = 0.0f, currentPage_ = 0.0f, lastNotifiedPage_ = 0.0f;
    engine::Rect scrollRect_, touchRect_;
    int selectedItem_ = -1, preSelectedItem_ = -1;
    float itemSpace_ = 0.0f, firstSpace_ = 0.0f, lastSpace_ = 0.0f;
    engine::Vec2 firstPagePosition_;
    bool pageScrollAni_ = true, firstPageLoaded_ = false, paused_ = false, limitScroll_ = false;
    bool lazyLoad_ = false, paging_ = false;
    /// The items lazyLoadPage() left visible (by index), or -1 when the list changed since.
    int rangeFirst_ = -1, rangeLast_ = -1;
    engine::Vec2 lastTouchPoint_;
    std::string itemSelectedSuffix_, itemSelectedFile_;
    bool hasItemSelectedLook_ = false;
    engine::RefPtr<engine::Node> background_;
    engine::RefPtr<engine::Node> indicatorNode_;
    KZPageIndicator* indicator_ = nullptr;
    engine::AffineTransform lastBackgroundTransform_;

    ItemClickCallback onItemClick_;
    PageChangeCallback onPageChange_;
    ScrollStoppedCallback onScrollStopped_;
};

/// Scrolls along x.
class KZHScrollLayer : public KZScrollLayer {
public:
    static KZHScrollLayer* create();
    KZHScrollLayer() : KZScrollLayer(true) {}
    bool isHScrollbox() const override { return true; }
    float getItemScrollPosition(int index) override;
};

/// Scrolls along y.
class KZVScrollLayer : public KZScrollLayer {
public:
    static KZVScrollLayer* create();
    KZVScrollLayer() : KZScrollLayer(false) {}
    bool isHScrollbox() const override { return false; }
    float getItemScrollPosition(int index) override;
};

}  // namespace framework
