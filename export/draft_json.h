// Reads the editor's draft as JSON and finds the caption markup of every text material
// (materials -> texts -> content).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tekora {

// Bytes that must be readable (and writable) after the text given to DraftJson::Parse.
inline constexpr std::size_t kJsonPadding = 64;

enum class DraftShape {
  NotJson,    // not exactly one JSON value
  NotObject,  // one JSON value, but not an object
  NoTexts,    // an object without an object `materials` holding an array `texts`
  Texts,      // an object with materials.texts; Contents() has one entry per element
};

class DraftJson {
 public:
  DraftJson();
  ~DraftJson();
  DraftJson(const DraftJson&) = delete;
  DraftJson& operator=(const DraftJson&) = delete;

  // Parses `length` bytes of UTF-8 at `text`, after which kJsonPadding more bytes must exist.
  // The text may be rewritten in place: an unpaired surrogate escape becomes \uFFFD.
  DraftShape Parse(char* text, std::size_t length);

  // After Parse gave Texts: the `content` of each element of texts, in array order. A content
  // that is not a string, an element that is not an object or has no content, gives an empty
  // view: none of these can hold a size tag. Views stay valid until the next Parse.
  const std::vector<std::string_view>& Contents() const noexcept { return contents_; }

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  std::vector<std::string_view> contents_;
};

bool IsValidUtf8(std::string_view bytes);

}  // namespace tekora
