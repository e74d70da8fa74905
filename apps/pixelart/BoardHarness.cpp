/*
 * Runs the colouring board for one picture in a scene of its own, with a strip holding a pen for
 * each palette colour. create is the way in and hands out a harness only when build has succeeded.
 * After that, callbacks and the scheduler drive it: touches on the game layer go to panZoom_, and
 * taps on pens go to the board. openCellLog needs the finished board and adds a log of cell
 * changes, written every frame. Destruction ends the log and saves the colouring.
 */
#include "BoardHarness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "board/PixelDisplay.h"
#include "data/GameSaveData.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/director/EventListener.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/scroll/KZScrollItem.h"
#include "framework/scroll/KZScrollLayer.h"
#include "model/PicturePaths.h"
#include "scenes/game/BoardPanZoom.h"

namespace pixelart {

using engine::Node;
using engine::Vec2;
using framework::KZLayer;
using framework::KZSprite;
using framework::KZTouchEvent;
using model::PicturePaths;

namespace {
// The board gets this as an int while the fit below uses the float, so it must stay a whole number
// or the two would disagree on the picture's size.
constexpr float kCellUnits = 128.0f;
constexpr float kPenSize = 120.0f;
}  // namespace

std::unique_ptr<BoardHarness> BoardHarness::create(const std::string& picture, std::string* error) {
    std::unique_ptr<BoardHarness> harness(new BoardHarness());
    std::string why;
    // On failure the half-built harness is destroyed on return. That saves nothing, because the
    // last step of build that can fail is the one that makes board_.
    if (!harness->build(picture, why)) {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    }
    return harness;
}

BoardHarness::~BoardHarness() {
    // The scheduled callback captures this, so it is removed before anything it uses goes away.
    if (cellLogger_) {
        engine::Director::getInstance()->getScheduler().unscheduleUpdate(cellLogger_.get());
    }
    if (cellLog_ >= 0) {
        ::close(cellLog_);
    }
    save();
    engine::logDebug("BoardHarness", "closed after %llu frames",
                     static_cast<unsigned long long>(engine::Director::getInstance()->getTotalFrames()));
}

bool BoardHarness::save() {
    // Also false when there is no board to save.
    return board_ != nullptr && board_->saveColorStateToFile(picture_, listKey_);
}

bool BoardHarness::build(const std::string& picture, std::string& error) {
    picture_ = picture;
    const bool isImport = PicturePaths::isImport(picture);
    listKey_ = isImport ? data::GameSaveData::kImportsName : data::GameSaveData::kWorksName;
    // An import counts as listed without a lookup. The same answer goes into both path lookups
    // below, so the picture and its state are chosen on the same terms.
    const bool listed = isImport || data::GameSaveData::getInstance()->isNameInList(listKey_, picture);
    const std::string picturePath = PicturePaths::pathToRead(picture, PicturePaths::File::Picture, listed);
    const std::string statePath = PicturePaths::pathToRead(picture, PicturePaths::File::State, listed);
    auto image = model::PixelImage::deserializeFromFile(picturePath);
    if (!image) {
        error = "cannot read the picture " + picturePath;
        return false;
    }
    std::unique_ptr<model::PixelMap> map;
    if (engine::FileUtils::getInstance()->isFileExist(statePath)) {
        // A state that cannot be read is refused, never replaced by a fresh one that the next save would write.
        map = model::PixelMap::deserializeFromFile(statePath);
        if (!map) {
            error = "cannot read the colouring state " + statePath;
            return false;
        }
    } else {
        // With no state file the colouring starts afresh from the picture. This has to happen
        // while image is still held here, as creating the board moves it away.
        map = std::make_unique<model::PixelMap>(*image);
    }

    engine::Director* director = engine::Director::getInstance();
    visible_ = engine::Rect(director->getVisibleOrigin(), director->getVisibleSize());
    scene_ = engine::Scene::create();
    // The frame's clear colour is the screen's background: a full-screen layer would cost a whole fill per frame.
    director->setClearColor(engine::Color4F{236 / 255.0f, 238 / 255.0f, 242 / 255.0f, 1.0f});

    // The colouring screen's fit: the whole picture inside the visible area less the margins.
    const float w = kCellUnits * static_cast<float>(map->getImageWidth());
    // The size is read before map is moved into the board. A picture 100 cells high gives 12800
    // units.
    const float h = kCellUnits * static_cast<float>(map->getImageHeight());
    minScale_ = scenes::BoardPanZoom::fitScale(visible_, w, h);

    gameLayer_ = KZLayer::create();
    gameLayer_->setContentSize(visible_.size);
    gameLayer_->setAnchorPoint(Vec2(0.5f, 0.5f));
    gameLayer_->setIgnoreAnchorPointForPosition(false);
    // The position is that of the anchor, the layer's middle. As the layer is as large as the
    // visible area, it covers exactly that area.
    gameLayer_->setPosition(Vec2(visible_.getMidX(), visible_.getMidY()));
    gameLayer_->saveCurrentPosition();
    gameLayer_->setClickEffect(false);
    gameLayer_->setMoveEffect(false);
    gameLayer_->setZoomAble(true, true);
    gameLayer_->setCustomizeTouchRect(engine::Rect(0, 0, visible_.size.width, visible_.size.height), true);
    panZoom_ = std::make_unique<scenes::BoardPanZoom>(gameLayer_, visible_);
    // This first reset has no board to work on yet; a second one follows once board_ is in the
    // layer.
    panZoom_->reset(nullptr, minScale_);
    // The callbacks here and below keep this and use its members when they run. create holds the
    // harness by pointer, so its address stays the same when ownership passes to the caller.
    gameLayer_->setOnTouchAble([this](Node*, KZTouchEvent& e) { return panZoom_->touchAble(e); });
    gameLayer_->setOnWillMoveTo([this](Node*, KZTouchEvent& e) { return panZoom_->willMoveTo(e); });
    gameLayer_->setOnTouchEnded([this](Node*, KZTouchEvent&) { panZoom_->touchEnded(); });
    scene_->addChild(gameLayer_, 0);

    std::string why;
    // image and map belong to the board from here on and must not be used again in this method.
    // Later code reads the colouring through board_->getState().
    board_ = board::PixelDisplay::create(static_cast<int>(kCellUnits), std::move(image), std::move(map), minScale_,
                                         maxScale_, visible_, 0.1f, &why);
    if (!board_) {
        error = "cannot open " + picture + ": " + why;
        return false;
    }
    board_->setAnchorPoint(Vec2(0.5f, 0.5f));
    board_->setIgnoreAnchorPointForPosition(false);
    // The middle of the screen is converted into the layer's own coordinates, so the layer must be
    // placed before this line.
    board_->setPosition(gameLayer_->convertToNodeSpace(Vec2(visible_.getMidX(), visible_.getMidY())));
    board_->setZoomByClickCallBack([this] { panZoom_->zoomByClick(); });
    board_->setCompleteColoringCallBack([this] {
        engine::logDebug("BoardHarness", "%s is complete", picture_.c_str());
        panZoom_->showWhole();
    });
    board_->setSelectedPenItemCallBack([this](Node* item) {
        // Choosing the same pen again leaves its shadow alone. Only the old pen's shadow is
        // handled here; the tap handler in buildStrip shows the new one.
        if (selectedPen_ != nullptr && selectedPen_ != item) {
            if (Node* shadow = selectedPen_->getChildByName("cell_shadow")) {
                shadow->setVisible(false);
            }
        }
        selectedPen_ = item;
    });
    gameLayer_->addChild(board_.get());
    panZoom_->reset(board_.get(), minScale_);
    // Autosave gets the same picture name and list key that save passes.
    board_->enableAutosave(picture_, listKey_);

    // Needs board_, whose palette decides the pens, and sets panel_, which the key handler below
    // passes to the board.
    buildStrip();
    // The menu key stands in for the brush button: the next tap on a cell fills its region.
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::KeyCode code, engine::Event*) {
        if (code == engine::KeyCode::KEY_MENU) {
            // The marked pen is given up first, so that no pen looks chosen while the brush is
            // waiting for its tap.
            if (selectedPen_ != nullptr) {
                if (Node* shadow = selectedPen_->getChildByName("cell_shadow")) {
                    shadow->setVisible(false);
                }
                selectedPen_ = nullptr;
            }
            board_->setColorBrushEnabled(panel_);
        }
    };
    director->getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, scene_.get());
    scene_->schedule([this](float) { frame(); }, "boardHarnessFrame");
    return true;
}

