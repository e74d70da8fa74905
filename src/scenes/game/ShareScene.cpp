/*
 * Runs the share screen as a layer that slides over the colouring screen, with the layout disabled
 * while the two layers move. Opening goes from the capture to a file, from the file to the picture
 * sprite and then to the slide; going back slides both layers the other way. The in-game flag and
 * the banner are switched off on the way in and on again on the way back, so both handlers have to
 * stay in step. The handlers use the nodes found by init() without checking them, so they may run
 * only after create() has returned a screen.
 */
#include "scenes/game/ShareScene.h"

#include <cstdio>

#include "data/GameSaveData.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "framework/layout/KZLayerJson.h"
#include "framework/nodes/KZLayer.h"
#include "framework/utils/KZUtils.h"
#include "scenes/game/GameScene.h"

namespace scenes {

using engine::Node;
using engine::Vec2;
using framework::KZTouchEvent;
using framework::KZUtils;

namespace {

constexpr const char* kTag = "ShareScene";

bool touchesBlocked() {
    return data::GameSaveData::getInstance()->getCannotTouchEveryThing();
}

/// Scales the sprite so that it fits inside the box, centred on it.
void fitInto(Node* sprite, Node* box) {
    const engine::Size size = sprite->getContentSize();
    const engine::Size area = box->getContentSize();
    // A sprite without a size would divide by zero below, so it keeps its scale and position.
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    const float sx = area.width * box->getScaleX() / size.width;
    const float sy = area.height * box->getScaleY() / size.height;
    // The smaller ratio keeps the whole picture inside the box: 256 x 256 in a 512 x 640 box at
    // scale 1 gives 2 and 2.5, so 2 is used and the picture becomes 512 x 512.
    sprite->setScale(sx < sy ? sx : sy);
    const engine::Rect b = box->getBoundingBox();
    sprite->setPosition(Vec2(b.getMidX(), b.getMidY()));
}

}  // namespace

std::unique_ptr<ShareScene> ShareScene::create(Setup setup) {
    std::unique_ptr<ShareScene> scene(new ShareScene(std::move(setup)));
    if (!scene->init()) {
        return nullptr;
    }
    return scene;
}

std::string ShareScene::shareImagePath() {
    return KZUtils::getWritableFolderPath() + "share.png";
}

bool ShareScene::init() {
    framework::KZLayerJson* layout = setup_.layout;
    if (layout == nullptr || setup_.gameScene == nullptr) {
        engine::logError(kTag, "the share screen has no layout or colouring screen");
        return false;
    }
    shareScene_ = layout->getSubLayer("shareScene");
    Node* back = layout->getSubNode("shareBackBtn");
    Node* layer = layout->getSubNode("sharePicLayer");
    pic_ = layer != nullptr ? layer->getChildByName("pic") : nullptr;
    picArea_ = layer != nullptr ? layer->getChildByName("picArea") : nullptr;
    // Every lookup is checked before a node is changed or a click handler holds this, so a failed
    // init leaves nothing behind that points to the object create() then destroys. The cast
    // checked here is what permits the static_cast when the screen opens.
    if (shareScene_ == nullptr || back == nullptr || layout->getSubNode("shareShareBtn") == nullptr ||
        dynamic_cast<engine::Sprite*>(pic_) == nullptr || picArea_ == nullptr) {
        engine::logError(kTag, "%s: the share screen's nodes are missing", layout->getJsonFileName().c_str());
        return false;
    }
    shareScene_->setVisible(false);
    // Both slides are computed from this saved position, so it has to be taken while the layer
    // still stands at its place in the layout.
    shareScene_->saveCurrentPosition();

    const engine::Rect& visible = setup_.visibleRect;
    // The visible rectangle is in world points, so the shift is made there and converted back:
    // with a left edge at 40, a button at world x 60 goes to 100.
    const Vec2 world = back->getParent()->convertToWorldSpace(back->getPosition());
    back->setPosition(back->getParent()->convertToNodeSpace(Vec2(visible.getMinX() + world.x, world.y)));
    layout->setSubNodeOnClick(
        "shareBackBtn", [this](Node*, KZTouchEvent&) { onShareBackBtnClicked(); }, -1, 0, true);
    layout->setSubNodeOnClick(
        "shareShareBtn", [this](Node*, KZTouchEvent&) { onShareShareBtnClicked(); }, -1, 0, true);
    return true;
}

void ShareScene::onGameSceneShareBtnClicked() {
    GameScene* game = setup_.gameScene;
    // Leaves before anything is changed, so a refused tap needs no undoing.
    if (touchesBlocked() || game->getBoard() == nullptr) {
        return;
    }
    if (setup_.showAds) {
        setup_.showAds(false);
    }
    game->setInGame(false);

    framework::KZLayer* gameLayer = game->getGameLayer();
    // The zoom is kept across the capture, so the colouring screen comes back at the scale it had.
    const float s = gameLayer->getScale();
    const std::string path = shareImagePath();
    const bool captured = game->captureGameScene(path);
    gameLayer->setScale(s);

    // The file is rewritten on every opening: the cached texture of the last one goes first.
    engine::TextureCache::getInstance()->removeTextureForKey(path);
    auto* sprite = static_cast<engine::Sprite*>(pic_);
    if (captured && sprite->setTexture(path)) {
        fitInto(sprite, picArea_);
    }

    framework::KZLayerJson* layout = setup_.layout;
    layout->setEnabled(false, true);
    const float width = setup_.visibleRect.size.width;
    framework::KZLayer* gallery = game->getGalleryLayer();
    const Vec2 target = gallery != nullptr ? gallery->getSavedPosition() : shareScene_->getSavedPosition();
    // A slide still running from a quick return would go on moving this layer and then hide it, so
    // it is stopped before the start position is set.
    shareScene_->stopAllActions();
    shareScene_->setPosition(shareScene_->getSavedPosition() + Vec2(width, 0));
    shareScene_->runAction(
        engine::Sequence::create({engine::Show::create(), engine::MoveTo::create(kSlideTime, target),
                                  engine::CallFunc::create([layout] { layout->setEnabled(true, true); })}));
    framework::KZLayer* gameScene = game->getGameSceneLayer();
    gameScene->stopAllActions();
    // The colouring screen moves left by only 300 units while the share layer crosses the full
    // width. Hide comes last so that it stays visible during the slide.
    gameScene->runAction(engine::Sequence::create(
        {engine::MoveTo::create(kSlideTime, gameScene->getSavedPosition() - Vec2(GameScene::kGalleryOffset, 0)),
         engine::Hide::create()}));
}

void ShareScene::onShareBackBtnClicked() {
    GameScene* game = setup_.gameScene;
    game->setInGame(true);
    framework::KZLayerJson* layout = setup_.layout;
    layout->setEnabled(false, true);
    framework::KZLayer* gallery = game->getGalleryLayer();
    framework::KZLayer* gameScene = game->getGameSceneLayer();
    const Vec2 target = gallery != nullptr ? gallery->getSavedPosition() : gameScene->getSavedPosition();
    gameScene->stopAllActions();
    // Show has to come first because opening ended with Hide. The banner returns only when the
    // slide is over, and the callback uses this, so the screen must live until then.
    gameScene->runAction(engine::Sequence::create(
        {engine::Show::create(), engine::MoveTo::create(kSlideTime, target), engine::CallFunc::create([this, layout] {
             layout->setEnabled(true, true);
             if (setup_.showAds) {
                 setup_.showAds(true);
             }
         })}));
    const Vec2 home = shareScene_->getSavedPosition();
    shareScene_->stopAllActions();
    // Once hidden, the layer is put back at its saved position, so it does not rest one screen
    // width to the right.
    shareScene_->runAction(
        engine::Sequence::create({engine::MoveTo::create(kSlideTime, home + Vec2(setup_.visibleRect.size.width, 0)),
                                  engine::Hide::create(), engine::Place::create(home)}));
}

std::string ShareScene::shareText() const {
    char key[32];
    // The number is 18 plus the random offset, so an offset of 2 gives "share:20". Without a
    // message table the key itself becomes the text.
    std::snprintf(key, sizeof key, "share:%02d", kFirstShareText + KZUtils::randomInt(kShareTextCount));
    return setup_.messageText ? setup_.messageText(key) : std::string(key);
}

void ShareScene::onShareShareBtnClicked() {
    const std::string text = shareText();
    std::string file = KZUtils::saveLastScreenShot(false, true);
    if (file.empty()) {
        // Without a temporary folder from the host the share image itself is handed over: it is a real file too.
        file = shareImagePath();
    }
    KZUtils::richSharePhoto(file, text, setup_.link, setup_.tag);
}

void ShareScene::onDetailShareBtnClicked(const std::string& imageFile) {
    KZUtils::richSharePhoto(imageFile, shareText(), setup_.link, setup_.tag);
}

}  // namespace scenes
