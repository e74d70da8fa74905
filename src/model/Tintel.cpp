#include "model/Tintel.h"

namespace model {

Tintel Tintel::toGreyScale() const {
    // Single precision in this exact order: stored files depend on the truncation it gives.
    float v = 0.2125f * static_cast<float>(r) + 0.7154f * static_cast<float>(g);
    v = v + 0.0721f * static_cast<float>(b);
    const auto grey = static_cast<uint8_t>(static_cast<unsigned>(v) & 0xFFu);
    return {grey, grey, grey};
}

}  // namespace model
