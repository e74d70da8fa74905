#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/AutoSaver.h"
#include "board/BoardState.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"

namespace engine {
class LayerColor;
class SpriteBatchNode;
}  // namespace engine

namespace framework {
class KZScrollLayer;
}

namespace board {

class CellQuads;

/// The colouring board: one numbered picture drawn as cells and turned by touches into coloured cells, brush fills
/// and progress on the pen strip. The rules live in BoardState; this node mirrors its state into layers of cells
/// (CellQuads: one texture each, so a frame costs a few draw calls whatever the number of cells, and a cell is a
/// few bytes rather than a sprite) and plays the effects.
///
/// Stack, bottom to top: the number tiles (one layer of cells per palette number), the highlight of the selected
/// number, a grey preview of the picture, and the painted cells with the colour particles. The grey preview shows at
/// the smallest zoom and gives way to the numbers as the zoom grows (updateLayersByScale).
///
/// Its host (the colouring screen, or the board harness) pans and zooms the board's parent, calls
/// updateLayersByScale every frame, sets the touch flags canCheckTouch, isZoom and thisTouchCannotDrag, and hands
/// over the pen strip. Main thread only.
class PixelDisplay : public framework::KZLayer {
public:
    using Callback = std::function<void()>;
    using NodeCallback = std::function<void(engine::Node*)>;

    /// Hold time after which a still finger shows the hint and a drag colours.
    static constexpr float kHoldTime = 0.2f;

    /// A board of the picture and its colouring state (both owned from now on), or null with the reason in *error
    /// when the picture cannot be played (too large, no cells, a colouring state that does not belong to it). The
    /// hold hint goes into the board's scene when the board enters it, and leaves it with the board.
    static PixelDisplay* create(int cellSize, std::unique_ptr<model::PixelImage> image,
                                std::unique_ptr<model::PixelMap> map, float minScale, float maxScale,
                                const engine::Rect& visibleRect, float fadePart, std::string* error = nullptr);
    ~PixelDisplay() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    /// Hold timing, the brush waves and the autosave.
    void update(float dt) override;

    // --- touch flags -------------------------------------------------------------------------------------------
    virtual framework::KZSprite* getHintSprite() const { return hintSprite_.get(); }
    virtual void setHintSprite(framework::KZSprite* sprite) { hintSprite_ = sprite; }
    virtual bool getIsColoring() const { return isColoring_; }
    virtual void setIsColoring(bool on) { isColoring_ = on; }
    virtual bool getCanCheckTouch() const { return canCheckTouch_; }
    virtual void setCanCheckTouch(bool on) { canCheckTouch_ = on; }
    virtual bool getIsZoom() const { return isZoom_; }
    virtual void setIsZoom(bool on) { isZoom_ = on; }
    virtual bool getIsOneClick() const { return isOneClick_; }
    virtual void setIsOneClick(bool on) { isOneClick_ = on; }
    virtual bool getIsDrag() const { return isDrag_; }
    virtual void setIsDrag(bool on) { isDrag_ = on; }
    virtual bool getThisTouchCannotDrag() const { return thisTouchCannotDrag_; }
    virtual void setThisTouchCannotDrag(bool on) { thisTouchCannotDrag_ = on; }
    virtual bool getIsZoomByClick() const { return isZoomByClick_; }
    virtual void setIsZoomByClick(bool on) { isZoomByClick_ = on; }
    bool getScaleChanged() const { return scaleChanged_; }
    bool getIsHold() const { return isHold_; }
    bool getIsFilling() const { return state_->isFilling(); }

    // --- corners (children of the background; their world positions are the board's pan edges) ---------------
    virtual framework::KZLayer* getLeftBottomLayer() const { return leftBottomLayer_; }
    virtual void setLeftBottomLayer(framework::KZLayer* n) { leftBottomLayer_ = n; }
    virtual framework::KZLayer* getLeftTopLayer() const { return leftTopLayer_; }
    virtual void setLeftTopLayer(framework::KZLayer* n) { leftTopLayer_ = n; }
    virtual framework::KZLayer* getRightBottomLayer() const { return rightBottomLayer_; }
    virtual void setRightBottomLayer(framework::KZLayer* n) { rightBottomLayer_ = n; }
    virtual framework::KZLayer* getRightTopLayer() const { return rightTopLayer_; }
    virtual void setRightTopLayer(framework::KZLayer* n) { rightTopLayer_ = n; }
    virtual framework::KZLayer* getLeftBottomPos() const { return leftBottomPos_; }
    virtual void setLeftBottomPos(framework::KZLayer* n) { leftBottomPos_ = n; }
    virtual framework::KZLayer* getLeftTopPos() const { return leftTopPos_; }
    virtual void setLeftTopPos(framework::KZLayer* n) { leftTopPos_ = n; }
    virtual framework::KZLayer* getRightBottomPos() const { return rightBottomPos_; }
    virtual void setRightBottomPos(framework::KZLayer* n) { rightBottomPos_ = n; }
    virtual framework::KZLayer* getRightTopPos() const { return rightTopPos_; }
    virtual void setRightTopPos(framework::KZLayer* n) { rightTopPos_ = n; }

