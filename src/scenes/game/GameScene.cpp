/*
 * Runs the colouring screen from opening a picture to saving it. init() checks and wires the
 * layout once; opening a picture then loads its files, builds the board and the pen strip, and
 * slides or switches the screen into view. Touches on the board go to panZoom_, which keeps a
 * plain pointer to it and must be reset whenever board_ changes. inGame_ governs the play time and
 * pictureOpen_ the background save, while the back button stores the colours, draws the thumbnail
 * and brings the gallery back.
 */
#include "scenes/game/GameScene.h"

#include <cstdio>

#include "board/PixelDisplay.h"
#include "data/GameSaveData.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "framework/layout/KZLayerJson.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/scroll/KZScrollItem.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/KZTouchEvent.h"
#include "framework/utils/KZUtils.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "scenes/GameUtils.h"
#include "scenes/PictureFiles.h"

namespace scenes {

using engine::Node;
using engine::Vec2;
using framework::KZBase;
using framework::KZLayer;
using framework::KZSprite;
using framework::KZTouchEvent;
using framework::KZUtils;

namespace {

constexpr const char* kTag = "GameScene";
constexpr float kScreenFillFactor = 0.01f;

data::GameSaveData* saveData() {
    return data::GameSaveData::getInstance();
}

// Asked at the moment of the touch rather than stored, so board, pens, brush and buttons all
// follow a change of the flag from the next touch on.
bool touchesBlocked() {
    return saveData()->getCannotTouchEveryThing();
}

void setChildVisible(Node* node, const char* name, bool visible) {
    // A null node or a missing child is passed over, so the layout may leave these decorations
    // out.
    if (Node* child = node != nullptr ? node->getChildByName(name) : nullptr) {
        child->setVisible(visible);
    }
}

/// A copy of the template's number label in the pen item, showing the text in a colour that reads on the swatch.
void cloneNumberLabel(Node* item, engine::Label* model, const std::string& text, const engine::Color3B& swatch) {
    if (model == nullptr) {
        return;
    }
    // An empty font file path marks a model made with a system font; the copy has to be created
    // the same way.
    engine::Label* label =
        model->getTTFConfig().fontFilePath.empty()
            ? engine::Label::createWithSystemFont(text, model->getSystemFontName(), model->getSystemFontSize())
            : engine::Label::createWithTTF(model->getTTFConfig(), text);
    if (label == nullptr) {
        return;
    }
    // Weighted brightness from 0 to 255. Pure yellow gives 225, above 140, and gets dark text;
    // pure blue gives 29 and gets white text.
    const int luminance = (swatch.r * 299 + swatch.g * 587 + swatch.b * 114) / 1000;
    label->setTextColor(luminance > 140 ? engine::Color4B(40, 40, 40, 255) : engine::Color4B::WHITE);
    label->setPosition(model->getPosition());
    label->setScale(model->getScaleX(), model->getScaleY());
    label->setAnchorPoint(model->getAnchorPoint());
    item->addChild(label, model->getLocalZOrder(), "num");
}

}  // namespace

// Construction and init() are separate because only init() can report failure; a half-wired scene
// is destroyed here and the caller gets null.
std::unique_ptr<GameScene> GameScene::create(Setup setup) {
    std::unique_ptr<GameScene> scene(new GameScene(std::move(setup)));
    if (!scene->init()) {
        return nullptr;
    }
    return scene;
}

// The parameter has been moved from by the time layout_ and visible_ are set, so they read from
// setup_. That requires setup_ to be declared before both of them in the class.
GameScene::GameScene(Setup setup) : setup_(std::move(setup)), layout_(setup_.layout), visible_(setup_.visibleRect) {}

GameScene::~GameScene() = default;

std::string GameScene::thumbnailPath(const std::string& name) {
    // The category's folder is made on the way, so a thumbnail never fails for want of it.
    std::string folder = KZUtils::getFilePath("picture/" + name);
    // The trailing slash is dropped before the folder is requested: "picture/animals/" becomes
    // "picture/animals".
    if (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return KZUtils::getWritableFolderPath(folder) + KZUtils::replace(name, KZUtils::getFilePath(name), "") + ".png";
}

// Checks all the nodes it depends on before wiring anything, so the later code can use them
// without null checks. Returns false, with the reason logged, as soon as one is unusable.
bool GameScene::init() {
    if (layout_ == nullptr) {
        engine::logError(kTag, "the colouring screen has no layout");
        return false;
    }
    for (const char* name : {"gameScene", "gameLayer", "mainSceneBg", "gameSceneBackBtn", "gameSceneShareBtn",
                             "gameScenenFuncLayer", "penSelectLayer", "penPaint", "penItemModel"}) {
        if (layout_->getSubNode(name) == nullptr) {
            engine::logError(kTag, "%s: the layout has no node \"%s\"", layout_->getJsonFileName().c_str(), name);
            return false;
        }
    }
    gameScene_ = layout_->getSubLayer("gameScene");
    gameLayer_ = layout_->getSubLayer("gameLayer");
    penSelectLayer_ = layout_->getSubLayer("penSelectLayer");
    brushButton_ = layout_->getSubSprite("penPaint");
    // The names exist by now, so a null here means a node of another type. penItemModel is only
    // tested, because buildPenStrip() fetches it again and uses it unchecked.
    if (gameScene_ == nullptr || gameLayer_ == nullptr || penSelectLayer_ == nullptr || brushButton_ == nullptr ||
        layout_->getSubLayer("penItemModel") == nullptr) {
        engine::logError(kTag, "%s: a node of the colouring screen has the wrong kind",
                         layout_->getJsonFileName().c_str());
        return false;
    }
    // The gallery layer slides aside while a picture is open and comes back to where the layout put it.
    gallery_ = layout_->getSubLayer("mainScene");
    // The gallery is optional. Without it the slides of the game screen have to re-enable the
    // layout themselves.
    if (gallery_ != nullptr) {
        gallery_->saveCurrentPosition();
    }
    // Has to exist before the touch callbacks below are set, since they call it without a check.
    panZoom_ = std::make_unique<BoardPanZoom>(gameLayer_, visible_);

    // A screen-filling layer a hundred times the window: its rectangle is the game layer's touch area (touches
    // anywhere on screen at any zoom) and the size of the background.
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    screenFill_ = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), window.width / kScreenFillFactor,
                                             window.height / kScreenFillFactor);
    // Without this the centre anchor on the next line would not count and the rectangle would not
    // be centred on the game layer.
    screenFill_->setIgnoreAnchorPointForPosition(false);
    screenFill_->setAnchorPoint(Vec2(0.5f, 0.5f));
    screenFill_->setPosition(gameLayer_->convertToNodeSpace(gameLayer_->getPositionWorld()));
    // Never drawn; only its size and bounding box are used.
    screenFill_->setVisible(false);
    gameLayer_->addChild(screenFill_);

