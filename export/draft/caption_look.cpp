/*
 * Turns the optional text fields of a draft into a complete look, with a default wherever a value
 * is missing or unusable. LookOf builds the result and leaves colours, opacity, font family and
 * alignment to the helpers. Outline and shadow are set only when the draft asks for them.
 */
#include "export/draft/caption_look.h"

#include <algorithm>
#include <cmath>

namespace tekora {
namespace {

// "#RRGGBB" (either case); anything else is no colour.
std::optional<std::uint32_t> HexColour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (const char c : text.substr(1)) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit moves the earlier ones up four bits, so red ends up in the highest byte of the
    // three.
    rgb = rgb << 4 | digit;
  }
  return rgb;
}

// Maps 0 to 1 onto 0 to 255, rounding 0.5 to 128; values outside that range are clamped first.
std::uint8_t Alpha(std::optional<double> opacity, std::uint8_t otherwise) {
  if (!opacity) return otherwise;
  return static_cast<std::uint8_t>(std::lround(std::clamp(*opacity, 0.0, 1.0) * 255));
}

// The editor's own fonts are files named for a script ("zh-hans.ttf"), no family a player knows;
// a font the user added is named for its family, often with its weight after it.
std::string FontFamily(const TextLookFields& fields) {
  if (!fields.fontName.empty()) return std::string(fields.fontName);
  const std::string_view path = fields.fontPath;
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view stem = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Without a dot rfind gives npos, and the whole name is kept.
  stem = stem.substr(0, stem.rfind('.'));
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  if (stem.empty() || folder.ends_with("SystemFont")) return std::string(kDefaultFontFamily);
  for (const std::string_view weight : {"-Regular", " Regular", "_Regular"}) {
    // The name must be longer than the suffix, so that stripping never leaves it empty.
    // "Sample-Regular.ttf" becomes "Sample".
    if (stem.size() > weight.size() && stem.ends_with(weight)) {
      stem.remove_suffix(weight.size());
    }
  }
  return std::string(stem);
}

// A missing value equals neither number and so falls to the centre, as does any other value.
TextAlignment AlignmentOf(std::optional<double> alignment) {
  if (alignment == 0.0) return TextAlignment::Left;
  if (alignment == 2.0) return TextAlignment::Right;
  return TextAlignment::Centre;
}

}  // namespace

CaptionLook LookOf(const TextLookFields& fields) {
  CaptionLook look;
  look.fontFamily = FontFamily(fields);
  // An empty optional compares as less than any number, so it is dereferenced only when it holds a
  // value. The same holds for the widths and distances below, where zero is accepted too.
  look.fontSize = fields.fontSize > 0.0 ? *fields.fontSize : kDefaultFontSize;
  look.fill = {HexColour(fields.textColor).value_or(0xFFFFFF), Alpha(fields.textAlpha, 255)};
  look.bold = fields.boldWidth > 0.0;
  look.italic = fields.italicDegree.has_value() && *fields.italicDegree != 0;
  look.underline = fields.underline.value_or(false);
  // An empty border colour is how the editor writes "no border".
  if (const std::optional<std::uint32_t> border = HexColour(fields.borderColor)) {
    look.outline = Colour{*border, Alpha(fields.borderAlpha, 255)};
    look.outlineWidth = fields.borderWidth >= 0.0 ? *fields.borderWidth : kDefaultOutlineWidth;
  }
  if (fields.hasShadow.value_or(false)) {
    // An unreadable colour does not drop the shadow, as it does the outline; the flag alone
    // decides.
    look.shadow = Colour{HexColour(fields.shadowColor).value_or(kDefaultShadowColour),
                         Alpha(fields.shadowAlpha, kDefaultShadowAlpha)};
    look.shadowDistance =
        fields.shadowDistance >= 0.0 ? *fields.shadowDistance : kDefaultShadowDistance;
  }
  look.alignment = AlignmentOf(fields.alignment);
  return look;
}

}  // namespace tekora
