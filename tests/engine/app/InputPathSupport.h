#pragma once

#include <string>
#include <vector>

#include "engine/app/WindowInput.h"
#include "engine/director/Director.h"
#include "engine/director/EventListener.h"
#include "engine/director/Touch.h"
#include "engine/scene/Scene.h"

namespace inputtest {

/// What a listener heard of one touch event: the code and, per touch, its id and where it was.
struct Heard {
    engine::EventTouch::EventCode code;
    std::vector<int> ids;
    std::vector<engine::Vec2> at;    // design points
    std::vector<engine::Vec2> view;  // window pixels
};

/// The whole input path on a director of its own: window input -> the director's queue -> a listener that writes
/// down every touch event and key press it hears.
class InputPath {
public:
    explicit InputPath(const engine::Size& frame, const engine::Size& design = engine::Size(768, 1663)) {
        director.setDesignResolutionSize(design.width, design.height, engine::ResolutionPolicy::NO_BORDER);
        input.setViewMetrics(
            engine::ViewMetrics::compute(frame, design, engine::ResolutionPolicy::NO_BORDER));  // frame -> director
        auto* touches = engine::EventListenerTouchAllAtOnce::create();
        using Code = engine::EventTouch::EventCode;
        auto note = [this](Code code) {
            return [this, code](const std::vector<engine::Touch*>& ts, engine::Event*) {
                Heard h{code, {}, {}, {}};
                for (const engine::Touch* t : ts) {
                    h.ids.push_back(t->getId());
                    h.at.push_back(t->getLocation());
                    h.view.push_back(t->getLocationInView());
                }
                heard.push_back(std::move(h));
            };
        };
        touches->onTouchesBegan = note(Code::BEGAN);
        touches->onTouchesMoved = note(Code::MOVED);
        touches->onTouchesEnded = note(Code::ENDED);
        touches->onTouchesCancelled = note(Code::CANCELLED);
        director.getEventDispatcher().addEventListenerWithFixedPriority(touches, 1);
        auto* keyboard = engine::EventListenerKeyboard::create();
        keyboard->onKeyPressed = [this](engine::KeyCode code, engine::Event*) { keys.push_back(code); };
        director.getEventDispatcher().addEventListenerWithFixedPriority(keyboard, 1);
    }
    ~InputPath() {
        director.getEventDispatcher().removeAllEventListeners();
        director.end();
        engine::Scene::setDefaultSize({768, 1663});
    }

    /// Runs one frame (the director dispatches what was queued) and returns what was heard in it.
    std::vector<Heard> frame() {
        director.mainLoop(1.0f / 60);
        std::vector<Heard> out;
        out.swap(heard);
        return out;
    }
    std::vector<engine::KeyCode> takeKeys() {
        std::vector<engine::KeyCode> out;
        out.swap(keys);
        return out;
    }

    engine::Director director;
    engine::WindowInput input{director};
    std::vector<Heard> heard;
    std::vector<engine::KeyCode> keys;
};

}  // namespace inputtest
