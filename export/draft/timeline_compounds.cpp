/*
 * Puts the captions of drafts nested in compound clips onto the main timeline. A walk over the
 * draft first records drafts, entries, clips and text segments here; PlaceCompoundClips then
 * follows the clips depth first from draft 0. Each clip placed becomes a node holding its time
 * mapping and the index of the node around it, so a nested time reaches the main timeline by
 * climbing the parents. Captions are cut and mapped on that climb into mapped_, and WordsOf later
 * sends word times up the same chain. Reading a nested draft's file can add to the recorded lists
 * in the middle of the walk, so indices and copies are used across it.
 */
#include "export/draft/timeline_compounds.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace tekora {

// The subtraction is unsigned, so a `t` before sourceStart would wrap to a huge offset. Example:
// sourceStart 1000000, targetStart 5000000 and speed 2 take t = 4000001 to an offset of 1500000.5,
// rounded to 1500001, and so to 6500001.
std::optional<std::uint64_t> ClipMapping::Map(std::uint64_t t) const {
  // Long double keeps a quotient of up to 2^53 microseconds exact enough to round right.
  const long double offset = static_cast<long double>(t - sourceStart) / speed;
  // Written as a negation so that NaN is turned down too; it also keeps llroundl within its range.
  if (!(offset <= static_cast<long double>(kLatestTime))) return std::nullopt;
  const auto rounded = static_cast<std::uint64_t>(std::llroundl(offset));  // halves away from 0
  // Compares with the room left after targetStart instead of adding first, so the sum cannot wrap.
  if (rounded > kLatestTime - std::min(targetStart, kLatestTime)) return std::nullopt;
  return targetStart + rounded;
}

// Climbs from the innermost clip outwards: the result of one mapping is a time of the draft around
// it, and so the input of the next. With kNoClip, `t` comes back unchanged.
std::optional<std::uint64_t> TimelineCollector::Compounds::MapClamped(std::uint32_t node,
                                                                      std::uint64_t t) const {
  for (; node != kNoClip; node = nodes[node].parent) {
    const ClipMapping& mapping = nodes[node].mapping;
    const std::optional<std::uint64_t> mapped =
        mapping.Map(std::clamp(t, mapping.sourceStart, mapping.sourceEnd));
    if (!mapped) return std::nullopt;
    t = *mapped;
  }
  return t;
}

// Made on first use, so compounds_ stays null for a draft that records nothing of the kind;
// PlaceCompoundClips tests for that.
TimelineCollector::Compounds& TimelineCollector::CompoundData() {
  if (!compounds_) compounds_ = std::make_unique<Compounds>();
  return *compounds_;
}

// The number is the new draft's index in `drafts`. That list starts with one element for draft 0,
// so the first nested draft gets 1. Growing the list may move its elements: hold no reference to a
// Draft across this call.
DraftNumber TimelineCollector::NestedDraft(DraftNumber /*parent*/) {
  Compounds& compounds = CompoundData();
  compounds.drafts.emplace_back();
  return static_cast<DraftNumber>(compounds.drafts.size() - 1);
}

void TimelineCollector::DraftDuration(DraftNumber draft, std::uint64_t duration) {
  if (draft == 0) {
    duration_ = duration;
    return;
  }
  // at() throws std::out_of_range for a number NestedDraft did not give out.
  CompoundData().drafts.at(draft).duration = duration;
}

void TimelineCollector::Compound(const CompoundEntry& entry) {
  CompoundData().entries.push_back({entry.draft, Keep(entry.id), Keep(entry.combinationId),
                                    Keep(entry.filePath), entry.combination, entry.nested,
                                    entry.nestedDraft});
}

void TimelineCollector::CompoundVideo(DraftNumber draft, std::string_view id) {
  CompoundData().videos.push_back({draft, Keep(id)});
}

void TimelineCollector::Clip(const ClipSegment& segment) {
  Compounds& compounds = CompoundData();
  // The references of all clips share one list, and a clip keeps only its first index and count.
  // The index must be taken before they are appended.
  const auto refsBegin = static_cast<std::uint32_t>(compounds.refs.size());
  for (const std::string_view ref : segment.refs) compounds.refs.push_back(Keep(ref));
  // The clip's index is the list's size before the clip is added, so this must come before the
  // push_back below.
  compounds.drafts.at(segment.draft)
      .clips.push_back(static_cast<std::uint32_t>(compounds.clips.size()));
  compounds.clips.push_back({segment.draft, Keep(segment.materialId), refsBegin,
                             static_cast<std::uint32_t>(segment.refs.size()), segment.target,
                             segment.sourceGiven, segment.source, segment.speed,
                             segment.speedUnusable});
}