    Node* bg = layout_->getSubNode("mainSceneBg");
    const engine::Size bgSize = bg->getContentSize();
    // An empty background would mean a division by zero.
    if (bgSize.width > 0 && bgSize.height > 0) {
        bg->setScale(screenFill_->getContentSize().width / bgSize.width,
                     screenFill_->getContentSize().height / bgSize.height);
    }

    gameLayer_->setMoveAble(true);
    gameLayer_->setClickAble(true);
    gameLayer_->setZoomAble(true, true);
    // Provisional limits: BoardPanZoom::reset() sets them again for each picture from its own fit
    // scale.
    gameLayer_->setZoomMinScale(getMinScale() - BoardPanZoom::kZoomMargin);
    gameLayer_->setZoomMaxScale(getMaxScale() + BoardPanZoom::kZoomMargin);
    gameLayer_->noClickMoveEffect();
    // The block is tested only when a touch begins; a pan already under way is not interrupted by
    // it.
    gameLayer_->setOnTouchAble([this](Node*, KZTouchEvent& e) { return !touchesBlocked() && panZoom_->touchAble(e); });
    gameLayer_->setOnWillMoveTo([this](Node*, KZTouchEvent& e) { return panZoom_->willMoveTo(e); });
    gameLayer_->setOnTouchEnded([this](Node*, KZTouchEvent&) { panZoom_->touchEnded(); });
    // This is the place that BoardPanZoom returns the layer to for the whole view, so it must be
    // saved before anything moves the layer.
    gameLayer_->saveCurrentPosition();
    gameLayer_->setScale(getMinScale());
    gameLayer_->setCustomizeTouchRect(screenFill_->getBoundingBox(), true);

