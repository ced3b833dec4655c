// How a caption looks in the editor, with the defaults that stand for what a draft leaves out:
// what a styled format (ASS) needs to keep the draft's look.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "export/draft/draft_json.h"

namespace tekora {

// A colour with its opacity: 0xRRGGBB, alpha 0 (clear) to 255 (opaque).
struct Colour {
  std::uint32_t rgb = 0xFFFFFF;
  std::uint8_t alpha = 255;
  auto operator<=>(const Colour&) const = default;
};

enum class TextAlignment { Left, Centre, Right };

// A text material's look with every default applied. Sizes are in the draft's own units; the
// writer scales them to the canvas.
struct CaptionLook {
  std::string fontFamily;
  double fontSize = 0;
  Colour fill;
  bool bold = false, italic = false, underline = false;
  std::optional<Colour> outline;  // none: the text has no border
  double outlineWidth = 0;        // a fraction of the font size
  std::optional<Colour> shadow;   // none: the text has no shadow
  double shadowDistance = 0;
  TextAlignment alignment = TextAlignment::Centre;

 private:
  auto Fields() const {
    return std::tie(fontFamily, fontSize, fill, bold, italic, underline, outline, outlineWidth,
                    shadow, shadowDistance, alignment);
  }

 public:
  bool operator==(const CaptionLook&) const = default;
  // By every field in order (the looks of a draft are kept in a map).
  bool operator<(const CaptionLook& other) const { return Fields() < other.Fields(); }
};

// What a draft leaves out (see the README's section on ASS).
inline constexpr std::string_view kDefaultFontFamily = "Microsoft YaHei";
inline constexpr double kDefaultFontSize = 5;         // JianYing's subtitle size
inline constexpr double kDefaultOutlineWidth = 0.08;  // JianYing's border width
inline constexpr double kDefaultShadowDistance = 5;
inline constexpr std::uint32_t kDefaultShadowColour = 0x000000;
inline constexpr std::uint8_t kDefaultShadowAlpha = 230;  // 0.9

CaptionLook LookOf(const TextLookFields& fields);

// The canvas the draft's positions and sizes are relative to.
struct CanvasSize {
  double width = 1920;
  double height = 1080;
};

// A caption's place on the screen: its centre, -1 to 1 on each axis, y upwards.
struct ScreenPoint {
  double x = 0;
  double y = 0;
};

// What the styled formats get beyond the captions: the canvas and the distinct looks, which the
// captions name by index.
struct DraftLooks {
  CanvasSize canvas;
  std::vector<CaptionLook> looks;  // never empty: index 0 is the look of captions without one
};

}  // namespace tekora
