// Extended grapheme clusters, what a reader takes for one character: a letter with its accents,
// vowel signs and viramas, an emoji sequence joined by ZWJ, a flag, a Hangul syllable of jamo,
// CR LF. By Unicode's rules for them (UAX #29), over a table made from Unicode's data.
#pragma once

#include <cstddef>
#include <string_view>

namespace tekora::graphemes {

// The end of the cluster that starts at `at` (< text.size()) of valid UTF-8 text.
std::size_t ClusterEnd(std::string_view text, std::size_t at);

}  // namespace tekora::graphemes
