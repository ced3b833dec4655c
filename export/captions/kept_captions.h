// The captions of a run kept for a writer that writes them only at the end, with the language of
// each text track guessed from its letters as they come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/captions/caption_language.h"
#include "export/draft/timeline.h"

namespace tekora {

struct KeptCaption {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t track = 0;
  std::uint32_t look = 0;
  bool atTop = false;  // the draft places it above the middle of the picture
  std::size_t textAt = 0;
  std::size_t textLength = 0;
};

class KeptCaptions {
 public:
  void Keep(const Cue& caption);

  const std::vector<KeptCaption>& All() const { return captions_; }
  std::string_view TextOf(const KeptCaption& caption) const {
    return std::string_view(texts_).substr(caption.textAt, caption.textLength);
  }
  // The language of a track's captions; "und" for a track without any.
  std::string_view LanguageOf(std::uint32_t track) const;
  // That of the first text track that has captions: the file's own.
  std::string_view FirstLanguage() const;

 private:
  ScriptCounter counter_;
  std::map<std::uint32_t, ScriptCounts> scripts_;  // by track
  std::vector<KeptCaption> captions_;
  std::string texts_;
};

}  // namespace tekora