void BoardHarness::buildStrip() {
    panel_ = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), visible_.size.width, kPanelHeight);
    panel_->setPosition(visible_.origin);
    scene_->addChild(panel_, 10);
    // The panel takes the touches over it, so they never reach the board.
    KZLayer* blocker = KZLayer::create();
    blocker->setContentSize(panel_->getContentSize());
    blocker->setClickEffect(false);
    blocker->setMoveEffect(false);
    blocker->setOnTouchAble([](Node*, KZTouchEvent&) { return true; });
    blocker->setOnWillMoveTo([](Node*, KZTouchEvent&) { return false; });
    blocker->setCustomizeTouchRect(engine::Rect(0, 0, visible_.size.width, kPanelHeight), true);
    // Order -1 places the blocker behind the pens rather than over them.
    panel_->addChild(blocker, -1);

    const auto& palette = board_->getState().getPalette();
    framework::KZScrollItems items;
    // Pens are made in palette order and labelled from 1, so palette[0] is the pen marked "1".
    for (size_t i = 0; i < palette.size(); ++i) {
        KZLayer* pen = KZLayer::create();
        pen->setContentSize(engine::Size(kPenSize, kPenSize));
        pen->setIgnoreAnchorPointForPosition(false);
        pen->setAnchorPoint(Vec2(0.0f, 0.5f));
        pen->setPosition(Vec2(0, kPanelHeight * 0.5f));
        const Vec2 mid(kPenSize * 0.5f, kPenSize * 0.5f);
        const engine::Color3B colour{palette[i].r, palette[i].g, palette[i].b};
        // Each picture on the pen is optional: if it cannot be created the pen goes without it.
        // That is why every lookup of "cell_shadow" checks for null.
        if (KZSprite* shadow = KZSprite::create("game/UI/frame/cell_shadow.png")) {
            shadow->setPosition(mid);
            shadow->setVisible(false);
            // The decorations do not listen for touches themselves; the pen under them handles the
            // tap.
            shadow->setAutoRegisterTouchEventListener(false, false);
            pen->addChild(shadow, 0, "cell_shadow");
        }
        if (KZSprite* cell = KZSprite::create("game/UI/frame/cell.png")) {
            cell->setPosition(mid);
            cell->setCascadeColorEnabled(false);
            cell->setColor(colour);
            cell->setAutoRegisterTouchEventListener(false, false);
            pen->addChild(cell, 1, "cell");
        }
        // The weights add up to 1000, so the result stays within 0..255. Yellow (255, 255, 0)
        // gives 225 and gets dark digits, while blue (0, 0, 255) gives 29 and gets white ones.
        const int luminance = (colour.r * 299 + colour.g * 587 + colour.b * 114) / 1000;
        if (engine::Label* num = engine::Label::createWithSystemFont(std::to_string(i + 1), "sans", 40)) {
            num->setTextColor(luminance > 140 ? engine::Color4B(40, 40, 40, 255) : engine::Color4B::WHITE);
            num->setPosition(mid);
            pen->addChild(num, 2, "num");
        }
        if (KZSprite* done = KZSprite::create("game/UI/icon/complete.png")) {
            done->setPosition(mid);
            done->setVisible(false);
            done->setAutoRegisterTouchEventListener(false, false);
            pen->addChild(done, 3, "complete");
        }
        pen->setClickEffect(false);
        pen->setMoveEffect(false);
        pen->setOnTouchAble([](Node*, KZTouchEvent&) { return true; });
        pen->setOnWillMoveTo([](Node*, KZTouchEvent&) { return false; });
        pen->setOnTouchEnded([this](Node* node, KZTouchEvent& e) {
            // A touch that does not end as a click leaves the selection unchanged.
            if (!e.isClick()) {
                return;
            }
            if (selectedPen_ != node) {
                if (selectedPen_ != nullptr) {
                    if (Node* shadow = selectedPen_->getChildByName("cell_shadow")) {
                        shadow->setVisible(false);
                    }
                }
                if (Node* shadow = node->getChildByName("cell_shadow")) {
                    shadow->setVisible(true);
                }
                // Set before the board is told: if the board reports this same node back, the
                // selection callback finds nothing to change and the shadow stays on.
                selectedPen_ = node;
            }
            // Tag 0 is passed as 1, in step with the labels, which show i + 1.
            board_->updateTutorialLayerByPenIndex(node->getTag() + 1);
        });
        items.emplace_back(framework::KZScrollItem::create(pen, kPenSize, kPenSize));
    }
    strip_ = framework::KZHScrollLayer::create();
    strip_->initWithItems(items, engine::Rect(0, 0, visible_.size.width, kPanelHeight), nullptr, false, 180,
                          engine::Color3B(166, 166, 166), false, false, true, 20.0f, 30.0f);
    strip_->setScrollFirstLastSpace(0, 50);
    strip_->setName("scrollLayer");
    panel_->addChild(strip_);
    board_->setPenScrollLayer(strip_);
}

