#include "board/PixelDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "board/BoardEffects.h"
#include "board/CellQuads.h"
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

uint8_t opacityOf(float part) {
    return static_cast<uint8_t>(static_cast<int>(part * 255.0f) & 0xff);
}

Vec2 cellOrigin(model::CellPos pos, int cellSize) {
    return Vec2(static_cast<float>(pos.x * cellSize), static_cast<float>(pos.y * cellSize));
}

// The white cell texture scaled to the cell size (the texture is drawn for 128-point cells).
engine::Size cellSizeOf(const engine::Texture2D* white, float cellScale) {
    const engine::Size size = white->getContentSize();
    return {size.width * cellScale, size.height * cellScale};
}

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
        if (error != nullptr) {
            *error = why;
        }
        delete board;
        return nullptr;
    }
    board->autorelease();
    return board;
}

PixelDisplay::~PixelDisplay() = default;

bool PixelDisplay::initBoard(int cellSize, std::unique_ptr<model::PixelImage> image,
                             std::unique_ptr<model::PixelMap> map, float minScale, float maxScale,
                             const Rect& visibleRect, float fadePart, std::string& error) {
    if (cellSize <= 0) {
        error = "the cell size must be positive";
        return false;
    }
    state_ = BoardState::create(std::move(image), std::move(map), &error, cellSize);
    if (!state_) {
        return false;
    }
    cellSize_ = cellSize;
    visibleRect_ = visibleRect;
    minScale_ = minScale;
    fullDetailScale_ = minScale + (maxScale - minScale) * fadePart;
    setAutoRegisterTouchEventListener(false, false);

    const float w = static_cast<float>(cellSize) * static_cast<float>(state_->getWidth());
    const float h = static_cast<float>(cellSize) * static_cast<float>(state_->getHeight());
    background_ = engine::LayerColor::create(engine::Color4B(255, 255, 255, 0), w, h);
    // Fully transparent: it only carries the corners, so it is not drawn (its children still follow it).
    background_->setVisible(false);
    addChild(background_);
    auto corner = [this](Vec2 at) {
        KZLayer* node = KZLayer::create();
        node->setAutoRegisterTouchEventListener(false, false);
        node->setContentSize(engine::Size(0, 0));
        node->setPosition(at);
        background_->addChild(node);
        return node;
    };
    leftBottomLayer_ = corner(state_->leftBottomCorner());
    leftTopLayer_ = corner(state_->leftTopCorner());
    rightBottomLayer_ = corner(state_->rightBottomCorner());
    rightTopLayer_ = corner(state_->rightTopCorner());
    leftBottomPos_ = corner(Vec2(0, 0));
    leftTopPos_ = corner(Vec2(0, h));
    rightBottomPos_ = corner(Vec2(w, 0));
    rightTopPos_ = corner(Vec2(w, h));

    buildHint();
    setContentSize(state_->getContentSize());
    cellScale_ = static_cast<float>(cellSize) * 0.0078125f;

    buildTutorialLayer();
    buildColoringLayer();
    buildNumberLayer();
    if (coloringLayer_ == nullptr) {
        error = std::string("cannot load the cell texture ") + kWhiteCell;
        return false;
    }
    for (CellIndex cell = 0; cell < static_cast<CellIndex>(slotOfCell_.size()); ++cell) {
        if (slotOfCell_[static_cast<size_t>(cell)] >= 0) {
            showCell(cell);
        }
    }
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
    hintSprite_->setCascadeColorEnabled(false);
    hintSprite_->setScale(0.0f);
    hintSprite_->setVisible(false);
    hintSprite_->saveCurrentScale();
}

void PixelDisplay::buildTutorialLayer() {
    tutorialLayer_ = plainLayer(this, 1);
    engine::Texture2D* white = engine::TextureCache::getInstance()->addImage(kWhiteCell);
    penTutorialLayers_.clear();
    highlightCells_.assign(static_cast<size_t>(state_->getPaletteSize()), nullptr);
    slotInNumber_.assign(static_cast<size_t>(state_->getWidth()) * static_cast<size_t>(state_->getHeight()), -1);
    if (white == nullptr) {
        return;
    }
    const engine::Size size = cellSizeOf(white, cellScale_);
    for (int k = 1; k <= state_->getPaletteSize(); ++k) {
        KZLayer* layer = plainLayer(tutorialLayer_, 0);
        layer->setVisible(false);
        penTutorialLayers_.push_back(layer);
        const auto cells = state_->cellsOfNumber(k);
        CellQuads* highlight = CellQuads::create(white, cells.size());
        for (const CellIndex cell : cells) {
            const uint32_t slot = highlight->addCell(Rect(cellOrigin(state_->getCellPos(cell), cellSize_), size),
                                                     kHighlightGrey, kHighlightOpacity);
            slotInNumber_[static_cast<size_t>(cell)] = static_cast<int32_t>(slot);
        }
        layer->addChild(highlight);
        highlightCells_[static_cast<size_t>(k - 1)] = highlight;
    }
}

