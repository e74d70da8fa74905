#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "kit/dialogs/QMToolbar.h"

namespace kit {

/// A toolbar with one main button that fans out a horizontal and a vertical row of buttons towards the middle of
/// the window when tapped, and folds them back behind it. "Fixed" buttons stay beside the main button, in their
/// folded order, while the menu is folded. While open, the main button shows its picture with "_opened" before
/// the extension. The back key reaches its back or home button even while folded (those are hidden then).
class QMPopupMenu : public QMToolbar {
public:
    /// Action tag of the buttons' fan-out and fold moves.
    static constexpr int kTagMoveAction = 9681;
    static constexpr float kMoveDuration = 0.2f;

    static QMPopupMenu* create(ButtonCallback onButtonClick);

    void onMenuButtonClick(engine::Node* node, framework::KZTouchEvent* event) override;
    bool init(ButtonCallback onButtonClick) override;

    /// Adds the main button (see addButton) and takes its tag and its scaled size.
    framework::KZButton* setMainButton(const std::string& file, float x, float y, int tag = kTagPopupMain,
                                       float scale = 1.0f, const char* selectedSpriteSuffix = nullptr,
                                       const char* selectedSpriteFileName = nullptr, int zOrder = 0,
                                       int touchPriority = 0);
    /// Append a button to a row (placed at the origin until the menu folds or opens).
    framework::KZButton* addHorizontalButton(const std::string& file, int tag, float scale = 1.0f,
                                             const char* selectedSpriteSuffix = nullptr,
                                             const char* selectedSpriteFileName = nullptr, int touchPriority = 0);
    framework::KZButton* addVerticalButton(const std::string& file, int tag, float scale = 1.0f,
                                           const char* selectedSpriteSuffix = nullptr,
                                           const char* selectedSpriteFileName = nullptr, int touchPriority = 0);
    /// The same, and the button stays out while folded.
    framework::KZButton* addFixedHorizontalButton(const std::string& file, int tag, float scale = 1.0f,
                                                  const char* selectedSpriteSuffix = nullptr,
                                                  const char* selectedSpriteFileName = nullptr, int touchPriority = 0);
    framework::KZButton* addFixedVerticalButton(const std::string& file, int tag, float scale = 1.0f,
                                                const char* selectedSpriteSuffix = nullptr,
                                                const char* selectedSpriteFileName = nullptr, int touchPriority = 0);
    /// addFixedVerticalButton; the int before the touch priority is not used.
    framework::KZButton* setVerticalMoreGameButton(const std::string& file, int tag, float scale,
                                                   const char* selectedSpriteSuffix, const char* selectedSpriteFileName,
                                                   int unused, int touchPriority);

    /// Replace a setting and fold the affected rows at once.
    void setMainButtonTag(int tag);
    void setHorizontalButtonTags(const std::vector<int>& tags);
    void setVerticalButtonTags(const std::vector<int>& tags);

    /// `notify`: the click callback hears a click of the main button (with a null touch event).
    void openMenu(bool notify);
    /// Folds when open, or at once when `force` (animated otherwise).
    void closeMenu(bool notify, bool force);
    void toggleMenu(bool notify);
    bool isOpened() const { return opened_; }
    /// Removes the button (after the fold, 0.5 s later, when open) and its tag from every row.
    void removeItem(int tag);

    int getHorizontalButtonCount() const { return static_cast<int>(horizontalTags_.size()); }
    int getVerticalButtonCount() const { return static_cast<int>(verticalTags_.size()); }
    int getButtonSpace() const { return buttonSpace_; }
    void setButtonSpace(int space) { buttonSpace_ = space; }
    /// A touch anywhere else folds the open menu (and reports a main-button click); the touch goes on below.
    void setAutoCloseMenu(bool on) { autoCloseMenu_ = on; }
    bool isAutoCloseMenu() const { return autoCloseMenu_; }
    /// Position of the tag in the list, -1 when absent.
    static int getTagIndex(const std::vector<int>& list, int tag);
    /// Shows the main button's open or folded picture.
    void refreshMainItem();

    int getMainTag() const { return mainTag_; }
    const engine::Size& getMainSize() const { return mainSize_; }

    void onEnter() override;

private:
    struct Steps {
        engine::Vec2 horizontal, vertical;
    };
    /// The rows grow towards the middle of the window from wherever the main button sits.
    Steps steps(framework::KZButton* main) const;
    void open();
    void closeRow(const std::vector<int>& row, const std::vector<int>& fixed, bool horizontal, bool immediate);
    void closeAll(bool animated);
    void notifyMain();

    int mainTag_ = kTagPopupMain;
    engine::Size mainSize_;
    std::vector<int> horizontalTags_;
    std::vector<int> verticalTags_;
    std::vector<int> fixedHorizontalTags_;
    std::vector<int> fixedVerticalTags_;
    bool opened_ = false;
    int buttonSpace_ = 10;
    bool autoCloseMenu_ = false;
};

}  // namespace kit