    // --- the picture ---------------------------------------------------------------------------------------------
    const model::PixelMap* getMap() const { return &state_->getMap(); }
    const BoardState& getState() const { return *state_; }
    int getSelectedNumber() const { return state_->getSelectedNumber(); }
    float getShownScale() const { return shownScale_; }
    float getMinScale() const { return minScale_; }
    float getFullDetailScale() const { return fullDetailScale_; }
    /// The painted cell (x, y): its opacity (0 unpainted, and where there is no cell) and colour.
    uint8_t getCellOpacity(int x, int y) const;
    engine::Color3B getCellColor(int x, int y) const;
    /// The middle of the cell (x, y) in world points (also for a position without a cell).
    engine::Vec2 getCellWorldCenter(int x, int y) const;
    framework::KZLayer* getColoringLayer() const { return coloringLayer_; }
    framework::KZLayer* getGreyLayer() const { return greyLayer_; }
    framework::KZLayer* getTutorialLayer() const { return tutorialLayer_; }
    framework::KZLayer* getNumberLayer() const { return numberLayer_; }
    /// The highlight layer of palette number k (1-based), or null.
    framework::KZLayer* getPenTutorialLayer(int number) const;
    engine::SpriteBatchNode* getParticleBatch() const { return particleBatch_; }

    // --- operations ----------------------------------------------------------------------------------------------
    /// Fades the grey preview out and the numbers in as the host's zoom scale grows.
    void updateLayersByScale(float scale);
    /// Selects a palette number (0 none) and shows its highlight.
    void updateTutorialLayerByPenIndex(int number);
    /// Switches the brush on (it fills only when a brush button is given) and selects no number.
    void setColorBrushEnabled(engine::Node* brushButton);
    /// The offset from the nearest unfinished cell of the selected number to the world point.
    engine::Vec2 findOneBlock(const engine::Vec2& worldPoint) const;
    bool cannotMoveLeft() const;
    bool cannotMoveRight() const;
    bool cannotMoveUp() const;
    bool cannotMoveDown() const;
    bool cannotMoveX() const;
    bool cannotMoveY() const;

    void setZoomByClickCallBack(Callback fn) { onZoomByClick_ = std::move(fn); }
    void setCompleteColoringCallBack(Callback fn) { onComplete_ = std::move(fn); }
    void setSelectedPenItemCallBack(NodeCallback fn) { onSelectedPen_ = std::move(fn); }
    /// Opens the tutorial dialog when the player has not seen it (the host knows the dialog); empty: none.
    void setTutorialDialogOpener(Callback fn) { openTutorial_ = std::move(fn); }
    /// Touches on this node (the banner strip) neither start nor continue colouring; null: none.
    void setBannerLayer(engine::Node* banner) { banner_ = banner; }
    /// Keeps the pen strip (item k - 1 is number k) and marks its pens; selects the first unfinished one.
    void setPenScrollLayer(framework::KZScrollLayer* strip);
    framework::KZScrollLayer* getPenScrollLayer() const { return penScrollLayer_.get(); }

    /// Colours the cell under a world point (a tap, or a drag point with fromDrag).
    void coloringBlockByWorldPos(const engine::Vec2& worldPoint, bool fromDrag);
    /// Progress of a number after one of its cells was coloured (added) or lost its colour.
    void addColorSetpByIndex(int number, bool noAdvance, bool added);
    /// Stores a painted number in the colouring state only.
    void saveColorStateByPos(int x, int y, int status) { state_->saveColorStateByPos(x, y, status); }
    /// Writes the colouring state and puts the name first in the list (see BoardState). False when it could not.
    bool saveColorStateToFile(const std::string& name, const std::string& listKey);
    /// From now on the colouring state is also written at most kInterval seconds after a change while open.
    void enableAutosave(const std::string& name, const std::string& listKey);
    /// A burst of `count` colour particles from the world point (plus offset, in the parent) flying out by the
    /// spread turned by a random angle, shrinking and fading over 0.5 s.
    void addColorParticle(const engine::Color3B& color, int count, const engine::Vec2& worldPoint,
                          const engine::Vec2& offset, const engine::Vec2& spread, float scale, float opacity,
                          engine::Node* parent);

