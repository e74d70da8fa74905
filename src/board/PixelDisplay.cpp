/*
 * Turns a numbered picture and its colouring state into stacked sprite layers and keeps them in
 * step with touches, brush fills and pen progress. Touches, pen selections and brush calls go to
 * BoardState, which records the outcome in the shared changes_. apply then mirrors that record
 * into cell sprites, pen marks, particles and the highlight, and clears it for the next operation.
 * A brush fill changes the state at once, while update reveals its cells wave by wave over later
 * frames. The build order in initBoard matters, because later steps read sizes, scales and sprite
 * tables that earlier ones set.
 */
#include "board/PixelDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "board/BoardEffects.h"
#include "data/GameSaveData.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "framework/scroll/KZScrollLayer.h"

namespace board {

using engine::Color3B;
using engine::Node;
using engine::Rect;
using engine::Sprite;
using engine::SpriteBatchNode;
using engine::Vec2;
using framework::KZLayer;
using framework::KZSprite;
using framework::KZTouchEvent;

namespace {

constexpr const char* kWhiteCell = "game/p001_mainScene/pixWhite.png";
constexpr const char* kHoldOuter = "game/UI/draw/hold02.png";
constexpr const char* kHoldInner = "game/UI/draw/hold01.png";
constexpr const char* kTutorialSeenKey = "popedTutorialDialog";
constexpr uint8_t kHighlightOpacity = 127;
const Color3B kHighlightGrey{166, 166, 166};

Color3B toColor(const model::Tintel& t) {
    return Color3B{t.r, t.g, t.b};
}

// Maps a share from 0 to 1 to an opacity and truncates, so 0.5 gives 127 and only a full 1.0 gives
// 255.
uint8_t opacityOf(float part) {
    return static_cast<uint8_t>(static_cast<int>(part * 255.0f) & 0xff);
}

// Bottom-left corner of a cell in board units: cell (3, 2) with a cell size of 128 lies at (384,
// 256). The sprites placed with it are anchored at (0, 0) to match.
Vec2 cellOrigin(model::CellPos pos, int cellSize) {
    return Vec2(static_cast<float>(pos.x * cellSize), static_cast<float>(pos.y * cellSize));
}

// The parent keeps the layer alive, so the board can hold it as a raw pointer. Touch registration
// starts off here; of the layers made this way only the colouring layer turns it on again.
KZLayer* plainLayer(Node* parent, int z) {
    KZLayer* layer = KZLayer::create();
    layer->setPosition(Vec2(0, 0));
    layer->setAutoRegisterTouchEventListener(false, false);
    parent->addChild(layer, z);
    return layer;
}

}  // namespace

PixelDisplay* PixelDisplay::create(int cellSize, std::unique_ptr<model::PixelImage> image,
                                   std::unique_ptr<model::PixelMap> map, float minScale, float maxScale,
                                   const Rect& visibleRect, float fadePart, std::string* error) {
    auto* board = new PixelDisplay();
    std::string why;
    if (!board->init() ||
        !board->initBoard(cellSize, std::move(image), std::move(map), minScale, maxScale, visibleRect, fadePart, why)) {
        // The reason stays empty when the base init() is what failed, because only initBoard
        // writes one.
        if (error != nullptr) {
            *error = why;
        }
        // The board has not been given to the autorelease pool yet, so a failed one is deleted
        // directly.
        delete board;
        return nullptr;
    }
    board->autorelease();
    return board;
}

// autosaver_ is declared after state_ and is therefore destroyed before it, which matters because
// the saver is built on *state_. Keep that member order.
PixelDisplay::~PixelDisplay() = default;

bool PixelDisplay::initBoard(int cellSize, std::unique_ptr<model::PixelImage> image,
                             std::unique_ptr<model::PixelMap> map, float minScale, float maxScale,
                             const Rect& visibleRect, float fadePart, std::string& error) {
    if (cellSize <= 0) {
        error = "the cell size must be positive";
        return false;
    }
    // The state takes over the picture and the map and decides whether they can be played.
    // Everything below reads sizes and palette from it, so nothing is built before it exists.
    state_ = BoardState::create(std::move(image), std::move(map), &error, cellSize);
    if (!state_) {
        return false;
    }
    cellSize_ = cellSize;
    visibleRect_ = visibleRect;
    minScale_ = minScale;
    // The zoom at which the numbers reach full opacity, as a share of the zoom range: with scales
    // 0.1 to 1.1 and a fadePart of 0.5 it is 0.6.
    fullDetailScale_ = minScale + (maxScale - minScale) * fadePart;
    setAutoRegisterTouchEventListener(false, false);

    const float w = static_cast<float>(cellSize) * static_cast<float>(state_->getWidth());
    const float h = static_cast<float>(cellSize) * static_cast<float>(state_->getHeight());
    background_ = engine::LayerColor::create(engine::Color4B(255, 255, 255, 0), w, h);
    // Fully transparent: it only carries the corners, so it is not drawn (its children still follow it).
    background_->setVisible(false);
    addChild(background_);
    // Corner nodes have no size and hang under the background, so their world positions follow the
    // board's pan and zoom.
    auto corner = [this](Vec2 at) {
        KZLayer* node = KZLayer::create();
        node->setAutoRegisterTouchEventListener(false, false);
        node->setContentSize(engine::Size(0, 0));
        node->setPosition(at);
        background_->addChild(node);
        return node;
    };
    // These four take their places from the state, while the four Pos nodes below mark the exact
    // corners of the full grid, w by h units.
    leftBottomLayer_ = corner(state_->leftBottomCorner());
    leftTopLayer_ = corner(state_->leftTopCorner());
    rightBottomLayer_ = corner(state_->rightBottomCorner());
    rightTopLayer_ = corner(state_->rightTopCorner());
    leftBottomPos_ = corner(Vec2(0, 0));
    leftTopPos_ = corner(Vec2(0, h));
    rightBottomPos_ = corner(Vec2(w, 0));
    rightTopPos_ = corner(Vec2(w, h));

    buildHint();
    // Must come before buildColoringLayer, which uses the content size as its touch area.
    setContentSize(state_->getContentSize());
    // The factor is 1/128: a cell size of 128 draws the white texture at its own size, and 64
    // draws it at half. The sprite builders below read this value, so it is set first.
    cellScale_ = static_cast<float>(cellSize) * 0.0078125f;

    buildTutorialLayer();
    buildColoringLayer();
    buildNumberLayer();
    if (coloringLayer_ == nullptr) {
        error = std::string("cannot load the cell texture ") + kWhiteCell;
        return false;
    }
    // Only now do the grey, highlight and number tables exist next to the cell sprites, and
    // showCell touches all four. This pass brings back the colours already present in the loaded
    // state. Grid positions without a number have no sprite and are skipped.
    for (CellIndex cell = 0; cell < static_cast<CellIndex>(cellSprites_.size()); ++cell) {
        if (cellSprites_[static_cast<size_t>(cell)] != nullptr) {
            showCell(cell);
        }
    }
    // shownScale_ starts at -1, so this first call is not taken for an unchanged scale and sets
    // the starting opacities. It also raises scaleChanged_, which is lowered again because no
    // touch has caused a zoom.
    updateLayersByScale(minScale_);
    scaleChanged_ = false;
    scheduleUpdate();
    return true;
}

void PixelDisplay::buildHint() {
    hintSprite_ = KZSprite::create(kHoldOuter);
    if (!hintSprite_) {
        return;
    }
    hintSprite_->setAutoRegisterTouchEventListener(false, false);
    if (KZSprite* inner = KZSprite::create(kHoldInner)) {
        inner->setAutoRegisterTouchEventListener(false, false);
        const engine::Size size = hintSprite_->getContentSize();
        inner->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
        hintSprite_->addChild(inner);
    }
    // Touches tint the outer ring with the selected number's colour; without cascading, the inner
    // sprite keeps its own colour.
    hintSprite_->setCascadeColorEnabled(false);
    hintSprite_->setScale(0.0f);
    hintSprite_->setVisible(false);
    // The saved scale is 0. onColoringTouchEnded returns to it, so each hold grows the hint from
    // nothing again.
    hintSprite_->saveCurrentScale();
}

void PixelDisplay::buildTutorialLayer() {
    tutorialLayer_ = plainLayer(this, 1);
    engine::Texture2D* white = engine::TextureCache::getInstance()->addImage(kWhiteCell);
    penTutorialLayers_.clear();
    if (white == nullptr) {
        return;
    }
    // One slot per grid position, null where there is no highlight. When the texture is missing
    // the table stays empty, which is why showCellAs checks its size before reading. The factors
    // are widened before multiplying so that the product is not computed in 32 bits.
    highlightSprites_.assign(static_cast<size_t>(state_->getWidth()) * static_cast<size_t>(state_->getHeight()),
                             nullptr);
    for (int k = 1; k <= state_->getPaletteSize(); ++k) {
        KZLayer* layer = plainLayer(tutorialLayer_, 0);
        layer->setVisible(false);
        // A layer is pushed for every palette number, even one without cells, so number k is
        // always found at index k - 1. All start hidden, and syncHighlight shows the selected one.
        penTutorialLayers_.push_back(layer);
        const auto cells = state_->cellsOfNumber(k);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(white, cells.size() + 3);
        // Lets the fade that updateLayersByScale sets on the layer above pass through the batch to
        // the sprites.
        batch->setCascadeOpacityEnabled(true);
        for (const CellIndex cell : cells) {
            Sprite* s = Sprite::createWithTexture(white);
            s->setColor(kHighlightGrey);
            s->setAnchorPoint(Vec2(0, 0));
            s->setOpacity(kHighlightOpacity);
            s->setScale(cellScale_);
            s->setPosition(cellOrigin(state_->getCellPos(cell), cellSize_));
            batch->addChild(s);
            highlightSprites_[static_cast<size_t>(cell)] = s;
        }
        layer->addChild(batch);
        if (k % 100 == 0) {
            engine::logDebug("KZUtils", "Display Rendering Block : %d", k);
        }
    }
}

void PixelDisplay::buildColoringLayer() {
    engine::Texture2D* white = engine::TextureCache::getInstance()->addImage(kWhiteCell);
    if (white == nullptr) {
        return;
    }
    coloringLayer_ = plainLayer(this, 3);
    // The touch area is given in the layer's own space, so the board's lower left corner is taken
    // through world space into it.
    const Vec2 corner = coloringLayer_->convertToNodeSpace(leftBottomLayer_->convertToWorldSpace(Vec2(0, 0)));
    coloringLayer_->setCustomizeTouchRect(Rect(corner, getContentSize()), true);
    // Touches are not swallowed, so other listeners can still receive the same gesture.
    coloringLayer_->setTouchSwallowsTouches(false);
    coloringLayer_->setClickEffect(false);
    coloringLayer_->setMoveEffect(false);
    coloringLayer_->setOnTouchAble([this](Node* n, KZTouchEvent& e) { return onColoringTouchAble(n, e); });
    coloringLayer_->setOnWillMoveTo([this](Node* n, KZTouchEvent& e) { return onColoringWillMoveTo(n, e); });
    coloringLayer_->setOnTouchEnded([this](Node* n, KZTouchEvent& e) { onColoringTouchEnded(n, e); });
    coloringLayer_->setClickAble(true);
    // plainLayer switched registration off; it is switched on only after the handlers and the
    // touch area are in place.
    coloringLayer_->setAutoRegisterTouchEventListener(true, false);

    greyLayer_ = plainLayer(this, 2);
    const size_t cellCount = static_cast<size_t>(state_->getMap().getPixelCount());
    SpriteBatchNode* cellBatch = SpriteBatchNode::createWithTexture(white, cellCount + 3);
    SpriteBatchNode* greyBatch = SpriteBatchNode::createWithTexture(white, cellCount + 3);
    greyBatch->setCascadeOpacityEnabled(true);
    coloringLayer_->addChild(cellBatch);
    greyLayer_->addChild(greyBatch);

    const int32_t width = state_->getWidth();
    const size_t gridSize = static_cast<size_t>(width) * static_cast<size_t>(state_->getHeight());
    cellSprites_.assign(gridSize, nullptr);
    greySprites_.assign(gridSize, nullptr);
    for (CellIndex cell = 0; cell < static_cast<CellIndex>(cellSprites_.size()); ++cell) {
        // Positions without a number get no sprite. Their null entries are what the checks
        // elsewhere rely on.
        if (state_->getNumber(cell) <= 0) {
            continue;
        }
        const model::CellPos pos = state_->getCellPos(cell);
        const Vec2 at = cellOrigin(pos, cellSize_);
        Sprite* s = Sprite::createWithTexture(white);
        s->setAnchorPoint(Vec2(0, 0));
        s->setScale(cellScale_);
        s->setPosition(at);
        s->setTag(state_->getNumber(cell));
        cellSprites_[static_cast<size_t>(cell)] = s;
        // Colour and opacity are not set here; initBoard does that through showCell once every
        // layer is built.
        cellBatch->addChild(s);

        Sprite* grey = Sprite::createWithTexture(white);
        // The grey colour comes from the picture and is fixed from here on. Later only the
        // sprite's visibility changes, when a painted cell covers it.
        const model::Tintel g = state_->getMap().getPixelInfo(pos).color.toGreyScale();
        grey->setColor(toColor(g));
        grey->setAnchorPoint(Vec2(0, 0));
        grey->setScale(cellScale_);
        grey->setPosition(at);
        greyBatch->addChild(grey);
        greySprites_[static_cast<size_t>(cell)] = grey;
    }

    particleBatch_ = SpriteBatchNode::createWithTexture(white, 10);
    particleBatch_->setCascadeOpacityEnabled(true);
    particleBatch_->setPosition(Vec2(0, 0));
    // Drawn above the cell batch in the same layer, so bursts appear over the painted cells.
    coloringLayer_->addChild(particleBatch_, 4);
}

void PixelDisplay::buildNumberLayer() {
    numberLayer_ = plainLayer(this, 0);
    numberSprites_.assign(cellSprites_.size(), nullptr);
    char file[64];
    for (int k = 1; k <= state_->getPaletteSize(); ++k) {
        // The number is padded to three digits: 7 becomes numberBlock007.png. Larger numbers
        // simply use more digits.
        std::snprintf(file, sizeof file, "game/UI/number/numberBlock%03d.png", k);
        engine::Texture2D* tile = engine::TextureCache::getInstance()->addImage(file);
        if (tile == nullptr) {
            engine::logError("PixelDisplay", "no number tile %s: number %d is drawn without its digits", file, k);
            // Skipping leaves null entries for this number, which showCellAs tolerates, so its
            // cells can still be coloured.
            continue;
        }
        const auto cells = state_->cellsOfNumber(k);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tile, cells.size() + 3);
        batch->setCascadeOpacityEnabled(true);
        for (const CellIndex cell : cells) {
            Sprite* s = Sprite::createWithTexture(tile);
            s->setAnchorPoint(Vec2(0, 0));
            s->setPosition(cellOrigin(state_->getCellPos(cell), cellSize_));
            batch->addChild(s);
            numberSprites_[static_cast<size_t>(cell)] = s;
        }
        numberLayer_->addChild(batch);
        if (k % 100 == 0) {
            engine::logDebug("KZUtils", "Display Rendering Block : %d", k);
        }
    }
}

