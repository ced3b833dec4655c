/*
 * Copies the text into a global memory block before opening the clipboard, so a failed allocation
 * leaves the old contents untouched and the clipboard is held open only briefly. Scoped owners
 * undo each step on an early return: the clipboard is closed first, then the block is freed.
 */
#include "win/clipboard.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace tekora::win {
namespace {

struct GlobalFreer {
  void operator()(HGLOBAL memory) const noexcept { ::GlobalFree(memory); }
};
// Memory for the clipboard: the clipboard owns it once SetClipboardData has taken it.
using GlobalMemory = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, GlobalFreer>;

class OpenClipboard {
 public:
  explicit OpenClipboard(HWND owner) noexcept : open_(::OpenClipboard(owner) != FALSE) {}
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;
  ~OpenClipboard() {
    if (open_) ::CloseClipboard();
  }
  explicit operator bool() const noexcept { return open_; }

 private:
  bool open_;
};

}  // namespace

bool SetClipboardText(HWND owner, std::wstring_view text) {
  // One unit more for the NUL that ends CF_UNICODETEXT: "abc" takes 4 units, 8 bytes.
  // SetClipboardData needs movable memory.
  GlobalMemory memory(::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
  if (!memory) return false;
  auto* characters = static_cast<wchar_t*>(::GlobalLock(memory.get()));
  if (characters == nullptr) return false;
  std::memcpy(characters, text.data(), text.size() * sizeof(wchar_t));
  characters[text.size()] = L'\0';
  ::GlobalUnlock(memory.get());
  const OpenClipboard clipboard(owner);
  if (!clipboard || !::EmptyClipboard()) return false;
  // On failure the block is still ours and is freed on return, so ownership is given up only after
  // this check.
  if (::SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return false;
  static_cast<void>(memory.release());  // the clipboard's now
  return true;
}

}  // namespace tekora::win
