#include <windows.h>

#include <algorithm>

#include "export/export_error.h"
#include "export/platform.h"
#include "win/file_system.h"
#include "win/scoped_win.h"
#include "win/wide_text.h"

namespace tekora::platform {
namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kLargestTransfer = DWORD{1} << 30;

HANDLE Handle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// The system's own text for an error code.
std::string SystemReason(DWORD error) { return Utf8FromWide(win::SystemMessage(error)); }

}  // namespace

char PathSeparator() { return '\\'; }

bool IsExistingFile(const std::string& path) {
  return win::KindOf(WideFromUtf8(path)) == win::PathKind::File;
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
  return got;
}

std::size_t File::Write(const char* from, std::size_t count, std::string& failure) {
  std::size_t stored = 0;
  while (stored < count) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(std::min(count - stored, kLargestTransfer));
    if (!::WriteFile(Handle(native_), from + stored, chunk, &put, nullptr)) {
      failure = SystemReason(::GetLastError());
      break;
    }
    if (put == 0) {
      failure = "nothing was stored";
      break;
    }
    stored += put;
  }
  return stored;
}

}  // namespace tekora::platform