    // Buttons at the top corners of the visible area, below the banner ad.
    const engine::Size design = window;
    // With the visible top at 1334 and a banner of 100, the buttons sit at 1134.
    const float buttonY = visible_.getMaxY() - setup_.adsHeight - 100.0f;
    backButton_ = layout_->getSubNode("gameSceneBackBtn");
    shareButton_ = layout_->getSubNode("gameSceneShareBtn");
    {
        // The layout's x is taken as the distance from the left edge and applied to the visible
        // left edge. The detour through world space is needed because the button's parent may be
        // moved or scaled.
        const Vec2 world = backButton_->getParent()->convertToWorldSpace(backButton_->getPosition());
        backButton_->setPosition(
            backButton_->getParent()->convertToNodeSpace(Vec2(visible_.getMinX() + world.x, buttonY)));
    }
    {
        // Here the distance from the right edge is kept: at x 690 in a window 750 wide it is 60,
        // so a visible right edge at 700 puts the button at 640.
        const Vec2 world = shareButton_->getParent()->convertToWorldSpace(shareButton_->getPosition());
        shareButton_->setPosition(shareButton_->getParent()->convertToNodeSpace(
            Vec2(visible_.getMaxX() - (design.width - world.x), buttonY)));
    }
    layout_->setSubNodeOnClick(
        "gameSceneBackBtn", [this](Node*, KZTouchEvent&) { onGameSceneBackBtnClicked(); }, -1, 0, true);
    layout_->setSubNodeOnClick(
        "gameSceneShareBtn",
        [this](Node*, KZTouchEvent&) {
            if (!touchesBlocked() && setup_.share) {
                setup_.share();
            }
        },
        -1, 0, true);

    // The bottom panel takes the touches over it, so they never reach the board.
    Node* func = layout_->getSubNode("gameScenenFuncLayer");
    // The panel's origin goes to the lower left corner of the visible area, which may differ from
    // that of the window.
    func->setPosition(func->getParent()->convertToNodeSpace(visible_.origin));
    if (Node* frame1 = func->getChildByName("frame_01")) {
        if (frame1->getContentSize().width > 0) {
            frame1->setScaleX(visible_.size.width / frame1->getContentSize().width);
        }
        if (KZBase* blocker = KZBase::convertToKZBase(frame1)) {
            blocker->noClickMoveEffect();
            // Accepting the touch and then doing nothing with it is what keeps it from the board
            // underneath.
            blocker->setOnTouchAble([](Node*, KZTouchEvent&) { return true; });
            blocker->setOnWillMoveTo([](Node*, KZTouchEvent&) { return false; });
            blocker->setOnTouchEnded([](Node*, KZTouchEvent&) {});
        }
    }
    if (Node* frame2 = func->getChildByName("frame_02")) {
        const float x = frame2->getParent()->convertToWorldSpace(frame2->getPosition()).x;
        if (frame2->getContentSize().width > 0) {
            // Stretched to the distance between its own x and the visible right edge: from 150 to
            // 750 with a content width of 300 gives a scale of 2.
            frame2->setScaleX((visible_.getMaxX() - x) / frame2->getContentSize().width);
        }
    }

    penSelectLayer_->saveCurrentPosition();
    // The button's tag is the brush state, 0 for down and 1 for up. updateColorBrush() changes
    // only the look, so callers have to set both.
    brushButton_->setTag(0);
    brushButton_->noClickMoveEffect();
    brushButton_->setOnClick([this](Node* node, KZTouchEvent&) { onColorBrushClicked(node); });
    updateColorBrushByCount(false);

    gameScene_->setVisible(false);
    // Home of the game screen: opening and closing slide to and from this place, and the thumbnail
    // is drawn there.
    gameScene_->saveCurrentPosition();
    return true;
}

// Stores the fit scale in panZoom_ along with whatever board is current. While a picture is being
// opened that is null, so this call sets the scale alone and a second reset attaches the new
// board. Returns true when the width is the tighter bound.
bool GameScene::calcMinScale(float width, float height) {
    bool widthBound = false;
    const float scale = BoardPanZoom::fitScale(visible_, width, height, &widthBound);
    panZoom_->reset(board_.get(), scale);
    return widthBound;
}

