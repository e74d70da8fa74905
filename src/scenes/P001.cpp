/*
 * Builds and runs the gallery scene: category rows of picture tiles, grids of the player's works
 * and imports, a foot bar that switches between them, a banner strip, and the wiring to the
 * colouring, share and import screens. The layout is read first, then the pages are placed and
 * filled, then the hooks behind the taps are set. A tile carries its picture's name as its user
 * string, and taps, refreshes and file checks work from that name. Names whose files turn out
 * unusable are kept in one set that tile updates consult. Icon loads and the background file check
 * answer later, so their callbacks test a weak pointer before they touch the scene.
 */
#include "scenes/P001.h"

#include <algorithm>
#include <cstdio>

#include "board/PixelDisplay.h"
#include "data/GameSaveData.h"
#include "data/MessageText.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Background.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/Memory.h"
#include "engine/platform/OnDemandFiles.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "framework/layout/KZLayerJsonEx.h"
#include "framework/nodes/KZLayer.h"
#include "framework/nodes/KZSprite.h"
#include "framework/scroll/KZScrollLayer.h"
#include "framework/touch/KZBase.h"
#include "framework/touch/KZTouchEvent.h"
#include "framework/utils/KZUtils.h"
#include "import/ImportLayer.h"
#include "import/PhotoLoad.h"
#include "kit/dialogs/QMModalDialog.h"
#include "scenes/Common.h"
#include "scenes/GameSession.h"
#include "scenes/GameUtils.h"
#include "scenes/PictureFiles.h"
#include "scenes/QMLocalNotification.h"
#include "scenes/dialogs/PicDetialDialog.h"
#include "scenes/dialogs/PictureActions.h"
#include "scenes/dialogs/TutorialDialog.h"

namespace scenes {
namespace {

using framework::KZBase;
using framework::KZLayer;
using framework::KZScrollItem;
using framework::KZScrollItems;
using framework::KZSprite;
using framework::KZTouchEvent;

const engine::Color3B kGrey(128, 128, 128);
const engine::Color3B kWhite(255, 255, 255);

// Ties a foot button's name in the layout to the tab it opens and to the start of its texture
// names, which buttonTexture completes.
struct FootButton {
    const char* name;
    int tab;
    const char* prefix;
};
constexpr FootButton kFootButtons[] = {
    {"button_pic", P001::kTabPictures, "game/UI/button/function_pic_"},
    {"button_mine", P001::kTabWorks, "game/UI/button/function_mine_"},
    {"button_photo", P001::kTabImports, "game/UI/button/function_photo_"},
};

// The pattern must take exactly one string. The buffer cuts the result at 255 characters.
std::string format(const char* pattern, const std::string& a) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a.c_str());
    return buffer;
}

// The prefix "game/UI/button/function_pic_" becomes "game/UI/button/function_pic_01.png" for the
// selected tab and "game/UI/button/function_pic_00.png" otherwise.
std::string buttonTexture(const char* prefix, bool selected) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s%02d.png", prefix, selected ? 1 : 0);
    return buffer;
}

KZBase* baseOf(engine::Node* node) {
    return KZBase::convertToKZBase(node);
}

// Both overloads answer null for a null parent, so look-ups can be nested, as in child(child(row,
// "title"), "text"), and need one null check at the end.
template <typename T>
T* child(engine::Node* parent, const std::string& name) {
    return parent != nullptr ? parent->getChildByName<T>(name) : nullptr;
}

engine::Node* child(engine::Node* parent, const std::string& name) {
    return parent != nullptr ? parent->getChildByName(name) : nullptr;
}

/// A tile's touch set-up: it lets the touch through to the lists under it and shows no press effect.
void makeTappable(engine::Node* node, KZBase::TouchCallback onClick) {
    KZBase* base = baseOf(node);
    if (base == nullptr) {
        return;
    }
    base->setTouchSwallowsTouches(false);
    base->setClickEffect(false);
    base->setMoveEffect(false);
    base->setClickAble(true);
    base->setOnClick(std::move(onClick));
}

void reportUnavailable(const std::string& name) {
    engine::logError("P001", "the files of the picture \"%s\" are missing or damaged; its tile opens nothing",
                     name.c_str());
}

/// A tile's icon shows the file, fitted into the box. The texture it showed before leaves the cache when nothing
/// else shows it: once a picture has been coloured its tile shows the player's thumbnail, and the shipped image
/// would otherwise stay cached for good, one more with every picture opened.
void showIcon(KZSprite* icon, const std::string& file, const engine::Size& box) {
    // Taken before the load, because loading replaces the icon's texture. The reference keeps the
    // old texture alive until the count below is compared, and adds one to that count itself,
    // which is why the test is for 2 and not 1.
    const engine::RefPtr<engine::Texture2D> before(icon->getTexture());
    icon->loadSpriteTexture(file, false, true);
    if (icon->getTexture() != nullptr) {
        // Alias parameters turn smoothing off, so the picture's pixels keep hard edges when the
        // icon is scaled.
        icon->getTexture()->setAliasTexParameters();
    }
    GameUtils::fixPicScaleByArea(icon, box);
    // Held by the cache and by `before` alone: no sprite shows it any more.
    if (before && before.get() != icon->getTexture() && before->getReferenceCount() == 2) {
        engine::TextureCache::getInstance()->removeTexture(before.get());
    }
}

}  // namespace

// A scene whose init fails is deleted here and null is returned. Otherwise it comes back
// autoreleased, so the caller has to retain it or hand it to something that does.
P001* P001::create() {
    auto* scene = new P001();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

// The scale makes the tiles and the gaps between and beside them fill the width exactly. At 768 x
// 1024 the aspect is 0.75, so there are 4 columns and 5 gaps of 20: (768 - 100) / 4 = 167 per
// tile, divided by kGridTileWidth. At 640 x 1136 there are 2 columns and 3 gaps of 30, giving 275
// per tile. A height of 0 gives aspect 0 and the two-column grid.
P001::GridGeometry P001::gridGeometry(const engine::Size& visible) {
    const float aspect = visible.height > 0.0f ? visible.width / visible.height : 0.0f;
    GridGeometry grid{2, 30.0f, 0.0f};
    if (aspect >= 0.74f && aspect < 0.76f) {
        grid = GridGeometry{4, 20.0f, 0.0f};
    }
    grid.scale = (visible.width - static_cast<float>(grid.columns + 1) * grid.spacing) /
                 static_cast<float>(grid.columns) / kGridTileWidth;
    return grid;
}

P001::~P001() {
    // The checking thread uses this scene's flags, so it must be joined before the members go;
    // destroying a std::thread that is still joinable would also end the program.
    stopPictureCheck();
}

bool P001::init() {
    if (!PBase::init()) {
        return false;
    }
    data::PicDataManager* catalogue = data::PicDataManager::getInstance();
    // Each catalogue category gets a folder under "pictureData/" and one under "picture/". The
    // import category has a third, "importData/Import", for the untouched copies.
    std::vector<std::string> folders;
    for (const std::string& key : catalogue->getPicKeys()) {
        folders.push_back("pictureData/" + key);
        folders.push_back("picture/" + key);
    }
    for (const char* folder : {"pictureData/Import", "picture/Import", "importData/Import"}) {
        folders.emplace_back(folder);
    }
    for (const std::string& folder : folders) {
        framework::KZUtils::getWritableFolderPath(folder);
    }
    addChild(engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), getWinSize().width, getWinSize().height),
             0);
    initSceneJson(Common::getLayoutFile(kLayoutName));
    // A missing layout does not fail the scene: init still returns true and the session still gets
    // its pointer. The page pointers then stay null, which is why later methods test them before
    // use.
    if (getSceneJson() == nullptr) {
        engine::logError("P001", "the main layout \"%s\" cannot be read; the gallery stays empty",
                         Common::getLayoutFile(kLayoutName).c_str());
    } else {
        initMainScene();
        // The tiles were already made by initMainScene, but their handlers read the hooks only
        // when tapped, so setting the hooks afterwards is early enough.
        createScreens();
    }
    GameSession::getInstance()->setP001(this);
    return true;
}

