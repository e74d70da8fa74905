/*
 * Declares the base types by name, for headers that need only pointers or references to them.
 */
#pragma once

namespace engine {

class Ref;
class AutoreleasePool;
template <typename T>
class RefPtr;
template <typename T>
class WeakPtr;
class Value;
struct Vec2;
struct Size;
struct Rect;
struct AffineTransform;
struct Color3B;
struct Color4B;
struct Color4F;
class Clock;
class RealClock;
class VirtualClock;

}  // namespace engine
