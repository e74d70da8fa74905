/*
 * Each call-out is logged and appended to one list, so calls of all three kinds keep their common
 * order. Text and callback call-outs then look for a prepared entry with their code, in separate
 * queues; with none, the text call returns an empty string and the callback is not made.
 */
#include "host/ScriptedHost.h"

#include "engine/base/Log.h"
#include "framework/utils/KZUtils.h"

namespace host {

void ScriptedHost::actionVoid(int code, const std::string& text) {
    engine::logDebug("host", "%s: %s %d", "actionVoid", "code", code);
    calls_.push_back({Kind::Void, 0, code, text});
}

void ScriptedHost::actionVoidCallback(int type, int code, const std::string& text) {
    engine::logDebug("host", "%s: %s %d", "actionVoidCallback", "code", code);
    calls_.push_back({Kind::Callback, type, code, text});
    std::string reply;
    // The call is recorded and the reply removed before the callback runs, so call-outs made from
    // inside it are listed after this one and take the next reply.
    if (take(replies_, code, reply)) {
        framework::KZUtils::cppcallback(type, reply, type);
    }
}

std::string ScriptedHost::actionRetString(int code, const std::string& text) {
    engine::logDebug("host", "%s: %s %d", "actionRetString", "code", code);
    calls_.push_back({Kind::RetString, 0, code, text});
    std::string answer;
    take(answers_, code, answer);
    return answer;
}

void ScriptedHost::queueAnswer(int code, std::string text) {
    answers_.emplace_back(code, std::move(text));
}

void ScriptedHost::queueReply(int code, std::string text) {
    replies_.emplace_back(code, std::move(text));
}

std::vector<ScriptedHost::Call> ScriptedHost::callsWithCode(int code) const {
    std::vector<Call> out;
    for (const Call& call : calls_) {
        if (call.code == code) {
            out.push_back(call);
        }
    }
    return out;
}

// Takes the oldest entry with the code and leaves the others in order: from (30, a), (5, b), (30,
// c), code 30 gets a.
bool ScriptedHost::take(std::deque<std::pair<int, std::string>>& queue, int code, std::string& out) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->first == code) {
            out = std::move(it->second);
            queue.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace host
