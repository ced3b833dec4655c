/*
 * Surveys a draft for the form its captions take and how many there are, and words that result for
 * display. SurveyDraft loads the draft into a timeline, falls back to a plaintext copy beside it
 * when it looks encrypted, places the compound clips and then walks the captions. FormShown turns
 * the resulting survey into text, through FormInWords when words are wanted.
 */
#include "export/draft/draft_survey.h"

#include <exception>
#include <utility>

#include "export/draft/caption_rules.h"
#include "export/draft/compound_files.h"
#include "export/draft/draft_document.h"
#include "export/base/path_text.h"
#include "export/base/time_text.h"
#include "export/draft/timeline.h"

namespace tekora {

std::string FormInWords(std::string_view form, Language language) {
  static constexpr std::pair<std::string_view, Message> kForms[] = {
      {"bracketed", Message::kFormBracketed}, {"markup", Message::kFormMarkup},
      {"json", Message::kFormJson},           {"plain", Message::kFormPlain},
      {"mixed", Message::kFormMixed},         {"none", Message::kFormNone},
      {"encrypted", Message::kFormEncrypted}, {"unreadable", Message::kFormUnreadable}};
  for (const auto& [name, message] : kForms) {
    if (form == name) return Say(language, message);
  }
  // A form missing from the table is shown by its raw name.
  return std::string(form);
}

std::string FormShown(const DraftSurvey& survey, Language language, bool inWords) {
  // A survey with a copy shows that copy's last change instead of its form; without inWords the
  // message is always English.
  if (survey.copy) {
    return Say(inWords ? language : Language::English, Message::kFormEncryptedCopy,
               {LastChangeShown(survey.copy->modified)});
  }
  return inWords ? FormInWords(survey.form, language) : std::string(survey.form);
}

DraftSurvey SurveyDraft(const std::string& path) {
  DraftDocument document;
  return SurveyDraft(path, document);
}

DraftSurvey SurveyDraft(const std::string& path, DraftDocument& draft) {
  DraftSurvey survey;
  try {
    TimelineCollector timeline(CaptionRule::Auto);
    DraftStatus status = draft.Load(path, timeline);
    std::optional<PlaintextCopy> copy;
    if (status == DraftStatus::NotJson && draft.LooksEncrypted()) {
      // Set before the copy is tried, so the early returns below still report "encrypted" when no
      // copy loads or the clips cannot be placed.
      survey.form = "encrypted";
      copy = LoadPlaintextCopy(PlaintextCopiesBeside(path), draft, timeline);
      if (copy) status = DraftStatus::Object;
    }
    if (status != DraftStatus::Object) return survey;
    DraftDocument nested;
    CompoundDraftFiles files(ProjectFolderOf(copy ? copy->path : path), draft.Identity(), nested);
    std::vector<Note> notes;
    if (timeline.PlaceCompoundClips(&files, notes, MostPlacedCaptions(draft.Size()))) {
      return survey;
    }
    std::optional<CaptionForm> form;
    bool mixed = false;
    survey.captions = timeline
                          .ForEachCaption([&](const Cue& caption) {
                            // Comparing neighbours is enough, since mixed stays set: plain, json,
                            // plain turns it true at the second caption.
                            mixed = mixed || (form && *form != caption.form);
                            form = caption.form;
                          })
                          .captions;
    survey.form = copy ? "encrypted" : mixed ? "mixed" : form ? FormName(*form) : "none";
    survey.copy = std::move(copy);
  } catch (const std::exception&) {
    // Drops anything already filled in, such as "encrypted", so a failure never yields a half-made
    // survey.
    survey = {};
  }
  return survey;
}

}  // namespace tekora