// --- lifecycle ---------------------------------------------------------------------------------------------------

void PixelDisplay::onEnter() {
    KZLayer::onEnter();
    // The hint lives in the scene above everything, so the finger's hint is never clipped or scaled with the board.
    if (hintSprite_ && hintSprite_->getParent() == nullptr) {
        if (engine::Scene* scene = getScene()) {
            scene->addChild(hintSprite_.get(), 999);
        }
    }
}

void PixelDisplay::onEnterTransitionDidFinish() {
    KZLayer::onEnterTransitionDidFinish();
    if (!openTutorial_ || engine::SettingsStore::getInstance()->getBoolForKey(kTutorialSeenKey, false)) {
        return;
    }
    // Touches are blocked at once, so the player cannot start colouring in the second before the
    // dialog opens. This class only sets the block and does not lift it.
    data::GameSaveData::getInstance()->setCannotTouchEveryThing(true);
    runActionDelay(1.0f, [this] {
        // Checked again because the opener may have been replaced by an empty one during the
        // delay.
        if (openTutorial_) {
            openTutorial_();
        }
    });
}

void PixelDisplay::onExit() {
    // The hint leaves the scene with the board (it comes back when the board enters again).
    if (hintSprite_ && hintSprite_->getParent() != nullptr) {
        hintSprite_->removeFromParent();
    }
    KZLayer::onExit();
}

