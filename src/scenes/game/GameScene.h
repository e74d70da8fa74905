#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "scenes/game/BoardPanZoom.h"

namespace board {
class PixelDisplay;
}

namespace engine {
class LayerColor;
class Node;
}  // namespace engine

namespace framework {
class KZLayer;
class KZLayerJson;
class KZSprite;
struct KZTouchEvent;
}  // namespace framework

namespace scenes {

/// The colouring screen: the "gameScene" layer of the main layout, with one picture on the colouring board, the
/// pen strip, the brush button and the back and share buttons. It opens a picture (files read by the location
/// rules, the fit zoom, board and strip built, the layer slid in over the gallery layer "mainScene"), pans and
/// zooms the board, fades the buttons with the zoom, records completion and play time, and on leaving saves the
/// colouring state with a 256-unit wide thumbnail "picture/<name>.png" in the writable folder.
///
/// The main scene owns it and its layout (which must outlive it), calls update() every frame and savePictureData()
/// when the app goes to the background, and hears back through the callbacks of Setup. Main thread only.
class GameScene {
public:
    static constexpr int kCellSize = 128;
    static constexpr float kSlideTime = 0.2f;
    static constexpr float kGalleryOffset = 300.0f;
    static constexpr float kThumbnailWidth = 256.0f;
    static constexpr float kFullViewFadeEnd = 0.25f;
    static constexpr int kButtonEnableOpacity = 51;

    struct Setup {
        /// The layout with the screen's nodes (the main layout); required.
        framework::KZLayerJson* layout = nullptr;
        /// The visible rectangle the screen lays itself out by (world points).
        engine::Rect visibleRect;
        /// Height of the host's banner ad at the top, points.
        float adsHeight = 0.0f;
        /// The host's banner ad: true shows it, false hides it. Empty: nothing.
        std::function<void(bool)> showAds;
        /// After the save on leaving: the gallery tab (1, 2, 3) the picture was opened from needs refreshing.
        std::function<void(int tab, const std::string& name)> refreshTab;
        /// The share button was tapped (the share screen opens).
        std::function<void()> share;
        /// The picture was completed (after the lists and counters are stored).
        std::function<void(const std::string& name)> completed;
        /// Leaving the first picture ever completed: the reminder notifications are registered.
        std::function<void()> registerNotification;
        /// The board asks for the tutorial (a second after the first picture ever opened). Empty: none.
        std::function<void()> openTutorial;
    };

    /// The screen over the layout's nodes, or null (with an error line) when one of them is missing.
    static std::unique_ptr<GameScene> create(Setup setup);
    ~GameScene();
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    /// Opens a picture of a gallery tile: import flag from the name, then playOnePic(name).
    void playOnePic(const std::string& name, int tab);
    /// Opens the picture with the slide over the gallery; false (and nothing slides) when its files cannot be read.
    bool playOnePicByName(const std::string& name);
    /// Loads the picture and builds board and pen strip; false (the old board removed) when it cannot be played.
    bool updateGameSceneByFileName(const std::string& name);
    /// Opens a just-imported picture without the slide.
    bool openImportedPicture(const std::string& name);
    /// Sets minScale for a board of width x height units; true when the width is the tighter bound.
    bool calcMinScale(float width, float height);

    /// Every frame: board layers for the zoom, button fade, play time.
    void update(float dt);
    /// Saves the open picture and its thumbnail without leaving (the app goes to the background), also while the
    /// share screen covers this one.
    void savePictureData();
    /// Ends the accounting of a colouring visit (play time into the saved progress).
    void sendColorEndEvent(bool reset);
    /// Writes the thumbnail of the open picture (the board alone, 256 units wide, drawn from this screen's layer
    /// only, so whatever covers it is left out) to path; false when it could not.
    bool captureGameScene(const std::string& path);
    /// The back button: saves, photographs, refreshes the gallery tab and slides back.
    void onGameSceneBackBtnClicked();
    void onColorBrushClicked(engine::Node* button);
    void updateColorBrush(bool on);
    void updateColorBrushByCount(bool flag);

    /// The thumbnail's file of a picture: writable "picture/<name>.png".
    static std::string thumbnailPath(const std::string& name);

    board::PixelDisplay* getBoard() const { return board_.get(); }
    framework::KZLayer* getGameLayer() const { return gameLayer_; }
    framework::KZLayer* getGameSceneLayer() const { return gameScene_; }
    framework::KZLayer* getPenSelectLayer() const { return penSelectLayer_; }
    framework::KZSprite* getBrushButton() const { return brushButton_; }
    engine::Node* getSelectedPen() const { return selectedPen_; }
    const std::string& getCurrentPicture() const { return currentPicture_; }
    bool getIsImport() const { return isImport_; }
    bool getInGame() const { return inGame_; }
    /// A picture is open: from a successful opening until the back button.
    bool isPictureOpen() const { return pictureOpen_; }
    /// The share screen clears it while it covers this screen and sets it again on return.
    void setInGame(bool on) { inGame_ = on; }
    float getPlayTime() const { return playTime_; }
    float getMinScale() const { return panZoom_->getMinScale(); }
    float getMaxScale() const { return panZoom_->getMaxScale(); }
    int getCurrentTab() const { return currentTab_; }
    void setCurrentTab(int tab) { currentTab_ = tab; }
    bool getFirstCompletion() const { return firstCompletion_; }
    const engine::Rect& getVisibleRect() const { return visible_; }
    framework::KZLayerJson* getLayout() const { return layout_; }
    /// The gallery layer "mainScene" of the layout, or null.
    framework::KZLayer* getGalleryLayer() const { return gallery_; }

private:
    explicit GameScene(Setup setup);
    bool init();
    void buildPenStrip();
    void selectPen(engine::Node* pen);
    void deselectPen();
    void onCompleted();
    void setMainLayoutEnabled(bool enabled);
    void fadeButton(engine::Node* button, int opacity);

    Setup setup_;
    framework::KZLayerJson* layout_ = nullptr;
    engine::Rect visible_;
    framework::KZLayer* gameScene_ = nullptr;
    framework::KZLayer* gameLayer_ = nullptr;
    framework::KZLayer* gallery_ = nullptr;
    engine::LayerColor* screenFill_ = nullptr;
    engine::Node* backButton_ = nullptr;
    engine::Node* shareButton_ = nullptr;
    framework::KZLayer* penSelectLayer_ = nullptr;
    framework::KZSprite* brushButton_ = nullptr;
    engine::Node* selectedPen_ = nullptr;
    engine::RefPtr<board::PixelDisplay> board_;
    std::unique_ptr<BoardPanZoom> panZoom_;

    std::string currentPicture_;
    bool isImport_ = false;
    bool inGame_ = false;
    bool pictureOpen_ = false;
    float playTime_ = 0.0f;
    bool firstCompletion_ = false;
    int currentTab_ = 1;
};

}  // namespace scenes
