#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/director/Event.h"
#include "engine/director/EventListener.h"
#include "framework/nodes/KZButton.h"
#include "framework/nodes/KZLayer.h"

namespace kit {

/// A layer holding a row of framework buttons identified by tags. Every click is reported to one callback; the
/// button with kTagMusic toggles music and effects together. It also handles the device keys, on release, while it
/// is visible with all its parents: the back key acts as a click on its back button (kTagBack, else kTagHome, else
/// kTagClose) and calls the back-key callback; the menu key sends bridge action 16. Presses of each key are
/// accepted at most once per 800 ms across all toolbars, so the front-most visible toolbar (an open dialog before
/// the scene) takes a press and every other one ignores it. Without buttons it is a plain back-key handler
/// (createBackKey).
class QMToolbar : public framework::KZLayer {
public:
    /// A touch event is null when a click comes from a key or from code.
    using ButtonCallback = std::function<void(engine::Node*, framework::KZTouchEvent*)>;

    static constexpr int kTagPopupMain = 3101;
    static constexpr int kTagMusic = 3102;
    static constexpr int kTagBack = 3103;
    static constexpr int kTagClose = 3104;
    static constexpr int kTagHome = 3105;
    /// Milliseconds that must pass between two accepted presses of the back key (or of the menu key).
    static constexpr std::int64_t kKeyRepeatMs = 800;
    /// The bridge action the menu key sends.
    static constexpr int kMenuKeyAction = 16;
    static constexpr const char* kDefaultMusicOnFile = "button/music_def_on.png";
    static constexpr const char* kDefaultMusicOffFile = "button/music_def_off.png";

    /// Off: no toolbar reacts to the back key (a scene that must not be left, such as one loading). The menu key
    /// is not affected.
    static bool s_backKeyEnabled;
    static std::int64_t s_keyBackClickedTime;
    static std::int64_t s_keyMenuClickedTime;
    static void setBackKeyEnabled(bool enabled) { s_backKeyEnabled = enabled; }

    static QMToolbar* create(ButtonCallback onButtonClick);
    /// A toolbar without buttons whose back key calls `callback`. The caller adds it to the tree; it acts only
    /// while it is visible with its parents.
    static QMToolbar* createBackKey(std::function<void()> callback);
    ~QMToolbar() override;

    virtual void onMenuButtonClick(engine::Node* node, framework::KZTouchEvent* event);
    using KZLayer::init;
    virtual bool init(ButtonCallback onButtonClick);

    /// A button of the picture `file` at (x, y) with the tag and scale, the selected look (suffix and file, may be
    /// null), swallowing touches at the touch priority, added at zOrder. Its click goes to onMenuButtonClick.
    framework::KZButton* addButton(const std::string& file, float x, float y, int tag, float scale = 1.0f,
                                   const char* selectedSpriteSuffix = nullptr,
                                   const char* selectedSpriteFileName = nullptr, int zOrder = 0, int touchPriority = 0);
    /// The direct child with the tag when it is a button, else null.
    framework::KZButton* getButtonByTag(int tag) const;

    /// Pictures of the music button while music plays / is muted; empty means the defaults.
    void setMusicButtonFile(const std::string& onFile, const std::string& offFile);
    /// Shows the music button's picture for the current mute state.
    void musicButtonStatus();
    void resetMusicButtonStatus() { musicButtonStatus(); }

    void setOnBackKey(std::function<void()> callback) { backKeyCallback_ = std::move(callback); }
    /// The back key may click the back button even while that button is hidden.
    void setInvisibleBackKey(bool on) { invisibleBackKey_ = on; }
    bool isInvisibleBackKey() const { return invisibleBackKey_; }

    void onEnter() override;

protected:
    void onKeyReleased(engine::KeyCode code);

    std::string musicOnFile_;
    std::string musicOffFile_;
    ButtonCallback onButtonClick_;
    std::function<void()> backKeyCallback_;
    bool invisibleBackKey_ = false;

private:
    engine::RefPtr<engine::EventListenerKeyboard> keyListener_;
};

}  // namespace kit
