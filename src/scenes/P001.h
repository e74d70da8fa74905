#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/PicDataManager.h"
#include "engine/base/Geometry.h"
#include "import/PhotoLoad.h"
#include "scenes/PBase.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/ShareScene.h"

namespace engine {
struct Color3B;
class Image;
class Label;
class Node;
}  // namespace engine
namespace framework {
class KZBase;
class KZLayer;
class KZScrollLayer;
class KZSprite;
class KZVScrollLayer;
struct KZTouchEvent;
}  // namespace framework

namespace import {
class ImportLayer;
}

namespace scenes {

class PicDetialDialog;

/// The main scene: one layer that holds the whole app for the life of the process. It shows the gallery: the
/// pictures tab (category rows of picture tiles under a sliding banner strip), the works tab (the player's
/// pictures, most recent first) and the imports tab (led by the add-a-photo tile), chosen in the foot bar.
class P001 : public PBase {
public:
    /// The main layout's name (see Common::getLayoutFile).
    static constexpr const char* kLayoutName = "p001_mainScene";
    /// Banner strip: the distance between two banners, the pause between automatic advances, the slide time and
    /// the hold time after which a release snaps by position rather than by direction.
    static constexpr float kBannerStep = 645.0f;
    static constexpr float kBannerAdvanceDelay = 6.0f;
    static constexpr float kBannerMoveTime = 0.3f;
    static constexpr int kBannerHoldMs = 300;
    /// The grid tile template's width.
    static constexpr float kGridTileWidth = 250.0f;
    /// The user data of the layout's "mainScene" panel in a gallery that reads from right to left.
    static constexpr const char* kRightToLeftMark = "rtl";

    enum Tab { kTabPictures = 1, kTabWorks = 2, kTabImports = 3 };

    static P001* create();
    ~P001() override;
    bool init() override;
    GameNumber getGameNumber() override { return GameNumber::P001; }
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onServerTimeSync() override;

    /// Ends the open picture's visit (play time into the saved progress); nothing when no picture is open.
    virtual void sendColorEndEvent(bool toBackground);
    /// Saves the open picture's state and thumbnail; nothing when no picture is open.
    virtual void savePictureData();
    /// Opens the picture as soon as the scene can (the --picture option). False when the catalogue has no such
    /// picture; the scene stays on the gallery then.
    virtual bool openPictureOnStart(const std::string& name);
    /// Opens the picture: records it as the current picture and hands it to openPictureHook.
    virtual void openPicture(const std::string& name);

    /// The open picture was left: the tab it was opened from shows its new thumbnail and state, and no picture is
    /// current any more.
    virtual void onPictureClosed();
    GameScene* getGameScene() const { return gameScene_.get(); }
    /// Back from the share screen to the picture, or from the picture to the gallery.
    bool onBackKey() override;

    /// Called with the name of every picture opened from the gallery (the colouring screen plugs in here).
    std::function<void(const std::string&)> openPictureHook;
    /// Called with the tapped tile of the works and imports tabs (the picture detail dialog plugs in here; its user
    /// string is the picture's name). Unset, those tiles open their picture.
    std::function<void(engine::Node*)> pictureDetailHook;
    /// Called when the add-a-photo tile is tapped (the photo import plugs in here).
    std::function<void()> addPhotoHook;

    // -- gallery ---------------------------------------------------------------------------------------------
    void initMainScene();
    void reloadPicScroll();
    void refreshPicScroll();
    void refreshWorkLayer();
    void refreshImportLayer();
    void updateFootLayerBtnState();
    void reloadAdsBanner();
    void autoShowAdsBanner();
    void fixShowAdsBanner(engine::Node* banner);
    void updateTimeLabel(float dt);
    void onVersionUpdateEvent();
    void deleteOnePic(const std::string& name);
    void onFootLayerBtnClicked(engine::Node* button);
    void onPicItemClicked(engine::Node* tile, framework::KZTouchEvent& event);
    void onImportItemClicked();

    /// Grid geometry of the works and imports tabs for a visible size: columns, spacing and tile scale.
    struct GridGeometry {
        int columns;
        float spacing;
        float scale;
    };
    static GridGeometry gridGeometry(const engine::Size& visible);

