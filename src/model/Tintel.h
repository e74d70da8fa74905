#pragma once

#include <cstdint>
#include <tuple>

namespace model {

/// A colour of three bytes; the key order of every colour map (red, then green, then blue).
struct Tintel {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Tintel() = default;
    constexpr Tintel(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    /// From any colour type with r, g, b byte members (the engine's Color3B, for instance).
    template <typename C, typename = decltype(C::r), typename = decltype(C::g), typename = decltype(C::b)>
    explicit constexpr Tintel(const C& c) : r(c.r), g(c.g), b(c.b) {}

    /// Grey of the same luminance, computed in single precision exactly as the picture files expect.
    Tintel toGreyScale() const;

    /// The colour packed as 0xRRGGBB; its numeric order is the Tintel order.
    constexpr uint32_t packed() const { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }
    static constexpr Tintel fromPacked(uint32_t v) { return Tintel(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)); }

    friend constexpr bool operator==(const Tintel& lhs, const Tintel& rhs) = default;
    friend constexpr bool operator<(const Tintel& lhs, const Tintel& rhs) { return lhs.packed() < rhs.packed(); }
};

/// A cell of the grid: x the column from the left, y the row from the bottom, both from 0.
struct CellPos {
    int32_t x = 0;
    int32_t y = 0;

    friend constexpr bool operator==(const CellPos& a, const CellPos& b) = default;
};

/// Orders cells by row (y) first, then column (x): the order of the colouring-state file.
struct AxisComparator {
    constexpr bool operator()(const CellPos& a, const CellPos& b) const {
        return std::tie(a.y, a.x) < std::tie(b.y, b.x);
    }
};

}  // namespace model
