#pragma once

#include <functional>
#include <string>

#include "engine/scene/Label.h"
#include "framework/nodes/KZSpriteImageView.h"

namespace framework {

/// A KZSpriteImageView with a click sound, an optional title label (in the protected node) and scale animations:
/// idle (normal type 1 bounce every 5 s, 2 pulse, 3 breathe), click (type 1 scale bounce that swallows clicks while
/// it runs, type 2 press squash that follows the finger in and out and never moves the button). A button keeps its
/// content size. Scales are relative to the scale saved when its entering transition finished.
class KZButton : public KZSpriteImageView {
public:
    static constexpr int kTagClickBounce = 6387;
    static constexpr int kTagNormalAni = 6388;
    static constexpr int kTagJump = 6389;
    static constexpr int kTagPressSquash = 6390;
    static constexpr int kTagReleaseBounce = 6391;

    /// Plays a sound key (group ":" name). The sound controller lives outside the framework; whoever owns it
    /// installs the player here. Empty: clicks are silent.
    static std::function<void(const std::string&)> s_playEffect;

    static KZButton* create();
    static KZButton* create(const std::string& file);
    KZButton();

    static void setDefaultClickAniType(int type) { s_defaultClickAniType = type; }
    static void setDefaultNormalAniType(int type) { s_defaultNormalAniType = type; }
    static void setDefaultClickSoundName(const std::string& name) { s_defaultClickSoundName = name; }

    void setTitle(const char* text);
    void setTitle(const char* text, const std::string& fontFile, float size, const engine::Color3B& color);
    void setTitleSystemFont(const char* text, const std::string& fontName, float size, const engine::Color3B& color);
    void setTitleFont(const std::string& fontFile);
    void setTitleColor(const engine::Color3B& color);
    void setTitleFontSize(float size);
    engine::Label* getTitleControl() const { return title_; }

    void setClickAniType(int type);
    void setNormalAniType(int type);
    virtual int getClickAniType() const { return clickAniType_; }
    virtual int getNormalAniType() const { return normalAniType_; }
    virtual const std::string& getClickSoundName() const { return clickSoundName_; }
    virtual void setClickSoundName(const std::string& name) { clickSoundName_ = name; }

    /// False (nothing runs) while the click bounce is still running.
    bool playClickAniScale();
    void playNormalAni();
    void playJumpAni();
    bool isPressedIn() const { return pressedIn_; }

    void doEventClick(engine::Node* node, KZTouchEvent& event) override;
    bool doEventTouchAble(engine::Node* node, KZTouchEvent& event) override;
    bool doEventWillMoveTo(engine::Node* node, KZTouchEvent& event) override;
    void doEventTouchEnded(engine::Node* node, KZTouchEvent& event) override;
    void onEnterTransitionDidFinish() override;

private:
    static int s_defaultClickAniType;
    static int s_defaultNormalAniType;
    static std::string s_defaultClickSoundName;

    void placeTitle(engine::Label* label);
    void squash();

    std::string clickSoundName_;
    engine::Label* title_ = nullptr;  // owned by the protected node
    int clickAniType_ = 0;
    int normalAniType_ = 0;
    bool pressedIn_ = false;
};

}  // namespace framework
