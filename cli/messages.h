// Sentences tekora-export says on standard error in more than one kind of run.
#pragma once

#include <string>
#include <string_view>

namespace tekora::cli {

// What a user can do about a draft the editor encrypted.
inline constexpr std::string_view kEncryptedAdvice =
    "the editor encrypted this draft (JianYing 6 and later encrypt their drafts), so it cannot "
    "be read. Export the captions from the editor itself, or use a project saved by an editor "
    "version that does not encrypt its drafts.";

// "tekora-export: note: <note>" and a line end.
inline std::string NoteLine(std::string_view note) {
  return std::string("tekora-export: note: ").append(note).append("\n");
}

}  // namespace tekora::cli