// The colouring screen is made first because the share screen needs a pointer to it. If it cannot
// be made, the method returns before the hooks are set, and a tap on a tile then has nothing to
// call.
void P001::createScreens() {
    framework::KZLayerJsonEx* layout = getSceneJson();
    GameScene::Setup game;
    game.layout = layout;
    game.visibleRect = getVisibleRect();
    // The arguments are ignored: onPictureClosed works from the scene's own currentTab_ and
    // currentPicture_.
    game.refreshTab = [this](int, const std::string&) { onPictureClosed(); };
    // The share screen is created further down, so it is looked up when the button is pressed and
    // not when this function is stored.
    game.share = [this] {
        if (shareScene_) {
            shareScene_->onGameSceneShareBtnClicked();
        }
    };
    game.registerNotification = [] { QMLocalNotification::registerNotification(); };
    game.openTutorial = [this] {
        // Both ways out without a tutorial lift the touch lock here, since no dialog will appear
        // that could end it. When the tutorial is shown, the lock is left as it is.
        if (!TutorialDialog::isNeeded()) {
            data::GameSaveData::getInstance()->setCannotTouchEveryThing(false);
            return;
        }
        TutorialDialog* tutorial = TutorialDialog::create();
        if (tutorial == nullptr) {
            data::GameSaveData::getInstance()->setCannotTouchEveryThing(false);
            return;
        }
        addChild(tutorial, kDialogZOrder);
        tutorial->show();
    };
    gameScene_ = GameScene::create(game);
    if (!gameScene_) {
        engine::logError("P001", "the main layout has no colouring screen; pictures cannot be opened");
        return;
    }
    ShareScene::Setup share;
    share.layout = layout;
    // This is a plain pointer; gameScene_ keeps the ownership and must not be replaced while the
    // share screen is in use.
    share.gameScene = gameScene_.get();
    share.visibleRect = getVisibleRect();
    share.messageText = [](const std::string& key) { return data::messageText(key); };
    shareScene_ = ShareScene::create(share);
    // A tile opens its picture in the colouring screen; tests may put their own hook in place.
    openPictureHook = [this](const std::string& name) { gameScene_->playOnePic(name, currentTab_); };
    // A works or imports tile opens the detail dialog: continue, share, start again or delete.
    pictureDetailHook = [this](engine::Node* tile) {
        KZBase* base = baseOf(tile);
        if (base != nullptr) {
            showPictureDetail(base->getUserString());
        }
    };
    // The add-a-photo tile asks the host for an album image, which the import overlay turns into a picture.
    addPhotoHook = [this] {
        framework::KZUtils::selectPhotoFromDeviceAlbum(
            kPhotoRequestCode, [this](int, const std::string& file) { openImport(file); }, false);
    };
}

// Shows the detail dialog for a works or imports tile. The dialog is made at the first use and
// then kept as a child; later calls only give it new data. Its callbacks receive the picture as an
// argument, so they are set once and serve whichever picture is shown.
void P001::showPictureDetail(const std::string& name) {
    if (name.empty()) {
        return;
    }
    const DetailPicture picture{name, GameUtils::getPicFilePath(name)};
    if (detailDialog_ == nullptr) {
        detailDialog_ = PicDetialDialog::create(picture);
        if (detailDialog_ == nullptr) {
            openPicture(name);  // without its layout the tile still opens the picture
            return;
        }
        addChild(detailDialog_, kDialogZOrder);
        detailDialog_->setContinueCallBack([this](const DetailPicture& p) { openPicture(p.name); });
        detailDialog_->setClearCallBack([this](const DetailPicture& p) {
            // The picture opens only if the restart succeeded; otherwise it is not opened from
            // here.
            if (PictureActions::restartPicture(p.name)) {
                openPicture(p.name);
            }
        });
        detailDialog_->setDeleteCallBack([this](const DetailPicture& p) {
            // The deletion comes first because the grids are rebuilt from the saved lists. Both
            // are refreshed, whichever tab the dialog was opened from.
            PictureActions::deletePicture(p.name);
            refreshWorkLayer();
            refreshImportLayer();
        });
        detailDialog_->setShareCallBack([this](const DetailPicture& p) {
            if (shareScene_) {
                shareScene_->onDetailShareBtnClicked(p.iconFile);
            }
        });
    } else {
        detailDialog_->updateData(picture);
    }
    detailDialog_->show();
}

// -- photo import ---------------------------------------------------------------------------------------------
// A photo comes from the add-a-photo tile's request or from a file dropped on the window, on any screen. A photo
// that cannot be used only shows the picker's message. Otherwise dialogs close (as the back key would close
// them), an open picture is left the way its back button leaves it (saved, thumbnail, play time), and the overlay
// opens over the gallery. A second photo while the overlay is on its pages replaces the first (the crop page
// again); during the conversion, and while its picture is handed over, a photo is ignored.

::import::ImportLayer* P001::getImportOverlay() const {
    // The overlay is searched for among the children and not kept in a member, so no pointer can
    // go stale when it leaves the scene. One that was cancelled or has failed may still be a
    // child, and counts as absent.
    for (engine::Node* child : getChildren()) {
        auto* overlay = dynamic_cast<import::ImportLayer*>(child);
        if (overlay != nullptr && overlay->getStage() != import::ImportLayer::Stage::Cancelled &&
            overlay->getStage() != import::ImportLayer::Stage::Failed) {
            return overlay;
        }
    }
    return nullptr;
}

void P001::openImport(const std::string& file) {
    if (file.empty()) {
        return;  // the player picked nothing
    }
    import::ImportLayer* current = getImportOverlay();
    // Tested here to avoid a useless decode, and again in openImportWith, because a conversion can
    // begin while the photo is being decoded.
    if (current != nullptr && current->isConverting()) {
        engine::logDebug("P001", "a photo arrived while a picture is being made; it is not taken");
        return;
    }
    // Decoded off the frame; the answer comes on a later one.
    photoLoad_ = std::make_unique<import::PhotoLoad>(
        file, [this, file](const std::string& problem, std::shared_ptr<engine::Image> photo) {
            openImportWith(file, problem, std::move(photo));
        });
}

bool P001::isLoadingPhoto() const {
    // photoLoad_ stays set after the answer has come, so a pointer that is not null does not by
    // itself mean a load is running.
    return photoLoad_ != nullptr && !photoLoad_->isDone();
}

// Takes the decoded photo, or the reason it cannot be used. The order of the tests matters: both
// refusals return before anything is closed, so a bad photo leaves the open picture, the dialogs
// and the present overlay as they were.
void P001::openImportWith(const std::string& file, const std::string& problem, std::shared_ptr<engine::Image> photo) {
    import::ImportLayer* current = getImportOverlay();
    if (current != nullptr && current->isConverting()) {
        engine::logDebug("P001", "a photo arrived while a picture is being made; it is not taken");
        return;
    }
    if (!problem.empty()) {
        engine::logError("P001", "the photo \"%s\" cannot be used: %s", file.c_str(), problem.c_str());
        // The problem text doubles as a message key: the log gets the key itself, the player the
        // text looked up for it.
        framework::KZUtils::showMessage("", data::messageText(problem));
        return;
    }
    if (current != nullptr) {
        // The old overlay goes before the new one is added, so getImportOverlay has only one to
        // find.
        current->removeFromParent();
    }
    leaveForImport();
    import::ImportLayer* overlay = import::ImportLayer::create(2, file, std::move(photo));
    if (overlay == nullptr) {
        return;
    }
    overlay->setGotPictureCallBack([this](const std::string& name) {
        // The imports grid is rebuilt before the picture opens, so the new tile is already in
        // place behind the colouring screen.
        refreshImportLayer();
        if (gameScene_) {
            gameScene_->openImportedPicture(name);
        }
    });
    addChild(overlay, kImportZOrder);
}

void P001::leaveForImport() {
    // Works on a copy of the child list, since closing a dialog may take it out of the scene and
    // upset a loop over the live list.
    const std::vector<engine::Node*> children(getChildren().begin(), getChildren().end());
    for (engine::Node* child : children) {
        auto* dialog = dynamic_cast<kit::QMModalDialog*>(child);
        if (dialog != nullptr && dialog->isShowing()) {
            dialog->close(-1);
        }
    }
    if (!gameScene_ || !gameScene_->isPictureOpen()) {
        return;
    }
    // The tutorial's lock (and its opening, if still to come) goes with the picture.
    if (gameScene_->getBoard() != nullptr) {
        gameScene_->getBoard()->stopAllActions();
    }
    data::GameSaveData::getInstance()->setCannotTouchEveryThing(false);
    // When the colouring screen is not in its game state, the share page's back step has to run
    // before the picture's own. onBackKey takes one of these steps per key press; here both are
    // taken at once.
    if (!gameScene_->getInGame() && shareScene_) {
        shareScene_->onShareBackBtnClicked();
    }
    gameScene_->onGameSceneBackBtnClicked();
}

// Both listeners capture this scene, so they live only between onEnter and onExit. Their pointers
// are kept because the dispatcher needs them for the removal.
void P001::onEnter() {
    PBase::onEnter();
    updateListener_ = engine::Director::getInstance()->getEventDispatcher().addCustomEventListener(
        "NotifUpdateSuccess", [this](engine::EventCustom*) { onVersionUpdateEvent(); });
    dropListener_ = engine::Director::getInstance()->getEventDispatcher().addCustomEventListener(
        framework::KZUtils::kFileDroppedEvent,
        [this](engine::EventCustom* event) { openImport(event->getUserText()); });
}

void P001::onEnterTransitionDidFinish() {
    PBase::onEnterTransitionDidFinish();
    // A photo dropped while the game was starting opens now, over the gallery.
    if (const std::string dropped = framework::KZUtils::takeWaitingDrop(); !dropped.empty()) {
        openImport(dropped);
    }
    // The names given to the three schedules are the keys onExit uses to stop them, so a change
    // here must be made there too. The time label runs once a second.
    schedule([this](float dt) { followList(dt); }, "P001.follow");
    schedule([this](float dt) { updateTimeLabel(dt); }, "P001.timeLabel", 1.0f);
    schedule(
        [this](float dt) {
            if (gameScene_) {
                gameScene_->update(dt);
            }
        },
        "P001.game");
    autoShowAdsBanner();
    // The scene can enter the stage more than once; the flag keeps a later entry from starting the
    // check again.
    if (!checkStarted_) {
        startPictureCheck();
    }
}

