/*
 * Carries out the platform layer's file and system calls with the Win32 API. Paths and texts are
 * UTF-8 for the callers and are converted to or from wide characters at each call. A failed open
 * for reading gives an empty result, while failures to create, measure or read a file are thrown
 * with the system's own reason. Write instead returns how much was stored and hands the reason
 * back beside it.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>

#include "export/export_error.h"
#include "export/platform.h"
#include "export/wide_text.h"

namespace tekora::platform {
namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kLargestTransfer = DWORD{1} << 30;

HANDLE Handle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// The system's own text for an error code, without the line break it ends with.
std::string SystemReason(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // cast of a pointer to the pointer; LocalFree must release it. IGNORE_INSERTS is needed because
  // no arguments are passed for placeholders such as %1.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "System error " + std::to_string(error);
  std::wstring reason(text, length);
  ::LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ')) {
    reason.pop_back();
  }
  return Utf8FromWide(reason);
}

// A link counts as a file when its target can be reached and is not a folder.
bool LinkTargetIsFile(const std::wstring& path) {
  // CreateFileW follows the link here. BACKUP_SEMANTICS is what allows a folder to be opened at
  // all, so the attributes read below can tell the two apart; asking only for attributes and
  // sharing everything avoids disturbing other users of the target.
  const HANDLE target = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool isFile = ::GetFileInformationByHandle(target, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  ::CloseHandle(target);
  return isFile;
}

}  // namespace

std::string LastSystemError() { return SystemReason(::GetLastError()); }

char PathSeparator() { return '\\'; }

bool IsExistingFile(const std::string& path) {
  if (path.empty()) return false;
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // The attributes read above describe the link itself, not what it points to.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return LinkTargetIsFile(wide);
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

LocalTime LocalNow() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
}

std::string Utf8EncodingName() {
  CPINFOEXW info{};
  if (!::GetCPInfoExW(CP_UTF8, 0, &info)) return {};
  return Utf8FromWide(info.CodePageName);
}

void File::Close() noexcept {
  // Closing twice does no harm, because the handle is marked closed after the first time; the
  // destructor relies on this after a move.
  if (native_ != kClosed) ::CloseHandle(Handle(native_));
  native_ = kClosed;
}

std::optional<File> File::OpenForReading(const std::string& path) {
  // Others may read the draft meanwhile, nobody may write it.
  const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  return File(reinterpret_cast<std::intptr_t>(file), path);
}

File File::CreateExclusive(const std::string& path) {
  // The share mode of 0 keeps others from opening the file while this handle is open.
  const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw CreateError("Cannot create file \"" + path + "\". " + SystemReason(::GetLastError()));
  }
  return File(reinterpret_cast<std::intptr_t>(file), path);
}

std::uint64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Handle(native_), &size)) {
    throw ReadError("Cannot tell the size of \"" + path_ + "\". " + SystemReason(::GetLastError()));
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::Read(char* into, std::size_t count) {
  DWORD got = 0;
  if (!::ReadFile(Handle(native_), into, static_cast<DWORD>(std::min(count, kLargestTransfer)), &got, nullptr)) {
    throw ReadError("Cannot read \"" + path_ + "\". " + SystemReason(::GetLastError()));
  }
  // This may be less than `count`, and is 0 at the end of the file, so callers have to loop as
  // ReadSmallFile does.
  return got;
}

std::size_t File::Write(const char* from, std::size_t count, std::string& failure) {
  // A result below `count` means that `failure` was set; on success `failure` is left as it was.
  std::size_t stored = 0;
  while (stored < count) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(std::min(count - stored, kLargestTransfer));
    if (!::WriteFile(Handle(native_), from + stored, chunk, &put, nullptr)) {
      failure = SystemReason(::GetLastError());
      break;
    }
    // Without this check a call that succeeds but stores nothing would repeat forever.
    if (put == 0) {
      failure = "nothing was stored";
      break;
    }
    stored += put;
  }
  return stored;
}

}  // namespace tekora::platform
