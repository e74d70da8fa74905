/*
 * Runs functions once through the director's scheduler, after a delay or at the next tick, with
 * one process-wide object as the target of each entry, so that cancelAll() can drop them together.
 */
#include "framework/utils/KZUtilsTimer.h"

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "framework/utils/KZUtils.h"

namespace framework {

namespace {
engine::Scheduler& scheduler() {
    return engine::Director::getInstance()->getScheduler();
}
}  // namespace

KZUtilsTimer* KZUtilsTimer::getInstance() {
    // Held for the life of the process, like the bridge state it serves.
    static KZUtilsTimer* timer = new KZUtilsTimer();
    return timer;
}

void KZUtilsTimer::delayExecute(float delay, std::function<void(float)> fn) {
    if (!fn) {
        return;
    }
    KZUtilsTimer* timer = getInstance();
    // A fresh number gives each delayed call its own key, so one does not replace another.
    ++timer->counter_;
    // Interval 0 with repeat 0 means a single call; a negative delay counts as 0.
    scheduler().schedule(std::move(fn), timer, KZUtils::stringAddInt("_utilsTimer", timer->counter_, 1), 0.0f, 0,
                         delay > 0.0f ? delay : 0.0f);
}

void KZUtilsTimer::callNextTick(const std::string& key, std::function<void()> fn) {
    scheduler().schedule([fn = std::move(fn)](float) { fn(); }, this, key, 0.0f, 0, 0.0f);
}

void KZUtilsTimer::cancelAll() {
    scheduler().unscheduleAllForTarget(this);
}

}  // namespace framework