// Undoes what the two enter methods set up. The pointers are cleared so that a second exit does
// not remove a listener twice. The file check is not stopped here: it goes on while the scene is
// off the stage, and the destructor ends it if it is still running.
void P001::onExit() {
    if (updateListener_ != nullptr) {
        engine::Director::getInstance()->getEventDispatcher().removeEventListener(updateListener_);
        updateListener_ = nullptr;
    }
    if (dropListener_ != nullptr) {
        engine::Director::getInstance()->getEventDispatcher().removeEventListener(dropListener_);
        dropListener_ = nullptr;
    }
    unschedule("P001.follow");
    unschedule("P001.timeLabel");
    unschedule("P001.game");
    PBase::onExit();
}

void P001::initMainScene() {
    framework::KZLayerJsonEx* layout = getSceneJson();
    const engine::Rect visible = getVisibleRect();
    currentTab_ = kTabPictures;
    galleryLayer_ = layout->getSubNode("mainScene");
    // A right-to-left language's layout is drawn mirrored; what the code places itself follows its mark.
    rightToLeft_ = baseOf(galleryLayer_) != nullptr && baseOf(galleryLayer_)->getUserString() == kRightToLeftMark;

    headLayer_ = layout->getSubNode("headAdsLayer");
    // headY and footY are the world heights between which the list is laid out. They start at the
    // edges of the visible area and move to the banner backgrounds' positions where the layout has
    // them, so a missing head or foot simply gives the list more room.
    float headY = visible.getMaxY();
    if (headLayer_ != nullptr) {
        // The target is a world point, while a node's position is read in its parent's space.
        // Converting it keeps the head at the top left corner whatever offset or scale the parent
        // has.
        headLayer_->setPosition(
            headLayer_->getParent()->convertToNodeSpace(engine::Vec2(visible.getMinX(), visible.getMaxY())));
        if (engine::Node* bg = child(headLayer_, "bg_banner")) {
            bg->setScaleX(visible.size.width / bg->getContentSize().width);
            bg->setPositionX(headLayer_->convertToNodeSpace(engine::Vec2(visible.getMidX(), 0.0f)).x);
            headY = bg->getParent()->convertToWorldSpace(bg->getPosition()).y;
        }
        // This is the resting place followList measures from, so it is saved only after the head
        // has been placed.
        headSavedPosition_ = headLayer_->getPosition();
    }

    bannerStrip_ = layout->getSubLayer("showAdsBannerLayer");
    if (bannerStrip_ != nullptr) {
        if (engine::Node* bg = child(headLayer_, "bg_banner")) {
            bannerStrip_->setPositionX(bg->getPositionX());
        }
        bannerStrip_->setClickEffect(false);
        bannerStrip_->setMoveEffect(false);
        bannerStrip_->setMoveAble(true);
        // The touch area is one banner step wide and centred on the strip's origin, so the banners
        // waiting to the left and right are outside it.
        bannerStrip_->setCustomizeTouchRect(engine::Rect(-kBannerStep / 2, -120.0f, kBannerStep, 240.0f), true);
        bannerStrip_->setOnTouchAble(
            [this](engine::Node* n, KZTouchEvent& e) { return onShowAdsBannerLayerTouchAble(n, e); });
        bannerStrip_->setOnWillMoveTo(
            [this](engine::Node* n, KZTouchEvent& e) { return onShowAdsBannerLayerWillMoveTo(n, e); });
        bannerStrip_->setOnTouchEnded(
            [this](engine::Node* n, KZTouchEvent& e) { onShowAdsBannerLayerTouchEnded(n, e); });
        reloadAdsBanner();
    }

    engine::Node* foot = layout->getSubNode("footFunctionLayer");
    float footY = visible.getMinY();
    if (foot != nullptr) {
        foot->setPosition(foot->getParent()->convertToNodeSpace(engine::Vec2(visible.getMidX(), visible.getMinY())));
        if (engine::Node* bg = child(foot, "bg_banner")) {
            bg->setScaleX(visible.size.width / bg->getContentSize().width);
            footY = bg->getParent()->convertToWorldSpace(bg->getPosition()).y;
        }
        if (engine::Node* line = child(foot, "footLine")) {
            line->setScaleX(visible.size.width / line->getContentSize().width);
        }
    }
    for (const FootButton& entry : kFootButtons) {
        KZSprite* button = layout->getSubSprite(entry.name);
        if (button == nullptr) {
            continue;
        }
        // The layout's "touchArea" child gives the button a touch rectangle of its own,
        // independent of the size of its picture.
        if (engine::Node* area = child(button, "touchArea")) {
            button->setCustomizeTouchRect(engine::Rect(area->getPositionX(), area->getPositionY(),
                                                       area->getContentSize().width, area->getContentSize().height),
                                          true);
        }
        // The tag carries the tab, so one click handler serves the three buttons.
        button->setTag(entry.tab);
        button->setUserString(entry.prefix);
        button->setClickAble(true);
        button->setOnClick([this](engine::Node* n, KZTouchEvent&) { onFootLayerBtnClicked(n); });
        button->loadSpriteTexture(buttonTexture(entry.prefix, entry.tab == currentTab_), false, true);
    }

    listHolder_ = layout->getSubNode("midScrollLayer");
    if (listHolder_ != nullptr) {
        listHolder_->setPosition(listHolder_->getParent()->convertToNodeSpace(engine::Vec2(visible.getMinX(), footY)));
        // The holder fills the space between foot and head: with footY 120 and headY 1000 it is
        // 880 high.
        listHolder_->setContentSize(engine::Size(visible.size.width, headY - footY));
        categoryList_ = dynamic_cast<framework::KZVScrollLayer*>(layout->getSubScrollLayer("scrollViewLayer"));
        if (categoryList_ == nullptr) {
            // The layout carries a plain layer there; the list takes its place.
            engine::Node* placeholder = child(listHolder_, "scrollViewLayer");
            categoryList_ = framework::KZVScrollLayer::create();
            categoryList_->setName("scrollViewLayer");
            if (placeholder != nullptr) {
                categoryList_->setPosition(placeholder->getPosition());
                placeholder->removeFromParent();
            }
            listHolder_->addChild(categoryList_);
        }
        categoryList_->setContentSize(listHolder_->getContentSize());
        categoryList_->setTouchSwallowsTouches(false);
        categoryList_->setOnTouchAble(
            [this](engine::Node* n, KZTouchEvent& e) { return onClassifyScrollTouchAble(n, e); });
        categoryList_->setOnWillMoveTo(
            [this](engine::Node* n, KZTouchEvent& e) { return onClassifyScrollWillMoveTo(n, e); });
        categoryList_->setOnTouchEnded([this](engine::Node* n, KZTouchEvent& e) { onClassifyScrollTouchEnded(n, e); });
        // Saved before the rows are loaded, because reloadPicScroll puts the list back to this
        // position. followList also uses it as the zero point of the scroll.
        listSavedPosition_ = categoryList_->getPosition();
        reloadPicScroll();
        // The touch rectangle reaches up to the top of the visible area, above the holder's own
        // height, so a drag that begins over the head can still scroll the list. It is set after
        // reloadPicScroll has initialised the list.
        categoryList_->setCustomizeTouchRect(
            engine::Rect(0.0f, 0.0f, listHolder_->getContentSize().width, visible.getMaxY() - footY), true);
    }

    // Lays out one of the two grid pages and stores its nodes through the reference parameters. A
    // page runs from the foot to the top of the visible area, as the head is hidden on these tabs.
    // The title is stretched across the top and the content gets the remaining height: 1000 with a
    // title of 120 leaves 880. The page starts hidden, until updateFootLayerBtnState shows it.
    auto placeTab = [&](const char* layerName, const char* contentName, KZLayer*& tabLayer, KZLayer*& content) {
        tabLayer = layout->getSubLayer(layerName);
        if (tabLayer == nullptr) {
            return;
        }
        tabLayer->setPosition(tabLayer->getParent()->convertToNodeSpace(engine::Vec2(visible.getMinX(), footY)));
        tabLayer->setContentSize(engine::Size(visible.size.width, visible.getMaxY() - footY));
        const engine::Size size = tabLayer->getContentSize();
        float titleHeight = 0.0f;
        if (engine::Node* title = child(tabLayer, "titleLayer")) {
            title->setPosition(engine::Vec2(size.width / 2, size.height));
            title->setScaleX(size.width / title->getContentSize().width);
            titleHeight = title->getContentSize().height;
        }
        content = child<KZLayer>(tabLayer, contentName);
        if (content != nullptr) {
            content->setPosition(engine::Vec2(0.0f, 0.0f));
            content->setContentSize(engine::Size(size.width, size.height - titleHeight));
        }
        tabLayer->setVisible(false);
    };
    placeTab("mainDetailLayer", "mainDetailContentLayer", worksLayer_, worksContent_);
    placeTab("importLayer", "importContentLayer", importsLayer_, importsContent_);
}

// -- pictures tab -----------------------------------------------------------------------------------------------

