// The plaintext copies the editor leaves beside a draft it has encrypted (draft_content.json.bak,
// template-2.tmp, ...): only ever read, never written, renamed or removed. This is no decryption:
// the encrypted draft's bytes are not looked at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/draft/draft_document.h"

namespace tekora {

struct PlaintextCopy {
  std::string path;
  std::int64_t modified = 0;  // microseconds since 1970
};

// The copies beside `draftPath` in its folder, newest first: files of the editor's names, inside
// that folder (a link leading out of it is not followed).
std::vector<PlaintextCopy> PlaintextCopiesBeside(const std::string& draftPath);

// Reads the newest of `copies` (PlaintextCopiesBeside's) that is a plaintext draft (a JSON object
// with `materials` and `tracks`) into `visitor` through `document`; nothing when none is. The
// visitor is restarted before each copy tried.
std::optional<PlaintextCopy> LoadPlaintextCopy(const std::vector<PlaintextCopy>& copies,
                                               DraftDocument& document, DraftVisitor& visitor);

}  // namespace tekora
