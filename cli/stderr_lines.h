// How tekora-export words what it says on standard error beside the log lines.
#pragma once

#include <string>
#include <string_view>

#include "export/texts/messages.h"

namespace tekora::cli {

// "tekora-export: note: <note>" in the user's language, and a line end.
inline std::string NoteLine(Language language, std::string_view note) {
  return Say(language, Message::kNoteLine, {note}) + "\n";
}

// "tekora-export: <problem>" and a line end.
inline std::string ProblemLine(std::string_view problem) {
  return std::string("tekora-export: ").append(problem).append("\n");
}

}  // namespace tekora::cli