void P001::reloadPicScroll() {
    if (categoryList_ == nullptr) {
        return;
    }
    data::PicDataManager* catalogue = data::PicDataManager::getInstance();
    // These members must be fresh before a row is made, because createClassifyItem and
    // updatePicItemByIndex look up names and pictures in them by index. The file check reads them
    // too.
    picItems_ = catalogue->getPicItems();
    picKeys_ = catalogue->getPicKeys();
    classTags_ = catalogue->getClassTags();
    newPics_ = catalogue->getNewPics();
    categoryTitles_.clear();

    // The first item is removed until none is left; then the remaining children go as well.
    while (categoryList_->getItemCount() > 0) {
        categoryList_->removeItem(0, 0.0f, true);
    }
    categoryList_->removeAllChildren();

    KZScrollItems rows;
    float y = categoryList_->getContentSize().height;
    // Here y is the top edge of the next row and drops by each row's height: from 1000, rows 300
    // high go to 1000, 700 and 400. A row that could not be made takes no space.
    auto addRow = [&](int index, bool isNew) {
        KZBase* row = createClassifyItem(index, engine::Vec2(0.0f, y), isNew);
        if (row == nullptr) {
            return;
        }
        const engine::Size size = row->nodeInstance()->getContentSize();
        y -= size.height;
        rows.emplace_back(KZScrollItem::create(row, size.width, size.height));
    };
    // The row of new pictures comes first. Its index is a placeholder, since createClassifyItem
    // looks at isNew before it uses the index.
    addRow(0, true);
    for (int i = 0; i < static_cast<int>(picKeys_.size()); ++i) {
        addRow(i, false);
    }
    const engine::Size holder = listHolder_->getContentSize();
    categoryList_->initWithItems(rows, engine::Rect(0.0f, 0.0f, holder.width, holder.height), nullptr, false, 180,
                                 kGrey, false, false, false, 0.0f, 0.0f);
    categoryList_->setScrollFirstLastSpace(0.0f, 20.0f);
    categoryList_->setPosition(listSavedPosition_);
}

// Builds one category row from the layout's model: the title, its frame, and a sideways list whose
// columns hold two tiles. The row is added to categoryList_ here; the caller wraps it as a scroll
// item and works out where the next one goes. Null means that a model is missing or the index is
// past the last category.
KZBase* P001::createClassifyItem(int index, const engine::Vec2& position, bool isNew) {
    framework::KZLayerJsonEx* layout = getSceneJson();
    KZBase* model = layout->getSubBase("classifyItemModel");
    KZBase* columnModel = layout->getSubBase("mainPicItemModel");
    if (model == nullptr || columnModel == nullptr || (!isNew && index >= static_cast<int>(picKeys_.size()))) {
        return nullptr;
    }
    const std::string name = isNew ? "New" : picKeys_[static_cast<size_t>(index)];
    // When there are fewer class tags than categories, the category's key stands in for the tag.
    // The title then looks for the message "main:" plus the tag and, if there is none, shows the
    // tag itself.
    const std::string tag =
        isNew ? "New" : (index < static_cast<int>(classTags_.size()) ? classTags_[static_cast<size_t>(index)] : name);
    KZBase* row = model->clone(false, true);
    engine::Node* rowNode = row->nodeInstance();
    rowNode->setVisible(true);
    rowNode->setPosition(position);
    rowNode->setName(name);
    categoryList_->addChild(rowNode);

    const std::string key = "main:" + tag;
    const std::string title = data::isMessageExisit(key) ? data::messageText(key) : tag;
    categoryTitles_.push_back(title);
    engine::Node* titleNode = child(rowNode, "title");
    if (engine::Node* old = child(titleNode, "text")) {
        old->removeFromParent();  // the clone's copy; the label is made again from the model
    }
    if (engine::Label* label = cloneLabelToNode(
            titleNode, child<engine::Label>(child(model->nodeInstance(), "title"), "text"), title, kWhite, true)) {
        if (engine::Node* limit = child(titleNode, "text_limited")) {
            // The node "text_limited" serves as the box for the title, so a long translation is
            // shrunk to fit it.
            GameUtils::fixLabelScaleByArea(label, limit->getContentSize());
        }
    }
    auto it = picItems_.find(name);
    // A named local, so the reference below stays valid to the end of the method. A category
    // without an entry in the catalogue gets a row with no tiles.
    const data::CategoryPics empty;
    const data::CategoryPics& lists = isNew ? newPics_ : (it != picItems_.end() ? it->second : empty);
    if (auto* frame = child<KZSprite>(titleNode, "frame")) {
        frame->loadSpriteTexture(format("game/UI/frame/%s.png", lists.titleSrc), false, true);
    }

    if (engine::Node* old = child(rowNode, "picScrollLayer")) {
        old->removeFromParentAndCleanup(true);
    }
    engine::Node* area = child(rowNode, "scrollArea");
    const engine::Size areaSize = area != nullptr ? area->getContentSize() : rowNode->getContentSize();
    auto* list = framework::KZHScrollLayer::create();
    KZScrollItems columns;
    engine::Node* column = nullptr;
    int j = 0;
    int count = 0;
    data::PicDataManager* catalogue = data::PicDataManager::getInstance();
    for (size_t i = 0; i < lists.pics.size(); ++i) {
        // A picture without a time piece of its own counts as "0". One that may not be shown yet
        // is skipped before a place is used up, so it leaves no gap between the tiles.
        const std::string piece = i < lists.timePieces.size() ? lists.timePieces[i] : "0";
        if (!catalogue->checkPicCanShow(piece)) {
            continue;
        }
        // j counts the tiles placed in the open column and count the columns. Both places start
        // hidden, so with five pictures the third column shows item1 only, and refreshPicScroll
        // passes over the hidden item2.
        if (j == 0) {
            KZBase* columnBase = columnModel->clone(false, true);
            column = columnBase->nodeInstance();
            column->setVisible(true);
            column->setPosition(engine::Vec2(static_cast<float>(count) * column->getContentSize().width, 0.0f));
            child(column, "item1")->setVisible(false);
            child(column, "item2")->setVisible(false);
            list->addChild(column);
            columns.emplace_back(
                KZScrollItem::create(columnBase, column->getContentSize().width, column->getContentSize().height));
            ++count;
        }
        ++j;
        engine::Node* tile = child(column, j == 1 ? "item1" : "item2");
        tile->setVisible(true);
        // The picture is passed by its index in the catalogue list and not by its place in the
        // row; the two differ as soon as one has been skipped.
        updatePicItemByIndex(tile, index, static_cast<int>(i), isNew);
        makeTappable(tile, [this](engine::Node* n, KZTouchEvent& e) { onPicItemClicked(n, e); });
        if (j != 1) {
            j = 0;  // item1, then item2, then a new column
        }
    }
    list->setTouchSwallowsTouches(false);
    list->setOnTouchAble([this](engine::Node* n, KZTouchEvent& e) { return onClassifyItemTouchAble(n, e); });
    list->setOnWillMoveTo([this](engine::Node* n, KZTouchEvent& e) { return onClassifyItemWillMoveTo(n, e); });
    list->setOnTouchEnded([this](engine::Node* n, KZTouchEvent& e) { onClassifyItemTouchEnded(n, e); });
    list->setContentSize(areaSize);
    float lead = 0.0f;
    if (rightToLeft_) {
        // The first column sits at the right end and the later ones follow to the left: the list holds them last
        // to first and starts at its far end; a row shorter than the screen keeps to the right.
        std::reverse(columns.begin(), columns.end());
        if (column != nullptr) {
            // The free width goes in front of the columns: two columns of 300 in an area of 1000
            // get a lead of 400 and end at the right edge. A row wider than the area gets 0.
            lead = std::max(0.0f, areaSize.width - static_cast<float>(count) * column->getContentSize().width);
        }
    }
    list->initWithItems(columns, engine::Rect(0.0f, 0.0f, areaSize.width, areaSize.height), nullptr, true, 180, kGrey,
                        false, false, true, 0.0f, lead);
    list->setName("picScrollLayer");
    if (area != nullptr) {
        list->setPosition(area->getPosition());
    }
    if (rightToLeft_) {
        list->showLast(false, false);
        list->setFirstPageLoaded(true);  // or its first showing would put it back at the start
    }
    rowNode->addChild(list);
    return row;
}

