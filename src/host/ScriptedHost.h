#pragma once

#include <deque>
#include <string>
#include <vector>

#include "framework/utils/KZHost.h"

namespace host {

/// A host for tests: it records every call-out and answers from queues the test fills, so a test can play "the
/// player picked this photo". A callback call-out whose code has a queued reply is answered at once, from inside
/// the call-out, with KZUtils::cppcallback(type, reply, type), as a native host that answers synchronously would.
class ScriptedHost : public framework::KZHost {
public:
    enum class Kind { Void, Callback, RetString };
    struct Call {
        Kind kind = Kind::Void;
        int type = 0;  // the callback type (callback call-outs only)
        int code = 0;
        std::string text;
    };

    void actionVoid(int code, const std::string& text) override;
    void actionVoidCallback(int type, int code, const std::string& text) override;
    std::string actionRetString(int code, const std::string& text) override;

    /// The answer to the next text call-out with this code (later ones with the same code queue behind it).
    void queueAnswer(int code, std::string text);
    /// The reply to the next callback call-out with this code.
    void queueReply(int code, std::string text);

    const std::vector<Call>& calls() const { return calls_; }
    /// The calls with this code, in order.
    std::vector<Call> callsWithCode(int code) const;
    void clearCalls() { calls_.clear(); }

private:
    static bool take(std::deque<std::pair<int, std::string>>& queue, int code, std::string& out);

    std::vector<Call> calls_;
    std::deque<std::pair<int, std::string>> answers_;
    std::deque<std::pair<int, std::string>> replies_;
};

}  // namespace host