void PixelDisplay::update(float dt) {
    // Summed in double, because adding short frame times to a large float total would lose
    // precision in a long session.
    clock_ += static_cast<double>(dt);
    if (holdTiming_) {
        holdTime_ += dt;
        if (holdTime_ >= kHoldTime) {
            // The hold counts with the brush on as well; only the hint is left out then.
            // onColoringWillMoveTo needs isHold_ before it lets a drag colour.
            isHold_ = true;
            holdTiming_ = false;
            if (!state_->isBrushOn() && hintSprite_) {
                hintSprite_->setVisible(true);
                hintSprite_->runAction(engine::ScaleTo::create(0.3f, 1.0f));
            }
        }
    }
    if (fill_.number != 0) {
        fillElapsed_ += dt;
        const Color3B color = toColor(state_->getPalette()[static_cast<size_t>(fill_.number - 1)]);
        // One long frame may pass the start of several waves, so all that are due are shown at
        // once. The small tolerance stops a rounding error in the summed frame times from pushing
        // a wave to the next frame.
        while (nextWave_ < fill_.waves.size() && fill_.delayOfWave(nextWave_) <= fillElapsed_ + 1e-4f) {
            for (const CellIndex cell : fill_.waves[nextWave_]) {
                showCellAs(cell, 255, color);
            }
            ++nextWave_;
        }
        // The fill ends only when every wave is shown and its full duration has passed. finishFill
        // comes after that because onColoringTouchAble refuses touches for as long as the state
        // reports a fill.
        if (nextWave_ >= fill_.waves.size() && fillElapsed_ + 1e-4f >= fill_.duration()) {
            fill_.number = 0;
            fill_.waves.clear();
            state_->finishFill();
        }
    }
    if (autosaver_) {
        autosaver_->tick(clock_);
    }
}

