#pragma once

#include <memory>

#include "engine/network/HttpClient.h"

namespace engine::detail {

/// What the desktop and the browser client do alike, in HttpClientCommon.cpp.

/// Hands the answer to the request's callback on the main thread. The client is destroyed on the main thread only,
/// so a live `alive` there means a live client; a dead one means the answer is dropped.
void deliver(std::weak_ptr<void> alive, HttpClient* client, std::shared_ptr<HttpResponse> response);

/// When the client must not send the request (see refusalFor): logs why, answers it with code -1 and that text
/// through deliver, and returns true. False, doing nothing, when it may go.
bool answerRefusal(const HttpRequest& request, std::weak_ptr<void> alive, HttpClient* client);

}  // namespace engine::detail
