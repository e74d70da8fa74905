#pragma once

#include <memory>
#include <string>

#include "board/PixelDisplay.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "scenes/game/BoardPanZoom.h"

namespace framework {
class KZLayer;
class KZHScrollLayer;
struct KZTouchEvent;
}  // namespace framework

namespace engine {
class Node;
}

namespace pixelart {

/// A developer's bare board screen: one picture on the colouring board with its pen strip, panned and pinched as
/// the colouring screen does, so the board can be played and photographed before the screens exist. The colouring
/// state is saved as the player's on quit and every 2 s while open.
class BoardHarness {
public:
    /// Height of the pen panel at the bottom of the visible area, design points.
    static constexpr float kPanelHeight = 230.0f;

    /// The board of the picture ("Animals/pic_01"), or null with the reason in *error.
    static std::unique_ptr<BoardHarness> create(const std::string& picture, std::string* error);
    ~BoardHarness();

    engine::Scene* getScene() const { return scene_.get(); }
    board::PixelDisplay* getBoard() const { return board_.get(); }
    framework::KZLayer* getGameLayer() const { return gameLayer_; }
    framework::KZHScrollLayer* getStrip() const { return strip_; }
    /// Writes the colouring state and the works list now.
    bool save();

private:
    BoardHarness() = default;
    bool build(const std::string& picture, std::string& error);
    void buildStrip();
    void frame();

    std::string picture_;
    std::string listKey_;
    engine::RefPtr<engine::Scene> scene_;
    framework::KZLayer* gameLayer_ = nullptr;
    engine::RefPtr<board::PixelDisplay> board_;  // held, so the quit save outlives the scene
    engine::Node* panel_ = nullptr;
    framework::KZHScrollLayer* strip_ = nullptr;
    engine::Node* selectedPen_ = nullptr;
    engine::Rect visible_;
    std::unique_ptr<scenes::BoardPanZoom> panZoom_;
    float minScale_ = 0.1f;
    float maxScale_ = 1.0f;
};

}  // namespace pixelart
