// Colour values as the picture surfaces hand them out.
#pragma once

#include <cstdint>

namespace zonal {

// 0x00BBGGRR: red in the low byte, then green, then blue; the top byte is 0 for every colour a
// pixel can hold.
using TColor = std::uint32_t;

// What a pixel read outside a surface returns.
inline constexpr TColor kInvalidColor = 0xFFFFFFFFu;
inline constexpr TColor kWhite = 0x00FFFFFFu;
inline constexpr TColor kBlack = 0x00000000u;

constexpr TColor MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TColor{red} | (TColor{green} << 8) | (TColor{blue} << 16);
}
// A colour of alpha `a` (0 transparent … 255 opaque) composited over white, each component
// rounded to nearest: how pictures with transparency are shown and read.
constexpr TColor OverWhite(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                           std::uint8_t a) {
  if (a == 255) return MakeColor(red, green, blue);
  const std::uint32_t white = 255u * (255u - a);
  const auto blend = [&](std::uint32_t c) {
    return static_cast<std::uint8_t>((c * a + white + 127u) / 255u);
  };
  return MakeColor(blend(red), blend(green), blend(blue));
}
constexpr TColor Grey(std::uint8_t level) {
  return MakeColor(level, level, level);
}
constexpr std::uint8_t RedOf(TColor c) {
  return static_cast<std::uint8_t>(c & 0xFFu);
}
constexpr std::uint8_t GreenOf(TColor c) {
  return static_cast<std::uint8_t>((c >> 8) & 0xFFu);
}
constexpr std::uint8_t BlueOf(TColor c) {
  return static_cast<std::uint8_t>((c >> 16) & 0xFFu);
}
// The luma of a colour, ITU-R BT.601's weights: ⌊(299 R + 587 G + 114 B + 500) / 1000⌋.
constexpr std::uint8_t LumaOf(TColor c) {
  return static_cast<std::uint8_t>((299u * RedOf(c) + 587u * GreenOf(c) + 114u * BlueOf(c) + 500u) /
                                   1000u);
}

}  // namespace zonal