// Fills a newly made tile in a category row. Unlike updatePicItemByName it uses an icon already in
// the cache and otherwise leaves the decoding to the loader, so building the gallery does not wait
// for each image.
void P001::updatePicItemByIndex(engine::Node* tile, int categoryIndex, int pictureIndex, bool isNew) {
    std::string name;
    std::string frame;
    bool marked = false;
    const auto picture = static_cast<size_t>(pictureIndex);
    if (isNew) {
        name = newPics_.pics[picture];
        frame = newPics_.shadowSrc;
        marked = true;
    } else {
        const std::string& key = picKeys_[static_cast<size_t>(categoryIndex)];
        const data::CategoryPics& lists = picItems_[key];
        // The catalogue lists a category's pictures by their full names; a bare one gets its category.
        const std::string& piece = lists.pics[picture];
        // "pic_01" in the category "Animals" becomes "Animals/pic_01". startPictureCheck builds
        // its names by the same rule, and the two have to agree, because unavailable names are
        // matched to tiles as whole strings.
        name = piece.find('/') == std::string::npos ? key + "/" + piece : piece;
        frame = lists.shadowSrc;
        marked = data::PicDataManager::getInstance()->checkIsNewPic(name);
    }
    if (engine::Node* mark = child(tile, "newSp")) {
        mark->setVisible(marked);
    }
    if (KZBase* base = baseOf(tile)) {
        // The name has to be on the tile before the icon is loaded: if the image turns out to be
        // bad, loadIcon reads the name back from here to mark the picture.
        base->setUserString(name);
        base->setUserTag(0);
    }
    const bool available = updateTileAvailability(tile, name);
    if (available) {
        loadIcon(tile, GameUtils::getPicFilePath(name), false);
    }
    if (auto* shadow = child<KZSprite>(tile, "shadow")) {
        shadow->loadSpriteTexture(format("game/UI/frame/%s.png", frame), false, true);
    }
    if (engine::Node* lock = child(tile, "lock")) {
        lock->setVisible(false);
    }
    if (engine::Node* done = child(tile, "complete")) {
        done->setVisible(available && data::GameSaveData::getInstance()->getWorkDoneForKey(name));
    }
}

// Updates a tile from its name alone, for the grids and for rows already on screen. It fetches the
// icon from the file again, because the player's thumbnail may have been rewritten since it was
// last shown.
void P001::updatePicItemByName(engine::Node* tile, const std::string& name) {
    KZBase* base = baseOf(tile);
    if (base != nullptr) {
        base->setUserString(name);
    }
    const bool available = updateTileAvailability(tile, name);
    // refreshName_ limits the reloading: empty lets the tile reload whatever its name, while a
    // name lets only that picture's tiles do so. The unavailable and complete marks are updated
    // either way.
    if (available && (refreshName_.empty() || refreshName_ == name)) {
        const std::string file = GameUtils::getPicFilePath(name);
        // A new thumbnail is saved under the same path, so the cached texture must go first or the
        // old image would be shown again.
        engine::TextureCache::getInstance()->removeTextureForKey(file);
        loadIcon(tile, file, true);
    }
    if (base != nullptr) {
        base->setUserTag(0);
    }
    if (engine::Node* lock = child(tile, "lock")) {
        lock->setVisible(false);
    }
    if (engine::Node* done = child(tile, "complete")) {
        done->setVisible(available && data::GameSaveData::getInstance()->getWorkDoneForKey(name));
    }
}

void P001::loadIcon(engine::Node* tile, const std::string& file, bool reload) {
    auto* icon = child<KZSprite>(tile, "icon");
    engine::Node* area = child(tile, "iconArea");
    // An empty file name is what the path getter answers for a name it refuses; the tile then
    // keeps the icon it has.
    if (icon == nullptr || file.empty()) {
        return;
    }
    const engine::Size box = area != nullptr ? area->getContentSize() : tile->getContentSize();
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    // An icon that is cached, or must be reloaded, is shown at once on this frame. The rest of the
    // method is for images still to be decoded.
    if (reload || cache->getTextureForKey(file) != nullptr) {
        showIcon(icon, file, box);
        if (!PictureFiles::imageLoaded(file)) {
            markUnavailable(baseOf(tile)->getUserString());
        }
        return;
    }
    // The image is decoded on the loader thread; the tile shows it once it is ready, if it still wants it.
    icon->setVisible(false);
    // Read before the entry is written. An entry already there means that an answer is still on
    // its way, and that answer will look up the newest file name in the map. If an icon asks for
    // a.png and then b.png, the answer to the first load shows b.png and no second load is queued.
    const bool waiting = pendingIcons_->count(icon) != 0;
    (*pendingIcons_)[icon] = file;
    if (waiting) {
        return;
    }
    // The answer holds the icon: a load still queued when the game ends is dropped with its answer, and the icon
    // with it (a bare retain would stay unmatched then).
    std::weak_ptr<std::map<KZSprite*, std::string>> pending = pendingIcons_;
    cache->addImageAsync(file, [this, pending, keep = engine::RefPtr<KZSprite>(icon), box](engine::Texture2D*) {
        KZSprite* shown = keep.get();
        // The list belongs to this scene: while it can be locked, the scene is there too.
        if (auto icons = pending.lock()) {
            auto it = icons->find(shown);
            if (it != icons->end()) {
                // Copied because erasing the entry destroys the string. The entry goes before the
                // icon is shown, so a later request for this icon queues a load of its own.
                const std::string wanted = it->second;
                icons->erase(it);
                showIcon(shown, wanted, box);
                shown->setVisible(true);
                // The row may have been rebuilt during the load. The icon then lives on through
                // `keep` alone and has no tile above it to read a name from.
                if (!PictureFiles::imageLoaded(wanted) && shown->getParent() != nullptr) {
                    markUnavailable(baseOf(shown->getParent())->getUserString());
                }
            }
        }
    });
}

bool P001::updateTileAvailability(engine::Node* tile, const std::string& name) {
    // A name already known as unavailable costs no file look-up and is logged once. It leaves the
    // set in openPicture, when the files prove good again; until then tiles with this name keep
    // the mark.
    if (unavailable_.count(name) == 0 && !PictureFiles::exist(name)) {
        unavailable_.insert(name);
        reportUnavailable(name);
    }
    const bool available = unavailable_.count(name) == 0;
    showTileUnavailable(tile, !available);
    return available;
}

void P001::showTileUnavailable(engine::Node* tile, bool unavailable) {
    engine::Node* mark = child(tile, "unavailable");
    // The mark's presence is the tile's state, so a tile already in the wanted state is left alone
    // and never gets a second mark.
    if ((mark != nullptr) == unavailable) {
        return;
    }
    if (engine::Node* icon = child(tile, "icon")) {
        icon->setVisible(!unavailable);
    }
    if (!unavailable) {
        mark->removeFromParent();
        return;
    }
    // Only a tile that needs the mark carries one, a copy of the layout's; the label is copied apart, as copies
    // of a layout node leave their labels behind.
    KZBase* model = getSceneJson()->getSubBase("unavailable");
    if (model == nullptr) {
        return;
    }
    KZBase* copy = model->clone(false, true);
    if (copy == nullptr) {
        return;
    }
    mark = copy->nodeInstance();
    mark->setVisible(true);
    tile->addChild(mark);
    if (auto* label = child<engine::Label>(model->nodeInstance(), "unavailableText")) {
        if (engine::Label* text = GameUtils::cloneTTFLabel(label)) {
            text->setName(label->getName());
            text->setPosition(label->getPosition());
            mark->addChild(text);
        }
    }
    if (engine::Node* badge = child(tile, "newSp")) {
        // The mark was added with the default order, so raising the badge by one puts it in front.
        badge->setLocalZOrder(1);  // the new mark stays on top
    }
    if (engine::Node* done = child(tile, "complete")) {
        done->setVisible(false);
    }
}

// Records a picture as unusable and marks its tiles wherever they are now. One picture can be
// shown in the new row, in its category and in a grid, so the rows and both grids are searched.
// insert reports whether the name was new, which keeps the log line and the search to once per
// name.
void P001::markUnavailable(const std::string& name) {
    if (name.empty() || !unavailable_.insert(name).second) {
        return;
    }
    reportUnavailable(name);
    auto mark = [&](engine::Node* tile) {
        if (tile != nullptr && baseOf(tile) != nullptr && baseOf(tile)->getUserString() == name) {
            showTileUnavailable(tile, true);
        }
    };
    if (categoryList_ != nullptr) {
        for (const auto& row : categoryList_->getItems()) {
            if (auto* list = child<framework::KZScrollLayer>(row->getContentNode(), "picScrollLayer")) {
                for (const auto& column : list->getItems()) {
                    mark(child(column->getContentNode(), "item1"));
                    mark(child(column->getContentNode(), "item2"));
                }
            }
        }
    }
    for (KZLayer* content : {worksContent_, importsContent_}) {
        if (auto* grid = child<framework::KZScrollLayer>(content, "scrollLayer")) {
            for (const auto& row : grid->getItems()) {
                for (engine::Node* tile : row->getContentNode()->getChildren()) {
                    mark(tile);
                }
            }
        }
    }
}

namespace {

// A file the page fetches on demand and has not fetched yet.
bool notFetched(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // The question is put by full path, so a relative name is resolved first. An answer of 0 or
    // more counts as still to be fetched.
    const std::string full =
        engine::FileUtils::isAbsolutePath(path) ? path : engine::FileUtils::getInstance()->fullPathForFilename(path);
    return engine::OnDemandFiles::pendingSize(full) >= 0;
}

}  // namespace

