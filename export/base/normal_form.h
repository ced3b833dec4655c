// Unicode's Normalization Form C, for the keys that tell file names apart: macOS takes two names
// that are canonically equivalent (é, and e followed by a combining acute accent) for one file.
#pragma once

#include <string>
#include <string_view>

namespace tekora {

// `text` in Normalization Form C as macOS's file systems apply it: the CJK compatibility
// ideographs (U+F900-U+FAFF, U+2F800-U+2FAFF) stay as they are. Text that is not valid UTF-8 is
// returned as it is.
std::string ComposedNormalForm(std::string_view text);

}  // namespace tekora
