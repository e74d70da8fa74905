/*
 * The function-local static builds the controller once, at the first call.
 */
#include "kit/audio/SoundController.h"

namespace kit {

SoundController& soundController() {
    static SoundController* controller = new SoundController();
    return *controller;
}

}  // namespace kit
