#pragma once

#include <cstdint>

#include "model/Tintel.h"

namespace model {

/// One cell of a colouring state: its colour, palette number (1-based) and the number painted into it
/// (0 = nothing painted). A cell is coloured when status equals number.
struct PixelInfo {
    Tintel color{};
    int32_t number = -1;
    int32_t status = -1;

    constexpr PixelInfo() = default;
    constexpr PixelInfo(Tintel c, int32_t n, int32_t s) : color(c), number(n), status(s) {}

    constexpr bool isColored() const { return status == number; }

    friend constexpr bool operator==(const PixelInfo& a, const PixelInfo& b) = default;

    /// The value handed out for a position without a cell: colour (0,0,0), number -1, status -1.
    static const PixelInfo NullInfo;
};

inline constexpr PixelInfo PixelInfo::NullInfo{};

/// A colour with the number of source pixels that have it.
class PixelCountInfo {
public:
    PixelCountInfo() = default;
    PixelCountInfo(Tintel c, int32_t n) : color(c), count(n) {}
    virtual ~PixelCountInfo() = default;
    PixelCountInfo(const PixelCountInfo&) = default;
    PixelCountInfo& operator=(const PixelCountInfo&) = default;

    Tintel color{};
    int32_t count = 0;
};

}  // namespace model