void GameScene::playOnePic(const std::string& name, int tab) {
    // Any name containing "Import" counts as an import, which decides the list that the colours
    // are saved under.
    isImport_ = name.find("Import") != std::string::npos;
    currentTab_ = tab;
    playOnePicByName(name);
}

void GameScene::setMainLayoutEnabled(bool enabled) {
    layout_->setEnabled(enabled, true);
}

bool GameScene::playOnePicByName(const std::string& name) {
    saveData()->setPlayColoringGameCount(saveData()->getPlayColoringGameCount() + 1);
    // Loaded before anything moves, so on failure the gallery stays where it is and the layout
    // stays enabled.
    if (!updateGameSceneByFileName(name)) {
        return false;
    }
    // Taps during the slide are shut out. Just one of the two sequences below enables the layout
    // again: the gallery's if there is one, otherwise the game screen's.
    setMainLayoutEnabled(false);
    const Vec2 home = gameScene_->getSavedPosition();
    gameScene_->setPosition(home + Vec2(visible_.size.width, 0));
    if (gallery_ != nullptr) {
        gallery_->stopAllActions();
        // A slide stopped halfway would leave the gallery at some point in between; the new one
        // starts from its home.
        gallery_->setPosition(gallery_->getSavedPosition());
        // Hidden only after the slide, so it stays visible while it moves aside.
        gallery_->runAction(engine::Sequence::create(
            {engine::MoveTo::create(kSlideTime, gallery_->getSavedPosition() - Vec2(kGalleryOffset, 0)),
             engine::Hide::create(), engine::CallFunc::create([this] { setMainLayoutEnabled(true); })}));
    }
    gameScene_->stopAllActions();
    // Show comes first because the screen is hidden between pictures. It starts one visible width
    // to the right of home.
    gameScene_->runAction(engine::Sequence::create(
        {engine::Show::create(), engine::MoveTo::create(kSlideTime, home), engine::CallFunc::create([this] {
             if (gallery_ == nullptr) {
                 setMainLayoutEnabled(true);
             }
         })}));
    return true;
}

// Opens without a slide and marks the picture as an import whatever its name. The tab from the
// last playOnePic() stays in force for the refresh on leaving.
bool GameScene::openImportedPicture(const std::string& name) {
    isImport_ = true;
    if (!updateGameSceneByFileName(name)) {
        return false;
    }
    gameScene_->setPosition(gameScene_->getSavedPosition() + Vec2(visible_.size.width, 0));
    if (gallery_ != nullptr) {
        // The same end state that the slide in playOnePicByName() produces, so the back button can
        // bring the gallery in as usual.
        gallery_->setPosition(gallery_->getSavedPosition() - Vec2(kGalleryOffset, 0));
        gallery_->setVisible(false);
    }
    gameScene_->setPosition(gameScene_->getSavedPosition());
    gameScene_->setVisible(true);
    return true;
}

