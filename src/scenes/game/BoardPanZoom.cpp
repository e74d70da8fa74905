/*
 * Turns touches on one layer into pans, zoom limits and snap animations, with the board's own
 * flags deciding whether a finger pans or colours. reset() ties a board to the layer and sets the
 * scale that touchEnded() and zoomByClick() later compare against. During a touch touchAble()
 * notes the start, willMoveTo() applies the steps and touchEnded() corrects scale and edges. Snaps
 * and automatic zooms carry separate tags, so a new one replaces its own kind.
 */
#include "scenes/game/BoardPanZoom.h"

#include "board/PixelDisplay.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "framework/nodes/KZLayer.h"
#include "framework/touch/KZTouchEvent.h"
#include "framework/utils/KZUtils.h"

namespace scenes {

using engine::Vec2;

namespace {
// Totals for the axis, not per side: a centred board limited by its width keeps 50 free on the
// left and 50 on the right.
constexpr float kFitMarginX = 100.0f;
constexpr float kFitMarginY = 300.0f;
}  // namespace

BoardPanZoom::BoardPanZoom(framework::KZLayer* layer, const engine::Rect& visibleRect)
    : layer_(layer), visible_(visibleRect) {}

float BoardPanZoom::fitScale(const engine::Rect& visibleRect, float width, float height, bool* widthBound) {
    const float fx = (visibleRect.size.width - kFitMarginX) / width;
    const float fy = (visibleRect.size.height - kFitMarginY) / height;
    if (widthBound != nullptr) {
        *widthBound = fy > fx;
    }
    // The smaller factor wins, so both sides fit. For a 750 x 1334 rectangle and a 500 x 500
    // board, fx is 1.3 and fy is 2.068, so the result is 1.3 and the width is the bound.
    return fy > fx ? fx : fy;
}

void BoardPanZoom::reset(board::PixelDisplay* board, float minScale) {
    board_ = board;
    minScale_ = minScale;
    // A snap or zoom still running would overwrite the scale and position set below.
    layer_->stopAllActions();
    // The pinch limits lie 0.05 outside the real range, so the fingers can overshoot a little and
    // touchEnded() animates the scale back.
    layer_->setZoomMinScale(minScale_ - kZoomMargin);
    layer_->setZoomMaxScale(maxScale_ + kZoomMargin);
    layer_->setScale(minScale_);
    layer_->setAnchorPoint(Vec2(0.5f, 0.5f));
    layer_->setPosition(layer_->getSavedPosition());
    // Keeps frame() from taking this jump in scale for a zoom by the player.
    lastScale_ = layer_->getScale();
}

bool BoardPanZoom::touchAble(framework::KZTouchEvent& event) {
    // willMoveTo() switches zooming off while a touch colours, so each new touch has to switch it
    // on again.
    layer_->setZoomAble(true, true);
    lastTouchPoint_ = event.touch->getLocation();
    return true;
}

bool BoardPanZoom::willMoveTo(framework::KZTouchEvent& event) {
    if (board_ == nullptr) {
        return false;
    }
    if (board_->getIsColoring()) {
        layer_->setZoomAble(false, false);
        return false;
    }
    if (board_->getIsDrag()) {
        return false;
    }
    if (!board_->getThisTouchCannotDrag() && event.isDragOut(5, 50, 10)) {
        board_->setThisTouchCannotDrag(true);
    }
    // While two fingers pinch the framework moves the layer; the pan picks up from where the finger is now.
    if (!board_->getThisTouchCannotDrag() || layer_->isPinching()) {
        lastTouchPoint_ = event.touch->getLocation();
        return false;
    }
    const Vec2 at = event.touch->getLocation();
    float dx = at.x - lastTouchPoint_.x;
    float dy = at.y - lastTouchPoint_.y;
    // Stored before the edge checks, so movement swallowed at an edge is not made up later in one
    // jump.
    lastTouchPoint_ = at;
    // The axes are blocked separately: at a side edge the board still slides up and down.
    if ((board_->cannotMoveLeft() && dx < 0) || (board_->cannotMoveRight() && dx > 0) || board_->cannotMoveX()) {
        dx = 0;
    }
    if ((board_->cannotMoveUp() && dy > 0) || (board_->cannotMoveDown() && dy < 0) || board_->cannotMoveY()) {
        dy = 0;
    }
    layer_->setPosition(layer_->getPosition() + Vec2(dx, dy));
    return false;
}

void BoardPanZoom::touchEnded() {
    if (board_ == nullptr) {
        return;
    }
    const float s = layer_->getScale();
    if (s > maxScale_) {
        layer_->stopAllActionsByTag(kSnapTag);
        engine::Action* a = engine::ScaleTo::create(kSnapTime, maxScale_);
        a->setTag(kSnapTag);
        layer_->runAction(a);
        checkResumeBound();
    } else if (s < minScale_) {
        layer_->stopAllActionsByTag(kSnapTag);
        // A pinch may have left the anchor elsewhere; the saved position only puts the layer in
        // its place with the anchor at the centre.
        framework::KZUtils::setNodeAnchorPoint(layer_, Vec2(0.5f, 0.5f));
        engine::Action* a = engine::Spawn::create({engine::ScaleTo::create(kSnapTime, minScale_),
                                                   engine::MoveTo::create(kSnapTime, layer_->getSavedPosition())});
        a->setTag(kSnapTag);
        layer_->runAction(a);
    } else {
        checkResumeBound();
    }
}

void BoardPanZoom::checkResumeBound() {
    if (board_ == nullptr) {
        return;
    }
    // The moves are relative, so a horizontal and a vertical correction can run at the same time
    // and add up.
    auto moveBy = [this](Vec2 d) {
        layer_->runAction(engine::EaseSineOut::create(engine::MoveBy::create(kSnapTime, d)));
    };
    if (!board_->cannotMoveX()) {
        const float l = board_->getLeftBottomLayer()->getPositionWorld().x;
        // The far edge is looked at only when the near one shows no gap, so an axis gets one
        // correction at most. With the visible left at 0 and the board's left edge at 40, the
        // layer moves by -40.
        if (l > visible_.getMinX()) {
            moveBy(Vec2(visible_.getMinX() - l, 0));
        } else {
            const float r = board_->getRightBottomLayer()->getPositionWorld().x;
            if (r < visible_.getMaxX()) {
                moveBy(Vec2(visible_.getMaxX() - r, 0));
            }
        }
    }
    if (!board_->cannotMoveY()) {
        const float b = board_->getLeftBottomLayer()->getPositionWorld().y;
        // Vertically a gap of up to 230 is allowed. With the visible bottom at 0 and the board's
        // bottom at 300, the move is 230 - 300 = -70.
        if (b > visible_.getMinY() + kBoundMargin) {
            moveBy(Vec2(0, visible_.getMinY() + kBoundMargin - b));
        } else {
            const float t = board_->getLeftTopLayer()->getPositionWorld().y;
            if (t < visible_.getMaxY() - kBoundMargin) {
                moveBy(Vec2(0, visible_.getMaxY() - kBoundMargin - t));
            }
        }
    }
}

void BoardPanZoom::zoomByClick() {
    if (board_ == nullptr || layer_->getScale() > minScale_) {
        return;
    }
    board_->setIsZoomByClick(true);
    layer_->stopAllActionsByTag(kZoomTag);
    // The layer may be below the fit scale in mid-snap; the zoom starts from the exact fit scale.
    layer_->setScale(minScale_);
    engine::Action* a = engine::ScaleTo::create(kSnapTime, kZoomByTapScale);
    a->setTag(kZoomTag);
    layer_->runAction(a);
}

void BoardPanZoom::showWhole() {
    // Shares its tag with zoomByClick(), so whichever zoom was asked for last replaces the other.
    layer_->stopAllActionsByTag(kZoomTag);
    framework::KZUtils::setNodeAnchorPoint(layer_, Vec2(0.5f, 0.5f));
    engine::Action* a = engine::Spawn::create(
        {engine::MoveTo::create(kSnapTime, layer_->getSavedPosition()), engine::ScaleTo::create(kSnapTime, minScale_)});
    a->setTag(kZoomTag);
    layer_->runAction(a);
}

void BoardPanZoom::frame() {
    if (board_ == nullptr) {
        return;
    }
    const float scale = layer_->getScale();
    board_->updateLayersByScale(scale);
    // The initial -1 means no scale has been seen yet; the first frame then reports no zoom.
    if (lastScale_ <= 0.0f) {
        lastScale_ = scale;
    }
    if (scale != lastScale_) {
        board_->setIsZoom(true);
    }
    lastScale_ = scale;
    board_->setCanCheckTouch(true);
}

}  // namespace scenes
