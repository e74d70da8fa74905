#pragma once

namespace engine {

/// Something with a settable percentage (a progress bar). It sits with the nodes so that a node kind can
/// implement it without knowing the actions; ProgressTo acts on targets that implement it.
class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;
    /// 0..100.
    virtual void setPercentage(float percent) = 0;
    virtual float getPercentage() const = 0;
};

}  // namespace engine