// --- drawing -----------------------------------------------------------------------------------------------------

engine::Sprite* PixelDisplay::getCellSprite(int x, int y) const {
    const CellIndex cell = state_->cellIndexAt(x, y);
    return cell < 0 ? nullptr : cellSprites_[static_cast<size_t>(cell)];
}

framework::KZLayer* PixelDisplay::getPenTutorialLayer(int number) const {
    if (number < 1 || number > static_cast<int>(penTutorialLayers_.size())) {
        return nullptr;
    }
    return penTutorialLayers_[static_cast<size_t>(number - 1)];
}

void PixelDisplay::showCell(CellIndex cell) {
    const uint8_t opacity = state_->getOpacity(cell);
    // The white is only a filler: showCellAs ignores the colour when the opacity is 0.
    showCellAs(cell, opacity, opacity > 0 ? toColor(state_->getShownColor(cell)) : Color3B::WHITE);
}

// The cell must have a number, and so a sprite. Called directly by the fill waves, which pass
// their own colour and full opacity.
void PixelDisplay::showCellAs(CellIndex cell, uint8_t opacity, const Color3B& color) {
    const size_t i = static_cast<size_t>(cell);
    Sprite* s = cellSprites_[i];
    s->setOpacity(opacity);
    if (opacity > 0) {
        s->setColor(color);
    }
    // A frame walks and fills only what shows: an empty cell draws nothing, and a coloured one hides the grey cell,
    // the highlight and the number tile under it.
    s->setVisible(opacity > 0);
    // Only full opacity hides what lies below. A partly transparent cell leaves the grey cell, the
    // highlight and the number tile visible through it.
    const bool covered = opacity == 255;
    if (greySprites_[i] != nullptr) {
        greySprites_[i]->setVisible(!covered);
    }
    if (numberSprites_[i] != nullptr) {
        numberSprites_[i]->setVisible(!covered);
    }
    if (i < highlightSprites_.size() && highlightSprites_[i] != nullptr) {
        highlightSprites_[i]->setVisible(!covered);
    }
}

