/*
 * Carries out the export's file, folder, clock, environment and registry requests with Win32
 * calls. Paths and names cross between UTF-8 and UTF-16 inside each function, so no wide text
 * reaches a caller. Failures arrive through GetLastError, which Failure turns into a Reason for a
 * thrown error or an out parameter; the code has to be fetched before another call replaces it.
 * Output files are opened unshared and without truncating, CheckedOutput then refuses links and
 * anything not on a disk, and Empty can afterwards discard the old contents.
 */
#include <windows.h>

#include <algorithm>
#include <limits>

#include "export/base/export_error.h"
#include "export/base/platform.h"
#include "win/file_system.h"
#include "win/registry.h"
#include "win/scoped_win.h"
#include "win/wide_text.h"

namespace tekora::platform {
namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kLargestTransfer = DWORD{1} << 30;

// File keeps its handle as an integer so that the class looks the same on each platform; this
// turns it back for the Win32 calls.
HANDLE HandleOf(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// The system's own text for an error code.
std::string SystemReason(DWORD error) { return Utf8FromWide(win::SystemMessage(error)); }

// The system's reason as a person is told it: the system's own text is in the user's language
// already; a few are worded as the other systems' are.
Note ReasonSaid(DWORD error) {
  // Codes that mean the same to a person share one wording: a missing file and a missing folder on
  // the way to it, or a file held open and a range of it locked.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return {Message::kReasonNotFound};
    case ERROR_ACCESS_DENIED: return {Message::kReasonDenied};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return {Message::kReasonDiskFull};
    case ERROR_WRITE_PROTECT: return {Message::kReasonReadOnly};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return {Message::kReasonInUse};
    case ERROR_FILENAME_EXCED_RANGE: return {Message::kReasonNameTooLong};
    default: return {Message::kReasonSystem, {SystemReason(error)}};
  }
}

Reason Failure(DWORD error) { return {SystemReason(error), ReasonSaid(error)}; }

// What a path leads to, links followed.
win::PathKind KindOf(const std::string& path) { return win::KindOf(WidePath(path)); }

// FILETIME counts 100 ns from 1601; the export counts microseconds from 1970.
constexpr std::int64_t kFileTimeAt1970 = 116'444'736'000'000'000;

std::int64_t MicrosecondsSince1970(const FILETIME& time) {
  // FILETIME has only 32-bit alignment, so its halves are copied into the union instead of being
  // read through a 64-bit pointer.
  ULARGE_INTEGER ticks{};
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  // Ten ticks make a microsecond: 25 ticks after the start of 1970 give 25 / 10 = 2.
  return (static_cast<std::int64_t>(ticks.QuadPart) - kFileTimeAt1970) / 10;
}

}  // namespace

HostSystem ThisSystem() { return HostSystem::Windows; }

std::optional<std::string> ProgramFolder() {
  // The name may be longer than MAX_PATH: the buffer grows until the whole name fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A name that does not fit is cut and the buffer's full size returned, so only a smaller
    // length proves it complete. The buffer goes from 260 to 520 to 1,040 characters and so on.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::string name = Utf8FromWide(path);
  // ParentOf returns a view into `name`, which ends with this function, hence the copy.
  return std::string(ParentOf(name));
}

CFile OpenCFileForReading(const std::string& path, Reason& failure) {
  CFile file(::_wfopen(WidePath(path).c_str(), L"rb"));
  if (!file) failure = Failure(::GetLastError());
  return file;
}

std::string EnvironmentVariable(const std::string& name) {
  const std::wstring wide = WideFromUtf8(name);
  // Asked with no buffer, the call returns the size needed with the terminator: 4 for "abc". The
  // second call returns the length without it, 3.
  const DWORD needed = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(wide.c_str(), value.data(), needed);
  // A length that is not below `needed` means the variable grew between the two calls; the buffer
  // then holds no usable value and the variable is treated as unset.
  if (length == 0 || length >= needed) return {};
  value.resize(length);
  return Utf8FromWide(value);
}

// REG_EXPAND_SZ is not expanded; a value of another type counts as missing, which finding drafts
// treats alike.
std::string UserRegistryText(std::string_view key, std::string_view value) {
  const win::RegistryKey opened =
      win::OpenRegistryKey(HKEY_CURRENT_USER, WideFromUtf8(key).c_str(), KEY_QUERY_VALUE);
  if (!opened) return {};
  const win::RegistryText text = win::ReadRegistryText(opened.get(), WideFromUtf8(value).c_str());
  // Only the Text status lets the value through; every other status ends as an empty string, so a
  // caller cannot tell a missing value from an empty one.
  return text.status == win::RegistryTextStatus::Text ? Utf8FromWide(text.text) : std::string{};
}