    // --- touch handlers of the painted-cells layer ---------------------------------------------------------------
    bool onColoringTouchAble(engine::Node* node, framework::KZTouchEvent& event);
    bool onColoringWillMoveTo(engine::Node* node, framework::KZTouchEvent& event);
    void onColoringTouchEnded(engine::Node* node, framework::KZTouchEvent& event);

private:
    PixelDisplay() = default;
    bool initBoard(int cellSize, std::unique_ptr<model::PixelImage> image, std::unique_ptr<model::PixelMap> map,
                   float minScale, float maxScale, const engine::Rect& visibleRect, float fadePart, std::string& error);
    void buildTutorialLayer();
    void buildColoringLayer();
    void buildNumberLayer();
    void buildHint();
    BoardPlacement placement() const;
    engine::Vec2 toBoard(const engine::Vec2& worldPoint) const;
    bool onBanner(const engine::Vec2& worldPoint) const;
    void moveHint(const engine::Vec2& worldPoint);
    /// Mirrors what the operations changed into cells, pens and effects, then clears it.
    void apply(BoardChanges& changes);
    void showCell(CellIndex cell);
    void showCellAs(CellIndex cell, uint8_t opacity, const engine::Color3B& color);
    void syncHighlight();
    void markPen(int index, bool finished);
    void selectPen(int index, bool scroll);
    engine::Node* penNode(int index) const;

    std::unique_ptr<BoardState> state_;
    std::unique_ptr<AutoSaver> autosaver_;
    BoardChanges changes_;
    engine::Rect visibleRect_;
    int cellSize_ = BoardState::kCellSize;
    float cellScale_ = 1.0f;
    float minScale_ = 0.1f;
    float fullDetailScale_ = 1.0f;
    float shownScale_ = -1.0f;

    engine::LayerColor* background_ = nullptr;
    framework::KZLayer* coloringLayer_ = nullptr;
    framework::KZLayer* greyLayer_ = nullptr;
    framework::KZLayer* tutorialLayer_ = nullptr;
    framework::KZLayer* numberLayer_ = nullptr;
    engine::SpriteBatchNode* particleBatch_ = nullptr;
    std::vector<framework::KZLayer*> penTutorialLayers_;
    // The painted cells and the grey preview (one slot per cell, the same in both), and per palette number k at
    // k - 1 its highlight and its number tiles (null when a texture is missing), slotted in the order of
    // BoardState::cellsOfNumber.
    CellQuads* paintedCells_ = nullptr;
    CellQuads* greyCells_ = nullptr;
    std::vector<CellQuads*> highlightCells_;
    std::vector<CellQuads*> numberCells_;
    // Per grid index, -1 where there is no cell: its slot in the painted and grey layers, and in its number's.
    std::vector<int32_t> slotOfCell_;
    std::vector<int32_t> slotInNumber_;
    int shownHighlight_ = 0;

    framework::KZLayer* leftBottomLayer_ = nullptr;
    framework::KZLayer* leftTopLayer_ = nullptr;
    framework::KZLayer* rightBottomLayer_ = nullptr;
    framework::KZLayer* rightTopLayer_ = nullptr;
    framework::KZLayer* leftBottomPos_ = nullptr;
    framework::KZLayer* leftTopPos_ = nullptr;
    framework::KZLayer* rightBottomPos_ = nullptr;
    framework::KZLayer* rightTopPos_ = nullptr;

    engine::RefPtr<framework::KZSprite> hintSprite_;
    engine::RefPtr<framework::KZScrollLayer> penScrollLayer_;
    engine::WeakPtr<engine::Node> banner_;
    engine::Node* brushSprite_ = nullptr;

    Callback onZoomByClick_;
    Callback onComplete_;
    NodeCallback onSelectedPen_;
    Callback openTutorial_;

    bool isColoring_ = false;
    bool canCheckTouch_ = false;
    bool isZoom_ = false;
    bool isOneClick_ = false;
    bool isDrag_ = false;
    bool thisTouchCannotDrag_ = false;
    bool isZoomByClick_ = false;
    bool scaleChanged_ = false;
    bool isHold_ = false;
    bool holdTiming_ = false;
    float holdTime_ = 0.0f;
    double clock_ = 0.0;

    // The brush fill being drawn: waves still to show, and the time since it started.
    BrushFill fill_;
    size_t nextWave_ = 0;
    float fillElapsed_ = 0.0f;
};

}  // namespace board
