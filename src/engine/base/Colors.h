/*
 * Defines three plain colour values, two in bytes and one in floats, with the conversions between
 * them. Conversions that keep every channel are implicit, while dropping alpha or going from float
 * to byte has to be written out. Float-to-byte conversions go through colorChannelToByte, so they
 * clamp and round alike. The named constants are declared in each struct and defined further down,
 * once the types are complete.
 */
#pragma once

#include <cstdint>

namespace engine {

// Color3B's converting constructors name both types before their definitions.
struct Color4B;
struct Color4F;

/// An opaque colour, 0..255 per channel.
struct Color3B {
    uint8_t r = 255, g = 255, b = 255;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Explicit because alpha is discarded, not blended in: {10, 20, 30, 0} still becomes {10, 20,
    // 30}.
    constexpr explicit Color3B(const Color4B& c);
    explicit Color3B(const Color4F& c);

    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }

    static const Color3B WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

/// A colour with alpha, 0..255 per channel (not premultiplied).
struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Implicit, so a Color3B can be passed where a Color4B is expected; it is opaque unless aa
    // says otherwise.
    constexpr Color4B(const Color3B& c, uint8_t aa = 255) : r(c.r), g(c.g), b(c.b), a(aa) {}
    explicit Color4B(const Color4F& c);

    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }

    static const Color4B WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY, TRANSPARENT;
};

/// A colour with alpha, 0..1 per channel (not premultiplied).
struct Color4F {
    // A default-constructed colour is opaque white, not black or transparent.
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    constexpr Color4F(const Color3B& c, float aa = 1.0f) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(aa) {}
    // Byte 255 maps to exactly 1.0 and 51 to about 0.2, which colorChannelToByte turns back into
    // 51.
    constexpr Color4F(const Color4B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

    // Compares floats exactly, so a colour converted from bytes can differ from a similar literal:
    // 127 / 255 is about 0.498, not 0.5.
    constexpr bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4F& o) const { return !(*this == o); }

    static const Color4F WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY, TRANSPARENT;
};

// Defined here because reading the channels needs the complete Color4B.
constexpr Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}

/// Rounds a 0..1 channel to 0..255, clamping values outside the range.
constexpr uint8_t colorChannelToByte(float v) {
    // Adding 0.5 makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5 = 128. The
    // bounds are tested first because casting a float that does not fit in uint8_t is undefined.
    return v <= 0.0f ? uint8_t{0} : v >= 1.0f ? uint8_t{255} : static_cast<uint8_t>(v * 255.0f + 0.5f);
}

inline Color3B::Color3B(const Color4F& c)
    : r(colorChannelToByte(c.r)), g(colorChannelToByte(c.g)), b(colorChannelToByte(c.b)) {}
inline Color4B::Color4B(const Color4F& c)
    : r(colorChannelToByte(c.r)), g(colorChannelToByte(c.g)), b(colorChannelToByte(c.b)), a(colorChannelToByte(c.a)) {}

// A struct is incomplete inside its own body, so its constexpr constants are defined outside;
// inline lets many source files include them.
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::YELLOW{255, 255, 0, 255};
inline constexpr Color4B Color4B::BLUE{0, 0, 255, 255};
inline constexpr Color4B Color4B::GREEN{0, 255, 0, 255};
inline constexpr Color4B Color4B::RED{255, 0, 0, 255};
inline constexpr Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::ORANGE{255, 127, 0, 255};
inline constexpr Color4B Color4B::GRAY{166, 166, 166, 255};
inline constexpr Color4B Color4B::TRANSPARENT{0, 0, 0, 0};

inline constexpr Color4F Color4F::WHITE{1, 1, 1, 1};
inline constexpr Color4F Color4F::YELLOW{1, 1, 0, 1};
inline constexpr Color4F Color4F::BLUE{0, 0, 1, 1};
inline constexpr Color4F Color4F::GREEN{0, 1, 0, 1};
inline constexpr Color4F Color4F::RED{1, 0, 0, 1};
inline constexpr Color4F Color4F::MAGENTA{1, 0, 1, 1};
inline constexpr Color4F Color4F::BLACK{0, 0, 0, 1};
// Green 0.5 converts to byte 128, one above the 127 of the byte ORANGE, so converting one constant
// does not yield the other.
inline constexpr Color4F Color4F::ORANGE{1, 0.5f, 0, 1};
// 0.65 * 255 = 165.75 rounds to the 166 of the byte GRAY.
inline constexpr Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1};
inline constexpr Color4F Color4F::TRANSPARENT{0, 0, 0, 0};

}  // namespace engine
