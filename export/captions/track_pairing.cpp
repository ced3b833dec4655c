// --pair-tracks: each cue, in timeline order, takes as partners the cues of other tracks that
// start during it and overlap it by half the shorter. Looked for one by one, a cue of one track
// would weigh every cue starting during it, and a track whose cues all overlap each other made
// that quadratic: here each track offers only its next cue not yet paired, and an index over
// the timeline finds the first such cue that overlaps enough in a few steps.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "export/captions/cue_shaping.h"
#include "export/captions/line_wrapping.h"

namespace tekora {
namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// For a cue `a` and a cue `b` of positive length that starts during it (a.start <= b.start <
// a.end), Overlap(a, b), "the overlap is at least half the shorter", reads
//   b's middle is no later than a's end:              b.start + b.end <= 2 a.end,
//   or b is no shorter and starts by a's middle:      b.length >= a.length and
//                                                     2 b.start <= a.start + a.end.
// The index keeps, over the cues in timeline order, the smallest start + end and the largest
// length of the cues each track offers, so that the first cue meeting either is found by a
// descent of the tree.
class OfferedCues {
 public:
  // Offering the cues `first`.
  OfferedCues(const std::vector<Cue>& cues, const std::vector<std::uint32_t>& first) : cues_(cues) {
    while (leaves_ < cues.size()) leaves_ *= 2;
    sums_.assign(2 * leaves_, kNone);
    lengths_.assign(2 * leaves_, 0);
    for (const std::uint32_t i : first) {
      sums_[leaves_ + i] = cues[i].start + cues[i].end;
      lengths_[leaves_ + i] = cues[i].end - cues[i].start;
    }
    for (std::size_t node = leaves_; node-- > 1;) Update(node);
  }

  void Offer(std::uint32_t i) {
    if (i == kNoCue) return;
    Set(i, cues_[i].start + cues_[i].end, cues_[i].end - cues_[i].start);
  }
  void Withdraw(std::uint32_t i) { Set(i, kNone, 0); }

  // The first offered cue from `from` on, before `end`, that overlaps `cue` (starting at or after
  // it, and before `end`: the first cue that starts when `cue` ends); kNoCue when none does.
  std::uint32_t FirstOverlapping(const Cue& cue, std::size_t from, std::size_t end,
                                 std::size_t byMiddle) const {
    const std::uint32_t byEnd =
        First(from, end, [&](std::size_t node) { return sums_[node] <= 2 * cue.end; });
    const std::uint32_t longer = First(from, std::min(end, byMiddle), [&](std::size_t node) {
      return lengths_[node] >= cue.end - cue.start;
    });
    return std::min(byEnd, longer);
  }

 private:
  void Set(std::size_t i, std::uint64_t sum, std::uint64_t length) {
    std::size_t node = leaves_ + i;
    sums_[node] = sum;
    lengths_[node] = length;
    for (node /= 2; node >= 1; node /= 2) Update(node);
  }
  void Update(std::size_t node) {
    sums_[node] = std::min(sums_[2 * node], sums_[2 * node + 1]);
    lengths_[node] = std::max(lengths_[2 * node], lengths_[2 * node + 1]);
  }

  // The first leaf in [from, end) whose node `meets`, by the tree's nodes that cover the range
  // from the left.
  template <typename Meets>
  std::uint32_t First(std::size_t from, std::size_t end, Meets&& meets) const {
    if (end - std::min(from, end) <= kFewLeaves) {  // most often: looked at one by one
      for (std::size_t i = from; i < end; ++i) {
        if (meets(leaves_ + i)) return static_cast<std::uint32_t>(i);
      }
      return kNoCue;
    }
    return First(1, 0, leaves_, from, end, meets);
  }
  static constexpr std::size_t kFewLeaves = 16;
  template <typename Meets>
  std::uint32_t First(std::size_t node, std::size_t begin, std::size_t size, std::size_t from,
                      std::size_t end, Meets& meets) const {
    if (begin + size <= from || begin >= end || !meets(node)) return kNoCue;
    if (size == 1) return static_cast<std::uint32_t>(begin);
    const std::size_t half = size / 2;
    const std::uint32_t left = First(2 * node, begin, half, from, end, meets);
    if (left != kNoCue) return left;
    return First(2 * node + 1, begin + half, half, from, end, meets);
  }

