/*
 * Turns a run's result into translated notes in a fixed order, each flagged as a problem or a
 * remark. A run that does not follow the timeline returns early with at most two. Otherwise the
 * run's own notes and the fps remark come first, then what stopped it, then track counts and what
 * was left out.
 */
#include "export/captions/result_notes.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace tekora {
namespace {

// Only for the runs that choose among tracks or shape cues: a default run says nothing of them.
// Old drafts hold a text track per caption, so the first few tell enough.
void AddTrackCounts(const ExportResult& result, Language language, std::vector<ResultNote>& notes) {
  constexpr std::size_t kMostListed = 20;
  const std::size_t listed = std::min(result.textTracks.size(), kMostListed);
  for (std::size_t i = 0; i < listed; ++i) {
    const TextTrack& track = result.textTracks[i];
    notes.push_back({false, Say(language, Message::kTextTrackCount,
                                {std::to_string(track.number), std::to_string(track.captions)})});
  }
  // With 23 tracks, 20 get a note each and one more note counts the other 3.
  if (result.textTracks.size() > listed) {
    notes.push_back({false, Say(language, Message::kMoreTextTracks,
                                {std::to_string(result.textTracks.size() - listed)})});
  }
}

}  // namespace

std::vector<ResultNote> NotesOf(const ExportResult& result, const ExportOptions& options,
                                Language language) {
  std::vector<ResultNote> notes;
  // The views in `args` may point at temporaries of the calling statement, so the text is built
  // before it ends.
  const auto note = [&](Message message, std::initializer_list<std::string_view> args) {
    notes.push_back({false, Say(language, message, args)});
  };
  const auto problem = [&](const Note& said) { notes.push_back({true, said.In(language)}); };
  if (!options.FollowsTimeline()) {  // the classic run's own lines say the rest
    if (result.encrypted) problem({Message::kEncryptedAdvice});
    // Presence is tested, not the value: a count of 0 is still told.
    if (result.captionsInOtherForm) {
      note(Message::kClassicFoundOnlyEmptyLines, {std::to_string(*result.captionsInOtherForm)});
    }
    return notes;
  }
  for (const Note& found : result.notes) notes.push_back({false, found.In(language)});
  if (result.unusableFps) note(Message::kUnusableFps, {*result.unusableFps});
  if (result.refusal) problem(*result.refusal);
  if (result.encrypted) problem({Message::kEncryptedAdvice});
  // A failure is told only when the outcome is Failed too.
  if (result.outcome == ExportOutcome::Failed && result.failure) problem(*result.failure);
  if (options.shaping.Any() && result.textTracks.size() > 1) {
    AddTrackCounts(result, language, notes);
  }
  if (result.segmentsLeftOut > 0) {
    note(Message::kSegmentsLeftOut, {std::to_string(result.segmentsLeftOut)});
  }
  // Only an exported run is called empty; one that stopped also may have 0 captions.
  if (result.outcome == ExportOutcome::Exported && result.captions == 0) {
    note(Message::kEmptyTimeline, {});
  }
  return notes;
}

}  // namespace tekora