// Replaces the current picture. The old board is gone before the new files are read, so a failure
// leaves no board at all, and inGame_ is lowered again so that no play time accrues.
bool GameScene::updateGameSceneByFileName(const std::string& name) {
    inGame_ = true;
    if (setup_.showAds) {
        setup_.showAds(true);
    }
    saveData()->addWorkStart(name);
    currentPicture_ = name;

    if (board_) {
        // The hint sprite is reached through the board, so it has to be removed while the board is
        // still there.
        if (KZSprite* hint = board_->getHintSprite()) {
            hint->removeFromParentAndCleanup(true);
        }
        board_->removeFromParentAndCleanup(true);
        board_ = nullptr;
        // panZoom_ would otherwise keep pointing at the removed board, also when loading fails
        // further down.
        panZoom_->reset(nullptr, getMinScale());
    }
    // The pen belongs to the old strip. Only the pointer is cleared, as buildPenStrip() removes
    // the strip itself.
    selectedPen_ = nullptr;
    // Stays false until the board and the pens are complete, so savePictureData() does nothing in
    // between.
    pictureOpen_ = false;

    PictureFiles files;
    if (!files.load(name)) {
        inGame_ = false;
        return false;
    }
    std::unique_ptr<model::PixelImage> image = std::move(files.image);
    std::unique_ptr<model::PixelMap> map = std::move(files.map);

    // Must come before the map is moved into the board, and before getMinScale() is passed to it.
    // The size is the number of cells times the cell size.
    calcMinScale(static_cast<float>(map->getImageWidth() * kCellSize),
                 static_cast<float>(map->getImageHeight() * kCellSize));
    gameLayer_->setAnchorPoint(Vec2(0.5f, 0.5f));
    gameLayer_->setPosition(gameLayer_->getSavedPosition());

    std::string why;
    board::PixelDisplay* board = board::PixelDisplay::create(kCellSize, std::move(image), std::move(map), getMinScale(),
                                                             getMaxScale(), visible_, 0.1f, &why);
    if (board == nullptr) {
        engine::logError(kTag, "cannot open \"%s\": %s", name.c_str(), why.c_str());
        inGame_ = false;
        return false;
    }
    board_ = board;
    if (setup_.openTutorial) {
        board_->setTutorialDialogOpener(setup_.openTutorial);
    }
    board_->setAnchorPoint(Vec2(0.5f, 0.5f));
    board_->setIgnoreAnchorPointForPosition(false);
    // The conversion depends on the game layer's scale and position, so both must already be those
    // of the whole view.
    board_->setPosition(gameLayer_->convertToNodeSpace(Vec2(visible_.getMidX(), visible_.getMidY())));
    board_->setZoomByClickCallBack([this] { panZoom_->zoomByClick(); });
    board_->setSelectedPenItemCallBack([this](Node* item) {
        // The old pen loses its highlight before the pointer is replaced. The new item may be
        // null, which leaves no pen selected.
        deselectPen();
        selectedPen_ = item;
        // The board selects the next pen when a number is finished, which puts the brush down: the button follows,
        // or it would show the brush on and refuse the tap that picks it up again.
        if (item != nullptr && brushButton_->getTag() != 0) {
            brushButton_->setTag(0);
            updateColorBrush(false);
        }
    });
    board_->setCompleteColoringCallBack([this] { onCompleted(); });
    gameLayer_->addChild(board_.get());
    // Attaches the board to panZoom_; until here panning, snapping and the per-frame hand-over had
    // a null board and did nothing.
    panZoom_->reset(board_.get(), getMinScale());
    // Back and the background save the picture with its thumbnail; in between, a crash or a kill must not cost more
    // than the last 2 s of colouring.
    board_->enableAutosave(name, isImport_ ? data::GameSaveData::kImportsName : data::GameSaveData::kWorksName);

    brushButton_->setTag(0);
    updateColorBrush(false);
    updateColorBrushByCount(false);
    // Reads the palette from board_ and hands the strip back to it, so the board must be in place.
    buildPenStrip();
    pictureOpen_ = true;
    return true;
}

