#include "scenes/P001.h"

#include <algorithm>

#include "data/ConfigLanguageSetting.h"
#include "data/MessageText.h"
#include "data/PicDataManager.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Language.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "scenes/Common.h"
#include "scenes/GameSession.h"
#include "scenes/GameUtils.h"

namespace scenes {
namespace {

constexpr float kTitleSize = 56.0f;
constexpr float kRowSize = 40.0f;
constexpr float kRowStep = 76.0f;
const engine::Color4B kInk(40, 44, 52, 255);
const engine::Color4B kMuted(120, 126, 138, 255);

std::string fontFile() {
    return data::ConfigLanguageSetting::instance()->getCurLanguage() == static_cast<int>(engine::LanguageType::Arabic)
               ? "fonts/NotoSansArabic-Regular.ttf"
               : "fonts/NotoSans-Regular.ttf";
}

}  // namespace

P001* P001::create() {
    auto* scene = new P001();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool P001::init() {
    if (!PBase::init()) {
        return false;
    }
    addChild(engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), getWinSize().width, getWinSize().height),
             0);
    const std::string layout = Common::getLayoutFile(kLayoutName);
    if (engine::FileUtils::getInstance()->isFileExist(layout)) {
        initSceneJson(layout);
    }
    if (getSceneJson() == nullptr) {
        buildPlaceholder();
    }
    GameSession::getInstance()->setP001(this);
    return true;
}

void P001::buildPlaceholder() {
    data::PicDataManager* catalogue = data::PicDataManager::getInstance();
    const std::vector<std::string> tags = catalogue->getClassTags();
    categoryTitles_.clear();
    for (const std::string& tag : tags) {
        const std::string key = "main:" + tag;
        categoryTitles_.push_back(data::isMessageExisit(key) ? data::messageText(key) : tag);
    }
    const engine::Rect visible = getVisibleRect();
    // The rows close up on a short screen so that every category stays on it.
    const float step =
        categoryTitles_.empty()
            ? kRowStep
            : std::min(kRowStep, (visible.size.height - 320.0f) / static_cast<float>(categoryTitles_.size()));
    const engine::Size row(visible.size.width - 80.0f, step);
    float y = visible.getMaxY() - 120.0f;
    if (engine::Label* title = engine::Label::createWithTTF("Pixel Art", fontFile(), kTitleSize)) {
        title->setTextColor(kInk);
        title->setPosition(engine::Vec2(visible.getMidX(), y));
        GameUtils::fixLabelScaleByArea(title, row);
        addChild(title, 1);
    }
    y -= std::max(1.6f * step, 70.0f);
    for (const std::string& text : categoryTitles_) {
        engine::Label* label = engine::Label::createWithTTF(text, fontFile(), kRowSize);
        if (label == nullptr) {
            continue;
        }
        label->setTextColor(kMuted);
        label->setPosition(engine::Vec2(visible.getMidX(), y));
        GameUtils::fixLabelScaleByArea(label, row);
        addChild(label, 1);
        y -= step;
    }
}

void P001::sendColorEndEvent(bool) {}

void P001::savePictureData() {}

bool P001::openPictureOnStart(const std::string& name) {
    const std::string picture = GameUtils::getLb1FilePath(name);
    if (picture.empty() || !engine::FileUtils::getInstance()->isFileExist(picture)) {
        engine::logError("P001", "there is no picture \"%s\"; names look like \"Animals/pic_01\"", name.c_str());
        return false;
    }
    startPicture_ = name;
    return true;
}

}  // namespace scenes