void PixelDisplay::buildColoringLayer() {
    engine::Texture2D* white = engine::TextureCache::getInstance()->addImage(kWhiteCell);
    if (white == nullptr) {
        return;
    }
    coloringLayer_ = plainLayer(this, 3);
    const Vec2 corner = coloringLayer_->convertToNodeSpace(leftBottomLayer_->convertToWorldSpace(Vec2(0, 0)));
    coloringLayer_->setCustomizeTouchRect(Rect(corner, getContentSize()), true);
    coloringLayer_->setTouchSwallowsTouches(false);
    coloringLayer_->setClickEffect(false);
    coloringLayer_->setMoveEffect(false);
    coloringLayer_->setOnTouchAble([this](Node* n, KZTouchEvent& e) { return onColoringTouchAble(n, e); });
    coloringLayer_->setOnWillMoveTo([this](Node* n, KZTouchEvent& e) { return onColoringWillMoveTo(n, e); });
    coloringLayer_->setOnTouchEnded([this](Node* n, KZTouchEvent& e) { onColoringTouchEnded(n, e); });
    coloringLayer_->setClickAble(true);
    coloringLayer_->setAutoRegisterTouchEventListener(true, false);

    greyLayer_ = plainLayer(this, 2);
    const size_t cellCount = static_cast<size_t>(state_->getMap().getPixelCount());
    paintedCells_ = CellQuads::create(white, cellCount);
    greyCells_ = CellQuads::create(white, cellCount);
    coloringLayer_->addChild(paintedCells_);
    greyLayer_->addChild(greyCells_);

    const engine::Size size = cellSizeOf(white, cellScale_);
    const size_t gridSize = static_cast<size_t>(state_->getWidth()) * static_cast<size_t>(state_->getHeight());
    slotOfCell_.assign(gridSize, -1);
    for (CellIndex cell = 0; cell < static_cast<CellIndex>(gridSize); ++cell) {
        if (state_->getNumber(cell) <= 0) {
            continue;
        }
        const model::CellPos pos = state_->getCellPos(cell);
        const Rect box(cellOrigin(pos, cellSize_), size);
        const uint32_t slot = paintedCells_->addCell(box, Color3B::WHITE, 0);
        greyCells_->addCell(box, toColor(state_->getMap().getPixelInfo(pos).color.toGreyScale()), 255);
        slotOfCell_[static_cast<size_t>(cell)] = static_cast<int32_t>(slot);
    }

    particleBatch_ = SpriteBatchNode::createWithTexture(white, 10);
    particleBatch_->setCascadeOpacityEnabled(true);
    particleBatch_->setPosition(Vec2(0, 0));
    coloringLayer_->addChild(particleBatch_, 4);
}

