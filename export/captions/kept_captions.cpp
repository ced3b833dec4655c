/*
 * Gathers caption texts in one string and letter counts by track, from which language tags are
 * derived on request.
 */
#include "export/captions/kept_captions.h"

namespace tekora {

void KeptCaptions::Keep(const Cue& caption) {
  const bool atTop = caption.position && caption.position->y > 0;
  // The offset is taken before the append below, so TextOf finds this text.
  captions_.push_back({caption.start, caption.end, caption.track, caption.look, atTop,
                       texts_.size(), caption.text.size()});
  texts_.append(caption.text);
  counter_.Count(caption.text, scripts_[caption.track]);
}

std::string_view KeptCaptions::LanguageOf(std::uint32_t track) const {
  const auto found = scripts_.find(track);
  return found == scripts_.end() ? "und" : LanguageTag(found->second);
}

std::string_view KeptCaptions::FirstLanguage() const {
  // The map is ordered, so this is the lowest track number.
  return scripts_.empty() ? "und" : LanguageTag(scripts_.begin()->second);
}

}  // namespace tekora