// The code is the thread's latest, so this has to be called straight after the call that failed;
// LastFailure has the same condition.
std::string LastSystemError() { return SystemReason(::GetLastError()); }

Reason LastFailure() { return Failure(::GetLastError()); }

bool IsFolder(const std::string& path) { return KindOf(path) == win::PathKind::Folder; }

std::vector<std::string> SubfolderNames(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  // The pattern "*" lists the folder's contents; the bare path would find only the folder itself.
  // FindExInfoBasic leaves out the short 8.3 names, which nothing here uses.
  const win::FindHandle search(::FindFirstFileExW(WidePath(JoinPath(path, "*")).c_str(),
                                                  FindExInfoBasic, &found, FindExSearchNameMatch,
                                                  nullptr, 0));
  if (search.get() == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::string utf8 = Utf8FromWide(name);
    // Each name is looked up again through IsFolder, so a link is judged by its target and not by
    // the attributes the search reports for the link.
    if (IsFolder(JoinPath(path, utf8))) names.push_back(utf8);
  } while (::FindNextFileW(search.get(), &found));
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

bool IsMissing(DWORD error) {
  // Besides a plain "not found", a name Windows cannot accept and a server or share it cannot find
  // also count as missing, since nothing can be opened under them.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: return true;
    default: return false;
  }
}

// The link flag is kept in both outcomes, so a dangling link comes back as Missing with `link`
// true.
PathFacts MissingOrUnreadable(DWORD error, bool link) {
  PathFacts facts;
  facts.link = link;
  if (!IsMissing(error)) {
    facts.kind = PathFacts::Kind::Unreadable;
    facts.failure = Failure(error);
  }
  return facts;
}

}  // namespace

PathFacts FactsOf(const std::string& path) {
  // A wide path handed over as a C string ends at its first NUL, so "a\0b" would describe "a".
  // Such a path, like an empty one, is reported as Missing.
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  const std::wstring wide = WidePath(path);
  // This call reports on the name itself, so a link still shows as one. The handle opened below
  // leads to the target, and kind and identity come from there.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return MissingOrUnreadable(::GetLastError(), false);
  const bool link = win::IsLink(wide, attributes);
  const win::UniqueHandle handle = win::OpenForAttributes(wide);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle || !::GetFileInformationByHandle(handle.Get(), &info)) {
    return MissingOrUnreadable(::GetLastError(), link);
  }
  PathFacts facts;
  facts.link = link;
  facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathFacts::Kind::Folder
                                                                       : PathFacts::Kind::File;
  // The 64-bit file index arrives in two halves: high 1 and low 2 give 0x100000002. The high half
  // is widened before the shift because shifting a 32-bit value by 32 is undefined. The volume's
  // serial number is needed too, as an index is unique only within its volume.
  facts.identity =
      FileIdentity{info.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return facts;
}