// Numbers the text tracks of a nested draft from 1 without gaps, whatever their index among all
// its tracks: segments from tracks 2, 2 and 5 get 1, 1 and 2. MapSegments later shifts these
// numbers behind the tracks already numbered.
void TimelineCollector::KeepNestedSegment(const TextSegment& segment,
                                          std::optional<ScreenPoint> position) {
  Compounds& compounds = CompoundData();
  Compounds::Draft& draft = compounds.drafts.at(segment.draft);
  // Segments come in track order.
  if (draft.textTracks == 0 || draft.lastTrack != segment.track) {
    ++draft.textTracks;
    draft.lastTrack = segment.track;
  }
  compounds.segments.push_back({IdHash(segment.materialId, segment.draft), Keep(segment.materialId),
                                segment.start, segment.duration, draft.textTracks, segment.draft,
                                position});
  // The draft keeps a pointer, so a segment must stay where it is while the list grows.
  draft.segments.push_back(&compounds.segments.back());
}

// Appends the caption's words with their times on the main timeline, held within `start` and
// `end`, the caption's own shown times; `start` must not exceed `end`. `node` is the clip that
// shows the caption, or kNoClip for one of the main draft.
void TimelineCollector::WordsOf(const Material& material, const Placed& segment, std::uint32_t node,
                                std::uint64_t start, std::uint64_t end,
                                std::vector<TimedWord>& words) const {
  const MaterialWords& kept = materialWords_[material.order];
  const std::string_view caption = Text(material.caption);
  const std::uint64_t segmentEnd = segment.start + segment.duration;
  for (std::uint32_t i = 0; i < kept.count; ++i) {
    const AlignedWord& word = words_[kept.first + i];
    // A word's text runs to the start of the next word, and the last one's to the caption's end,
    // so the pieces join up to the whole caption. In "Hi, you", with words at 0 and 4, they are
    // "Hi, " and "you".
    const std::size_t textEnd = i + 1 < kept.count ? words_[kept.first + i + 1].at : caption.size();
    // Each time clipped to the segment, then (in a compound clip) to each clip's source range.
    auto place = [&](std::uint64_t offset) {
      std::uint64_t t = std::min(segment.start + offset, segmentEnd);
      // A time that cannot be mapped falls back to the caption's end.
      if (node != kNoClip) t = compounds_->MapClamped(node, t).value_or(end);
      return std::clamp(t, start, end);
    };
    words.push_back(
        {place(word.start), place(word.end), caption.substr(word.at, textEnd - word.at)});
  }
}

// Places the clips of one draft after another, depth first along the timeline.
class TimelineCollector::Compounds::Placer {
 public:
  // Dereferences compounds_, which must exist by now. `files` may be null: then only embedded
  // drafts can be placed.
  Placer(TimelineCollector& timeline, NestedDraftFiles* files, std::vector<Note>& notes,
         std::size_t mostCaptions)
      : timeline_(timeline),
        compounds_(*timeline.compounds_),
        files_(files),
        notes_(notes),
        mostCaptions_(mostCaptions) {}

  // Missing compounds are counted during the walk and told in a single note, even when the walk
  // ends in a refusal.
  std::optional<Note> Place() {
    std::vector<DraftNumber> within{0};
    std::optional<Note> refusal = PlaceClipsOf(0, kNoClip, within);
    if (missing_ > 0) {
      notes_.push_back({Message::kCompoundMissing, {std::to_string(missing_)}});
    }
    return refusal;
  }

