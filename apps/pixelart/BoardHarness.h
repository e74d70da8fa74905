#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    /// From the next frame on, appends to the file (made when missing) a line "frame T" at the start of every frame,
    /// "saved T" when the colouring state was written since the previous frame, and "cell T X Y STATUS" for every
    /// cell whose painted number (0 none) changed, before the autosave sees the change. T is seconds of the
    /// monotonic system clock, which other processes read too: a developer's record of what was coloured and saved
    /// when, for checking what a killed run kept. Each frame's lines go out in one unbuffered write. False with the
    /// reason when the file cannot be opened.
    bool openCellLog(const std::string& path, std::string& error);

private:
    BoardHarness() = default;
    bool build(const std::string& picture, std::string& error);
    void buildStrip();
    void frame();
    void logCells();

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

    int cellLog_ = -1;
    engine::RefPtr<engine::Node> cellLogger_;  // the target of the log's per-frame update
    uint64_t loggedRevision_ = 0;
    uint64_t loggedSave_ = 0;
    std::vector<int32_t> loggedStatus_;  // per grid index, the painted number last logged
};

}  // namespace pixelart