std::optional<std::vector<std::string>> FolderEntries(const std::string& path, Reason& failure) {
  WIN32_FIND_DATAW found{};
  const win::FindHandle search(::FindFirstFileExW(WidePath(JoinPath(path, "*")).c_str(),
                                                  FindExInfoBasic, &found, FindExSearchNameMatch,
                                                  nullptr, 0));
  std::vector<std::string> names;
  if (search.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // An ordinary folder always yields at least ".", so finding nothing is not taken for a
    // failure.
    if (error == ERROR_FILE_NOT_FOUND) return names;  // a drive's root may hold nothing at all
    failure = Failure(error);
    return std::nullopt;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
  } while (::FindNextFileW(search.get(), &found));
  // FindNextFileW returns false both at the end and on an error, and only the code tells them
  // apart. It is read before any other call can replace it, and a listing broken off part way is
  // given up whole.
  if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) {
    failure = Failure(error);
    return std::nullopt;
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> ResolvedPath(const std::string& path) {
  const win::UniqueHandle handle = win::OpenForAttributes(WidePath(path));
  if (!handle) return std::nullopt;
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  // Works like the environment lookup: the first call returns the size with the terminator, the
  // second the length without it. If the path has grown meanwhile, the length is not below
  // `needed` and there is no result.
  const DWORD needed = ::GetFinalPathNameByHandleW(handle.Get(), nullptr, 0, kFlags);
  if (needed == 0) return std::nullopt;
  std::wstring resolved(needed, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(handle.Get(), resolved.data(), needed, kFlags);
  if (length == 0 || length >= needed) return std::nullopt;
  resolved.resize(length);
  return Utf8FromWide(resolved);
}

std::optional<std::int64_t> ModifiedTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() ||
      !::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return MicrosecondsSince1970(data.ftLastWriteTime);
}

char PathSeparator() { return '\\'; }

namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info{};
  // `attributes` is written only on success, so a caller has to look at the result before using
  // it.
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

Entry EntryAt(const std::string& path) {
  // The flag opens a link itself, so identity and attributes are the link's own; IdentityOf leaves
  // the flag out to reach the target.
  const win::UniqueHandle handle =
      win::OpenForAttributes(WidePath(path), FILE_FLAG_OPEN_REPARSE_POINT);
  DWORD attributes = 0;
  const std::optional<FileIdentity> identity =
      handle ? IdentityOfHandle(handle.Get(), &attributes) : std::nullopt;
  if (!identity) return {};
  // The reparse test comes first because a junction carries the folder attribute as well and would
  // otherwise pass for a plain folder.
  const EntryKind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::Link
                         : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::Folder
                         : ::GetFileType(handle.Get()) == FILE_TYPE_DISK  ? EntryKind::File
                                                                          : EntryKind::Other;
  return {kind, identity};
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  const win::UniqueHandle handle = win::OpenForAttributes(WidePath(path));
  return handle ? IdentityOfHandle(handle.Get()) : std::nullopt;
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  // With no flags the move neither replaces an existing name nor falls back to copying, so a
  // target on another volume fails and ends in the exception below.
  if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  throw CreateError(to, Failure(error));
}

void MoveReplacing(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw CreateError(to, Failure(::GetLastError()));
  }
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(WidePath(path).c_str()) != 0; }

bool IsExistingFile(const std::string& path) { return KindOf(path) == win::PathKind::File; }

LocalTime LocalNow() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
}

// The limits are worked out backwards from the conversion. At kLatest, 910,692,730,085,477,580,
// ten times the value plus the offset is 9,223,372,036,854,775,800, just under the largest 64-bit
// number; at kEarliest the sum is exactly 0. Outside them, or when the system cannot convert, all
// fields are zero.
LocalTime LocalTimeAt(std::int64_t microseconds) {
  // Beyond these a FILETIME cannot hold the moment: the sum would overflow.
  constexpr std::int64_t kEarliest = -kFileTimeAt1970 / 10;
  constexpr std::int64_t kLatest =
      (std::numeric_limits<std::int64_t>::max() - kFileTimeAt1970) / 10;
  if (microseconds < kEarliest || microseconds > kLatest) return {};
  const std::int64_t ticks = microseconds * 10 + kFileTimeAt1970;
  ULARGE_INTEGER value{};
  value.QuadPart = static_cast<std::uint64_t>(ticks);
  const FILETIME universal{value.LowPart, value.HighPart};
  SYSTEMTIME utc{}, local{};
  // The conversion goes through UTC fields because SystemTimeToTzSpecificLocalTime applies the
  // summer-time rule of the date in question; FileTimeToLocalFileTime would use today's offset.
  if (!::FileTimeToSystemTime(&universal, &utc) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return {};
  }
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute};
}

std::optional<std::int64_t> MicrosecondsAt(const LocalTime& local) {
  SYSTEMTIME wall{};
  wall.wYear = static_cast<WORD>(local.year);
  wall.wMonth = static_cast<WORD>(local.month);
  wall.wDay = static_cast<WORD>(local.day);
  wall.wHour = static_cast<WORD>(local.hour);
  wall.wMinute = static_cast<WORD>(local.minute);
  SYSTEMTIME utc{};
  FILETIME universal{};
  // The null zone means the one the system is set to. Seconds stay 0, so a moment taken through
  // LocalTimeAt and back loses whatever lay below the minute.
  if (!::TzSpecificLocalTimeToSystemTime(nullptr, &wall, &utc) ||
      !::SystemTimeToFileTime(&utc, &universal)) {
    return std::nullopt;
  }
  return MicrosecondsSince1970(universal);
}

std::string Utf8EncodingName() {
  CPINFOEXW info{};
  // The name comes from the system, and an empty string stands for a failed lookup.
  if (!::GetCPInfoExW(CP_UTF8, 0, &info)) return {};
  return Utf8FromWide(info.CodePageName);
}

