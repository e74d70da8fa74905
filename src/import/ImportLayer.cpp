/*
 * Drives the import overlay through its stages, with stage_ deciding which button presses, timer
 * ticks and job answers still count. initWithPhoto builds the layout and the crop page; the next
 * button freezes the crop rectangle and makes a 768-pixel texture for the preview, while the
 * conversion later works from the full photo and that rectangle. Cancelling, failing and finishing
 * all end in leave(), which fades the layer and removes it from its parent. The photo functions
 * are static and touch no layer state, so PhotoLoad can call them without a layer.
 */
#include "import/ImportLayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/GameSaveData.h"
#include "data/MessageText.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EventListener.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "framework/layout/KZLayerJson.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZButton.h"
#include "framework/nodes/KZSprite.h"
#include "framework/shaders/KZSpriteShader.h"
#include "framework/utils/KZUtils.h"
#include "import/HorizontalSlider.h"

namespace import {

namespace {

constexpr const char* kTag = "KZUtils";
constexpr const char* kTimerKey = "MOSAIC_UPDATE";
// Serves only as a texture cache key here; no file of this name is read or written. Each overlay
// uses the same key, so the old entry has to go before a new crop is added.
constexpr const char* kCropTextureKey = "/tintel_import_temp.jpg";
constexpr int kLayoutZ = 999;
constexpr int kPreviewZ = 200;
constexpr int kSpinnerZ = 50000;

// Gives null for a missing layout, an unknown name and a node of another type alike, so callers
// need one check for all three.
template <typename T>
T* subNode(framework::KZLayerJson* layout, const char* name) {
    return layout != nullptr ? dynamic_cast<T*>(layout->getSubNode(name)) : nullptr;
}

// Names the layout does not have are skipped, but layout itself must not be null.
void setButtonsEnabled(framework::KZLayerJson* layout, std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names) {
        if (framework::KZBase* base = layout->getSubBase(name)) {
            base->setEnabled(enabled);
        }
    }
}

}  // namespace

ImportLayer* ImportLayer::create(int source, const std::string& path) {
    return create(source, path, nullptr);
}

