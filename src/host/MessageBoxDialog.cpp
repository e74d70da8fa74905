/*
 * Builds a modal message box from engine nodes and shows it over the running scene. show()
 * measures the labels first, because the panel's height depends on them, then places the texts
 * from the top down and the buttons from the bottom up. The button handlers and the dialog's close
 * handler share one Pending object, which passes the first answer to the caller's callback and
 * ignores later ones. Answers are 0-based button indexes.
 */
#include "host/MessageBoxDialog.h"

#include <algorithm>
#include <memory>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "framework/nodes/KZLayer.h"
#include "kit/dialogs/QMModalDialog.h"

namespace host {

namespace {

constexpr const char* kFont = "sans-serif";  // any family name gives the bundled font
constexpr float kTitleSize = 34.0f;
constexpr float kMessageSize = 28.0f;
constexpr float kButtonSize = 28.0f;
// Used at the panel's edges and between message and buttons, so a change alters the panel's height
// and the text width together.
constexpr float kPadding = 32.0f;
constexpr float kButtonHeight = 76.0f;
constexpr float kGap = 16.0f;

engine::Label* makeLabel(const std::string& text, float size, float width, const engine::Color4B& colour) {
    // The width is fixed and the height is given as 0; show() reads the resulting height back to
    // size the panel.
    engine::Label* label =
        engine::Label::createWithSystemFont(text, kFont, size, engine::Size(width, 0), engine::TextHAlignment::Center);
    if (label != nullptr) {
        label->setTextColor(colour);
    }
    return label;
}

/// The answer is given once: by a button, or by the back key's close.
struct Pending {
    std::function<void(int)> chosen;
    int closeAnswer = 0;
    void answer(int index) {
        // The callback is taken out before it runs, so a second answer arriving during the call
        // finds nothing to run. The explicit reset is needed because a moved-from std::function
        // has an unspecified value.
        std::function<void(int)> fn = std::move(chosen);
        chosen = nullptr;
        if (fn) {
            fn(index);
        }
    }
};

}  // namespace

// Returns null when there is no running scene, a title or message label cannot be made, or the
// dialog is not created. In those cases chosen is not called, so the caller gets no answer.
kit::QMModalDialog* MessageBoxDialog::show(const std::string& title, const std::string& message,
                                           const std::vector<std::string>& buttonTexts,
                                           std::function<void(int)> chosen) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (scene == nullptr) {
        engine::logError("host", "%s: %s", "MessageBoxDialog", "no running scene to show a message box over");
        return nullptr;
    }
    std::vector<std::string> buttons = buttonTexts;
    if (buttons.empty()) {
        buttons.push_back("OK");
    }
    const engine::Size win = director->getWinSize();
    // A window 1080 wide would give 928.8 and is capped at 640, leaving 576 for the content; one
    // 720 wide gives 619.2.
    const float width = std::min(win.width * 0.86f, 640.0f);
    const float inner = width - 2 * kPadding;
    const engine::Color4B ink(40, 40, 48, 255);

    engine::Label* titleLabel = makeLabel(title, kTitleSize, inner, ink);
    engine::Label* messageLabel = makeLabel(message, kMessageSize, inner, ink);
    if (titleLabel == nullptr || messageLabel == nullptr) {
        engine::logError("host", "%s: %s", "MessageBoxDialog", "the bundled font cannot be read");
        return nullptr;
    }
    // An empty title takes no height and no gap, and its label is not added to the panel.
    const float titleHeight = title.empty() ? 0.0f : titleLabel->getContentSize().height;
    const float messageHeight = messageLabel->getContentSize().height;
    // Buttons side by side when there are two or fewer, else stacked.
    const bool stacked = buttons.size() > 2;
    // Three stacked buttons need 3 * (76 + 16) - 16 = 260; the last gap is taken off because
    // padding follows it.
    const float buttonsHeight =
        stacked ? static_cast<float>(buttons.size()) * (kButtonHeight + kGap) - kGap : kButtonHeight;
    const float height =
        kPadding + titleHeight + (title.empty() ? 0.0f : kGap) + messageHeight + kPadding + buttonsHeight + kPadding;