 private:
  // The clips of `draft`, shown through `node`; `within` holds the drafts around it, itself last.
  std::optional<Note> PlaceClipsOf(DraftNumber draft, std::uint32_t node,
                                   std::vector<DraftNumber>& within) {
    // A copy: reading a nested draft's file adds drafts, and moves this list.
    std::vector<std::uint32_t> ordered = compounds_.drafts[draft].clips;
    // Clips with equal starts keep the order they were read in.
    std::stable_sort(ordered.begin(), ordered.end(), [&](std::uint32_t a, std::uint32_t b) {
      return StartOf(compounds_.clips[a]) < StartOf(compounds_.clips[b]);
    });
    for (const std::uint32_t index : ordered) {
      // A copy as well, since NestedDraftOf may read a file that appends to `clips`.
      const Clip clip = compounds_.clips[index];
      const std::optional<std::uint32_t> entry = EntryOf(clip);
      if (!entry) {
        if (IsCompoundVideo(clip)) ++missing_;
        continue;
      }
      const std::optional<DraftNumber> nested = NestedDraftOf(*entry);
      if (!nested) continue;
      const std::string id(timeline_.Text(compounds_.entries[*entry].id));
      // `within` includes the main draft, so its size is the nesting level this clip would open.
      // With a limit of 2, a clip in the main draft (size 1) and one inside that (size 2) pass,
      // and the next level is refused.
      if (within.size() > kDeepestNestedDraft) {
        return Note{Message::kCompoundTooDeep, {std::to_string(kDeepestNestedDraft)}};
      }
      // Only the drafts around the clip are searched: one draft may be placed many times side by
      // side, but not inside itself.
      if (std::find(within.begin(), within.end(), *nested) != within.end()) {
        return Note{Message::kCompoundHoldsItself, {id}};
      }
      const std::optional<ClipMapping> mapping = MappingOf(clip, *entry, *nested);
      if (!mapping) continue;
      // The node's index, taken before it is added. A parent is thus always added before its
      // children, and the climb through parents ends.
      const auto placed = static_cast<std::uint32_t>(compounds_.nodes.size());
      compounds_.nodes.push_back({*mapping, node});
      if (std::optional<Note> refusal = MapSegments(*nested, placed)) return refusal;
      within.push_back(*nested);
      std::optional<Note> refusal = PlaceClipsOf(*nested, placed, within);
      within.pop_back();
      if (refusal) return refusal;
    }
    return std::nullopt;
  }

  // A clip without a target sorts as if at 0; MappingOf turns it down later.
  static std::uint64_t StartOf(const Clip& clip) { return clip.target ? clip.target->start : 0; }

  // The drafts entry a clip places: by its material (a video whose id is the compound's
  // combination_id), else by its references (which list the compound's id).
  std::optional<std::uint32_t> EntryOf(const Clip& clip) {
    IndexEntries();
    const auto find = [&](const std::map<Key, std::uint32_t>& index,
                          std::string_view id) -> std::optional<std::uint32_t> {
      // An empty id stands for no id and must match nothing.
      if (id.empty()) return std::nullopt;
      const auto found = index.find(Key{clip.draft, std::string(id)});
      if (found == index.end()) return std::nullopt;
      return found->second;
    };
    if (auto entry = find(byCombination_, timeline_.Text(clip.materialId))) return entry;
    for (std::uint32_t i = 0; i < clip.refsCount; ++i) {
      if (auto entry = find(byId_, timeline_.Text(compounds_.refs[clip.refsBegin + i]))) {
        return entry;
      }
    }
    return std::nullopt;
  }

  bool IsCompoundVideo(const Clip& clip) {
    // The set is rebuilt when its size differs from the list's, as after a file read has added
    // videos.
    if (videos_.size() != compounds_.videos.size()) {
      videos_.clear();
      for (const Video& video : compounds_.videos) {
        videos_.insert({video.draft, std::string(timeline_.Text(video.id))});
      }
    }
    return videos_.count({clip.draft, std::string(timeline_.Text(clip.materialId))}) > 0;
  }

  // Entries of the files read since are indexed too; of an id given twice, the first counts.
  void IndexEntries() {
    // Entries are only ever appended, so indexing goes on from where the last call stopped.
    for (; indexed_ < compounds_.entries.size(); ++indexed_) {
      const Entry& entry = compounds_.entries[indexed_];
      if (!entry.combination) continue;
      const auto index = static_cast<std::uint32_t>(indexed_);
      const std::string_view combination = timeline_.Text(entry.combinationId);
      const std::string_view id = timeline_.Text(entry.id);
      if (!combination.empty()) {
        byCombination_.try_emplace(Key{entry.draft, std::string(combination)}, index);
      }
      if (!id.empty()) byId_.try_emplace(Key{entry.draft, std::string(id)}, index);
    }
  }

