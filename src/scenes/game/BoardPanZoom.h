#pragma once

#include "engine/base/Geometry.h"

namespace board {
class PixelDisplay;
}

namespace framework {
class KZLayer;
struct KZTouchEvent;
}  // namespace framework

namespace scenes {

/// Pan and pinch of the layer that carries a colouring board: one finger moves the layer once the board has given
/// the touch up for colouring, two fingers zoom it about the pinch centre, and on release the scale snaps back into
/// [minScale, maxScale] and the board's edges back to the visible rectangle. Also the two automatic zooms (a tap at
/// the whole view zooms in, a finished picture zooms out) and the per-frame hand-over of the scale to the board.
/// Neither node is owned; both must outlive this. Main thread only.
class BoardPanZoom {
public:
    static constexpr float kZoomMargin = 0.05f;
    static constexpr float kBoundMargin = 230.0f;
    static constexpr float kSnapTime = 0.3f;
    static constexpr float kZoomByTapScale = 0.6f;
    static constexpr int kSnapTag = 180110;
    static constexpr int kZoomTag = 1;

    /// `layer` is panned and scaled; its saved position is the whole view's place.
    BoardPanZoom(framework::KZLayer* layer, const engine::Rect& visibleRect);

    /// Sets the board and the fit scale (which the layer gets at once, back at its saved position); null board:
    /// every call below except the touch callbacks' bookkeeping does nothing.
    void reset(board::PixelDisplay* board, float minScale);
    board::PixelDisplay* getBoard() const { return board_; }
    float getMinScale() const { return minScale_; }
    float getMaxScale() const { return maxScale_; }

    /// The scale at which a board of width x height units fits the visible rectangle less the margins (100
    /// horizontally, 300 vertically); sets *widthBound to whether the width is the tighter bound.
    static float fitScale(const engine::Rect& visibleRect, float width, float height, bool* widthBound = nullptr);

    // The layer's touch callbacks.
    bool touchAble(framework::KZTouchEvent& event);
    bool willMoveTo(framework::KZTouchEvent& event);
    void touchEnded();

    /// Moves the layer back so that no gap shows at the board's edges (0.3 s each axis).
    void checkResumeBound();
    /// A tap on the board at the whole view: zooms in to 0.6 and the tap colours nothing.
    void zoomByClick();
    /// The whole picture again: back to the saved position at minScale (0.3 s).
    void showWhole();
    /// The per-frame hand-over: the board's layers for the scale, its zoom and touch flags.
    void frame();

private:
    framework::KZLayer* layer_;
    engine::Rect visible_;
    board::PixelDisplay* board_ = nullptr;
    float minScale_ = 0.1f;
    float maxScale_ = 1.0f;
    float lastScale_ = -1.0f;
    engine::Vec2 lastTouchPoint_;
};

}  // namespace scenes
