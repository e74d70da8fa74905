#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kit {
class QMModalDialog;
}

namespace host {

/// A message box drawn by the game itself: the kit's modal dialog with a title, a wrapped message and one to
/// three buttons, over the running scene. The first button sits on the left; the back key picks the last, as
/// closing a system box does.
class MessageBoxDialog {
public:
    /// Shows the box; `chosen` hears the button's index (0-based) once, when the player picks one. Null, with an
    /// error line, when no scene is running (then `chosen` is never called).
    static kit::QMModalDialog* show(const std::string& title, const std::string& message,
                                    const std::vector<std::string>& buttons, std::function<void(int)> chosen);
    /// The z order the box gets in the running scene: above everything the game adds.
    static constexpr int kZOrder = 100000;
};

}  // namespace host