void PixelDisplay::buildNumberLayer() {
    numberLayer_ = plainLayer(this, 0);
    numberCells_.assign(static_cast<size_t>(state_->getPaletteSize()), nullptr);
    char file[64];
    for (int k = 1; k <= state_->getPaletteSize(); ++k) {
        std::snprintf(file, sizeof file, "game/UI/number/numberBlock%03d.png", k);
        engine::Texture2D* tile = engine::TextureCache::getInstance()->addImage(file);
        if (tile == nullptr) {
            engine::logError("PixelDisplay", "no number tile %s: number %d is drawn without its digits", file, k);
            continue;
        }
        // A tile shows at its own size from the cell's corner, whatever the cell size.
        const engine::Size size = tile->getContentSize();
        const auto cells = state_->cellsOfNumber(k);
        CellQuads* tiles = CellQuads::create(tile, cells.size());
        for (const CellIndex cell : cells) {
            tiles->addCell(Rect(cellOrigin(state_->getCellPos(cell), cellSize_), size), Color3B::WHITE, 255);
        }
        numberLayer_->addChild(tiles);
        numberCells_[static_cast<size_t>(k - 1)] = tiles;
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
    data::GameSaveData::getInstance()->setCannotTouchEveryThing(true);
    runActionDelay(1.0f, [this] {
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
    clock_ += static_cast<double>(dt);
    if (holdTiming_) {
        holdTime_ += dt;
        if (holdTime_ >= kHoldTime) {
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
        while (nextWave_ < fill_.waves.size() && fill_.delayOfWave(nextWave_) <= fillElapsed_ + 1e-4f) {
            for (const CellIndex cell : fill_.waves[nextWave_]) {
                showCellAs(cell, 255, color);
            }
            ++nextWave_;
        }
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

uint8_t PixelDisplay::getCellOpacity(int x, int y) const {
    const CellIndex cell = state_->cellIndexAt(x, y);
    return cell < 0 ? 0 : paintedCells_->getCellOpacity(static_cast<uint32_t>(slotOfCell_[static_cast<size_t>(cell)]));
}

Color3B PixelDisplay::getCellColor(int x, int y) const {
    const CellIndex cell = state_->cellIndexAt(x, y);
    return cell < 0 ? Color3B::WHITE
                    : paintedCells_->getCellColor(static_cast<uint32_t>(slotOfCell_[static_cast<size_t>(cell)]));
}

Vec2 PixelDisplay::getCellWorldCenter(int x, int y) const {
    const float half = static_cast<float>(cellSize_) * 0.5f;
    return paintedCells_->convertToWorldSpace(cellOrigin({x, y}, cellSize_) + Vec2(half, half));
}

framework::KZLayer* PixelDisplay::getPenTutorialLayer(int number) const {
    if (number < 1 || number > static_cast<int>(penTutorialLayers_.size())) {
        return nullptr;
    }
    return penTutorialLayers_[static_cast<size_t>(number - 1)];
}

void PixelDisplay::showCell(CellIndex cell) {
    const uint8_t opacity = state_->getOpacity(cell);
    showCellAs(cell, opacity, opacity > 0 ? toColor(state_->getShownColor(cell)) : Color3B::WHITE);
}

void PixelDisplay::showCellAs(CellIndex cell, uint8_t opacity, const Color3B& color) {
    const auto slot = static_cast<uint32_t>(slotOfCell_[static_cast<size_t>(cell)]);
    paintedCells_->setCellOpacity(slot, opacity);
    if (opacity > 0) {
        paintedCells_->setCellColor(slot, color);
    }
    // A frame transforms and fills only what shows: an empty cell draws nothing, and a coloured one hides the grey
    // cell, the highlight and the number tile under it.
    paintedCells_->setCellShown(slot, opacity > 0);
    const bool covered = opacity == 255;
    greyCells_->setCellShown(slot, !covered);
    const int32_t inNumber = slotInNumber_[static_cast<size_t>(cell)];
    const auto k = static_cast<size_t>(state_->getNumber(cell) - 1);
    if (inNumber >= 0) {
        if (CellQuads* tiles = numberCells_[k]) {
            tiles->setCellShown(static_cast<uint32_t>(inNumber), !covered);
        }
        if (CellQuads* highlight = highlightCells_[k]) {
            highlight->setCellShown(static_cast<uint32_t>(inNumber), !covered);
        }
    }
}

void PixelDisplay::updateLayersByScale(float scale) {
    const float s = std::max(scale, minScale_);
    if (s == shownScale_) {
        return;
    }
    scaleChanged_ = true;
    shownScale_ = s;
    float t = fullDetailScale_ > minScale_ ? (s - minScale_) / (fullDetailScale_ - minScale_) : 1.0f;
    t = std::min(t, 1.0f);
    const uint8_t grey = opacityOf(1.0f - t);
    const uint8_t detail = opacityOf(t);
    // A layer at opacity 0 is also hidden, so a frame never transforms the thousands of cells it would not show.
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

void PixelDisplay::apply(BoardChanges& changes) {
    const auto& palette = state_->getPalette();
    for (const CellChange& change : changes.cells) {
        showCell(change.cell);
        if (change.kind == CellChangeKind::PaintedWrong) {
            effects::vibrate();
        } else if (change.kind == CellChangeKind::PaintedRight) {
            const Color3B color = toColor(palette[static_cast<size_t>(state_->getNumber(change.cell) - 1)]);
            const Vec2 corner =
                paintedCells_->convertToWorldSpace(cellOrigin(state_->getCellPos(change.cell), cellSize_));
            const float r = effects::random01();
            addColorParticle(color, 5 + effects::randomInt(3), corner, Vec2(64, 64), Vec2(0, 256.0f + r * 128.0f), 0.5f,
                             178.5f, particleBatch_);
        }
    }
    for (const PenChange& pen : changes.pens) {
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
    syncHighlight();
    if (changes.fill.number != 0) {
        // The state has changed already; the cells follow in waves, and touches wait until the last one.
        fill_ = std::move(changes.fill);
        nextWave_ = 0;
        fillElapsed_ = 0.0f;
    }
    const bool completed = changes.completed;
    changes.clear();
    if (completed && onComplete_) {
        onComplete_();
    }
}

// --- pens --------------------------------------------------------------------------------------------------------

Node* PixelDisplay::penNode(int index) const {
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
        onSelectedPen_(item);
    }
    if (Node* shadow = item->getChildByName("cell_shadow")) {
        shadow->setVisible(true);
    }
    if (scroll) {
        framework::KZScrollLayer* strip = penScrollLayer_.get();
        const float lo = std::min(strip->getMinPosition(), strip->getMaxPosition());
        const float hi = std::max(strip->getMinPosition(), strip->getMaxPosition());
        float x = std::clamp(strip->getItemScrollPosition(index) + 100.0f, lo, hi);
        if (Node* parent = strip->getParent()) {
            const Vec2 inParent = parent->convertToNodeSpace(item->convertToWorldSpace(Vec2(0, 0)));
            if (inParent.x > 0.0f && inParent.x < parent->getContentSize().width - 50.0f) {
                x = strip->getPositionX();
            }
        }
        strip->stopAllActionsByTag(framework::KZScrollLayer::kScrollActionTag);
        engine::Action* move = engine::MoveTo::create(0.3f, Vec2(x, strip->getPositionY()));
        move->setTag(framework::KZScrollLayer::kScrollActionTag);
        strip->runAction(move);
    }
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
        const bool unfinished =
            i < static_cast<int>(cells.size()) && colored[static_cast<size_t>(i)] < cells[static_cast<size_t>(i)];
        markPen(i, !unfinished);
        if (unfinished && !selected) {
            selected = true;
            selectPen(i, false);
        }
    }
    apply(changes_);
}

// --- touches -----------------------------------------------------------------------------------------------------

BoardPlacement PixelDisplay::placement() const {
    BoardPlacement p;
    p.origin = convertToWorldSpace(Vec2(0, 0));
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
    return Rect(-1.0f, -1.0f, size.width + 2.0f, size.height + 2.0f).containsPoint(p);
}

void PixelDisplay::moveHint(const Vec2& worldPoint) {
    if (hintSprite_ && hintSprite_->getParent() != nullptr) {
        hintSprite_->setPosition(hintSprite_->getParent()->convertToNodeSpace(worldPoint));
    }
}

bool PixelDisplay::onColoringTouchAble(Node*, KZTouchEvent& event) {
    const Vec2 world = event.touch->getLocation();
    if (data::GameSaveData::getInstance()->getCannotTouchEveryThing() || state_->isFilling() || onBanner(world)) {
        return false;
    }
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
    if (!canCheckTouch_) {
        return false;
    }
    const Vec2 world = event.touch->getLocation();
    if (!isDrag_ && isHold_ && !thisTouchCannotDrag_ && !isZoom_) {
        isDrag_ = true;
        state_->onDragStarted();
    }
    if (!isHold_ && event.isDragOut(30, 50, 10)) {
        holdTiming_ = false;
    }
    if (isDrag_) {
        if (!isZoom_ && !onBanner(world)) {
            isColoring_ = true;
            state_->dragColoringTo(toBoard(world), changes_);
            apply(changes_);
        } else {
            state_->breakDragPath();
        }
    }
    moveHint(world);
    return false;
}

void PixelDisplay::onColoringTouchEnded(Node*, KZTouchEvent& event) {
    holdTiming_ = false;
    if (hintSprite_) {
        hintSprite_->stopAllActions();
        hintSprite_->setVisible(false);
        hintSprite_->setScale(hintSprite_->getSavedScale());
    }
    if (event.isClick()) {
        isZoomByClick_ = false;
        if (onZoomByClick_) {
            onZoomByClick_();
        }
        if (isZoomByClick_) {
            return;
        }
    }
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

void PixelDisplay::addColorSetpByIndex(int number, bool noAdvance, bool added) {
    state_->addColorSetpByIndex(number, noAdvance, added, changes_);
    apply(changes_);
}

void PixelDisplay::addColorParticle(const Color3B& color, int count, const Vec2& worldPoint, const Vec2& offset,
                                    const Vec2& spread, float scale, float opacity, Node* parent) {
    if (parent == nullptr || particleBatch_ == nullptr) {
        return;
    }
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
        const Vec2 target(p.x + spread.x * std::cos(angle) - spread.y * std::sin(angle),
                          p.y + spread.x * std::sin(angle) + spread.y * std::cos(angle));
        s->runAction(engine::Sequence::create(
            {engine::Spawn::create({engine::MoveTo::create(0.5f, target), engine::ScaleTo::create(0.5f, 0.0f),
                                    engine::FadeOut::create(0.5f)}),
             engine::RemoveSelf::create()}));
    }
}

// --- search, limits, saving --------------------------------------------------------------------------------------

Vec2 PixelDisplay::findOneBlock(const Vec2& worldPoint) const {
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
    autosaver_ = std::make_unique<AutoSaver>(*state_, name, listKey);
}

}  // namespace board