void GameScene::buildPenStrip() {
    penSelectLayer_->removeChildByName("scrollLayer", true);
    // The strip reaches from the panel's left edge to the visible right edge, 600 wide for 150 to
    // 750. The height is left as it is.
    const float width = visible_.getMaxX() - penSelectLayer_->getPositionWorld().x;
    const float height = penSelectLayer_->getContentSize().height;
    penSelectLayer_->setContentSize(engine::Size(width, height));

    KZLayer* model = layout_->getSubLayer("penItemModel");
    const float s = model->getScaleX();
    // Null when the template has no label of that kind; cloneNumberLabel() then adds nothing and
    // the pens go without numbers.
    auto* numLabel = dynamic_cast<engine::Label*>(model->getChildByName("num"));
    // The palette is in the picture's sorted order: item k - 1 is number k.
    framework::KZScrollItems items;
    int i = 1;
    for (const model::Tintel& tintel : board_->getState().getPalette()) {
        KZBase* base = model->clone(false, true);
        if (base == nullptr) {
            continue;
        }
        Node* item = base->nodeInstance();
        item->setScale(model->getScaleX(), model->getScaleY());
        item->setVisible(true);
        item->setPosition(Vec2(0, height * 0.5f));
        setChildVisible(item, "complete", false);
        setChildVisible(item, "cell_shadow", false);
        const engine::Color3B colour{tintel.r, tintel.g, tintel.b};
        if (Node* cell = item->getChildByName("cell")) {
            // Keeps the swatch colour from tinting the children of the cell as well.
            cell->setCascadeColorEnabled(false);
            cell->setColor(colour);
        }
        // The label that came with the clone makes way for a fresh one of the same name with this
        // pen's number.
        item->removeChildByName("num", true);
        char text[16];
        std::snprintf(text, sizeof text, "%d", i);
        cloneNumberLabel(item, numLabel, text, colour);
        // The scale that deselectPen() returns the pen to.
        base->saveCurrentScale();
        base->noClickMoveEffect();
        base->setOnTouchAble([](Node*, KZTouchEvent&) { return !touchesBlocked(); });
        base->setOnWillMoveTo([](Node*, KZTouchEvent&) { return false; });
        base->setOnTouchEnded([this](Node* node, KZTouchEvent& e) {
            // A drag that scrolls the strip also ends here and must not choose a pen.
            if (!e.isClick()) {
                return;
            }
            // Choosing a pen puts the brush down, even if it is the pen already selected.
            brushButton_->setTag(0);
            updateColorBrush(false);
            if (node != selectedPen_) {
                selectPen(node);
            }
            board_->updateTutorialLayerByPenIndex(node->getTag() + 1);
        });
        // The scroll layer needs the size as drawn, hence content size times the template's scale:
        // 100 wide at 0.8 takes up 80. Both directions use the horizontal scale.
        items.emplace_back(
            framework::KZScrollItem::create(base, s * item->getContentSize().width, s * item->getContentSize().height));
        ++i;
    }
    auto* strip = framework::KZHScrollLayer::create();
    strip->initWithItems(items, engine::Rect(0, 0, width, height), nullptr, false, 180, engine::Color3B(166, 166, 166),
                         false, false, true, 20.0f * s, 30.0f * s);
    strip->setScrollFirstLastSpace(0, 50.0f * s);
    // The name must match the one removed at the top, or strips would pile up with each picture.
    strip->setName("scrollLayer");
    penSelectLayer_->addChild(strip);
    board_->setPenScrollLayer(strip);
}

// Takes the highlight off and restores the saved scale. Does nothing without a selected pen, so
// callers need not check first.
void GameScene::deselectPen() {
    if (selectedPen_ == nullptr) {
        return;
    }
    setChildVisible(selectedPen_, "cell_shadow", false);
    if (KZBase* base = KZBase::convertToKZBase(selectedPen_)) {
        base->restoreSavedScale(0.0f);
    }
    selectedPen_ = nullptr;
}

void GameScene::selectPen(Node* pen) {
    // Done first so that two pens never show the shadow together.
    deselectPen();
    setChildVisible(pen, "cell_shadow", true);
    selectedPen_ = pen;
}

void GameScene::onColorBrushClicked(Node* button) {
    // A tap only picks the brush up: with the tag at 1 it is ignored, and the brush goes down when
    // a pen is chosen or another picture is opened.
    if (touchesBlocked() || button == nullptr || button->getTag() != 0 || !board_) {
        return;
    }
    button->setTag(1);
    updateColorBrush(true);
    board_->setColorBrushEnabled(button);
    // Brush and pen exclude each other, so the highlighted pen is released.
    deselectPen();
}

void GameScene::updateColorBrush(bool on) {
    brushButton_->setTexture(on ? "game/UI/button/paint_01.png" : "game/UI/button/paint_00.png");
    if (auto* numSp = dynamic_cast<engine::Sprite*>(brushButton_->getChildByName("numSp"))) {
        numSp->setTexture(on ? "game/UI/frame/num.png" : "game/UI/frame/num_0.png");
        if (auto* num = dynamic_cast<engine::Label*>(numSp->getChildByName("num"))) {
            num->setTextColor(on ? engine::Color4B::WHITE : engine::Color4B::BLACK);
        }
    }
}

void GameScene::updateColorBrushByCount(bool) {
    // The brush is always available: its count and lock stay hidden.
    setChildVisible(brushButton_, "lock", false);
    setChildVisible(brushButton_, "numSp", false);
}

