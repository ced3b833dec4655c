/*
 * Surveys a draft for the user: how many captions its timeline holds and in which form they are
 * written. The draft is first loaded into a collector, and its captions are walked only if it
 * proved to be a JSON object. FormInWords then puts the resulting form into the user's language.
 */
#include "export/draft_survey.h"

#include <exception>
#include <utility>

#include "export/caption_rules.h"
#include "export/draft_document.h"
#include "export/timeline.h"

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
  // A form outside the table is shown as it is.
  return std::string(form);
}

DraftSurvey SurveyDraft(const std::string& path) {
  DraftDocument document;
  return SurveyDraft(path, document);
}

DraftSurvey SurveyDraft(const std::string& path, DraftDocument& draft) {
  DraftSurvey survey;
  try {
    TimelineCollector timeline(CaptionRule::Auto);
    const DraftStatus status = draft.Load(path, timeline);
    if (status == DraftStatus::NotJson && draft.LooksEncrypted()) survey.form = "encrypted";
    if (status != DraftStatus::Object) return survey;
    std::optional<CaptionForm> form;
    bool mixed = false;
    survey.captions = timeline
                          .ForEachCaption([&](const TimedCaption& caption) {
                            // Compares with the caption before, so it must come before `form` is
                            // updated. Once set it stays: plain, json, json is mixed.
                            mixed = mixed || (form && *form != caption.form);
                            form = caption.form;
                          })
                          .captions;
    survey.form = mixed ? "mixed" : form ? FormName(*form) : "none";
  } catch (const std::exception&) {
    // Drops what was filled in before the failure.
    survey = {};
  }
  return survey;
}

}  // namespace tekora
