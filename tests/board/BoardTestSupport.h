#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardState.h"
#include "data/GameSaveData.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "support/TestSupport.h"

namespace boardtest {

/// A picture drawn as text, top row first: every character but '.' is a cell, one colour per character ('.' is a
/// transparent block). Palette numbers follow from the counts as always, so tests ask numberOf(c).
struct Drawing {
    std::vector<std::string> rows;

    int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
    int height() const { return static_cast<int>(rows.size()); }
    static model::Tintel colorOf(char c) {
        return model::Tintel(static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c), static_cast<uint8_t>(c * 7));
    }
    std::unique_ptr<model::PixelImage> image() const {
        auto picture = std::make_unique<model::PixelImage>(width(), height());
        for (int r = 0; r < height(); ++r) {
            for (int x = 0; x < width(); ++x) {
                const char c = rows[static_cast<size_t>(r)][static_cast<size_t>(x)];
                if (c != '.') {
                    picture->addPixel(colorOf(c), {x, height() - 1 - r});
                }
            }
        }
        return picture;
    }
};

/// A board of the drawing; `painted` gives painted numbers by position (the map is built fresh, then painted).
inline std::unique_ptr<board::BoardState> makeBoard(const Drawing& drawing,
                                                    const std::vector<std::pair<model::CellPos, int>>& painted = {}) {
    auto image = drawing.image();
    auto map = std::make_unique<model::PixelMap>(*image);
    for (const auto& [pos, status] : painted) {
        map->setTintelStatus(pos, status);
    }
    std::string error;
    auto state = board::BoardState::create(std::move(image), std::move(map), &error);
    EXPECT_TRUE(state) << error;
    return state;
}

/// The palette number of a drawing's character on the board.
inline int numberOf(const board::BoardState& state, char c) {
    const auto& palette = state.getPalette();
    for (size_t k = 0; k < palette.size(); ++k) {
        if (palette[k] == Drawing::colorOf(c)) {
            return static_cast<int>(k) + 1;
        }
    }
    return 0;
}

/// The middle of cell (x, y) in board units.
inline engine::Vec2 centre(int x, int y) {
    return {(static_cast<float>(x) + 0.5f) * board::BoardState::kCellSize,
            (static_cast<float>(y) + 0.5f) * board::BoardState::kCellSize};
}

/// A fresh writable folder and settings file per test; the saved-progress object is made anew before and after.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(testsupport::resourcesDir());
        files->setWritablePath(dir_.file("writable/"));
        engine::FileUtils::createDirectory(dir_.file("writable"));
        ASSERT_TRUE(engine::SettingsStore::openInstanceAt(dir_.file("settings.sqlite")));
        data::GameSaveData::destroy();
    }
    void TearDown() override {
        data::GameSaveData::destroy();
        engine::SettingsStore::destroyInstance();
    }

    std::string writable(const std::string& name) const { return dir_.file("writable/" + name); }
    engine::SettingsStore* settings() { return engine::SettingsStore::getInstance(); }
    data::GameSaveData* saves() { return data::GameSaveData::getInstance(); }

    testsupport::TempDir dir_;
};

}  // namespace boardtest