// Marking the object closed makes a second Close harmless, so a handle value the system has since
// reused is not closed by mistake.
void File::Close() noexcept {
  if (native_ != kClosed) ::CloseHandle(HandleOf(native_));
  native_ = kClosed;
}

std::optional<File> File::OpenForReading(const std::string& path) {
  // Others may read the draft meanwhile, nobody may write it.
  const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  return File(reinterpret_cast<std::intptr_t>(file), path);
}

namespace {

HANDLE OpenOutputHandle(const std::string& path, bool mustBeNew) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it points at, so that it
  // can be told apart and refused; nothing is emptied before that (see Empty).
  return ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       mustBeNew ? CREATE_NEW : OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

File File::OpenOutput(const std::string& path, bool mustBeNew) {
  const HANDLE handle = OpenOutputHandle(path, mustBeNew);
  if (handle == INVALID_HANDLE_VALUE) throw CreateError(path, Failure(::GetLastError()));
  // The File owns the handle before the checks begin, so an exception from CheckedOutput also
  // closes it.
  return CheckedOutput(File(reinterpret_cast<std::intptr_t>(handle), path));
}

std::optional<File> File::CreateNew(const std::string& path) {
  const HANDLE handle = OpenOutputHandle(path, true);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A taken name is an ordinary answer here, letting the caller try another one; OpenOutput
    // throws for it even when `mustBeNew` is set.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
    throw CreateError(path, Failure(error));
  }
  return CheckedOutput(File(reinterpret_cast<std::intptr_t>(handle), path));
}

// No lock is taken, because the share mode 0 used at opening already keeps every other open out
// until the handle is closed.
File File::CheckedOutput(File file) {
  const HANDLE handle = HandleOf(file.native_);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info))
    throw CreateError(file.path_, Failure(::GetLastError()));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    throw CreateError(file.path_, {"It is a link", {Message::kReasonIsLink}});
  // Device names such as NUL or CON open like files, but their handles are not of the disk type.
  if (::GetFileType(handle) != FILE_TYPE_DISK)
    throw CreateError(file.path_, {"It is not a regular file", {Message::kReasonNotAFile}});
  return file;
}

void File::Empty() {
  LARGE_INTEGER start{};
  // SetEndOfFile cuts the file at the current position, so the position must be moved to the start
  // first; otherwise everything before it would stay.
  if (!::SetFilePointerEx(HandleOf(native_), start, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(HandleOf(native_))) {
    throw CreateError(path_, Failure(::GetLastError()));
  }
}

std::optional<FileIdentity> File::Identity() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(HandleOf(native_), &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::uint64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(native_), &size)) {
    // The code is saved first because building the message calls other functions that may replace
    // it.
    const DWORD error = ::GetLastError();
    throw ReadError("Cannot tell the size of \"" + path_ + "\". " + SystemReason(error),
                    {Message::kCannotRead, {path_}, Note::Kind::Aside, {ReasonSaid(error)}});
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::Read(char* into, std::size_t count) {
  DWORD got = 0;
  // One call asks for at most 1 GiB, so a larger `count` comes back short even before the end of
  // the file. Only a result of 0 for a nonzero `count` marks the end.
  if (!::ReadFile(HandleOf(native_), into, static_cast<DWORD>(std::min(count, kLargestTransfer)),
                  &got, nullptr)) {
    const DWORD error = ::GetLastError();
    throw ReadError("Cannot read \"" + path_ + "\". " + SystemReason(error),
                    {Message::kCannotRead, {path_}, Note::Kind::Aside, {ReasonSaid(error)}});
  }
  return got;
}

std::size_t File::Write(const char* from, std::size_t count, Reason& failure) {
  std::size_t stored = 0;
  while (stored < count) {
    DWORD put = 0;
    // A write of 2.5 GiB goes out as 1, 1 and 0.5 GiB. The limit is applied before the cast, which
    // would otherwise drop the upper bits: exactly 4 GiB would become 0.
    const DWORD chunk = static_cast<DWORD>(std::min(count - stored, kLargestTransfer));
    if (!::WriteFile(HandleOf(native_), from + stored, chunk, &put, nullptr)) {
      failure = Failure(::GetLastError());
      break;
    }
    // A call that succeeds without storing a byte sets no error code, so it gets a reason of its
    // own; trying again could loop forever.
    if (put == 0) {
      failure = {"nothing was stored", {Message::kReasonNothingStored}};
      break;
    }
    stored += put;
  }
  // Short of `count` only when `failure` has been set; the bytes counted here stay in the file.
  return stored;
}

}  // namespace tekora::platform
