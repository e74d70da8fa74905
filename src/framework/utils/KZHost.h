#pragma once

#include <string>

namespace framework {

/// The platform side of the bridge: the three call-outs KZUtils sends. A host answers a call-out that carries a
/// callback later (or never) through KZUtils::cppcallback(type, answer, type) on the engine's thread. Texts are
/// never null; they may be anything, so a host reads them defensively.
class KZHost {
public:
    virtual ~KZHost() = default;
    /// An action without an answer.
    virtual void actionVoid(int code, const std::string& text) = 0;
    /// An action whose answer comes back through KZUtils::cppcallback with `type`.
    virtual void actionVoidCallback(int type, int code, const std::string& text) = 0;
    /// An action answered at once with a text ("" when the host has nothing to say).
    virtual std::string actionRetString(int code, const std::string& text) = 0;
};

}  // namespace framework