void PixelDisplay::updateLayersByScale(float scale) {
    // Zooming out below the minimum counts as the minimum. Once the board is at that limit, going
    // further changes nothing and does not raise scaleChanged_.
    const float s = std::max(scale, minScale_);
    if (s == shownScale_) {
        return;
    }
    // Tells onColoringTouchEnded that the zoom changed during the touch, so lifting the finger
    // does not colour a cell.
    scaleChanged_ = true;
    shownScale_ = s;
    // t runs from 0 at the smallest zoom to 1 at fullDetailScale_. With 0.2 and 0.6 as these
    // limits, a scale of 0.3 gives t = 0.25, so grey is 191 and detail 63. When the range is empty
    // the numbers show fully, which also avoids dividing by zero.
    float t = fullDetailScale_ > minScale_ ? (s - minScale_) / (fullDetailScale_ - minScale_) : 1.0f;
    t = std::min(t, 1.0f);
    const uint8_t grey = opacityOf(1.0f - t);
    const uint8_t detail = opacityOf(t);
    // A layer at opacity 0 is also hidden, so a frame never walks the thousands of sprites it would not show.
    greyLayer_->setOpacity(grey);
    greyLayer_->setVisible(grey > 0);
    tutorialLayer_->setOpacity(detail);
    tutorialLayer_->setVisible(detail > 0);
    numberLayer_->setOpacity(detail);
    numberLayer_->setVisible(detail > 0);
}

void PixelDisplay::syncHighlight() {
    const int selected = state_->getSelectedNumber();
    if (selected == shownHighlight_) {
        return;
    }
    // Number 0 means no selection. getPenTutorialLayer returns null for it, so going to or from 0
    // hides or shows just one layer.
    if (KZLayer* old = getPenTutorialLayer(shownHighlight_)) {
        old->setVisible(false);
    }
    if (KZLayer* now = getPenTutorialLayer(selected)) {
        now->setVisible(true);
    }
    shownHighlight_ = selected;
}

void PixelDisplay::updateTutorialLayerByPenIndex(int number) {
    state_->updateTutorialLayerByPenIndex(number, changes_);
    apply(changes_);
}

void PixelDisplay::setColorBrushEnabled(Node* brushButton) {
    brushSprite_ = brushButton;
    state_->setColorBrushEnabled(brushButton != nullptr, changes_);
    apply(changes_);
}