  const std::vector<Cue>& cues_;
  std::size_t leaves_ = 1;
  std::vector<std::uint64_t> sums_;     // kNone where no cue is offered
  std::vector<std::uint64_t> lengths_;  // 0 where no cue is offered
};

// Each cue's next cue of positive length on its track, in timeline order; and the first of each
// track.
struct TrackOrder {
  std::vector<std::uint32_t> next;
  std::vector<std::uint32_t> firsts;
};

TrackOrder OrderByTrack(const std::vector<Cue>& cues) {
  std::vector<std::uint32_t> tracks(cues.size());
  for (std::size_t i = 0; i < cues.size(); ++i) {
    // A cue of no length overlaps nothing.
    tracks[i] = cues[i].end > cues[i].start ? cues[i].track : kNoTrack;
  }
  TrackOrder order{NextOfSameTrack(tracks), {}};
  std::vector<bool> follows(cues.size(), false);
  for (const std::uint32_t next : order.next) {
    if (next != kNoCue) follows[next] = true;
  }
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (tracks[i] != kNoTrack && !follows[i]) order.firsts.push_back(static_cast<std::uint32_t>(i));
  }
  return order;
}

bool StartsBefore(const Cue& a, const Cue& b) { return a.start < b.start; }

// The first cue from `from` on that `before` is false for (cues in the order it holds for):
// galloping, since most cues overlap few others.
template <typename Before>
std::size_t FirstNotBefore(const std::vector<Cue>& cues, std::size_t from, Before&& before) {
  std::size_t low = from, step = 1;
  while (low < cues.size() && before(cues[low])) {
    from = low + 1;
    low += step;
    step *= 2;
  }
  const auto begin = cues.begin() + static_cast<std::ptrdiff_t>(from);
  const auto end = cues.begin() + static_cast<std::ptrdiff_t>(std::min(low, cues.size()));
  return static_cast<std::size_t>(std::partition_point(begin, end, before) - cues.begin());
}

}  // namespace

// The paired cues take the places of the first ones in the same vector: every cue before the
// one a group starts from is in an earlier group.
std::vector<Cue> PairTracks(std::vector<Cue> cues, CueTexts& texts, std::size_t* withoutKaraoke) {
  const TrackOrder order = OrderByTrack(cues);
  OfferedCues offered(cues, order.firsts);
  std::vector<bool> taken(cues.size(), false);
  std::vector<std::uint32_t> group, later, counts;
  std::string lines;
  std::size_t paired = 0;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (taken[i]) continue;
    const Cue& leader = cues[i];
    const bool offeredItself = leader.end > leader.start;
    if (offeredItself) {  // the first of its track not yet paired: its track offers the next
      offered.Withdraw(static_cast<std::uint32_t>(i));
      offered.Offer(order.next[i]);
    }
    group.assign(1, static_cast<std::uint32_t>(i));
    later.clear();
    if (offeredItself) {
      // The cues that start during the leader, and those of them that start by its middle.
      const std::size_t end =
          FirstNotBefore(cues, i + 1, [&](const Cue& cue) { return cue.start < leader.end; });
      const std::size_t byMiddle = FirstNotBefore(
          cues, i + 1, [&](const Cue& cue) { return 2 * cue.start <= leader.start + leader.end; });
      for (std::size_t from = i + 1;;) {
        const std::uint32_t j = offered.FirstOverlapping(leader, from, end, byMiddle);
        if (j == kNoCue) break;
        from = j + 1;
        if (cues[j].track == leader.track) continue;  // its own track's next cue
        // One cue of each track: its next is offered once the group is complete.
        group.push_back(j);
        taken[j] = true;
        offered.Withdraw(j);
        later.push_back(order.next[j]);
      }
      for (const std::uint32_t next : later) offered.Offer(next);
    }
    Cue cue = cues[i];
    if (group.size() > 1) {
      // The earlier-listed track's lines first, and its cue's times.
      std::stable_sort(group.begin(), group.end(), [&](std::uint32_t a, std::uint32_t b) {
        return cues[a].track < cues[b].track;
      });
      cue = cues[group.front()];
      lines.assign(cue.text);
      for (std::size_t k = 1; k < group.size(); ++k) lines.append("\n").append(cues[group[k]].text);
      cue.text = texts.Keep(lines);
      counts.clear();
      for (const std::uint32_t k : group) {
        counts.push_back(static_cast<std::uint32_t>(LineCount(cues[k].text)));
      }
      cue.groups = texts.Keep(std::span<const std::uint32_t>(counts));
      for (const std::uint32_t k : group) {
        if (!cues[k].words.empty() && withoutKaraoke != nullptr) ++*withoutKaraoke;
      }
      cue.words = {};
    }
    cues[paired++] = cue;
  }
  cues.resize(paired);
  // Most often still in order: then no sort, and none of its room.
  if (!std::is_sorted(cues.begin(), cues.end(), StartsBefore)) {
    std::stable_sort(cues.begin(), cues.end(), StartsBefore);
  }
  return cues;
}

}  // namespace tekora