// Checks the gallery's picture files in the background, so broken ones are marked before anyone
// taps them. It uses a thread where there are threads and short steps between frames elsewhere.
void P001::startPictureCheck() {
    stopPictureCheck();
    // A set, because a new picture can also be listed in its category and needs checking only
    // once.
    std::set<std::string> names(newPics_.pics.begin(), newPics_.pics.end());
    for (const std::string& key : picKeys_) {
        for (const std::string& piece : picItems_[key].pics) {
            names.insert(piece.find('/') == std::string::npos ? key + "/" + piece : piece);
        }
    }
    // The locations are worked out here, before any thread starts, so the worker needs neither the
    // catalogue lists nor unavailable_, which belong to the main thread.
    std::vector<PictureFiles::Location> locations;
    for (const std::string& name : names) {
        if (unavailable_.count(name) == 0) {
            locations.push_back(PictureFiles::Location::of(name));
        }
    }
    // Set after stopPictureCheck, which raised the stop flag and cleared checkStarted_; in the
    // other order the new check would end at once.
    stopChecking_ = false;
    checking_ = true;
    checkStarted_ = true;
    std::weak_ptr<int> alive = alive_;
    if (!engine::Background::threadsAvailable()) {
        // Without threads: one picture a step, between frames. A picture whose files the page has not fetched yet
        // is left to the check made as it opens: fetching them here would hold the frame for the network.
        auto list = std::make_shared<std::vector<PictureFiles::Location>>(std::move(locations));
        // The position is shared with the task, so it lasts from one step to the next.
        auto next = std::make_shared<size_t>(0);
        const int generation = checkGeneration_;
        engine::Background::addTask(
            [this, alive, list, next, generation] {
                // alive is tested first, because reading checkGeneration_ needs a living scene.
                // The count changes with each stop, so a task from an earlier check ends itself
                // even if a newer one has begun.
                if (!alive.lock() || checkGeneration_ != generation) {
                    return false;
                }
                if (*next >= list->size()) {
                    checking_ = false;
                    return false;
                }
                const PictureFiles::Location& where = (*list)[(*next)++];
                if (!notFetched(where.picture) && !notFetched(where.state) && !PictureFiles::canOpen(where, false)) {
                    markUnavailable(where.name);
                }
                return true;
            },
            "the gallery's file check");
        return;
    }
    checker_ = std::thread([this, alive, locations = std::move(locations)] {
        for (const PictureFiles::Location& where : locations) {
            // The flag is read before each picture, so a join waits for the picture in hand at
            // most and not for the whole list.
            if (stopChecking_) {
                break;
            }
            if (!PictureFiles::canOpen(where, false)) {
                // Marking changes nodes and the set of names, so it is handed to the main thread.
                // The job may run after the worker has been joined and the scene destroyed, which
                // is what the test of alive is for.
                engine::MainThread::post([this, alive, name = where.name] {
                    if (alive.lock()) {
                        markUnavailable(name);
                    }
                });
            }
        }
        checking_ = false;
    });
}

// Ends either kind of check. The flag is raised before the join, or the join would wait for the
// whole list; the new generation number stops the version that runs in steps. If no thread was
// started, only these members change.
void P001::stopPictureCheck() {
    stopChecking_ = true;
    ++checkGeneration_;
    checkStarted_ = false;
    if (checker_.joinable()) {
        checker_.join();
    }
}

// Updates the tiles in place, without rebuilding the rows, so the lists keep their scroll
// positions. The callers set refreshName_ beforehand to choose whose icon is read again, and clear
// it afterwards.
void P001::refreshPicScroll() {
    if (categoryList_ == nullptr) {
        return;
    }
    for (const auto& row : categoryList_->getItems()) {
        auto* list = child<framework::KZScrollLayer>(row->getContentNode(), "picScrollLayer");
        if (list == nullptr) {
            continue;
        }
        for (const auto& column : list->getItems()) {
            for (const char* item : {"item1", "item2"}) {
                engine::Node* tile = child(column->getContentNode(), item);
                // A tile that was never given a picture has nothing to refresh (and no files to find).
                if (tile != nullptr && tile->isVisible() && !baseOf(tile)->getUserString().empty()) {
                    updatePicItemByName(tile, baseOf(tile)->getUserString());
                }
            }
        }
    }
}

// -- works and imports tabs -------------------------------------------------------------------------------------

void P001::refreshWorkLayer() {
    refreshGrid(worksContent_, data::GameSaveData::kWorksName, false);
}

void P001::refreshImportLayer() {
    refreshGrid(importsContent_, data::GameSaveData::kImportsName, true);
}

// Rebuilds one grid from the saved list, so tiles that were added or deleted need no handling of
// their own. The saved text holds the names with ":" between them. The imports grid also gets the
// entry "importItem" in front, which becomes the add-a-photo tile.
void P001::refreshGrid(KZLayer* content, const std::string& listKey, bool withImportTile) {
    if (content == nullptr) {
        return;
    }
    if (engine::Node* old = child(content, "scrollLayer")) {
        old->removeFromParentAndCleanup(true);
    }
    const std::string text = engine::SettingsStore::getInstance()->getStringForKey(listKey, "");
    std::vector<std::string> names;
    if (withImportTile) {
        names.emplace_back("importItem");
    }
    if (!text.empty()) {
        GameUtils::split(text, ":", names);
    }
    // split keeps empty pieces, so "a::b" gives "a", "" and "b"; without this step the empty one
    // would become a tile with no picture. The order of the others is kept.
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    // The old list is already gone here, so deleting the last work leaves the page empty.
    if (names.empty()) {
        return;
    }
    framework::KZLayerJsonEx* layout = getSceneJson();
    KZBase* tileModel = layout->getSubBase("picItemModel");
    KZBase* importModel = layout->getSubBase("picItemModelImport");
    const GridGeometry grid = gridGeometry(getVisibleSize());
    auto* list = framework::KZVScrollLayer::create();
    KZScrollItems rows;
    size_t next = 0;
    while (next < names.size()) {
        KZLayer* row = KZLayer::create();
        // The list places a row by its box and anchor, so the row gets the size of its cell and a bottom anchor.
        row->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        row->setContentSize(engine::Size(getVisibleSize().width, kGridTileWidth * grid.scale + grid.spacing));
        list->addChild(row);
        // Both loops advance the same counter: seven names in four columns make one row of four
        // and one of three.
        for (int c = 0; c < grid.columns && next < names.size(); ++c, ++next) {
            const std::string& name = names[next];
            const bool addTile = name == "importItem";
            KZBase* model = addTile ? importModel : tileModel;
            // The name is passed over but the counter still moves on, so its cell stays empty and
            // the outer loop comes to an end.
            if (model == nullptr) {
                continue;
            }
            KZBase* tile = model->cloneToNode(row, 0, false, true);
            engine::Node* tileNode = tile->nodeInstance();
            tileNode->setVisible(true);
            tileNode->setScale(tileNode->getScaleX() * grid.scale);
            const auto column = static_cast<float>(c);
            // This is the middle of the tile. With a width of 768, gaps of 20 and tiles of 167,
            // column 0 is at 20 + 83.5 = 103.5 and column 3 at 80 + 584.5 = 664.5, which leaves 20
            // on the right. A right-to-left page counts the same distance from the other edge.
            const float x = (column + 1.0f) * grid.spacing + (column + 0.5f) * kGridTileWidth * grid.scale;
            tileNode->setPosition(engine::Vec2(rightToLeft_ ? getVisibleSize().width - x : x, grid.spacing / 2));
            if (addTile) {
                makeTappable(tileNode, [this](engine::Node*, KZTouchEvent&) { onImportItemClicked(); });
            } else {
                updatePicItemByName(tileNode, name);
                if (engine::Node* mark = child(tileNode, "newSp")) {
                    mark->setVisible(false);
                }
                makeTappable(tileNode, [this](engine::Node* n, KZTouchEvent& e) { onPicItemClicked(n, e); });
            }
        }
        rows.emplace_back(KZScrollItem::create(row, 520.0f, kGridTileWidth * grid.scale + grid.spacing));
    }
    const engine::Size size = content->getContentSize();
    list->setContentSize(size);
    list->initWithItems(rows, engine::Rect(0.0f, 0.0f, size.width, size.height), nullptr, false, 180, kGrey, false,
                        false, true, 0.0f, 2.0f * grid.scale);
    list->setName("scrollLayer");
    content->addChild(list);
}

// -- foot bar ---------------------------------------------------------------------------------------------------

void P001::onFootLayerBtnClicked(engine::Node* button) {
    // Tapping the tab that is already open does nothing, which saves rebuilding its grid.
    if (button == nullptr || button->getTag() == currentTab_) {
        return;
    }
    currentTab_ = button->getTag();
    updateFootLayerBtnState();
}

// Brings the page in line with currentTab_, which must be set beforehand; the foot buttons and the
// import banner both do so. One page is made visible, the buttons get their textures and the
// page's content is refreshed.
void P001::updateFootLayerBtnState() {
    if (headLayer_ != nullptr) {
        headLayer_->setVisible(currentTab_ == kTabPictures);
    }
    if (listHolder_ != nullptr) {
        listHolder_->setVisible(currentTab_ == kTabPictures);
    }
    if (worksLayer_ != nullptr) {
        worksLayer_->setVisible(currentTab_ == kTabWorks);
    }
    if (importsLayer_ != nullptr) {
        importsLayer_->setVisible(currentTab_ == kTabImports);
    }
    for (const FootButton& entry : kFootButtons) {
        if (KZSprite* button = getSceneJson()->getSubSprite(entry.name)) {
            button->loadSpriteTexture(buttonTexture(entry.prefix, entry.tab == currentTab_), false, true);
        }
    }
    if (currentTab_ == kTabPictures) {
        // An empty refreshName_ would read each icon again, so with no current picture it gets
        // "1". The names of category pictures contain a slash, so none of those tiles matches, and
        // just their marks are updated.
        refreshName_ = currentPicture_.empty() ? "1" : currentPicture_;
        refreshPicScroll();
        refreshName_.clear();
    } else if (currentTab_ == kTabWorks) {
        refreshWorkLayer();
    } else {
        refreshImportLayer();
    }
}

