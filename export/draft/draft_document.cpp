#include "export/draft/draft_document.h"

#include <cstring>
#include <optional>

#include "export/base/export_error.h"
#include "export/base/platform.h"
#include "export/base/std_compat.h"

namespace tekora {
namespace {

// Drafts are read whole; their length must fit a signed 32-bit count.
constexpr std::uint64_t kLargestDraft = 0x7FFFFFFF;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

DraftStatus DraftDocument::Load(const std::string& path, DraftVisitor& visitor,
                                const EncodingSink& onEncoding, DraftNumber number) {
  shape_ = DraftShape::NotJson;
  encrypted_ = false;
  identity_.reset();
  if (!platform::IsExistingFile(path)) return DraftStatus::Missing;
  std::optional<platform::File> draft = platform::File::OpenForReading(path);
  if (!draft) {
    notOpened_ = platform::LastFailure();
    return DraftStatus::NotOpened;
  }
  identity_ = draft->Identity();

  const std::uint64_t size = draft->Size();
  if (size > kLargestDraft) {
    throw ReadError(Quoted(path) + " has " + std::to_string(size) +
                        " bytes; drafts of 2 GiB or more cannot be read",
                    {Message::kDraftTooLarge, {path, std::to_string(size)}});
  }
  size_ = static_cast<std::size_t>(size);
  if (size_ + kJsonPadding > capacity_) {  // else the last draft's room is used again
    bytes_.reset();
    capacity_ = 0;
    bytes_ = UninitializedArray<char[]>(size_ + kJsonPadding);
    capacity_ = size_ + kJsonPadding;
  }
  const std::size_t got = draft->ReadAll(bytes_.get(), size_);
  if (got < size_) {
    throw ReadError(
        "Stream read error: " + Quoted(path) + " ended after " + std::to_string(got) + " of " +
            std::to_string(size_) + " bytes",
        {Message::kCannotRead, {path}, Note::Kind::Aside, {{Message::kReasonEndedEarly}}});
  }
  std::memset(bytes_.get() + size_, 0, kJsonPadding);
  draft.reset();

  const std::string_view bytes(bytes_.get(), size_);
  const DraftEncoding encoding = DetectEncoding(bytes);
  if (onEncoding) onEncoding(encoding);
  if (encoding != DraftEncoding::Utf8) return DraftStatus::NotJson;

  const std::size_t mark = Utf8MarkLength(bytes);
  // A nested draft is told into a visitor that holds the draft around it: the walk must never
  // start again (as it does after rewriting an unpaired surrogate), so they are rewritten first.
  if (number != 0) RepairUnpairedSurrogates(bytes_.get() + mark, size_ - mark);
  shape_ = json_.Parse(bytes_.get() + mark, size_ - mark, visitor, number);
  switch (shape_) {
    case DraftShape::NotJson:
      // A parsed draft has passed the reader's own UTF-8 check; a refused one may have been
      // refused for its encoding, which is an error of its own rather than a JSON refusal.
      if (!IsValidUtf8(bytes)) {
        throw EncodingError(Quoted(path) + " is not valid UTF-8 text",
                            {Message::kDraftNotText, {path}});
      }
      encrypted_ = tekora::LooksEncrypted(bytes);
      return DraftStatus::NotJson;
    case DraftShape::NotObject: return DraftStatus::NotObject;
    case DraftShape::NoTexts:
    case DraftShape::Texts: break;
  }
  return DraftStatus::Object;
}

}  // namespace tekora
