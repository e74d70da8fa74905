// For browser checks linked before the engine's audio library is built for the browser: the audio engine falls
// back to its silent backend when the mixer cannot be opened.
#include "engine/audio/detail/AudioBackend.h"

namespace engine::detail {

std::unique_ptr<AudioBackend> openMixerBackend(std::string& error) {
    error = "no mixer in this build";
    return nullptr;
}

}  // namespace engine::detail