// The argument is normally changes_ itself, the object that selectPen also writes into. That is
// why the jump to another pen comes after both loops over its lists.
void PixelDisplay::apply(BoardChanges& changes) {
    const auto& palette = state_->getPalette();
    for (const CellChange& change : changes.cells) {
        showCell(change.cell);
        if (change.kind == CellChangeKind::PaintedWrong) {
            effects::vibrate();
        } else if (change.kind == CellChangeKind::PaintedRight) {
            Sprite* s = cellSprites_[static_cast<size_t>(change.cell)];
            // Palette entries are 0-based while numbers start at 1, hence the - 1. The burst takes
            // the colour of the cell's own number.
            const Color3B color = toColor(palette[static_cast<size_t>(state_->getNumber(change.cell) - 1)]);
            const float r = effects::random01();
            addColorParticle(color, 5 + effects::randomInt(3), s->convertToWorldSpace(Vec2(0, 0)), Vec2(64, 64),
                             Vec2(0, 256.0f + r * 128.0f), 0.5f, 178.5f, particleBatch_);
        }
    }
    for (const PenChange& pen : changes.pens) {
        // An unfinished pen is reported too, for example after a cell lost its colour, so the mark
        // can also be taken back.
        markPen(pen.number - 1, pen.finished);
        if (pen.finished) {
            if (Node* item = penNode(pen.number - 1)) {
                const float r = effects::random01();
                addColorParticle(toColor(palette[static_cast<size_t>(pen.number - 1)]), 50,
                                 item->convertToWorldSpace(Vec2(0, 0)), Vec2(48, 0), Vec2(0, 128.0f + r * 64.0f), 0.5f,
                                 255.0f, item);
            }
        }
    }
    if (changes.jumpedToPen >= 0) {
        selectPen(changes.jumpedToPen, true);
    }
    // After the pen jump, so that the highlight moves straight to the number selected last.
    syncHighlight();
    if (changes.fill.number != 0) {
        // The state has changed already; the sprites follow in waves, and touches wait until the last one.
        fill_ = std::move(changes.fill);
        nextWave_ = 0;
        fillElapsed_ = 0.0f;
    }
    // Read before clear() and acted on last: the callback belongs to the host and may call back
    // into the board, which must then find changes_ empty.
    const bool completed = changes.completed;
    changes.clear();
    if (completed && onComplete_) {
        onComplete_();
    }
}

// --- pens --------------------------------------------------------------------------------------------------------

Node* PixelDisplay::penNode(int index) const {
    // Null without a strip, for an index without an item, or for an item without content, so
    // callers need only one check.
    if (!penScrollLayer_) {
        return nullptr;
    }
    framework::KZScrollItem* item = penScrollLayer_->getItem(index);
    return item != nullptr ? item->getContentNode() : nullptr;
}

void PixelDisplay::markPen(int index, bool finished) {
    Node* item = penNode(index);
    if (item == nullptr) {
        return;
    }
    if (Node* done = item->getChildByName("complete")) {
        done->setVisible(finished);
    }
    if (Node* num = item->getChildByName("num")) {
        num->setVisible(!finished);
    }
}

void PixelDisplay::selectPen(int index, bool scroll) {
    Node* item = penNode(index);
    if (item == nullptr) {
        return;
    }
    if (onSelectedPen_) {
        // The host hears of the selection before the shadow is shown, so a host that hides the
        // shadows of all pens in this callback does not hide the new one.
        onSelectedPen_(item);
    }
    if (Node* shadow = item->getChildByName("cell_shadow")) {
        shadow->setVisible(true);
    }
    if (scroll) {
        framework::KZScrollLayer* strip = penScrollLayer_.get();
        // The strip's minimum and maximum are put in order first, because std::clamp requires its
        // lower bound not to exceed the upper one.
        const float lo = std::min(strip->getMinPosition(), strip->getMaxPosition());
        const float hi = std::max(strip->getMinPosition(), strip->getMaxPosition());
        float x = std::clamp(strip->getItemScrollPosition(index) + 100.0f, lo, hi);
        if (Node* parent = strip->getParent()) {
            const Vec2 inParent = parent->convertToNodeSpace(item->convertToWorldSpace(Vec2(0, 0)));
            // A pen already in view does not move the strip. With a parent 600 wide, an item at
            // 400 stays where it is, while one at 560 is past the limit of 550 and is scrolled to.
            if (inParent.x > 0.0f && inParent.x < parent->getContentSize().width - 50.0f) {
                x = strip->getPositionX();
            }
        }
        // A scroll still running would fight the new one over the position, so it is stopped
        // first; the shared tag lets the next call find this one.
        strip->stopAllActionsByTag(framework::KZScrollLayer::kScrollActionTag);
        engine::Action* move = engine::MoveTo::create(0.3f, Vec2(x, strip->getPositionY()));
        move->setTag(framework::KZScrollLayer::kScrollActionTag);
        strip->runAction(move);
    }
    // Only records the selection in changes_. The caller has to bring it on screen:
    // setPenScrollLayer through apply, and apply itself through syncHighlight.
    state_->updateTutorialLayerByPenIndex(index + 1, changes_);
}

void PixelDisplay::setPenScrollLayer(framework::KZScrollLayer* strip) {
    penScrollLayer_ = strip;
    if (strip == nullptr) {
        return;
    }
    const auto& cells = state_->getPenCellCounts();
    const auto& colored = state_->getPenColoredCounts();
    bool selected = false;
    for (int i = 0; i < strip->getItemCount(); ++i) {
        // An item beyond the palette counts as finished, and the range check also guards the two
        // reads after it.
        const bool unfinished =
            i < static_cast<int>(cells.size()) && colored[static_cast<size_t>(i)] < cells[static_cast<size_t>(i)];
        markPen(i, !unfinished);
        if (unfinished && !selected) {
            selected = true;
            selectPen(i, false);
        }
    }
    // Brings the selection recorded by selectPen on screen, including its highlight.
    apply(changes_);
}

