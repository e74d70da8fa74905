/*
 * Turns picture names into file paths and gives the scenes a set of helpers for scaling, cloning
 * labels, splitting text and hit tests. The three path getters share one route: the name is
 * checked, the save data is asked whether the player has a copy, and the path rules pick the
 * folder, so the getters differ only in the kind of file they ask for. Nothing is kept between
 * calls; the other helpers work on the nodes and strings they are given.
 */
#include "scenes/GameUtils.h"

#include <algorithm>
#include <cstdio>

#include "data/GameSaveData.h"
#include "engine/base/Log.h"
#include "engine/director/Touch.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "framework/utils/KZUtils.h"
#include "model/PicturePaths.h"

namespace scenes {
namespace {

// Whether the player has a copy of their own: the name is in the works or the imports list.
bool isListed(const std::string& name) {
    auto* saves = data::GameSaveData::getInstance();
    return saves->isNameInList(data::GameSaveData::kWorksName, name) ||
           saves->isNameInList(data::GameSaveData::kImportsName, name);
}

// Names come from tables a content update may replace: one that would leave its folder gets no path at all.
bool checkName(const std::string& name) {
    if (framework::KZUtils::isSafeRelativePath(name)) {
        return true;
    }
    engine::logError("GameUtils", "picture name \"%s\" is not a safe file name; no path given", name.c_str());
    return false;
}

std::string pathToRead(const std::string& name, model::PicturePaths::File file) {
    // The name is checked before the save lists are searched, so a refused name gives "" and
    // callers must be ready for an empty path.
    return checkName(name) ? model::PicturePaths::pathToRead(name, file, isListed(name)) : std::string();
}

}  // namespace

std::string GameUtils::getPicFilePath(const std::string& name) {
    return pathToRead(name, model::PicturePaths::File::Image);
}

std::string GameUtils::getLb1FilePath(const std::string& name) {
    return pathToRead(name, model::PicturePaths::File::Picture);
}

std::string GameUtils::getLb2FilePath(const std::string& name) {
    return pathToRead(name, model::PicturePaths::File::State);
}

void GameUtils::fixPicScaleByArea(engine::Node* sprite, const engine::Size& area) {
    if (sprite == nullptr) {
        return;
    }
    const engine::Size size = sprite->getContentSize();
    if (size.width <= 0.0f || size.height <= 0.0f) {
        return;
    }
    // The smaller ratio wins, so the tighter axis fills the area: a 200 x 100 sprite in a 100 x
    // 100 area gets min(0.5, 1) = 0.5. This replaces the old scale and, unlike the label version,
    // also enlarges small content.
    sprite->setScale(std::min(area.width / size.width, area.height / size.height));
}

void GameUtils::fixLabelScaleByArea(engine::Label* label, const engine::Size& area) {
    if (label == nullptr || area.width <= 0.0f || area.height <= 0.0f) {
        return;
    }
    const engine::Size size = label->getContentSize();
    // The ratios say how many times too large the label is at its present scale. A label 300 wide
    // in an area of 200 gives rx = 1.5, and both axes are then divided by 1.5, which keeps its
    // proportions. With neither ratio above 1, nothing changes.
    const float rx = size.width * label->getScaleX() / area.width;
    const float ry = size.height * label->getScaleY() / area.height;
    if (rx >= ry && rx > 1.0f) {
        label->setScaleX(label->getScaleX() / rx);
        label->setScaleY(label->getScaleY() / rx);
    } else if (ry > rx && ry > 1.0f) {
        label->setScaleX(label->getScaleX() / ry);
        label->setScaleY(label->getScaleY() / ry);
    }
}

engine::Label* GameUtils::cloneTTFLabel(const engine::Label* label) {
    if (label == nullptr) {
        return nullptr;
    }
    const engine::TTFConfig& config = label->getTTFConfig();
    engine::Label* clone =
        engine::Label::createWithTTF(label->getString(), config.fontFilePath, config.fontSize, label->getDimensions(),
                                     label->getHorizontalAlignment(), label->getVerticalAlignment());
    if (clone == nullptr) {
        return nullptr;
    }
    // The factory call above takes only the path and size from the config; setting the whole
    // config carries over the rest.
    clone->setTTFConfig(config);
    clone->setTextColor(label->getTextColor());
    clone->setOpacity(label->getOpacity());
    clone->setContentSize(label->getContentSize());
    clone->setScaleX(label->getScaleX());
    clone->setScaleY(label->getScaleY());
    clone->setRotationSkewX(label->getRotationSkewX());
    clone->setRotationSkewY(label->getRotationSkewY());
    clone->setLocalZOrder(label->getLocalZOrder());
    return clone;
}

void GameUtils::split(const std::string& text, const std::string& separators, std::vector<std::string>& out) {
    size_t start = 0;
    for (size_t at = text.find_first_of(separators); at != std::string::npos;
         at = text.find_first_of(separators, start)) {
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The rest after the last separator is added even when empty. Here start may equal the text's
    // length, which substr accepts.
    out.push_back(text.substr(start));
}

std::string GameUtils::getNearString(const std::string& key, int dx, int dy) {
    // Reads up to two digits and stops at the first other character or at the end, so a short key
    // counts as 0 there: "0712" gives 7 and 12, "7" gives 7 and 0.
    auto number = [&key](size_t at) {
        int value = 0;
        for (size_t i = at; i < at + 2 && i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
            value = value * 10 + (key[i] - '0');
        }
        return value;
    };
    char text[32];
    std::snprintf(text, sizeof(text), "%02d%02d", std::max(0, number(0) + dx), std::max(0, number(2) + dy));
    return text;
}

bool GameUtils::isTouchInsideNode(const engine::Touch* touch, const engine::Node* node, const engine::Size& size) {
    if (touch == nullptr || node == nullptr) {
        return false;
    }
    const engine::Node* parent = node->getParent();
    // A bounding box is measured in the parent's space, so the touch has to be converted there;
    // without a parent the location is used as it is.
    const engine::Vec2 point =
        parent != nullptr ? parent->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
    return isPointInsideNode(point, node, size);
}

bool GameUtils::isPointInsideNode(const engine::Vec2& point, const engine::Node* node, const engine::Size&) {
    return node != nullptr && node->getBoundingBox().containsPoint(point);
}

}  // namespace scenes
