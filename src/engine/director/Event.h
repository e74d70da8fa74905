#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Forward.h"

namespace engine {

class Touch;

/// What the event dispatcher hands to listeners. Events are made by the sender (often on the stack) and only
/// borrowed by the listeners for the length of their call.
class Event : public Ref {
public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };

    Type getType() const { return type_; }
    /// Ends the dispatch of this event after the listener that is running now returns.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    /// The node of the listener that is being called (null for a listener with a fixed priority).
    Node* getCurrentTarget() const { return currentTarget_; }

protected:
    explicit Event(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

/// Touches that began, moved, ended or were cancelled together. The touches are borrowed (owned by the director).
class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    /// The most fingers tracked at once; further fingers are ignored until one lifts.
    static constexpr int MAX_TOUCHES = 10;

    EventTouch() : Event(Type::TOUCH) {}
    EventTouch(EventCode code, std::vector<Touch*> touches)
        : Event(Type::TOUCH), code_(code), touches_(std::move(touches)) {}

    EventCode getEventCode() const { return code_; }
    void setEventCode(EventCode code) { code_ = code; }
    const std::vector<Touch*>& getTouches() const { return touches_; }
    void setTouches(std::vector<Touch*> touches) { touches_ = std::move(touches); }

private:
    EventCode code_ = EventCode::BEGAN;
    std::vector<Touch*> touches_;
};

/// Key codes the engine passes on. The host maps its keys onto these (Escape becomes the back key).
enum class KeyCode {
    KEY_NONE,
    KEY_BACK,
    KEY_MENU,
    KEY_ENTER,
    KEY_SPACE,
    KEY_LEFT_ARROW,
    KEY_RIGHT_ARROW,
    KEY_UP_ARROW,
    KEY_DOWN_ARROW,
    KEY_ESCAPE = KEY_BACK,
};

/// One key pressed or released.
class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode code, bool pressed) : Event(Type::KEYBOARD), code_(code), pressed_(pressed) {}
    KeyCode getKeyCode() const { return code_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode code_;
    bool pressed_;
};

/// A named notification. It carries either an opaque pointer (not owned, may be null) or a text, or both; the
/// sender chooses. Subclasses may add fields of their own.
class EventCustom : public Event {
public:
    explicit EventCustom(std::string name) : Event(Type::CUSTOM), name_(std::move(name)) {}

    const std::string& getEventName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    void setUserText(std::string text) { userText_ = std::move(text); }
    /// The text, "" when none was set.
    const std::string& getUserText() const { return userText_; }

private:
    std::string name_;
    void* userData_ = nullptr;
    std::string userText_;
};

}  // namespace engine
