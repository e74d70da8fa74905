/*
 * Builds a one-screen demo of the engine: a photo turned into a grid of numbered cells to colour,
 * a self-scrolling palette strip, and the photo drawn with and without the grey program. The board
 * has to be built before the strip, because it fills the palette that the strip shows. After that
 * everything is driven by touches: the board's listener turns them into either colouring or
 * zooming, and colourCellAt() is the one place where a cell changes state and the counter moves.
 * Zooming scales and shifts a single parent node, so cell coordinates never change.
 */
#include "Showcase.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/EventDispatcher.h"
#include "engine/director/EventListener.h"
#include "engine/director/Touch.h"
#include "engine/platform/Image.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/ClippingRectangleNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "model/PixelUtils.h"

namespace pixelart {

using namespace engine;

namespace {

constexpr const char* kPhoto = "demo/astronaut.png";
constexpr int kMaxColors = 16;
constexpr const char* kFont = "sans";
const Color4B kInk{44, 48, 66, 255};
constexpr float kSwatch = 110.0f;
constexpr float kSwatchGap = 20.0f;
// The time for one crossing of the strip, so a full trip there and back takes 28 seconds.
constexpr float kStripSeconds = 14.0f;
constexpr float kMaxZoom = 4.0f;

Color3B toColor(model::Tintel t) {
    return Color3B{t.r, t.g, t.b};
}

/// An uncoloured cell: the colour's brightness, lifted towards white so the number stays readable.
Color3B waitingGrey(const Color3B& c) {
    // The weights add up to 1000, so the luminance stays within 0 to 255. The grey keeps 45% of
    // the distance to white: pure red has luminance 76 and gives 255 - 80 = 175, while black gives
    // 141, the darkest result possible.
    const int luminance = (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
    const auto g = static_cast<uint8_t>(255 - (255 - luminance) * 45 / 100);
    return Color3B{g, g, g};
}

/// Dark numbers on light colours and light numbers on dark ones.
Color4B numberInk(const Color3B& background) {
    // Greys from waitingGrey() are 141 or more, so waiting cells get the dark ink every time; the
    // light ink appears on dark palette swatches.
    const int luminance = (background.r * 299 + background.g * 587 + background.b * 114) / 1000;
    return luminance > 140 ? Color4B{60, 64, 80, 255} : Color4B{235, 235, 240, 255};
}

// A plain white 2 x 2 image that sprites stretch to their size and tint with setColor(), so one
// texture serves for every colour.
Texture2D* whiteTexture() {
    const uint8_t white[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    return Texture2D::createWithRGBA(white, 2, 2, true, Texture2D::Filter::Nearest);
}

// Returns null when the label cannot be made. Callers then go on without that text, so a missing
// font does not stop the showcase.
Label* makeLabel(const std::string& text, float size, const Color4B& color) {
    Label* label = Label::createWithSystemFont(text, kFont, size);
    if (label != nullptr) {
        label->setTextColor(color);
    }
    return label;
}

}  // namespace

std::unique_ptr<Showcase> Showcase::create(EventDispatcher& dispatcher) {
    std::unique_ptr<Showcase> showcase(new Showcase());
    if (!showcase->build(dispatcher)) {
        return nullptr;
    }
    return showcase;
}

Showcase::~Showcase() = default;

bool Showcase::build(EventDispatcher& dispatcher) {
    scene_ = Scene::create();
    if (scene_ == nullptr) {
        return false;
    }
    scene_->addChild(LayerGradient::create(Color4B{252, 249, 243, 255}, Color4B{226, 232, 243, 255}), -10);

    if (Label* title = makeLabel("Pixel Art", 72, kInk)) {
        title->setPosition(384, 1555);
        scene_->addChild(title);
    }
    if (Label* hint = makeLabel("Tap or drag to colour, pinch to zoom", 26, Color4B{96, 102, 122, 255})) {
        hint->setPosition(384, 1478);
        scene_->addChild(hint);
    }
    // A board that cannot be built fails the whole showcase, whereas buildPhotos() simply leaves
    // the photos out when their texture does not load.
    if (!buildBoard()) {
        return false;
    }
    buildStrip(dispatcher);
    buildPhotos();

    // One finger colours (a tap on release, a drag along its path); two fingers zoom the board about their centre.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        // A third finger is refused, so the pinch code can rely on exactly two entries in
        // fingers_.
        if (!boardClip_->hitTest(touch->getLocation(), boardArea()) || fingers_.size() >= 2) {
            return false;
        }
        // The touch is kept as a bare pointer and used until lift() removes it, which is why both
        // the ended and the cancelled handler must call lift().
        fingers_.push_back(touch);
        if (fingers_.size() == 2) {
            startPinch();
        }
        return true;
    };
    listener->onTouchMoved = [this](Touch* touch, Event*) {
        // The flag outlasts the pinch itself: when one of two fingers lifts, the other neither
        // zooms nor colours until it is lifted too. Otherwise the end of a zoom would leave a
        // painted trail.
        if (pinched_) {
            if (fingers_.size() == 2) {
                updatePinch();
            }
            return;
        }
        // A quick drag moves more than a cell between frames: colour every cell along the way.
        const Vec2 from = touch->getPreviousLocation(), to = touch->getLocation();
        // Half a cell as it appears on screen, so the spacing follows the zoom. A straight move
        // across three cells is sampled at six points, and a move of zero length still gives one
        // step, which avoids dividing by zero.
        const float step = ShowcaseLayout::kCellSize * 0.5f * board_->getScale();
        const int steps = std::max(1, static_cast<int>(std::ceil(from.distance(to) / step)));
        for (int i = 1; i <= steps; ++i) {
            colourCellAt(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        }
        dragged_ = true;
    };
    auto lift = [this](Touch* touch, bool tap) {
        // A tap colours only if the whole gesture was one finger that never moved; a drag has
        // already coloured its path, and a cancelled touch colours nothing here.
        if (tap && !pinched_ && !dragged_ && fingers_.size() == 1) {
            colourCellAt(touch->getLocation());
        }
        fingers_.erase(std::remove(fingers_.begin(), fingers_.end(), touch), fingers_.end());
        // The flags belong to the gesture as a whole, so they are cleared when the last finger
        // leaves and not before.
        if (fingers_.empty()) {
            pinched_ = false;
            dragged_ = false;
        }
    };
    listener->onTouchEnded = [lift](Touch* touch, Event*) { lift(touch, true); };
    listener->onTouchCancelled = [lift](Touch* touch, Event*) { lift(touch, false); };
    dispatcher.addEventListenerWithSceneGraphPriority(listener, scene_);
    return true;
}

bool Showcase::buildBoard() {
    Image photo;
    if (!photo.initWithImageFile(kPhoto)) {
        logError("pixelart", "cannot read the demo picture %s", kPhoto);
        return false;
    }
    // Picture pixels per cell, taken from the longer side and never below 1. The division rounds
    // down, so the converted picture can reach past the grid; the range check in the loop below
    // drops those cells.
    const int block = std::max(1, std::max(photo.getWidth(), photo.getHeight()) / ShowcaseLayout::kCells);
    std::unique_ptr<model::PixelImage> picture = model::PixelUtils::pixelScan2(photo, kMaxColors, block);
    if (picture == nullptr) {
        logError("pixelart", "cannot convert the demo picture");
        return false;
    }
    const int n = ShowcaseLayout::kCells;
    // Stored row by row, a cell being at row * n + column. Places that no colour claims keep the
    // default Cell, and colourCellAt() ignores them as unused.
    cells_.assign(static_cast<size_t>(n * n), Cell{});

    const float side = n * ShowcaseLayout::kCellSize;
    // The frame is 16 larger than the board and starts 8 earlier on both axes, which leaves an
    // even white border of 8.
    LayerColor* frame = LayerColor::create(Color4B{255, 255, 255, 255}, side + 16, side + 16);
    frame->setPosition(ShowcaseLayout::kBoardX - 8, ShowcaseLayout::kBoardY - 8);
    scene_->addChild(frame);
    // The cells zoom inside the board's own area.
    ClippingRectangleNode* clip = ClippingRectangleNode::create(boardArea());
    boardClip_ = clip;
    // The cells keep their full scene coordinates, including kBoardX and kBoardY, inside this
    // node. The limits in updatePinch() and the subtraction in colourCellAt() both depend on that.
    board_ = Node::create();
    clip->addChild(board_);
    scene_->addChild(clip);

    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(whiteTexture(), static_cast<size_t>(n * n));
    Node* numbers = Node::create();
    if (batch == nullptr || numbers == nullptr) {
        return false;
    }
    // The numbers are added after the cells so that they are drawn on top of them.
    board_->addChild(batch);
    board_->addChild(numbers);

    const auto sorted = picture->getSortedImageData();
    for (size_t index = 0; index < sorted.size(); ++index) {
        const Color3B colour = toColor(sorted[index]->getColor());
        // The palette keeps the order of the sorted colours, so the number on a cell (index + 1)
        // is also the number on its swatch in the strip.
        palette_.push_back(colour);
        for (const model::CellPos& pos : sorted[index]->getPixelList()) {
            if (pos.x < 0 || pos.y < 0 || pos.x >= n || pos.y >= n) {
                continue;
            }
            Cell& cell = cells_[static_cast<size_t>(pos.y * n + pos.x)];
            cell.used = true;
            cell.color = colour;
            cell.grey = waitingGrey(colour);
            cell.sprite = Sprite::createWithTexture(batch->getTexture(), Rect(0, 0, 2, 2));
            // One unit smaller than the cell's pitch, which leaves thin lines between neighbours.
            cell.sprite->setContentSize(Size(ShowcaseLayout::kCellSize - 1, ShowcaseLayout::kCellSize - 1));
            cell.sprite->setPosition(ShowcaseLayout::cellCentre(pos.x, pos.y));
            cell.sprite->setColor(cell.grey);
            batch->addChild(cell.sprite);
            // Twice the size at half scale, so the numbers stay sharp on a zoomed board.
            cell.number = makeLabel(std::to_string(index + 1), 22, numberInk(cell.grey));
            if (cell.number != nullptr) {
                cell.number->setScale(0.5f);
                cell.number->setPosition(ShowcaseLayout::cellCentre(pos.x, pos.y));
                numbers->addChild(cell.number);
            }
            ++usedCells_;
        }
    }
    counter_ = makeLabel("", 28, kInk);
    if (counter_ != nullptr) {
        counter_->setPosition(384, ShowcaseLayout::kBoardY - 42);
        scene_->addChild(counter_);
    }
    // Called once the palette and usedCells_ are complete, since the text shows both totals.
    updateCounter();
    return true;
}

void Showcase::buildStrip(EventDispatcher& dispatcher) {
    if (Label* caption = makeLabel("Palette (drag to scroll)", 26, Color4B{96, 102, 122, 255})) {
        caption->setPosition(384, ShowcaseLayout::kStripY + ShowcaseLayout::kStripHeight + 28);
        scene_->addChild(caption);
    }
    const Rect region(0, 0, ShowcaseLayout::kStripWidth, ShowcaseLayout::kStripHeight);
    LayerColor* back = LayerColor::create(Color4B{54, 60, 82, 255}, region.size.width, region.size.height);
    back->setPosition(ShowcaseLayout::kStripX, ShowcaseLayout::kStripY);
    scene_->addChild(back);
    ClippingRectangleNode* clip = ClippingRectangleNode::create(region);
    clip->setPosition(ShowcaseLayout::kStripX, ShowcaseLayout::kStripY);
    scene_->addChild(clip);

    stripRow_ = Node::create();
    clip->addChild(stripRow_);
    Texture2D* white = whiteTexture();
    float x = kSwatchGap;
    for (size_t i = 0; i < palette_.size(); ++i) {
        Sprite* swatch = Sprite::createWithTexture(white, Rect(0, 0, 2, 2));
        swatch->setContentSize(Size(kSwatch, kSwatch));
        swatch->setColor(palette_[i]);
        swatch->setPosition(x + kSwatch / 2, ShowcaseLayout::kStripHeight / 2);
        stripRow_->addChild(swatch);
        if (Label* number = makeLabel(std::to_string(i + 1), 34, numberInk(palette_[i]))) {
            number->setPosition(x + kSwatch / 2, ShowcaseLayout::kStripHeight / 2);
            stripRow_->addChild(number);
        }
        x += kSwatch + kSwatchGap;
    }
    // After the loop x already includes the gap behind the last swatch: 16 colours end at 20 + 16
    // x 130 = 2100, so a strip 700 wide would have 1400 to travel. When everything fits the result
    // is 0 and the row stays still.
    const float travel = std::max(0.0f, x - ShowcaseLayout::kStripWidth);
    auto scroll = [this, travel] {
        if (travel > 0) {
            // The first move starts from wherever the row is, so scrolling resumes without a jump
            // after a drag. It takes the full time even for a short distance, and is slower for
            // it.
            stripRow_->runAction(RepeatForever::create(Sequence::create(
                {MoveTo::create(kStripSeconds, Vec2(-travel, 0)), MoveTo::create(kStripSeconds, Vec2(0, 0))})));
        }
    };
    scroll();

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this, back](Touch* touch, Event*) {
        if (!back->hitTest(touch->getLocation())) {
            return false;
        }
        // The automatic scroll would pull against the finger. Stopping it also means that scroll()
        // on release does not add a second set of moves to a running one.
        stripRow_->stopAllActions();
        return true;
    };
    listener->onTouchMoved = [this, travel](Touch* touch, Event*) {
        // The row's position runs from -travel, with the last swatch in view, to 0, with the
        // first. With no travel both limits are 0 and dragging has no effect.
        const float nx = std::clamp(stripRow_->getPosition().x + touch->getDelta().x, -travel, 0.0f);
        stripRow_->setPosition(nx, 0);
    };
    listener->onTouchEnded = [scroll](Touch*, Event*) { scroll(); };
    listener->onTouchCancelled = [scroll](Touch*, Event*) { scroll(); };
    dispatcher.addEventListenerWithSceneGraphPriority(listener, clip);
}

void Showcase::buildPhotos() {
    Texture2D* texture = TextureCache::getInstance()->addImage(kPhoto);
    if (texture == nullptr) {
        return;
    }
    const float y = 210;
    const struct {
        float x;
        bool grey;
        const char* caption;
    } photos[] = {{240, false, "Photo"}, {528, true, "Grey program"}};
    for (const auto& p : photos) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        // Scales to a width of 220 and lets the height follow the photo's proportions.
        sprite->setScale(220.0f / texture->getContentSize().width);
        sprite->setPosition(p.x, y);
        if (p.grey) {
            sprite->setGLProgram(ProgramCache::getInstance()->getProgram(ProgramCache::kGray));
        }
        scene_->addChild(sprite);
        if (Label* caption = makeLabel(p.caption, 26, Color4B{96, 102, 122, 255})) {
            caption->setPosition(p.x, y - 136);
            scene_->addChild(caption);
        }
    }
}

Rect Showcase::boardArea() {
    return Rect(ShowcaseLayout::kBoardX, ShowcaseLayout::kBoardY, ShowcaseLayout::kCells * ShowcaseLayout::kCellSize,
                ShowcaseLayout::kCells * ShowcaseLayout::kCellSize);
}

void Showcase::startPinch() {
    pinched_ = true;
    // The floor of 1 protects the division in updatePinch() when both fingers land on the same
    // point.
    pinchStartDistance_ = std::max(1.0f, fingers_[0]->getLocation().distance(fingers_[1]->getLocation()));
    pinchStartScale_ = board_->getScale();
    pinchStartPosition_ = board_->getPosition();
    // The centre is fixed for the whole pinch, so moving both fingers together without changing
    // their distance does not shift the board.
    pinchCentre_ = (fingers_[0]->getLocation() + fingers_[1]->getLocation()) * 0.5f;
}

void Showcase::updatePinch() {
    const float distance = fingers_[0]->getLocation().distance(fingers_[1]->getLocation());
    // Measured from the start of the pinch rather than the last move, so rounding does not build
    // up. Starting at scale 2, fingers going from 100 to 300 apart ask for 6 and get 4.
    const float scale = std::clamp(pinchStartScale_ * distance / pinchStartDistance_, 1.0f, kMaxZoom);
    // The board point under the pinch centre stays there; then the board is kept covering its area.
    Vec2 position = pinchCentre_ - (pinchCentre_ - pinchStartPosition_) * (scale / pinchStartScale_);
    const Rect area = boardArea();
    // At scale s the board spans min * s + x to max * s + x, and both ends must stay at or beyond
    // the area's edges. For an area from 100 to 700 at scale 2, x may run from -700 to -100; at
    // scale 1 it can only be 0.
    position.x = std::clamp(position.x, area.getMaxX() * (1 - scale), area.getMinX() * (1 - scale));
    position.y = std::clamp(position.y, area.getMaxY() * (1 - scale), area.getMinY() * (1 - scale));
    board_->setScale(scale);
    board_->setPosition(position);
    zoom_ = scale;
    offset_ = position;
}

bool Showcase::colourCellAt(const Vec2& worldPoint) {
    // Converting to the board's own space undoes zoom and shift, so the arithmetic below is the
    // same at any scale.
    const Vec2 point = board_->convertToNodeSpace(worldPoint);
    const float fx = (point.x - ShowcaseLayout::kBoardX) / ShowcaseLayout::kCellSize;
    const float fy = (point.y - ShowcaseLayout::kBoardY) / ShowcaseLayout::kCellSize;
    // Tested before the casts, which round towards zero and would turn -0.5 into column 0.
    if (fx < 0 || fy < 0 || fx >= ShowcaseLayout::kCells || fy >= ShowcaseLayout::kCells) {
        return false;
    }
    const int column = static_cast<int>(fx);
    const int row = static_cast<int>(fy);
    Cell& cell = cells_[static_cast<size_t>(row * ShowcaseLayout::kCells + column)];
    // A drag samples the same cell more than once, and this check makes it count once.
    if (!cell.used || cell.coloured) {
        return false;
    }
    cell.coloured = true;
    cell.sprite->setColor(cell.color);
    if (cell.number != nullptr) {
        cell.number->setVisible(false);
    }
    ++coloured_;
    updateCounter();
    return true;
}

const Showcase::Cell* Showcase::cellAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= ShowcaseLayout::kCells || row >= ShowcaseLayout::kCells) {
        return nullptr;
    }
    // The pointer stays valid while the showcase lives, because cells_ is sized once in
    // buildBoard().
    return &cells_[static_cast<size_t>(row * ShowcaseLayout::kCells + column)];
}

void Showcase::updateCounter() {
    if (counter_ != nullptr) {
        counter_->setString(std::to_string(coloured_) + " of " + std::to_string(usedCells_) + " cells coloured, " +
                            std::to_string(palette_.size()) + " colours");
    }
}

}  // namespace pixelart