    framework::KZLayer* panel = framework::KZLayer::create();
    panel->setContentSize(engine::Size(width, height));
    panel->setIgnoreAnchorPointForPosition(false);
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setPosition(win.width / 2, win.height / 2);
    // The whole panel is the content: touches on it are not "outside".
    panel->setCustomizeTouchRect(engine::Rect(0, 0, width, height), true);
    panel->addChild(engine::LayerColor::create(engine::Color4B(250, 250, 252, 255), width, height), -1);

    // y is the upper edge of the next text and moves down. The height computed above leaves one
    // padding between the message and the buttons.
    float y = height - kPadding;
    if (!title.empty()) {
        titleLabel->setPosition(width / 2, y - titleHeight / 2);
        panel->addChild(titleLabel);
        y -= titleHeight + kGap;
    }
    messageLabel->setPosition(width / 2, y - messageHeight / 2);
    panel->addChild(messageLabel);

    // Shared ownership keeps the callback alive after show() returns, for as long as a handler may
    // still need it.
    auto pending = std::make_shared<Pending>();
    pending->chosen = std::move(chosen);
    // Closing without a button counts as the last one: index 1, "No", in a yes/no box, and index 0
    // when there is a single button.
    pending->closeAnswer = static_cast<int>(buttons.size()) - 1;

    kit::QMModalDialog* dialog = kit::QMModalDialog::create(panel, true);
    if (dialog == nullptr) {
        return nullptr;
    }
    // The button handlers live inside the dialog's own content, so they refer to it weakly instead
    // of owning it.
    engine::WeakPtr<kit::QMModalDialog> weak(dialog);
    // In a row, two buttons share an inner width of 576 as (576 - 16) / 2 = 280 each; a single one
    // takes all 576.
    const float buttonWidth =
        stacked ? inner : (inner - kGap * static_cast<float>(buttons.size() - 1)) / static_cast<float>(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        framework::KZLayer* button = framework::KZLayer::create();
        button->setContentSize(engine::Size(buttonWidth, kButtonHeight));
        const float bx = stacked ? kPadding : kPadding + static_cast<float>(i) * (buttonWidth + kGap);
        // Stacked buttons count up from the bottom, so the first is on top: with three, they sit
        // at 216, 124 and 32.
        const float by =
            stacked ? kPadding + static_cast<float>(buttons.size() - 1 - i) * (kButtonHeight + kGap) : kPadding;
        button->setPosition(bx, by);
        const engine::Color4B fill = i == 0 ? engine::Color4B(66, 133, 220, 255) : engine::Color4B(222, 226, 234, 255);
        button->addChild(engine::LayerColor::create(fill, buttonWidth, kButtonHeight), -1);
        engine::Label* text =
            makeLabel(buttons[i], kButtonSize, buttonWidth - kGap, i == 0 ? engine::Color4B(255, 255, 255, 255) : ink);
        // Without its caption the button is still added and can be clicked.
        if (text != nullptr) {
            text->setPosition(buttonWidth / 2, kButtonHeight / 2);
            button->addChild(text);
        }
        button->setName("button" + std::to_string(i + 1));
        button->setClickAble(true);
        button->setTouchSwallowsTouches(true);
        const int index = static_cast<int>(i);
        button->setOnClick([pending, weak, index](engine::Node*, framework::KZTouchEvent&) {
            // The answer must come before close(), whose handler would otherwise report
            // closeAnswer instead of this button. The callback may also have removed the dialog,
            // so the weak pointer is checked afterwards.
            pending->answer(index);
            if (kit::QMModalDialog* d = weak.get()) {
                d->close(-1);
            }
        });
        panel->addChild(button);
    }
    // After a button click this finds the callback already used and does nothing. It is set before
    // the dialog is shown, so an early close is answered too.
    dialog->setOnDialogClose([pending](kit::QMModalDialog*) { pending->answer(pending->closeAnswer); });
    scene->addChild(dialog, kZOrder);
    dialog->show(kit::QMModalDialogAnimationType::kBackOut);
    return dialog;
}

}  // namespace host