// -- tiles ------------------------------------------------------------------------------------------------------

bool P001::refusesTouch(const KZTouchEvent& event) const {
    // A finger dragging the banners must not open a tile or scroll a list as well.
    if (bannerDragging_) {
        return true;
    }
    if (listHolder_ == nullptr || event.touch == nullptr) {
        return false;
    }
    // A tile can be scrolled to below the list's lower edge, where the foot bar is. With that edge
    // at 120, a touch at height 80 is refused and one at 300 is taken. Both heights are world
    // coordinates.
    const float bottom = listHolder_->getParent()->convertToWorldSpace(listHolder_->getPosition()).y;
    return event.touch->getLocation().y < bottom;
}

void P001::onPicItemClicked(engine::Node* tile, KZTouchEvent& event) {
    if (refusesTouch(event) || baseOf(tile) == nullptr) {
        return;
    }
    // In the two grids the detail dialog comes first; in the gallery, or with no such hook set,
    // the picture opens directly.
    if (currentTab_ != kTabPictures && pictureDetailHook) {
        pictureDetailHook(tile);
        return;
    }
    openPicture(baseOf(tile)->getUserString());
}

void P001::onImportItemClicked() {
    if (addPhotoHook) {
        addPhotoHook();
    }
}

void P001::openPicture(const std::string& name) {
    if (name.empty()) {
        return;
    }
    // The files are read again at every tap: they may have broken since the gallery read them, or been put right
    // (a damaged work deleted, so the shipped files serve again); its tiles follow when the picture is left.
    if (!PictureFiles::canOpen(name)) {
        markUnavailable(name);
        framework::KZUtils::showMessage("", data::messageText("main:t_cannotopen"));
        return;
    }
    // The files have just proved good, so an earlier mark no longer holds; updateTileAvailability
    // takes it off at the tile's next update.
    unavailable_.erase(name);
    // Remembered so that onPictureClosed can reload this one tile's icon in the gallery.
    currentPicture_ = name;
    if (openPictureHook) {
        openPictureHook(name);
    }
}

void P001::onPictureClosed() {
    // Opening a picture freed the board before it and built its own; once the slide back is over, the pages left
    // free among the heap's blocks go back to the system, so an hour of pictures does not keep them all.
    scheduleOnce([](float) { engine::releaseFreeMemory(); }, GameScene::kSlideTime + 0.3f, "P001.releaseMemory");
    // The grids are rebuilt whole. In the gallery just the tiles of the picture that was open read
    // their thumbnail again.
    if (currentTab_ == kTabWorks) {
        refreshWorkLayer();
    } else if (currentTab_ == kTabImports) {
        refreshImportLayer();
    } else if (!currentPicture_.empty()) {
        refreshName_ = currentPicture_;
        refreshPicScroll();
        refreshName_.clear();
    }
    currentPicture_.clear();
}

void P001::deleteOnePic(const std::string& name) {
    data::GameSaveData* save = data::GameSaveData::getInstance();
    // The name leaves the lists before any refresh, because the path of a tile's thumbnail depends
    // on them: a listed picture reads the player's copy, any other the shipped file.
    save->removeWorksForKey(name);
    save->removeImportsForKey(name);
    save->setWorkDoneForKey(name, false);
    if (currentTab_ == kTabImports) {
        refreshImportLayer();
        return;
    }
    if (currentTab_ == kTabWorks) {
        refreshWorkLayer();
    }
    // The gallery's tiles for this picture go back to the shipped thumbnail, and the icons of the
    // other tiles are not read again.
    refreshName_ = name;
    refreshPicScroll();
    refreshName_.clear();
}

// -- list touches -----------------------------------------------------------------------------------------------

bool P001::onClassifyScrollTouchAble(engine::Node*, KZTouchEvent& event) {
    if (refusesTouch(event)) {
        return false;
    }
    categoryList_->resumeScroll();
    lastTouchPoint_ = engine::Vec2(event.x, event.y);
    return true;
}

// The touch begins on a category row that can move sideways inside the list that moves up and
// down. Both start unpaused, and the will-move handlers settle which of them follows the finger.
bool P001::onClassifyItemTouchAble(engine::Node* row, KZTouchEvent& event) {
    if (refusesTouch(event)) {
        return false;
    }
    categoryList_->resumeScroll();
    if (auto* list = dynamic_cast<framework::KZScrollLayer*>(row)) {
        list->resumeScroll();
    }
    lastTouchPoint_ = engine::Vec2(event.x, event.y);
    // Tells the outer list which row is under the finger; onClassifyScrollWillMoveTo reads it and
    // the touch-ended handlers clear it.
    categoryList_->setUserObject(row);
    return true;
}

bool P001::onClassifyItemWillMoveTo(engine::Node* row, KZTouchEvent& event) {
    auto* list = dynamic_cast<framework::KZScrollLayer*>(row);
    if (list == nullptr || !event.isDragOut(30, 50, 10)) {
        return false;
    }
    // The direction is settled once per touch, while neither list is paused: a sideways drag
    // pauses the outer list, any other pauses the row. The pause then holds until the touch ends,
    // so a drag that turns does not change lists.
    if (!list->isScrollPaused() && !categoryList_->isScrollPaused()) {
        if (event.isDragOutLeftRight(20, 50, 10)) {
            categoryList_->pauseScroll();
        } else {
            list->pauseScroll();
        }
    }
    // The row may move only once the outer list has been paused in its favour.
    return list->isScrollPaused() ? false : categoryList_->isScrollPaused();
}

bool P001::onClassifyScrollWillMoveTo(engine::Node*, KZTouchEvent&) {
    auto* row = dynamic_cast<framework::KZScrollLayer*>(categoryList_->getUserObject());
    // The touch did not begin on a row, so there is nothing to choose between and the list may
    // move.
    if (row == nullptr) {
        return true;
    }
    if (categoryList_->isScrollPaused()) {
        return false;
    }
    // While the direction is still open neither list is paused and this answers false, so the
    // outer list waits for the row's decision.
    return row->isScrollPaused();
}

void P001::onClassifyItemTouchEnded(engine::Node* row, KZTouchEvent&) {
    if (auto* list = dynamic_cast<framework::KZScrollLayer*>(row)) {
        list->resumeScroll();
        list->updateScrollPosition(0, 0);
    }
    categoryList_->resumeScroll();
    categoryList_->setUserObject(nullptr);
}

// Does the same release as the row's handler, in case the touch ends here first. If the row's
// handler has already run, there is no row left to release and only the outer list is resumed.
void P001::onClassifyScrollTouchEnded(engine::Node*, KZTouchEvent&) {
    if (auto* row = dynamic_cast<framework::KZScrollLayer*>(categoryList_->getUserObject())) {
        row->resumeScroll();
        row->updateScrollPosition(0, 0);
        categoryList_->setUserObject(nullptr);
    }
    categoryList_->resumeScroll();
}

// Lets the head follow the list in one direction only. With the head resting at 1000, a list 50
// below its saved position puts the head at 950, while a list 50 above it would give 1050, which
// min holds at 1000.
void P001::followList(float) {
    if (headLayer_ == nullptr || categoryList_ == nullptr) {
        return;
    }
    const float y = headSavedPosition_.y + (categoryList_->getPositionY() - listSavedPosition_.y);
    headLayer_->setPositionY(std::min(y, headSavedPosition_.y));
}

// -- banner strip -----------------------------------------------------------------------------------------------

void P001::reloadAdsBanner() {
    if (bannerStrip_ == nullptr) {
        return;
    }
    bannerStrip_->removeAllChildrenWithCleanup(true);
    firstBannerX_ = lastBannerX_ = 0.0f;
    // The labels were children of the banners just removed, so their pointers must not be kept.
    countDownLabels_.clear();
    const auto [kinds, images] = data::PicDataManager::getInstance()->getAdsBanners();
    const int n = static_cast<int>(std::min(kinds.size(), images.size()));
    // The banners are laid out three times over, so there are neighbours on both sides of the
    // middle set. For two banners, i runs from 0 to 5 and the positions from -2 to 3 steps. With
    // none the loop does not run, so i % n never divides by zero.
    bannerTotal_ = 3 * n;
    engine::Node* models = getSceneJson()->getSubNode("adsBannerModel");
    for (int i = 0; i < bannerTotal_; ++i) {
        const int kind = std::atoi(kinds[static_cast<size_t>(i % n)].c_str());
        char name[32];
        std::snprintf(name, sizeof name, "bannerModel%02d", kind);
        KZBase* model = baseOf(child(models, name));
        if (model == nullptr) {
            continue;
        }
        KZBase* banner = model->cloneToNode(bannerStrip_, -99999, false, true);
        engine::Node* node = banner->nodeInstance();
        node->setTag(kind);
        node->setPosition(engine::Vec2(static_cast<float>(i - n) * kBannerStep, 0.0f));
        if (auto* sprite = dynamic_cast<KZSprite*>(node)) {
            sprite->loadSpriteTexture(format("game/UI/ads/%s.png", images[static_cast<size_t>(i % n)]), false, true);
        }
        // Kind 2 has a button that leads to the imports tab. Kind 3 shows the countdown: its label
        // is made again from the model and stays blank until updateTimeLabel fills it.
        if (kind == 2) {
            makeTappable(child(node, "button"), [this](engine::Node*, KZTouchEvent&) {
                currentTab_ = kTabImports;
                updateFootLayerBtnState();
            });
        } else if (kind == 3) {
            if (engine::Node* old = child(node, "label")) {
                old->removeFromParent();
            }
            if (engine::Label* label =
                    cloneLabelToNode(node, child<engine::Label>(model->nodeInstance(), "label"), "", kWhite, true)) {
                countDownLabels_.push_back(label);
            }
        }
        if (i == 0) {
            firstBannerX_ = node->getPositionX();
        }
        lastBannerX_ = node->getPositionX();
    }
}

