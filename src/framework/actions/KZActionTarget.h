#pragma once

namespace framework {

/// What the enable and user-tag actions need of their target. The touch base implements it; an action whose
/// target does not is a no-op.
class KZActionTarget {
public:
    virtual ~KZActionTarget() = default;
    virtual void setEnabled(bool enabled, bool recursive) = 0;
    virtual void setUserTag(float tag) = 0;
};

}  // namespace framework