void BoardHarness::frame() {
    panZoom_->frame();
}

bool BoardHarness::openCellLog(const std::string& path, std::string& error) {
    // An existing log is kept and new lines go after it.
    cellLog_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (cellLog_ < 0) {
        error = "--cell-log: cannot write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    const board::BoardState& state = board_->getState();
    loggedStatus_.assign(static_cast<size_t>(state.getWidth() * state.getHeight()), 0);
    for (board::CellIndex cell = 0; cell < static_cast<board::CellIndex>(loggedStatus_.size()); ++cell) {
        // This is the starting point for comparison and is not written out, so the log holds only
        // changes made from now on. Cells without a positive number count as 0, here and in
        // logCells alike.
        loggedStatus_[static_cast<size_t>(cell)] = state.getNumber(cell) > 0 ? state.getStatus(cell) : 0;
    }
    // Taken together with the statuses, so the first logCells does not report what they already
    // include.
    loggedRevision_ = state.getRevision();
    loggedSave_ = state.getSavedRevision();
    // Ahead of the board's own update (priority 0), which runs the autosave: a cell is in the log before it can be
    // in a saved file. The frame's touches are dispatched before any update.
    cellLogger_ = Node::create();
    // The node is not added to the scene. It is the key under which the callback is registered,
    // and the destructor and logCells use it to unschedule.
    engine::Director::getInstance()->getScheduler().scheduleUpdate(cellLogger_.get(), -1, false,
                                                                   [this](float) { logCells(); });
    return true;
}

void BoardHarness::logCells() {
    // Seconds on the steady clock, good for measuring intervals but not a time of day. All lines
    // of one call carry the same value.
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // The cell line is the longest. Three ints of up to 11 characters, the fixed text and the
    // closing zero take 43 bytes, which leaves 53 for the time.
    char line[96];
    std::snprintf(line, sizeof line, "frame %.6f\n", now);
    std::string lines = line;
    const board::BoardState& state = board_->getState();
    // The board's update runs after this one, so an autosave it makes is noticed in the next frame
    // and logged with that frame's time.
    if (state.getSavedRevision() != loggedSave_) {
        loggedSave_ = state.getSavedRevision();
        std::snprintf(line, sizeof line, "saved %.6f\n", now);
        lines += line;
    }
    // The scan over all cells, 10000 on a 100 by 100 board, is made only when the revision has
    // moved.
    if (state.getRevision() != loggedRevision_) {
        loggedRevision_ = state.getRevision();
        for (board::CellIndex cell = 0; cell < static_cast<board::CellIndex>(loggedStatus_.size()); ++cell) {
            const int32_t status = state.getNumber(cell) > 0 ? state.getStatus(cell) : 0;
            // Only the status at this moment is compared. A cell that changed and changed back
            // since the last call leaves no line.
            if (status != loggedStatus_[static_cast<size_t>(cell)]) {
                loggedStatus_[static_cast<size_t>(cell)] = status;
                const model::CellPos pos = state.getCellPos(cell);
                std::snprintf(line, sizeof line, "cell %.6f %d %d %d\n", now, pos.x, pos.y, status);
                lines += line;
            }
        }
    }
    size_t done = 0;
    // A write may take only part of the text: if 30 of 50 bytes go out, the next round sends the
    // other 20 from offset 30. An interrupted call is simply repeated.
    while (done < lines.size()) {
        const ssize_t n = ::write(cellLog_, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too, otherwise the loop could go round without getting any
        // further.
        if (n <= 0) {
            engine::logError("BoardHarness", "cannot write the cell log (%s); it stops here", std::strerror(errno));
            // Only the logging ends; the board carries on. cellLogger_ and the open descriptor are
            // kept, and the destructor deals with both.
            engine::Director::getInstance()->getScheduler().unscheduleUpdate(cellLogger_.get());
            return;
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace pixelart