void GameScene::fadeButton(Node* button, int opacity) {
    button->setOpacity(static_cast<uint8_t>(opacity));
    if (KZBase* base = KZBase::convertToKZBase(button)) {
        const bool enabled = opacity > kButtonEnableOpacity;
        // Runs every frame while a board exists, so the button is switched only when its state
        // really changes.
        if (base->isEnabled() != enabled) {
            base->setEnabled(enabled, true);
        }
    }
}

void GameScene::update(float dt) {
    if (board_) {
        const float scale = gameLayer_->getScale();
        const float minScale = getMinScale();
        // 0 at the whole view and 1 at kFullViewFadeEnd, clamped outside. Halfway between them t
        // is 0.5 and the opacity 127; zoomed in beyond the end the buttons are invisible and
        // disabled.
        float t = (scale - minScale) / (kFullViewFadeEnd - minScale);
        if (t > 1.0f) {
            t = 1.0f;
        } else if (t <= 0.0f) {
            t = 0.0f;
        }
        const int opacity = static_cast<int>((1.0f - t) * 255.0f);
        fadeButton(backButton_, opacity);
        fadeButton(shareButton_, opacity);
        panZoom_->frame();
    }
    if (inGame_) {
        playTime_ += dt;
    }
}

void GameScene::onCompleted() {
    data::GameSaveData* save = saveData();
    const std::string& name = currentPicture_;
    // The flag is set to true below once a completion is recorded, so true here means there was an
    // earlier one. It has to be read before that happens.
    const bool first = save->getWorkFirstCompleteForKey(name);
    const bool added = save->addWorkDone(name);
    // Finishing a picture again that is already listed as done and already flagged records
    // nothing.
    if (added || !first) {
        save->setWorkFirstCompleteForKey(name, true);
        save->setWorkPlayTimeAndCount(name, playTime_, 1);
        if (added && !firstCompletion_ &&
            engine::SettingsStore::getInstance()->getIntegerForKey("worksDoneCount", 0) == 1) {
            // Remembered until the player leaves the picture; the back button then calls
            // registerNotification once and clears it.
            firstCompletion_ = true;
        }
    }
    panZoom_->showWhole();
    if (setup_.completed) {
        setup_.completed(name);
    }
}

void GameScene::sendColorEndEvent(bool reset) {
    // Needs inGame_ still up, so the back button calls this before lowering the flag.
    if (!board_ || !inGame_) {
        return;
    }
    saveData()->setWorkPlayTimeAndCount(currentPicture_, playTime_, 1);
    // With reset the play time and the colouring counters start from zero for the next picture.
    if (reset) {
        playTime_ = 0.0f;
        saveData()->setUseColorBrushCount(0);
        saveData()->setDragColoringCount(0);
        saveData()->setClickColoringCount(0);
    }
}

void GameScene::onGameSceneBackBtnClicked() {
    if (touchesBlocked() || !board_) {
        return;
    }
    sendColorEndEvent(true);
    inGame_ = false;
    pictureOpen_ = false;
    if (setup_.showAds) {
        setup_.showAds(false);
    }
    setMainLayoutEnabled(false);
    data::GameSaveData* save = saveData();
    if (firstCompletion_) {
        firstCompletion_ = false;
        if (setup_.registerNotification) {
            setup_.registerNotification();
        }
    } else if (board_->getMap()->isAllTinteled() &&
               engine::SettingsStore::getInstance()->getIntegerForKey("worksDoneCount", 0) > 0 &&
               !save->getWorkAdShownForKey(currentPicture_)) {
        save->setWorkAdShownForKey(currentPicture_, true);
    }
    // The same choice of list as for the autosave, so both write under one key.
    const char* listKey = isImport_ ? data::GameSaveData::kImportsName : data::GameSaveData::kWorksName;
    // The colours are stored before the capture, which changes the scale and the board's layers.
    board_->saveColorStateToFile(currentPicture_, listKey);
    captureGameScene(thumbnailPath(currentPicture_));
    if (setup_.refreshTab) {
        // Comes after the thumbnail has been written, so the list can pick up the new picture.
        setup_.refreshTab(currentTab_, currentPicture_);
    }

    auto enable = [this] { setMainLayoutEnabled(true); };
    if (gallery_ != nullptr) {
        gallery_->stopAllActions();
        gallery_->runAction(engine::Sequence::create({engine::Show::create(),
                                                      engine::MoveTo::create(kSlideTime, gallery_->getSavedPosition()),
                                                      engine::CallFunc::create(enable)}));
    }
    const Vec2 home = gameScene_->getSavedPosition();
    gameScene_->stopAllActions();
    gameScene_->runAction(engine::Sequence::create(
        {engine::MoveTo::create(kSlideTime, home + Vec2(visible_.size.width, 0)), engine::Hide::create(),
         engine::Place::create(home), engine::CallFunc::create([this, enable] {
             if (gallery_ == nullptr) {
                 enable();
             }
         })}));
}

