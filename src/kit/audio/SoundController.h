#pragma once

#include "data/ConfigTemplates.h"
#include "kit/audio/QMAudioControllerT.h"

namespace kit {

/// The sound controller over the game's sound records.
using SoundController = QMAudioControllerT<data::SoundTemplate>;

/// The process-wide sound controller (the game's common utilities hand it out as their `sound`). Made on first use
/// and never destroyed, so its tick never outlives the scheduler at exit.
SoundController& soundController();

}  // namespace kit
