// A draft file read whole into memory and parsed: the steps every use of a draft shares, from
// the file's name to its JSON.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "export/draft/draft_encoding.h"
#include "export/draft/draft_json.h"
#include "export/base/platform.h"

namespace tekora {

// How far reading a draft got.
enum class DraftStatus {
  Missing,    // no file of that name (an empty name, or a folder, counts as such)
  NotOpened,  // there, but it cannot be opened for reading
  NotJson,    // read, but not UTF-8 text holding exactly one JSON value
  NotObject,  // one JSON value, but not an object
  Object,     // a JSON object; see Shape()
};

class DraftDocument {
 public:
  // Called with the draft's encoding once it is read, before it is parsed.
  using EncodingSink = std::function<void(DraftEncoding)>;

  // Reads and parses the draft at `path`, telling `visitor` what the reader finds; a document
  // loads one draft after another in the memory of the first. A compound clip's nested draft read
  // from a file of its own is told as draft number `number`. Throws an ExportError when the draft
  // cannot be read to its end or is not valid UTF-8, and std::bad_alloc when memory runs out.
  DraftStatus Load(const std::string& path, DraftVisitor& visitor,
                   const EncodingSink& onEncoding = {}, DraftNumber number = 0);

  // After Load gave Object: NoTexts or Texts.
  DraftShape Shape() const noexcept { return shape_; }
  // After Load gave Object: whether it has the `materials` and `tracks` of every editor's draft.
  bool LooksLikeDraft() const noexcept { return json_.LooksLikeDraft(); }
  // The draft's size in bytes, once read.
  std::size_t Size() const noexcept { return size_; }
  // After Load gave Object: the draft's own name, empty when it has none.
  const std::string& Name() const noexcept { return json_.Name(); }
  // After Load gave NotJson: whether the text looks like a draft the editor encrypted.
  bool LooksEncrypted() const noexcept { return encrypted_; }
  // After Load gave NotOpened: why the system would not open it.
  const Reason& NotOpenedBecause() const noexcept { return notOpened_; }
  // Lets go of the reader's memory (its index of the draft, four bytes a byte, and the walk's
  // lists), which the next Load makes again: for a run that needs the room once the draft is read.
  void ReleaseReader() { json_.ReleaseReader(); }
  // Once the draft was opened: which file it is, so that nothing is ever written over it.
  const std::optional<platform::FileIdentity>& Identity() const noexcept { return identity_; }

 private:
  std::unique_ptr<char[]> bytes_;  // the draft, then kJsonPadding zero bytes for the JSON reader
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // of bytes_, kept from one draft to the next
  DraftJson json_;
  DraftShape shape_ = DraftShape::NotJson;
  bool encrypted_ = false;
  Reason notOpened_;
  std::optional<platform::FileIdentity> identity_;
};

}  // namespace tekora