  // The entry's nested draft: the one it holds, or the one its file holds (read once).
  std::optional<DraftNumber> NestedDraftOf(std::uint32_t index) {
    // The empty result goes in first, so a failure is remembered like a success: the file is not
    // read again and its note is not repeated.
    const auto [known, added] = nestedOf_.try_emplace(index);
    if (!added) return known->second;
    // A copy, because Read may add entries and move the list. The reference to the result below
    // can stay, since a std::map does not move its elements.
    const Entry entry = compounds_.entries[index];
    const std::string id(timeline_.Text(entry.id));
    std::optional<DraftNumber>& nested = known->second;
    if (entry.nested == CompoundEntry::Nested::Embedded) {
      nested = entry.nestedDraft;
      return nested;
    }
    const std::string filePath(timeline_.Text(entry.filePath));
    if (filePath.empty() || files_ == nullptr) {
      notes_.push_back({entry.nested == CompoundEntry::Nested::NotObject
                            ? Message::kCompoundDraftNotObject
                            : Message::kCompoundNoDraft,
                        {id}});
      return nested;
    }
    const NestedFile file = files_->Read(filePath, timeline_);
    switch (file.outcome) {
      case NestedFile::Outcome::Read: nested = file.draft; break;
      case NestedFile::Outcome::Missing:
        notes_.push_back({Message::kCompoundFileMissing, {id, file.path}});
        break;
      case NestedFile::Outcome::Outside:
        notes_.push_back({Message::kCompoundFileOutside, {id, file.path}});
        break;
      case NestedFile::Outcome::NotDraft:
        notes_.push_back({Message::kCompoundFileNotDraft, {id, file.path}});
        break;
    }
    return nested;
  }

  // Where the clip shows its nested draft; nothing, with a note, when it cannot be played.
  std::optional<ClipMapping> MappingOf(const Clip& clip, std::uint32_t entry, DraftNumber nested) {
    const std::string id(timeline_.Text(compounds_.entries[entry].id));
    const double speed = clip.speed.value_or(1);
    // The negated test catches NaN as well as zero and negative speeds, which Map could not divide
    // by.
    if (clip.speedUnusable || !(speed > 0) || !std::isfinite(speed)) {
      NoteOnce(Message::kCompoundSpeed, entry,
               {id, clip.speedUnusable ? std::string("?") : SpeedShown(speed)});
      return std::nullopt;
    }
    if (!clip.target || (clip.sourceGiven && !clip.source)) {
      NoteOnce(Message::kCompoundNoTimeRange, entry, {id});
      return std::nullopt;
    }
    TimeRange source{0, 0};
    if (clip.source) {
      source = *clip.source;
    } else {  // none given: the clip shows its draft from the start, at its speed
      // Example: a target of 4 seconds at speed 1.5 shows the first 6 seconds of the nested draft.
      const long double length = static_cast<long double>(clip.target->duration) * speed;
      source.duration = length < static_cast<long double>(kLatestTime)
                            ? static_cast<std::uint64_t>(std::llroundl(length))
                            : kLatestTime;
    }
    const std::optional<std::uint64_t>& duration = compounds_.drafts[nested].duration;
    // Only a note: the clip is still placed with its full source range.
    if (duration && source.start + source.duration > *duration) {
      NoteOnce(Message::kCompoundBeyondItsDraft, entry, {id});
    }
    return ClipMapping{clip.target->start, source.start,
                       std::min(source.start + source.duration, kLatestTime), speed};
  }

  // std::to_string gives six decimals: "1.500000" becomes "1.5", and "2.000000" becomes "2." and
  // then "2".
  static std::string SpeedShown(double speed) {
    std::string text = std::to_string(speed);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
  }

  // One note for each message and entry, however many clips place that entry.
  void NoteOnce(Message message, std::uint32_t entry, std::vector<std::string> arguments) {
    if (noted_.insert({message, entry}).second) {
      notes_.push_back({message, std::move(arguments)});
    }
  }

