#pragma once

#include <cstdint>
#include <optional>

namespace viralon {

// A 24-bit RGB value, 0xRRGGBB.
struct Colour
{
    std::uint32_t rgb = 0;

    constexpr int red() const { return static_cast<int>((rgb >> 16) & 0xFF); }
    constexpr int green() const { return static_cast<int>((rgb >> 8) & 0xFF); }
    constexpr int blue() const { return static_cast<int>(rgb & 0xFF); }

    friend constexpr bool operator==(Colour, Colour) = default;
};

inline constexpr Colour clBlack{0x000000};
inline constexpr Colour clBlue{0x0000FF};
inline constexpr Colour clRed{0xFF0000};

// The font colour a conversion marks the field with; no value leaves the colour as it is.
using MarkingColour = std::optional<Colour>;

} // namespace viralon
