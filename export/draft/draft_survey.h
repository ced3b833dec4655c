// What a draft holds, for listing projects: how many captions its timeline shows, and in which
// of the editor's forms their contents are written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "export/draft/draft_document.h"
#include "export/texts/messages.h"
#include "export/draft/plaintext_copies.h"

namespace tekora {

struct DraftSurvey {
  std::optional<std::size_t> captions;  // nothing when the draft cannot be read
  // "bracketed", "markup", "json" or "plain" when every caption has that form; "mixed" when
  // they differ, "none" when there is no caption; "encrypted" or "unreadable" otherwise.
  std::string_view form = "unreadable";
  // An encrypted draft with a plaintext copy beside it: the copy, whose captions are counted.
  std::optional<PlaintextCopy> copy;
};

// A survey's form in the user's words ("已加密" for "encrypted"); an unknown one as it is.
std::string FormInWords(std::string_view form, Language language);

// A survey's form as a list shows it: FormInWords, and for an encrypted draft with a plaintext
// copy, the copy's last change ("encrypted, copy of 2026-12-01 18:30").
std::string FormShown(const DraftSurvey& survey, Language language, bool inWords);

// Reads the draft with the auto caption rule, its compound clips too, or the plaintext copy of an
// encrypted one; never throws.
DraftSurvey SurveyDraft(const std::string& path);
// The same, in the memory of `document`, which may hold the draft of another reading before.
DraftSurvey SurveyDraft(const std::string& path, DraftDocument& document);

}  // namespace tekora