// Moves a banner that has passed one end of the strip to the other end, which makes the strip
// endless. With two banners the range is -2 to 3 steps and the span 6: one that reaches -3 goes to
// 3, just behind the last. Null applies this to the whole strip.
void P001::fixShowAdsBanner(engine::Node* banner) {
    if (banner == nullptr) {
        for (engine::Node* each : bannerStrip_->getChildren()) {
            fixShowAdsBanner(each);
        }
        return;
    }
    const float span = static_cast<float>(bannerTotal_) * kBannerStep;
    if (banner->getPositionX() < firstBannerX_) {
        banner->setPositionX(banner->getPositionX() + span);
    } else if (banner->getPositionX() > lastBannerX_) {
        banner->setPositionX(banner->getPositionX() - span);
    }
}

// Runs the strip by itself: wait, move the banners one step, put back those that left the range,
// then start over. The actions already on the strip are stopped first, so two such rounds cannot
// run side by side.
void P001::autoShowAdsBanner() {
    if (bannerStrip_ == nullptr || bannerTotal_ == 0) {
        return;
    }
    bannerStrip_->stopAllActions();
    bannerStrip_->runActionDelay(kBannerAdvanceDelay, [this] {
        // Touches are off while the banners move, so a drag cannot shift them at the same time;
        // they come back on when the move's time is over.
        bannerStrip_->setEnabled(false, true);
        // The next banner comes in from the side the reading ends on.
        const float step = rightToLeft_ ? kBannerStep : -kBannerStep;
        for (engine::Node* banner : bannerStrip_->getChildren()) {
            banner->runAction(
                engine::EaseSineOut::create(engine::MoveBy::create(kBannerMoveTime, engine::Vec2(step, 0))));
        }
        bannerStrip_->runActionDelay(kBannerMoveTime, [this] {
            bannerStrip_->setEnabled(true, true);
            fixShowAdsBanner(nullptr);
            autoShowAdsBanner();
        });
    });
}

bool P001::onShowAdsBannerLayerTouchAble(engine::Node*, KZTouchEvent& event) {
    // From here until the touch ends, refusesTouch turns the lists and tiles away. Stopping the
    // strip's actions halts the automatic round, and onShowAdsBannerLayerTouchEnded starts it
    // again.
    bannerDragging_ = true;
    bannerStrip_->stopAllActions();
    lastTouchPoint_ = engine::Vec2(event.x, event.y);
    return true;
}

// Moves the banners one by one by the finger's last step and wraps them at once, so a long drag
// does not run out of banners. The last point is updated after the loop, so they get the same
// distance. The answer is false because the strip itself stays in place.
bool P001::onShowAdsBannerLayerWillMoveTo(engine::Node*, KZTouchEvent& event) {
    for (engine::Node* banner : bannerStrip_->getChildren()) {
        banner->setPositionX(banner->getPositionX() + event.x - lastTouchPoint_.x);
        fixShowAdsBanner(banner);
    }
    lastTouchPoint_ = engine::Vec2(event.x, event.y);
    return false;
}

void P001::onShowAdsBannerLayerTouchEnded(engine::Node*, KZTouchEvent& event) {
    bannerDragging_ = false;
    float c = 0.0f;
    for (engine::Node* banner : bannerStrip_->getChildren()) {
        const float x = banner->getPositionX();
        // The banners stand one step apart, so the one between 0 and a full step tells how far the
        // strip is off its grid. After a long hold the nearer place wins; a quick flick follows
        // its direction. At 0.3 of a step, a slow release moves the strip back by 0.3, a flick to
        // the right on by 0.7.
        if (x >= 0.0f && x < kBannerStep) {
            const bool toPrevious = event.elapsedMs > kBannerHoldMs ? x >= kBannerStep / 2 : event.offsetX > 0;
            c = toPrevious ? kBannerStep - x : -x;
            break;
        }
    }
    // The banners all move by the same distance, which keeps them one step apart.
    for (engine::Node* banner : bannerStrip_->getChildren()) {
        banner->runAction(engine::EaseSineOut::create(engine::MoveBy::create(kBannerMoveTime, engine::Vec2(c, 0))));
    }
    bannerStrip_->runActionDelay(kBannerMoveTime, [this] {
        fixShowAdsBanner(nullptr);
        autoShowAdsBanner();
    });
}

// -- timers and refresh events ------------------------------------------------------------------------------------

void P001::updateTimeLabel(float) {
    if (currentTab_ != kTabPictures) {
        return;
    }
    data::PicDataManager* catalogue = data::PicDataManager::getInstance();
    // Remembered so that the banners are not loaded a second time below when the new day and the
    // end of the countdown fall in the same call.
    const bool rebuilt = catalogue->checkIsChangeDay();
    if (rebuilt) {
        reloadAdsBanner();
    }
    const std::string text = catalogue->getReleasePicCountDown();
    if (text.empty()) {
        return;
    }
    for (engine::Label* label : countDownLabels_) {
        label->setString(text);
    }
    // The countdown now shows the time-limit message, so the rows are built again:
    // createClassifyItem then asks the catalogue afresh which timed pictures may be shown.
    if (text == data::messageText("main:t_timelimit")) {
        reloadPicScroll();
        if (!rebuilt) {
            reloadAdsBanner();
        }
    }
}

void P001::onVersionUpdateEvent() {
    // Without a head layer the layout's main page was not set up, so there is nothing to rebuild.
    if (headLayer_ == nullptr) {
        return;
    }
    onServerTimeSync();
}

void P001::onServerTimeSync() {
    // The catalogue is reset first, because both reloads below take their lists from it.
    data::PicDataManager::getInstance()->resetData();
    reloadAdsBanner();
    reloadPicScroll();
}

// Makes a label from a model, with the model's name and place, a new text, and white or black
// letters. Null comes back when the model or the parent is missing. The model is used only after
// the copy exists, which shows that it was not null.
engine::Label* P001::cloneLabelToNode(engine::Node* parent, engine::Label* model, const std::string& text,
                                      const engine::Color3B& colour, bool forceWhite) {
    engine::Label* label = GameUtils::cloneTTFLabel(model);
    if (label == nullptr || parent == nullptr) {
        return nullptr;
    }
    label->setName(model->getName());
    label->setPosition(model->getPosition());
    label->setString(text);
    // The weighted sum is the colour's brightness from 0 to 255. Mid grey (128, 128, 128) gives
    // 128 and so white letters; pure white gives 255, above 192, and so black ones. forceWhite
    // passes over the sum.
    const bool white = forceWhite || 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b <= 192.0f;
    label->setTextColor(white ? engine::Color4B(255, 255, 255, 255) : engine::Color4B(0, 0, 0, 255));
    parent->addChild(label);
    return label;
}

// -- hooks of the application object ------------------------------------------------------------------------------

bool P001::onBackKey() {
    // False tells the caller that the key was not used here. With a picture open, one press takes
    // one step back: out of the share page first, then out of the picture.
    if (!gameScene_ || !gameScene_->isPictureOpen()) {
        return false;
    }
    if (!gameScene_->getInGame() && shareScene_) {
        shareScene_->onShareBackBtnClicked();
    } else {
        gameScene_->onGameSceneBackBtnClicked();
    }
    return true;
}

void P001::sendColorEndEvent(bool toBackground) {
    if (gameScene_) {
        gameScene_->sendColorEndEvent(toBackground);
    }
}

void P001::savePictureData() {
    if (gameScene_) {
        gameScene_->savePictureData();
    }
}

bool P001::openPictureOnStart(const std::string& name) {
    const std::string picture = GameUtils::getLb1FilePath(name);
    // An unsafe name gives an empty path and ends in the same error as an unknown one. True means
    // that the picture file exists; openPicture still makes its own check and may show a message
    // instead of opening it.
    if (picture.empty() || !engine::FileUtils::getInstance()->isFileExist(picture)) {
        engine::logError("P001", "there is no picture \"%s\"; names look like \"Animals/pic_01\"", name.c_str());
        return false;
    }
    startPicture_ = name;
    openPicture(name);
    return true;
}

}  // namespace scenes
