// The nested drafts that compound clips name by a file (draft_file_path) instead of holding them:
// read from the project folder only, links never followed out of it, each file once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "export/draft/draft_document.h"
#include "export/base/platform.h"
#include "export/draft/timeline.h"

namespace tekora {

// The file a draft_file_path names on this system. The editor writes
// "##_draftpath_placeholder_<UUID>_##/subdraft/<id>/draft_content.json", the placeholder standing
// for the project folder; a relative path is relative to the project folder too.
std::string NestedDraftPath(std::string_view filePath, const std::string& projectFolder);

class CompoundDraftFiles : public NestedDraftFiles {
 public:
  // `draft` is the draft being read (whose file is number 0); the files are read into `document`.
  CompoundDraftFiles(std::string projectFolder, std::optional<platform::FileIdentity> draft,
                     DraftDocument& document);

  NestedFile Read(std::string_view filePath, TimelineCollector& timeline) override;

  // The bytes of the files read.
  std::size_t BytesRead() const noexcept { return bytesRead_; }

 private:
  std::string projectFolder_;
  DraftDocument& document_;
  std::map<platform::FileIdentity, DraftNumber> read_;
  std::size_t bytesRead_ = 0;
};

}  // namespace tekora
