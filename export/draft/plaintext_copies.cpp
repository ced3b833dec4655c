/*
 * Looks up a fixed list of file names next to a draft and sorts the hits by change time; loading
 * then takes the first that parses as a draft, so it relies on that order.
 */
#include "export/draft/plaintext_copies.h"

#include <algorithm>

#include "export/base/export_error.h"
#include "export/base/platform.h"
#include "export/base/path_text.h"

namespace tekora {

std::vector<PlaintextCopy> PlaintextCopiesBeside(const std::string& draftPath) {
  // The names peers have seen the editor leave, in no order of preference: the newest counts.
  constexpr const char* kNames[] = {"draft_content.json.bak", "draft_info.json.bak",
                                    "template-2.tmp",         "template.tmp",
                                    "template.json",          "template.json.bak"};
  std::vector<PlaintextCopy> copies;
  const std::string folder(platform::ParentOf(draftPath));
  // For a bare file name the folder is empty: "." serves the containment check, while the paths
  // stay bare names.
  const std::string in = folder.empty() ? std::string(".") : folder;
  for (const char* name : kNames) {
    const std::string path = folder.empty() ? std::string(name) : platform::JoinPath(folder, name);
    if (platform::FactsOf(path).kind != platform::PathFacts::Kind::File) continue;
    if (!LiesWithin(path, in)) continue;
    // An unreadable time counts as 0, so such a copy sorts behind those changed after 1970.
    copies.push_back({path, platform::ModifiedTime(path).value_or(0)});
  }
  // Stable, so copies with equal times keep the order of kNames.
  std::stable_sort(
      copies.begin(), copies.end(),
      [](const PlaintextCopy& a, const PlaintextCopy& b) { return a.modified > b.modified; });
  return copies;
}

std::optional<PlaintextCopy> LoadPlaintextCopy(const std::vector<PlaintextCopy>& copies,
                                               DraftDocument& document, DraftVisitor& visitor) {
  for (const PlaintextCopy& copy : copies) {
    visitor.Restart();
    try {
      if (document.Load(copy.path, visitor) == DraftStatus::Object && document.LooksLikeDraft()) {
        return copy;
      }
    } catch (const ExportError&) {  // cut short, or not UTF-8: the next copy may do
    }
  }
  // The last copy refused may already have passed values to the visitor.
  visitor.Restart();
  return std::nullopt;
}

}  // namespace tekora