ImportLayer* ImportLayer::create(int source, const std::string& path, std::shared_ptr<engine::Image> photo) {
    auto* layer = new ImportLayer();
    // A layer that fails to initialise is deleted by hand because it has not yet been given to the
    // autorelease pool; after autorelease() a delete would release it twice.
    if (!layer->initWithPhoto(source, path, std::move(photo))) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

ImportLayer::~ImportLayer() {
    // The listener's callback holds a bare this, so it must not outlive the layer. It is null when
    // initialisation stopped before the layout was ready.
    if (backKey_) {
        engine::Director::getInstance()->getEventDispatcher().removeEventListener(backKey_.get());
    }
    // The photo's and the crop's textures are large and of no use once the overlay is gone.
    if (photo_) {
        engine::TextureCache::getInstance()->removeTextureForKey(path_);
    }
    if (cropTexture_) {
        engine::TextureCache::getInstance()->removeTextureForKey(kCropTextureKey);
    }
}

// 768 x 1024 gives 0.75 and the Pad layout; 750 x 1334 gives about 0.56 and the other one. A
// height of zero counts as ratio 0, which avoids the division and also picks the other one.
std::string ImportLayer::layoutFile(const engine::Size& visible) {
    const float ratio = visible.height > 0.0f ? visible.width / visible.height : 0.0f;
    return ratio >= 0.74f && ratio < 0.76f ? "game/json/importPicPad.json" : "game/json/importPic.json";
}

int ImportLayer::previewSide(int cells) {
    // For 50 cells 768 / 50 = 15.36 rounds to 15, giving 750; for 80 cells 9.6 rounds to 10,
    // giving 800, so the result can exceed 768. cells must be above zero.
    return static_cast<int>(std::floor(kCropSide / static_cast<float>(cells) + 0.5f)) * cells;
}

std::string ImportLayer::loadPhoto(const std::string& path, std::shared_ptr<engine::Image>& photo) {
    // Cleared before reading, so a failed read cannot leave the caller holding an earlier photo.
    photo.reset();
    std::string bytes;
    const std::string problem = readPhoto(path, bytes);
    return problem.empty() ? decodePhoto(bytes, photo) : problem;
}

std::string ImportLayer::decodePhoto(const std::string& bytes, std::shared_ptr<engine::Image>& photo) {
    photo.reset();
    auto image = std::make_shared<engine::Image>();
    if (!image->initWithImageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        return decodeFailed(image->lastError());
    }
    const std::string problem = checkDecoded(*image);
    // The image is handed out only after it passes the size check; with a non-empty key photo
    // stays null.
    if (problem.empty()) {
        photo = std::move(image);
    }
    return problem;
}

std::string ImportLayer::readPhoto(const std::string& path, std::string& bytes) {
    // Emptied on entry, yet filled again when only the format or size check fails. The returned
    // key, not bytes, tells whether the photo can go on to the decode.
    bytes.clear();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (path.empty() || !files->isFileExist(path)) {
        return "import:t_missing";
    }
    bytes = files->getStringFromFile(path);
    if (bytes.empty()) {
        // Gone (or emptied) between the check and the read.
        return files->isFileExist(path) ? "import:t_unreadable" : "import:t_missing";
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Tested before the size is read, so a file of an unknown kind is reported as unsupported and
    // not as damaged.
    if (engine::Image::detectFormat(data, bytes.size()) == engine::Image::FileFormat::Unknown) {
        return "import:t_unsupported";
    }
    int width = 0;
    int height = 0;
    std::string error;
    if (!engine::Image::readSize(data, bytes.size(), width, height, error)) {
        // The choice of message hangs on the wording of readSize's error: without the phrase "not
        // accepted" an oversized photo would be reported as unreadable.
        return error.find("not accepted") != std::string::npos ? "import:t_toolarge" : "import:t_unreadable";
    }
    return "";
}

// Also runs on PhotoLoad's worker thread when decodePhoto fails there, so it must keep clear of
// nodes and other main-thread state.
std::string ImportLayer::decodeFailed(const std::string& error) {
    engine::logError(kTag, "%s: %s", "loadPhoto", error.c_str());
    return "import:t_unreadable";
}

std::string ImportLayer::checkDecoded(const engine::Image& photo) {
    // With the limit at 80 a 79 x 2000 photo is refused and an 80 x 2000 one passes, with one
    // pixel for each cell of the largest grid.
    return std::min(photo.getWidth(), photo.getHeight()) < kMinPhotoSide ? "import:t_toosmall" : "";
}

// Example: 1600 x 1200 has side 1200, spare 400 and scale 1.5625. Offset 0 starts at 200, the
// centred square; offset 64 is 100 photo pixels and starts at 100. A 1200 x 1600 photo adds the
// offset instead, so 64 starts at 300.
model::PixelRect ImportLayer::cropRectFor(int photoWidth, int photoHeight, float offset) {
    const int side = std::min(photoWidth, photoHeight);
    if (side <= 0) {
        return {};
    }
    const int spare = std::max(photoWidth, photoHeight) - side;
    // offset is in display points (photo pixels x 768 / side); moving the photo right or up shows its left or top.
    const float scale = static_cast<float>(side) / kCropSide;
    int start = 0;
    if (photoWidth > photoHeight) {
        start = static_cast<int>(std::lround(spare / 2.0f - offset * scale));
    } else {
        start = static_cast<int>(std::lround(spare / 2.0f + offset * scale));
    }
    // Rounding or an offset beyond the drag limit could push the square over the edge; this keeps
    // it wholly inside the photo. A square photo has spare 0 and can only start at 0.
    start = std::clamp(start, 0, spare);
    return photoWidth > photoHeight ? model::PixelRect{start, 0, side, side} : model::PixelRect{0, start, side, side};
}

bool ImportLayer::initWithPhoto(int source, const std::string& path, std::shared_ptr<engine::Image> photo) {
    if (!init()) {
        return false;
    }
    source_ = source;
    path_ = path;
    photo_ = std::move(photo);
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    setContentSize(visible);
    setTouchSwallowsTouches(true);
    setOnTouchAble([](engine::Node*, framework::KZTouchEvent&) { return true; });

    layout_ = framework::KZLayerJsonEx::create(layoutFile(visible));
    if (layout_ == nullptr) {
        engine::logError(kTag, "%s: %s", "ImportLayer", "the import layout is missing");
        return false;
    }
    layout_->setIgnoreAnchorPointForPosition(false);
    layout_->setAnchorPoint({0.5f, 0.5f});
    layout_->setPosition(visible.width / 2, visible.height / 2);
    layout_->noClickMoveEffect();
    // Nothing under the overlay reacts while it is up.
    layout_->setOnTouchAble([](engine::Node*, framework::KZTouchEvent&) { return true; });
    layout_->setOnWillMoveTo([](engine::Node*, framework::KZTouchEvent&) { return false; });
    layout_->setOnTouchEnded([](engine::Node*, framework::KZTouchEvent&) {});
    addChild(layout_, kLayoutZ);

    backKey_ = engine::EventListenerKeyboard::create();
    backKey_->onKeyReleased = [this](engine::KeyCode code, engine::Event*) {
        if (code == engine::KeyCode::KEY_BACK) {
            cancel();
        }
    };
    director->getEventDispatcher().addEventListenerWithSceneGraphPriority(backKey_.get(), this);

    // Comes last because it looks up nodes in layout_. An unusable photo is not an initialisation
    // failure: true is still returned, so the layer lives on to show its message and fade out.
    initCropPage();
    return true;
}

void ImportLayer::initCropPage() {
    if (engine::Node* page = layout_->getSubNode("difficultyPicLayer")) {
        page->setVisible(false);
    }
    layout_->setSubNodeOnClick(
        "clipCancelBtn", [this](engine::Node*, framework::KZTouchEvent&) { cancel(); }, 0, 0, true);
    layout_->setSubNodeOnClick(
        "clipNextBtn", [this](engine::Node*, framework::KZTouchEvent&) { onClipNextButtonClick(); }, 0, 0, true);

    // A photo decoded beforehand skips the file altogether, and messageKey_ then stays empty.
    if (!photo_) {
        messageKey_ = loadPhoto(path_, photo_);
    }
    auto* sprite = subNode<framework::KZSprite>(layout_, "clipPicSp");
    if (!messageKey_.empty() || sprite == nullptr) {
        // A key from loading wins, as it tells the player more; the general one covers a layout
        // without the photo sprite.
        if (messageKey_.empty()) {
            messageKey_ = "import:t_failed";
        }
        fail(messageKey_);
        return;
    }
    // A new photo saved under the same path must not show the old one.
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    cache->removeTextureForKey(path_);
    engine::Texture2D* texture = cache->addImage(*photo_, path_);
    if (texture == nullptr) {
        fail("import:t_toolarge");
        return;
    }
    sprite->setTexture(texture);
    sprite->setTextureRect(engine::Rect(engine::Vec2::ZERO, texture->getContentSize()));
    const float w = static_cast<float>(photo_->getWidth());
    const float h = static_cast<float>(photo_->getHeight());
    // A square photo counts as vertical. cropRectFor makes the same strict comparison, and the two
    // must agree or the offset would be applied along the wrong side.
    cropHorizontal_ = w > h;
    // Scales the short side to exactly 768 points, so the photo fills the crop square with no gap.
    const float scale = cropHorizontal_ ? kCropSide / h : kCropSide / w;
    sprite->setScale(scale);
    cropStart_ = sprite->getPosition();
    // 1600 x 1200 is shown at 0.64, so 1024 points wide, and may move (1024 - 768) / 2 = 128
    // either way. In cropRectFor 128 points are 200 photo pixels, just half the spare 400, so the
    // drag ends where the photo does. A square photo gets 0 and cannot be moved.
    cropLimit_ = (std::max(w, h) * scale - kCropSide) / 2.0f;
    sprite->setEnabled(true);
    sprite->setMoveAble(cropLimit_ > 0.0f);
    sprite->setHorizontalMove(cropHorizontal_);
    sprite->setVerticalMove(!cropHorizontal_);
    sprite->setTouchSwallowsTouches(true);
    sprite->noClickMoveEffect();
    sprite->setTag(kHolderTag);
    // Rewrites the proposed position in the event: clamped along the long side, pinned to the
    // start on the other. The result refuses the move once the crop stage is over.
    const auto keepCovering = [this](engine::Node*, framework::KZTouchEvent& event) {
        if (cropHorizontal_) {
            event.x = std::clamp(event.x, cropStart_.x - cropLimit_, cropStart_.x + cropLimit_);
            event.y = cropStart_.y;
        } else {
            event.y = std::clamp(event.y, cropStart_.y - cropLimit_, cropStart_.y + cropLimit_);
            event.x = cropStart_.x;
        }
        return stage_ == Stage::Crop;
    };
    sprite->setOnWillMoveTo(keepCovering);
    // Corrects the position the node really has, whatever the event says. The event is copied
    // because the shared clamp writes into it.
    sprite->setOnMoving([keepCovering](engine::Node* node, framework::KZTouchEvent& event) {
        framework::KZTouchEvent limited = event;
        limited.x = node->getPosition().x;
        limited.y = node->getPosition().y;
        keepCovering(node, limited);
        node->setPosition(limited.x, limited.y);
    });
}

model::PixelRect ImportLayer::getCropRect() const {
    if (!photo_) {
        return {};
    }
    const auto* sprite = subNode<framework::KZSprite>(layout_, "clipPicSp");
    // Without the sprite the start position stands in, which makes the offset 0 and the crop
    // centred.
    const engine::Vec2 at = sprite != nullptr ? sprite->getPosition() : cropStart_;
    const float offset = cropHorizontal_ ? at.x - cropStart_.x : at.y - cropStart_.y;
    return cropRectFor(photo_->getWidth(), photo_->getHeight(), offset);
}

void ImportLayer::onEnterTransitionDidFinish() {
    KZLayer::onEnterTransitionDidFinish();
    // The timer runs from the crop page on; its ticks do nothing until the difficulty page has a
    // slider and a preview.
    schedule([this](float dt) { onDiffcultySliderUpdate(dt); }, kTimerKey, 0.5f);
}

void ImportLayer::onExit() {
    unschedule(kTimerKey);
    KZLayer::onExit();
}

void ImportLayer::onClipNextButtonClick() {
    // A second press finds the stage already moved on and does nothing.
    if (stage_ != Stage::Crop || !photo_) {
        return;
    }
    if (auto* page = subNode<framework::KZLayer>(layout_, "clipPicLayer")) {
        page->setEnabled(false, true);
    }
    // Kept in photo pixels, since the conversion cuts this square from the full photo and not from
    // the reduced texture.
    crop_ = getCropRect();
    // The chosen square at the crop square's size: the holder's picture and the preview's source.
    const engine::Image square =
        model::PhotoPipeline::scaleImage(*photo_, crop_, static_cast<int>(kCropSide), static_cast<int>(kCropSide));
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    cache->removeTextureForKey(kCropTextureKey);
    // A result of zero width means there is no picture to show, and it takes the same failure path
    // as a refused texture.
    cropTexture_ = square.getWidth() > 0 ? cache->addImage(square, kCropTextureKey) : nullptr;
    if (!cropTexture_) {
        fail("import:t_failed");
        return;
    }
    // Set before the page is built, so that a fail() in there has the last word on the stage.
    stage_ = Stage::Difficulty;
    initDifficultyLayer();

    const float width = engine::Director::getInstance()->getVisibleSize().width;
    setButtonsEnabled(layout_, {"difficultyCancelBtn", "difficultyNextBtn"}, false);
    engine::Node* cropPage = layout_->getSubNode("clipPicLayer");
    engine::Node* page = layout_->getSubNode("difficultyPicLayer");
    if (page != nullptr) {
        // Starts one screen width to the right and moves back by the same width, ending at its
        // layout position. The crop page moves equally far in the same 0.5 seconds, so the two
        // slide as one.
        page->setPosition(page->getPosition().x + width, page->getPosition().y);
        page->runAction(engine::Sequence::create(
            {engine::MoveBy::create(0.5f, {-width, 0.0f}), engine::DelayTime::create(0.1f),
             engine::CallFunc::create([this] {
                 // The back key can cancel during the slide; the buttons must then stay disabled.
                 if (stage_ == Stage::Difficulty) {
                     setButtonsEnabled(layout_, {"difficultyCancelBtn", "difficultyNextBtn"}, true);
                 }
             })}));
    }
    if (cropPage != nullptr) {
        cropPage->runAction(
            engine::Sequence::create({engine::MoveBy::create(0.5f, {-width, 0.0f}), engine::Hide::create()}));
    }
}

void ImportLayer::initDifficultyLayer() {
    auto* page = subNode<framework::KZLayer>(layout_, "difficultyPicLayer");
    auto* holder = subNode<framework::KZSprite>(layout_, "difficultyPicSp");
    if (page == nullptr || holder == nullptr) {
        fail("import:t_failed");
        return;
    }
    page->setVisible(true);
    holder->setTexture(cropTexture_.get());
    holder->setTextureRect(engine::Rect(engine::Vec2::ZERO, cropTexture_->getContentSize()));
    // The holder only lends its place: the mosaic sprite is drawn there instead.
    holder->setVisible(false);
    holder->setTag(kHolderTag);
    cellsAcross_ = kStartCells;
    // The mosaic is anchored at its lower-left corner, so it needs the holder's bottom edge,
    // taking the holder's position as its centre. With y 900 and a scaled height of 768 that is
    // 516.
    const float holderHeight = holder->getContentSize().height * holder->getScaleY();
    renderPictureWithSize(kStartCells, {0.0f, holder->getPosition().y - holderHeight / 2});

    slider_ = HorizontalSlider::create(kMinCells, kMaxCells, "game/UI/frame/bar_02.png", "game/UI/frame/slide.png");
    // Without a slider the page still works, and the picture is converted with the starting 50
    // cells.
    if (slider_ != nullptr) {
        slider_->setSliderValue(kStartCells);
        slider_->setIgnoreAnchorPointForPosition(false);
        slider_->setAnchorPoint({0.5f, 0.5f});
        engine::Node* place = layout_->getSubNode("slidePos");
        // The slider goes under the same parent as its marker, because the marker's position is
        // only valid in that parent's coordinates.
        engine::Node* parent = place != nullptr && place->getParent() != nullptr ? place->getParent() : page;
        slider_->setPosition(place != nullptr ? place->getPosition()
                                              : engine::Vec2(page->getContentSize().width / 2, 300));
        // The preview follows the thumb as it moves; the timer catches anything else.
        slider_->setOnValueChanged([this](HorizontalSlider*) { onDiffcultySliderUpdate(); });
        parent->addChild(slider_, place != nullptr ? place->getLocalZOrder() : 0);
    }
    layout_->setSubNodeOnClick(
        "difficultyCancelBtn", [this](engine::Node*, framework::KZTouchEvent&) { cancel(); }, 0, 0, true);
    layout_->setSubNodeOnClick(
        "difficultyNextBtn", [this](engine::Node*, framework::KZTouchEvent&) { onDifficultyNextButtonClick(); }, 0, 0,
        true);
}

void ImportLayer::renderPictureWithSize(int cells, engine::Vec2 position) {
    auto* page = subNode<framework::KZLayer>(layout_, "difficultyPicLayer");
    if (page == nullptr || !cropTexture_) {
        return;
    }
    // An existing mosaic hands its place to the new one, so the position argument counts only for
    // the first. The pointer is cleared at once, since removal may destroy the sprite and the
    // creation below may fail.
    if (mosaicSprite_ != nullptr) {
        position = mosaicSprite_->getPosition();
        mosaicSprite_->removeFromParent();
        mosaicSprite_ = nullptr;
    }
    // The shader averages blocks of the 768-pixel square: 768 / n pixels is the n-cell grid's block, as the
    // conversion's side / n pixels of the side x side square.
    mosaicSprite_ = framework::KZSpriteShaderMosaic::create(cropTexture_.get());
    if (mosaicSprite_ == nullptr) {
        return;
    }
    const float texturePixels = cropTexture_->getContentSize().width;
    // For 50 cells the block is 768 / 50 = 15.36 pixels; the fraction is kept, so exactly 50
    // blocks span the picture.
    mosaicSprite_->setMosaic(texturePixels / static_cast<float>(cells));
    mosaicSprite_->setAnchorPoint({0.0f, 0.0f});
    mosaicSprite_->setScale(kCropSide / texturePixels);
    mosaicSprite_->setPosition(position);
    page->addChild(mosaicSprite_, kPreviewZ);
    ++previewCount_;
}

void ImportLayer::onDiffcultySliderUpdate(float) {
    if (stage_ != Stage::Difficulty || slider_ == nullptr || mosaicSprite_ == nullptr) {
        return;
    }
    // Adding a half and cutting off rounds to the nearest whole number: 50.4 stays 50, 50.5
    // becomes 51. Small thumb movements within one number thus redraw nothing.
    const int n = static_cast<int>(slider_->getSliderValue() + 0.5f);
    if (n == cellsAcross_) {
        return;
    }
    cellsAcross_ = n;
    // Same source and place: only the block size changes, so the sprite is kept and no texture is made.
    mosaicSprite_->setMosaic(cropTexture_->getContentSize().width / static_cast<float>(n));
    ++previewCount_;
}

void ImportLayer::onDifficultyNextButtonClick() {
    if (stage_ != Stage::Difficulty) {
        return;
    }
    // Takes the slider's last value while the stage is still Difficulty; after the next line the
    // update would ignore it.
    onDiffcultySliderUpdate();
    stage_ = Stage::Converting;
    setButtonsEnabled(layout_, {"difficultyCancelBtn", "difficultyNextBtn"}, false);
    if (slider_ != nullptr) {
        slider_->setEnabled(false, true);
    }
    if (auto* page = subNode<framework::KZLayer>(layout_, "difficultyPicLayer")) {
        if (framework::KZSprite* spinner = framework::KZSprite::create("game/UI/loading.png")) {
            const engine::Director* director = engine::Director::getInstance();
            const engine::Vec2 centre =
                director->getVisibleOrigin() +
                engine::Vec2(director->getVisibleSize().width / 2, director->getVisibleSize().height / 2);
            // The centre is in screen coordinates and the spinner is a child of the page, so it
            // has to be converted.
            spinner->setPosition(page->convertToNodeSpace(centre));
            spinner->setTag(kSpinnerTag);
            spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.5f, 360.0f)));
            page->addChild(spinner, kSpinnerZ);
        }
    }
    // The worker takes the import number (a settings write, which waits for the disk) so that the frame does not;
    // without threads that is the first step of the import's task.
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    job_.start(photo_, ImportJob::options(crop_, cellsAcross_), writable,
               [this](const ImportOutcome& outcome) { onConverted(outcome); });
}

