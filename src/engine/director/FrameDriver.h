#pragma once

namespace engine {

class Scheduler;
class ActionManager;

/// One frame of engine work between input dispatch and drawing, in the contract's order: the scheduler (per-frame
/// updates, keyed timers, then the run-on-main-thread queue), then the actions, then the drain of the process-wide
/// autorelease pool. dt in seconds, the same for everyone in the frame. The Director's main loop calls this once
/// per frame (then visits the running scene); tests call it directly to drive time.
/// Uses the scheduler and actions of the director nodes take now (NodeOwner::current), else the process-wide one.
void stepEngineFrame(float dt);
/// The same with explicit managers (the pool drained is still the process-wide one).
void stepEngineFrame(float dt, Scheduler& scheduler, ActionManager& actions);
/// Calls stepEngineFrame(dt) `frames` times.
void runEngineFrames(int frames, float dt);

}  // namespace engine