    int getCurrentTab() const { return currentTab_; }
    /// The import overlay in use (on its pages, converting or handing over), or null.
    import::ImportLayer* getImportOverlay() const;
    /// Whether the layout lays the gallery out from right to left (rows, grids and banners follow it).
    bool isRightToLeft() const { return rightToLeft_; }
    /// The picture opened last ("" when none).
    const std::string& getCurrentPicture() const { return currentPicture_; }
    /// The picture asked for with openPictureOnStart, "" when none.
    const std::string& getStartPicture() const { return startPicture_; }
    /// The category titles of the rows of the pictures tab, "New" row first.
    const std::vector<std::string>& getCategoryTitles() const { return categoryTitles_; }
    framework::KZVScrollLayer* getCategoryList() const { return categoryList_; }
    framework::KZLayer* getWorksContent() const { return worksContent_; }
    framework::KZLayer* getImportsContent() const { return importsContent_; }
    framework::KZLayer* getBannerStrip() const { return bannerStrip_; }
    const std::vector<engine::Label*>& getCountDownLabels() const { return countDownLabels_; }
    /// The pictures whose files were found missing or damaged; their tiles say so and open nothing.
    const std::set<std::string>& getUnavailablePictures() const { return unavailable_; }
    /// Whether the worker still reads the pictures' files; what it finds reaches the tiles on the next frame.
    bool isCheckingPictures() const { return checking_; }
    /// Whether a photo picked or dropped for the import is being decoded; the import opens once it is.
    bool isLoadingPhoto() const;

protected:
    P001() = default;

private:
    /// The colouring and share screens over the main layout (null when its nodes are missing).
    void createScreens();
    /// Opens the import overlay on a photo file from any screen ("" does nothing; see the photo import block), once
    /// the photo is decoded (a later photo replaces one still decoding).
    void openImport(const std::string& file);
    void openImportWith(const std::string& file, const std::string& problem, std::shared_ptr<engine::Image> photo);
    /// Closes what covers the gallery before the import opens: dialogs, the share screen, the open picture.
    void leaveForImport();
    /// The detail dialog of a work or import (made once, then reused).
    void showPictureDetail(const std::string& name);
    static constexpr int kDialogZOrder = 1000;
    static constexpr int kPhotoRequestCode = 4012;
    // Over the dialogs: one that a dropped photo closes still takes touches while it fades out.
    static constexpr int kImportZOrder = kDialogZOrder + 100;
    framework::KZBase* createClassifyItem(int index, const engine::Vec2& position, bool isNew);
    void updatePicItemByIndex(engine::Node* tile, int categoryIndex, int pictureIndex, bool isNew);
    void updatePicItemByName(engine::Node* tile, const std::string& name);
    void refreshGrid(framework::KZLayer* content, const std::string& listKey, bool withImportTile);
    void loadIcon(engine::Node* tile, const std::string& file, bool reload);
    /// Shows the tile's unavailable state when the picture's files are missing or were found damaged; false then.
    bool updateTileAvailability(engine::Node* tile, const std::string& name);
    void showTileUnavailable(engine::Node* tile, bool unavailable);
    /// The picture's files are missing or damaged: every tile of it says so, and it opens nothing.
    void markUnavailable(const std::string& name);
    /// Reads the files of every picture of the pictures tab on a worker thread and marks those that cannot be
    /// opened, so that a damaged picture file shows before anyone taps it.
    void startPictureCheck();
    void stopPictureCheck();
    engine::Label* cloneLabelToNode(engine::Node* parent, engine::Label* model, const std::string& text,
                                    const engine::Color3B& colour, bool forceWhite);
    bool refusesTouch(const framework::KZTouchEvent& event) const;
    void followList(float dt);

    bool onClassifyScrollTouchAble(engine::Node* node, framework::KZTouchEvent& event);
    bool onClassifyScrollWillMoveTo(engine::Node* node, framework::KZTouchEvent& event);
    void onClassifyScrollTouchEnded(engine::Node* node, framework::KZTouchEvent& event);
    bool onClassifyItemTouchAble(engine::Node* row, framework::KZTouchEvent& event);
    bool onClassifyItemWillMoveTo(engine::Node* row, framework::KZTouchEvent& event);
    void onClassifyItemTouchEnded(engine::Node* row, framework::KZTouchEvent& event);
    bool onShowAdsBannerLayerTouchAble(engine::Node* node, framework::KZTouchEvent& event);
    bool onShowAdsBannerLayerWillMoveTo(engine::Node* node, framework::KZTouchEvent& event);
    void onShowAdsBannerLayerTouchEnded(engine::Node* node, framework::KZTouchEvent& event);

    int currentTab_ = kTabPictures;
    bool rightToLeft_ = false;
    std::string refreshName_;
    std::string currentPicture_;
    std::string startPicture_;
    std::vector<std::string> categoryTitles_;
    std::set<std::string> unavailable_;
    std::thread checker_;
    std::atomic<bool> stopChecking_{false};
    std::atomic<bool> checking_{false};
    bool checkStarted_ = false;  // from startPictureCheck to stopPictureCheck
    int checkGeneration_ = 0;    // a stop ends the main-thread steps of the check it stops
    /// Lets the checker's answers, posted to the main thread, find out whether this scene is still there.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::unique_ptr<import::PhotoLoad> photoLoad_;

    std::unique_ptr<GameScene> gameScene_;
    std::unique_ptr<ShareScene> shareScene_;
    PicDetialDialog* detailDialog_ = nullptr;  // a child of this scene
    engine::Node* galleryLayer_ = nullptr;     // nodes of the layout, which this layer holds
    engine::Node* headLayer_ = nullptr;
    engine::Node* listHolder_ = nullptr;
    framework::KZVScrollLayer* categoryList_ = nullptr;
    framework::KZLayer* worksLayer_ = nullptr;
    framework::KZLayer* worksContent_ = nullptr;
    framework::KZLayer* importsLayer_ = nullptr;
    framework::KZLayer* importsContent_ = nullptr;
    framework::KZLayer* bannerStrip_ = nullptr;
    engine::Vec2 headSavedPosition_;
    engine::Vec2 listSavedPosition_;
    float firstBannerX_ = 0.0f;
    float lastBannerX_ = 0.0f;
    int bannerTotal_ = 0;
    std::vector<engine::Label*> countDownLabels_;
    bool bannerDragging_ = false;
    engine::Vec2 lastTouchPoint_;
    engine::EventListener* updateListener_ = nullptr;
    engine::EventListener* dropListener_ = nullptr;

    std::map<std::string, data::CategoryPics> picItems_;
    std::vector<std::string> picKeys_;
    std::vector<std::string> classTags_;
    data::CategoryPics newPics_;
    /// Icons waiting for their image from the loader thread: the file each one is to show. Shared with the loader's
    /// answers, which may come after this scene is gone and then only let go of their icon.
    std::shared_ptr<std::map<framework::KZSprite*, std::string>> pendingIcons_ =
        std::make_shared<std::map<framework::KZSprite*, std::string>>();
};

}  // namespace scenes