void ImportLayer::onConverted(const ImportOutcome& outcome) {
    if (stage_ != Stage::Converting) {
        return;  // cancelled meanwhile: the job has taken its files back
    }
    if (!outcome.ok()) {
        fail(outcome.messageKey.empty() ? "import:t_failed" : outcome.messageKey);
        return;
    }
    // From here cancel() does nothing and isConverting() stays true, so the back key cannot
    // interrupt the handover.
    stage_ = Stage::Finished;
    importNumber_ = outcome.importNumber;
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    const int number = importNumber_;
    leave(0.05f, [this, writable, number] {
        if (auto* page = subNode<framework::KZLayer>(layout_, "difficultyPicLayer")) {
            if (engine::Node* spinner = page->getChildByTag(kSpinnerTag)) {
                spinner->stopAllActions();
                spinner->setVisible(false);
            }
        }
        if (!gotPictureCallback_) {
            return;
        }
        const std::string name = ImportJob::pictureName(number);
        // The name is listed before the callback runs, so the receiver already finds the picture
        // among the imports.
        if (!data::GameSaveData::getInstance()->putNameFirstInList(data::GameSaveData::kImportsName, name)) {
            // Unlisted files would be lost to the player: take them back and say so.
            ImportJob::removeFiles(writable, number);
            // This runs inside leave()'s own sequence. Calling fail() here would stop that
            // sequence and start the fade again, so only the message is shown and the fade goes
            // on.
            messageKey_ = "import:t_savefail";
            framework::KZUtils::showMessage("", data::messageText(messageKey_));
            return;
        }
        gotPictureCallback_(name);
    });
}

