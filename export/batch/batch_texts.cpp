/*
 * Turns the results of a batch into sentences by choosing a message and its arguments and leaving
 * the wording to Say. OutcomeText branches on the kind of outcome and passes skipped and refused
 * projects to a helper each, while SummaryText builds its line from the counts of a tally. Nothing
 * is stored, so each text depends only on the arguments.
 */
#include "export/batch/batch_texts.h"

namespace tekora {
namespace {

// Exists and No both leave the switch for the general text, so a skipped outcome gets a sentence
// whichever value it carries.
std::string SkippedText(Language language, const ProjectOutcome& outcome) {
  switch (outcome.taken) {
    case BatchOutput::Taken::NotAFile:
      return Say(language, Message::kSkippedNotAFile, {outcome.path});
    case BatchOutput::Taken::IsTheDraft:
      return Say(language, Message::kSkippedIsTheDraft, {outcome.path});
    case BatchOutput::Taken::Exists:
    case BatchOutput::Taken::No: break;
  }
  return Say(language, Message::kSkippedExists, {outcome.path});
}

// NoDraft and NoTexts have fixed explanations; Draft uses what the outcome carries, wrapped in the
// same kRefused sentence.
std::string RefusedText(Language language, const Project& project, const ProjectOutcome& outcome) {
  switch (outcome.refusal) {
    case ProjectOutcome::Refusal::NoDraft:
      return Say(language, Message::kRefused,
                 {Say(language, Message::kNoDraftInProject, {project.folder})});
    case ProjectOutcome::Refusal::NoTexts: return Say(language, Message::kRefusedNoTexts);
    case ProjectOutcome::Refusal::Draft: break;
  }
  // The reason comes first because it can be put in the user's language; detail is inserted as it
  // stands.
  if (outcome.reason) return Say(language, Message::kRefused, {outcome.reason->In(language)});
  return Say(language, Message::kRefused, {outcome.detail});
}

}  // namespace

std::string OutcomeText(Language language, const Project& project, const ProjectOutcome& outcome) {
  using Kind = ProjectOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Exported: {
      // Only exactly 1 takes the singular, so 0 captions are worded as a plural.
      std::string text = Say(
          language, outcome.captions == 1 ? Message::kCaptionWritten : Message::kCaptionsWritten,
          {std::to_string(outcome.captions), outcome.file});
      if (outcome.segmentsLeftOut > 0) {
        text += Say(language, Message::kLeftOutAside, {std::to_string(outcome.segmentsLeftOut)});
      }
      if (outcome.copy) {
        text += Say(language, Message::kFromPlaintextCopy,
                    {outcome.copy->path, LastChangeShown(outcome.copy->modified)});
      }
      return text;
    }
    case Kind::Skipped: return SkippedText(language, outcome);
    case Kind::Encrypted:
      return Say(language, Message::kEncryptedOutcome,
                 {Say(language, Message::kEncryptedAdviceShort)});
    case Kind::Refused: return RefusedText(language, project, outcome);
    case Kind::Failed: break;
  }
  // Reached by Failed alone, as the other kinds return above. Unlike a refusal, the reason stands
  // here without a sentence around it.
  return outcome.reason ? outcome.reason->In(language) : outcome.detail;
}

std::string SummaryText(Language language, const BatchTally& tally) {
  const std::size_t projects = tally.Projects();
  std::string line = Say(language, projects == 1 ? Message::kProject : Message::kProjects,
                         {std::to_string(projects)});
  // Written without the zero test in add, so a batch that exported nothing still says so.
  line += Say(language, Message::kExportedCount, {std::to_string(tally.exported)});
  // With 1 encrypted and 0 skipped, the first adds its part and the second leaves the line
  // unchanged.
  const auto add = [&](std::size_t number, Message message) {
    if (number > 0) line += Say(language, message, {std::to_string(number)});
  };
  add(tally.encrypted, Message::kEncryptedCount);
  add(tally.skipped, Message::kSkippedCount);
  add(tally.refused, Message::kRefusedCount);
  add(tally.failed, Message::kFailedCount);
  return line;
}

std::string ForbiddenOutputText(Language language, const std::string& outputFolder,
                                const ForbiddenOutput& forbidden) {
  // Both messages take the same arguments in the same order: the output folder, then the folder
  // that forbids it.
  return Say(
      language,
      forbidden.draftFolder ? Message::kOutputInDraftFolder : Message::kOutputIsProjectFolder,
      {outputFolder, forbidden.folder});
}

}  // namespace tekora