void GameScene::savePictureData() {
    // Also while the share screen covers the picture (the visit's flag is down then): its progress would otherwise
    // be lost if the app is ended in the background.
    if (!board_ || !pictureOpen_) {
        return;
    }
    const char* listKey = isImport_ ? data::GameSaveData::kImportsName : data::GameSaveData::kWorksName;
    board_->saveColorStateToFile(currentPicture_, listKey);
    const float s = gameLayer_->getScale();
    // The capture leaves the game layer at the thumbnail's scale. The picture stays open here, so
    // the player's zoom is put back right after; with both changes between two frames, frame()
    // sees no zoom.
    captureGameScene(thumbnailPath(currentPicture_));
    gameLayer_->setScale(s);
}

// Draws the board alone at thumbnail width and writes it to the path. Visibility and screen
// position are restored on success and failure alike, but the game layer's scale is left to the
// caller.
bool GameScene::captureGameScene(const std::string& path) {
    if (!board_) {
        return false;
    }
    std::vector<Node*> hidden;
    auto hide = [&](const std::string& name) {
        Node* n = layout_->getSubNode(name);
        // Only nodes that were visible are noted, so something already hidden does not appear when
        // the list is restored.
        if (n != nullptr && n->isVisible()) {
            n->setVisible(false);
            hidden.push_back(n);
        }
    };
    for (const char* name :
         {"mainSceneBg", "gameSceneBackBtn", "gameSceneShareBtn", "gameScenenFuncLayer", "penItemModel"}) {
        hide(name);
    }
    // Drawn from this screen's layer alone, at its place: the share screen may cover it, or it may have slid away
    // and hidden.
    const bool shown = gameScene_->isVisible();
    const Vec2 at = gameScene_->getPosition();
    gameScene_->setVisible(true);
    gameScene_->setPosition(gameScene_->getSavedPosition());

    // A first pass at the fit scale, just to measure how wide the board comes out.
    gameLayer_->setScale(getMinScale());
    Vec2 low = board_->getLeftBottomPos()->getPositionWorld();
    Vec2 high = board_->getRightTopPos()->getPositionWorld();
    bool saved = false;
    // A board without width would mean a division by zero; it counts as not saved.
    if (high.x > low.x) {
        // Width grows in proportion to scale: a board measuring twice kThumbnailWidth gets half
        // the current scale.
        const float scale = gameLayer_->getScale() * kThumbnailWidth / (high.x - low.x);
        gameLayer_->setScale(scale);
        // The board picks its layers by scale, and no frame runs before the capture to do it.
        board_->updateLayersByScale(scale);
        // The corners moved with the new scale and must be measured again, or the cut would be
        // off.
        low = board_->getLeftBottomPos()->getPositionWorld();
        high = board_->getRightTopPos()->getPositionWorld();
        const engine::Rect area(low.x, low.y, high.x - low.x, high.y - low.y);
        // The file is written only if the capture returned something; otherwise an earlier
        // screenshot could be saved instead.
        saved = KZUtils::captureScreen(gameScene_, area, false) != nullptr &&
                KZUtils::saveLastScreenShot(path, false, false);
    }
    gameScene_->setPosition(at);
    gameScene_->setVisible(shown);
    for (Node* n : hidden) {
        n->setVisible(true);
    }
    if (!saved) {
        engine::logError(kTag, "the picture of \"%s\" could not be written to %s", currentPicture_.c_str(),
                         path.c_str());
    }
    return saved;
}

}  // namespace scenes