  // The nested draft's captions through the clip `node`: cut to the part of the draft each clip
  // around it shows (left out when they lie wholly outside it), and mapped onto the timeline.
  std::optional<Note> MapSegments(DraftNumber draft, std::uint32_t node) {
    Draft& nested = compounds_.drafts[draft];
    // Track numbers are given at the first placing and shared by later clips of the same draft.
    // With 2 main tracks, a first nested draft of 3 text tracks gets 3 to 5, and the next starts
    // at 6.
    if (nested.firstTrackNumber == 0 && nested.textTracks > 0) {
      nested.firstTrackNumber = timeline_.mainTracks_ + timeline_.nestedTracks_ + 1;
      timeline_.nestedTracks_ += nested.textTracks;
    }
    // Checked before mapping, with all the draft's segments counted even if some are then cut
    // away. Nodes count too, which also bounds clips whose drafts hold no captions.
    if (compounds_.nodes.size() + timeline_.mapped_.size() + nested.segments.size() >
        mostCaptions_) {
      return Note{Message::kCompoundTooMany, {std::to_string(mostCaptions_)}};
    }
    for (const Placed* segment : nested.segments) {
      std::uint64_t start = segment->start;
      std::uint64_t end = segment->start + segment->duration;
      bool shown = true, mapped = true;
      for (std::uint32_t at = node; at != kNoClip && shown && mapped;
           at = compounds_.nodes[at].parent) {
        const ClipMapping& mapping = compounds_.nodes[at].mapping;
        // Example: a caption from 3 to 7 seconds, under a clip with source 5 to 10, target start
        // 20 and speed 2, is cut to 5 to 7 and shows from 20 to 21.
        const std::uint64_t from = std::max(start, mapping.sourceStart);
        const std::uint64_t to = std::min(end, mapping.sourceEnd);
        // A caption of no length is kept when it lies in the range, edges included; a longer one
        // that only touches an edge is not shown.
        shown = from < to || (from == to && start == end);
        if (!shown) break;
        const std::optional<std::uint64_t> mappedFrom = mapping.Map(from);
        const std::optional<std::uint64_t> mappedTo = mapping.Map(to);
        mapped = mappedFrom && mappedTo;
        if (mapped) {
          start = *mappedFrom;
          end = *mappedTo;
        }
      }
      if (!shown) continue;
      if (!mapped) {
        // Its time would lie beyond kLatestTime: the caption is counted, and the others go on.
        ++timeline_.mappedLeftOut_;
        continue;
      }
      timeline_.mapped_.push_back(
          {start, end, nested.firstTrackNumber + segment->track - 1, node, segment});
    }
    return std::nullopt;
  }

  // Ids are looked up within one draft, so the same id in two drafts does not clash.
  struct Key {
    DraftNumber draft;
    std::string id;
    bool operator<(const Key& other) const {
      return draft != other.draft ? draft < other.draft : id < other.id;
    }
  };

  TimelineCollector& timeline_;
  Compounds& compounds_;
  NestedDraftFiles* files_;
  std::vector<Note>& notes_;
  std::size_t mostCaptions_;
  std::size_t indexed_ = 0;
  std::map<Key, std::uint32_t> byCombination_, byId_;
  std::set<std::pair<DraftNumber, std::string>> videos_;
  // By entry index; an empty value means the draft was tried and could not be had.
  std::map<std::uint32_t, std::optional<DraftNumber>> nestedOf_;
  std::set<std::pair<Message, std::uint32_t>> noted_;
  std::size_t missing_ = 0;
};

std::optional<Note> TimelineCollector::PlaceCompoundClips(NestedDraftFiles* files,
                                                          std::vector<Note>& notes,
                                                          std::size_t mostCaptions) {
  // Results are reset before the early return, so a repeated call leaves nothing of the last one
  // behind.
  mapped_.clear();
  nestedTracks_ = 0;
  mappedLeftOut_ = 0;
  if (!compounds_ || compounds_->clips.empty()) return std::nullopt;
  compounds_->nodes.clear();
  // 0 marks a draft as not yet numbered; without this, numbers from an earlier call would be kept.
  for (Compounds::Draft& draft : compounds_->drafts) draft.firstTrackNumber = 0;
  std::optional<Note> refusal = Compounds::Placer(*this, files, notes, mostCaptions).Place();
  if (refusal) {
    // A refusal leaves no half-placed captions.
    mapped_.clear();
    return refusal;
  }
  // By start; equal starts keep the tracks' order, then the order the clips were placed in.
  std::stable_sort(mapped_.begin(), mapped_.end(), [](const Mapped& a, const Mapped& b) {
    return a.start != b.start ? a.start < b.start : a.track < b.track;
  });
  return std::nullopt;
}

}  // namespace tekora