void ImportLayer::cancel() {
    // Only the first three stages can be cancelled. A further press during the fade returns early
    // and so does not start it anew.
    if (stage_ == Stage::Converting) {
        job_.cancel();
    } else if (stage_ != Stage::Crop && stage_ != Stage::Difficulty) {
        return;
    }
    stage_ = Stage::Cancelled;
    leave(0.25f, {});
}

void ImportLayer::fail(const std::string& messageKey) {
    engine::logError(kTag, "%s: %s", "ImportLayer", messageKey.c_str());
    messageKey_ = messageKey;
    // Also true when onConverted reports a failed outcome, as the stage is still Converting at
    // that point.
    if (stage_ == Stage::Converting) {
        job_.cancel();
    }
    stage_ = Stage::Failed;
    framework::KZUtils::showMessage("", data::messageText(messageKey));
    leave(0.25f, {});
}

// The handover runs after 0.1 seconds, then the fade takes 0.5 and lastDelay follows: 0.65 seconds
// in all after a conversion, 0.85 after a cancel or failure. It must come before RemoveSelf, which
// can end the layer the callback uses.
void ImportLayer::leave(float lastDelay, std::function<void()> handOver) {
    setEnabled(false, true);
    std::vector<engine::FiniteTimeAction*> steps{engine::DelayTime::create(0.1f)};
    if (handOver) {
        steps.push_back(engine::CallFunc::create(std::move(handOver)));
    }
    steps.push_back(engine::FadeOut::create(0.5f));
    steps.push_back(engine::Hide::create());
    steps.push_back(engine::DelayTime::create(lastDelay));
    steps.push_back(engine::RemoveSelf::create());
    // Drops whatever this layer was already running, so that a single removal sequence is active.
    stopAllActions();
    runAction(engine::Sequence::create(steps));
}

}  // namespace import
