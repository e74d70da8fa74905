/*
 * Forward declarations let headers name scene and action classes without their full definitions.
 */
#pragma once

namespace engine {

class Node;
class Scene;
class Layer;
class LayerColor;
class LayerGradient;
class DrawContext;
class Action;
class FiniteTimeAction;
class ActionInterval;
class ActionInstant;
class ActionManager;
class Scheduler;

}  // namespace engine
