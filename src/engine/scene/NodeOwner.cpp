#include "engine/scene/NodeOwner.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Main thread only, like every node. Owners are few (one director, a test's own), so a vector is searched.
std::vector<std::pair<const NodeOwner*, uint64_t>>& liveOwners() {
    static auto* owners = new std::vector<std::pair<const NodeOwner*, uint64_t>>();  // outlives static destruction
    return *owners;
}
uint64_t gNextSerial = 0;
NodeOwner* (*gFallback)() = nullptr;

}  // namespace

NodeOwner::NodeOwner() : serial_(++gNextSerial) {
    liveOwners().emplace_back(this, serial_);
}

NodeOwner::~NodeOwner() {
    auto& owners = liveOwners();
    owners.erase(
        std::remove(owners.begin(), owners.end(), std::make_pair(static_cast<const NodeOwner*>(this), serial_)),
        owners.end());
}

NodeOwner* NodeOwner::current() {
    const auto& owners = liveOwners();
    if (owners.empty()) {
        return gFallback != nullptr ? gFallback() : nullptr;
    }
    return const_cast<NodeOwner*>(owners.back().first);
}

void NodeOwner::setFallback(NodeOwner* (*fallback)()) {
    gFallback = fallback;
}

bool NodeOwner::isLive(const NodeOwner* owner, uint64_t serial) {
    const auto& owners = liveOwners();
    return std::find(owners.begin(), owners.end(), std::make_pair(owner, serial)) != owners.end();
}

}  // namespace engine