// --- touches -----------------------------------------------------------------------------------------------------

BoardPlacement PixelDisplay::placement() const {
    BoardPlacement p;
    p.origin = convertToWorldSpace(Vec2(0, 0));
    // The scale is the world length of one board unit along x: if the origin maps to x = 100 and
    // (1, 0) to 100.5, it is 0.5. This holds for a board that is scaled evenly and not rotated.
    p.scale = convertToWorldSpace(Vec2(1, 0)).x - p.origin.x;
    return p;
}

Vec2 PixelDisplay::toBoard(const Vec2& worldPoint) const {
    return coloringLayer_->convertToNodeSpace(worldPoint);
}

bool PixelDisplay::onBanner(const Vec2& worldPoint) const {
    Node* banner = banner_.get();
    if (banner == nullptr || !banner->isVisible()) {
        return false;
    }
    const Vec2 p = banner->convertToNodeSpace(worldPoint);
    const engine::Size size = banner->getContentSize();
    // The banner's area is widened by one unit on each side, so a touch right at its edge still
    // counts as on it.
    return Rect(-1.0f, -1.0f, size.width + 2.0f, size.height + 2.0f).containsPoint(p);
}

void PixelDisplay::moveHint(const Vec2& worldPoint) {
    // The hint has a parent only while the board is in a scene, and its position is relative to
    // that parent, not to the board.
    if (hintSprite_ && hintSprite_->getParent() != nullptr) {
        hintSprite_->setPosition(hintSprite_->getParent()->convertToNodeSpace(worldPoint));
    }
}

bool PixelDisplay::onColoringTouchAble(Node*, KZTouchEvent& event) {
    const Vec2 world = event.touch->getLocation();
    if (data::GameSaveData::getInstance()->getCannotTouchEveryThing() || state_->isFilling() || onBanner(world)) {
        return false;
    }
    // Each accepted touch starts with clean flags. With canCheckTouch_ false, moves are ignored
    // until the host sets it again.
    isColoring_ = canCheckTouch_ = isZoom_ = isOneClick_ = isDrag_ = false;
    thisTouchCannotDrag_ = isZoomByClick_ = scaleChanged_ = false;
    holdTime_ = 0.0f;
    isHold_ = false;
    state_->beginTouch();
    moveHint(world);
    if (hintSprite_ && state_->getSelectedNumber() > 0) {
        hintSprite_->setColor(toColor(state_->getPalette()[static_cast<size_t>(state_->getSelectedNumber() - 1)]));
    }
    holdTiming_ = true;
    return true;
}

bool PixelDisplay::onColoringWillMoveTo(Node*, KZTouchEvent& event) {
    // The host decides during the touch whether its moves may colour, so nothing here happens
    // before it has agreed.
    if (!canCheckTouch_) {
        return false;
    }
    const Vec2 world = event.touch->getLocation();
    // A drag starts only after the hold time, and isDrag_ makes sure the state hears of the start
    // once per touch.
    if (!isDrag_ && isHold_ && !thisTouchCannotDrag_ && !isZoom_) {
        isDrag_ = true;
        state_->onDragStarted();
    }
    // A finger that travels before the hold is reached gives up the hold for this touch, so the
    // movement can pan the board instead of colouring.
    if (!isHold_ && event.isDragOut(30, 50, 10)) {
        holdTiming_ = false;
    }
    if (isDrag_) {
        if (!isZoom_ && !onBanner(world)) {
            isColoring_ = true;
            state_->dragColoringTo(toBoard(world), changes_);
            apply(changes_);
        } else {
            // isDrag_ stays set, so the drag goes on colouring once the finger has left the
            // banner.
            state_->breakDragPath();
        }
    }
    moveHint(world);
    return false;
}

void PixelDisplay::onColoringTouchEnded(Node*, KZTouchEvent& event) {
    holdTiming_ = false;
    if (hintSprite_) {
        // The growing action is stopped first, otherwise it would go on changing the scale that is
        // reset here.
        hintSprite_->stopAllActions();
        hintSprite_->setVisible(false);
        hintSprite_->setScale(hintSprite_->getSavedScale());
    }
    if (event.isClick()) {
        isZoomByClick_ = false;
        if (onZoomByClick_) {
            // The host may answer by calling setIsZoomByClick(true), which uses up the tap for
            // zooming. The flag is lowered just before, so an old value cannot swallow the tap.
            onZoomByClick_();
        }
        if (isZoomByClick_) {
            return;
        }
    }
    // A touch gets here even when it is not a click, so a long hold without a drag still colours
    // the cell under the finger.
    if (thisTouchCannotDrag_ || scaleChanged_ || isZoom_ || isDrag_) {
        return;
    }
    isOneClick_ = true;
    coloringBlockByWorldPos(event.touch->getLocation(), false);
}

