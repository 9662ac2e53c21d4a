// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace bootlens {

// A colour as the window uses it: a fixed RGB value or one of the system's own colours.
struct Colour {
  enum class Role { kRgb, kTooltipBackground, kButtonFace };

  Role role = Role::kRgb;
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  static constexpr Colour Rgb(uint8_t r, uint8_t g, uint8_t b) { return {Role::kRgb, r, g, b}; }
  static constexpr Colour TooltipBackground() { return {Role::kTooltipBackground, 0, 0, 0}; }
  static constexpr Colour ButtonFace() { return {Role::kButtonFace, 0, 0, 0}; }

  friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

namespace colours {
constexpr Colour kPaleBlue = Colour::Rgb(224, 224, 255);
constexpr Colour kWhite = Colour::Rgb(255, 255, 255);
constexpr Colour kLightGrey = Colour::Rgb(238, 238, 238);
constexpr Colour kBlack = Colour::Rgb(0, 0, 0);
constexpr Colour kGrey = Colour::Rgb(170, 170, 170);
constexpr Colour kDarkBlue = Colour::Rgb(0, 0, 136);
}  // namespace colours

}  // namespace bootlens
