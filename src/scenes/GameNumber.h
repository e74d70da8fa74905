#pragma once

namespace scenes {

/// The number each scene answers to the scene base; the main scene is the only one the game runs.
enum class GameNumber : int {
    P001 = 1,
};

}  // namespace scenes