void PixelDisplay::coloringBlockByWorldPos(const Vec2& worldPoint, bool fromDrag) {
    isColoring_ = true;
    state_->coloringBlockByWorldPos(toBoard(worldPoint), fromDrag, changes_);
    apply(changes_);
}

void PixelDisplay::brushBlockByWorldPos(Sprite* cellSprite) {
    if (cellSprite == nullptr) {
        return;
    }
    const Vec2 at = cellSprite->getPosition();
    // The sprite's position is its cell's lower left corner, so dividing by the cell size gives
    // the cell back: (384, 256) with size 128 is cell (3, 2).
    const CellIndex cell = state_->cellIndexAt(static_cast<int32_t>(std::floor(at.x / static_cast<float>(cellSize_))),
                                               static_cast<int32_t>(std::floor(at.y / static_cast<float>(cellSize_))));
    // The sprite must be the very one stored for that cell, so a sprite from another layer at the
    // same position is ignored.
    if (cell >= 0 && cellSprites_[static_cast<size_t>(cell)] == cellSprite) {
        state_->brushBlockByWorldPos(cell, changes_);
        apply(changes_);
    }
}

void PixelDisplay::addColorSetpByIndex(int number, bool noAdvance, bool added) {
    state_->addColorSetpByIndex(number, noAdvance, added, changes_);
    apply(changes_);
}

void PixelDisplay::addColorParticle(const Color3B& color, int count, const Vec2& worldPoint, const Vec2& offset,
                                    const Vec2& spread, float scale, float opacity, Node* parent) {
    if (parent == nullptr || particleBatch_ == nullptr) {
        return;
    }
    // The offset is added after the conversion, so it is in the parent's units and grows with the
    // parent's zoom.
    const Vec2 p = parent->convertToNodeSpace(worldPoint) + offset;
    for (int i = 0; i < count; ++i) {
        Sprite* s = Sprite::createWithTexture(particleBatch_->getTexture());
        s->setColor(color);
        s->setAnchorPoint(Vec2(0.5f, 0.5f));
        s->setPosition(p);
        s->setScale(scale);
        s->setOpacity(static_cast<uint8_t>(static_cast<int>(opacity)));
        parent->addChild(s);
        const float angle = effects::random01() * 6.2831853f;
        // Turns the spread vector by the angle. The spread (0, 256) turned by a quarter circle
        // becomes (-256, 0), so all particles of a burst fly equally far, each in its own
        // direction.
        const Vec2 target(p.x + spread.x * std::cos(angle) - spread.y * std::sin(angle),
                          p.y + spread.x * std::sin(angle) + spread.y * std::cos(angle));
        // The three effects run together for half a second, then the sprite removes itself, so no
        // list of live particles is needed.
        s->runAction(engine::Sequence::create(
            {engine::Spawn::create({engine::MoveTo::create(0.5f, target), engine::ScaleTo::create(0.5f, 0.0f),
                                    engine::FadeOut::create(0.5f)}),
             engine::RemoveSelf::create()}));
    }
}

// --- search, limits, saving --------------------------------------------------------------------------------------

Vec2 PixelDisplay::findOneBlock(const Vec2& worldPoint) const {
    // The placement is measured anew on each call, here and in the limit checks below, so the
    // answer follows the host's current pan and zoom.
    return state_->findOneBlock(worldPoint, placement());
}

bool PixelDisplay::cannotMoveLeft() const {
    return state_->cannotMoveLeft(placement(), visibleRect_);
}
bool PixelDisplay::cannotMoveRight() const {
    return state_->cannotMoveRight(placement(), visibleRect_);
}
bool PixelDisplay::cannotMoveUp() const {
    return state_->cannotMoveUp(placement(), visibleRect_);
}
bool PixelDisplay::cannotMoveDown() const {
    return state_->cannotMoveDown(placement(), visibleRect_);
}
bool PixelDisplay::cannotMoveX() const {
    return state_->cannotMoveX(placement(), visibleRect_);
}
bool PixelDisplay::cannotMoveY() const {
    return state_->cannotMoveY(placement(), visibleRect_);
}

bool PixelDisplay::saveColorStateToFile(const std::string& name, const std::string& listKey) {
    return state_->saveColorStateToFile(name, listKey);
}

void PixelDisplay::enableAutosave(const std::string& name, const std::string& listKey) {
    // A second call replaces the earlier saver. Saving is driven by update, so it pauses whenever
    // the board gets no updates.
    autosaver_ = std::make_unique<AutoSaver>(*state_, name, listKey);
}

}  // namespace board
