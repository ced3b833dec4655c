/*
 * Carries out the export's file, folder, clock and environment requests with POSIX calls, plus a
 * few macOS or Linux ones where POSIX offers none. Failures arrive as errno, which Failure turns
 * into a Reason that pairs the system's text with the catalogue's wording, for a thrown error or a
 * caller's out parameter. Output files follow a fixed order: OpenOutputDescriptor opens without
 * truncating, CheckedOutput refuses anything but a regular file and takes the lock, and Empty can
 * then discard the old contents. Later calls may overwrite errno, so it is read right after the
 * call that failed.
 */
#include "export/base/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "export/base/export_error.h"

namespace tekora::platform {
namespace {

int Descriptor(std::intptr_t native) { return static_cast<int>(native); }

// strerror may hand out a buffer that a later call overwrites, so the text is copied into a string
// at once.
std::string SystemReason(int error) { return std::strerror(error); }

// The system's reason as a person is told it: the common ones in the catalogue's words.
Note ReasonSaid(int error) {
  // ENOTDIR joins ENOENT because "a/b" cannot exist when "a" is a plain file: to a person both
  // mean that nothing is there.
  switch (error) {
    case ENOENT:
    case ENOTDIR: return {Message::kReasonNotFound};
    case EACCES:
    case EPERM: return {Message::kReasonDenied};
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return {Message::kReasonDiskFull};
    case EROFS: return {Message::kReasonReadOnly};
    case EISDIR: return {Message::kReasonIsFolder};
    case ENAMETOOLONG: return {Message::kReasonNameTooLong};
    case EFBIG: return {Message::kReasonFileTooLarge};
    case ELOOP: return {Message::kReasonIsLink};
    // An error without wording of its own still reaches the person, with the system's text as the
    // note's argument.
    default: return {Message::kReasonSystem, {SystemReason(error)}};
  }
}

Reason Failure(int error) { return {SystemReason(error), ReasonSaid(error)}; }

// POSIX.1-2008 names the modification time st_mtim; macOS keeps its older name.
const timespec& ModificationTime(const struct stat& info) {
#ifdef __APPLE__
  return info.st_mtimespec;
#else
  return info.st_mtim;
#endif
}

}  // namespace

// Reads errno as it stands now, so it has to be called straight after the failing call;
// LastFailure has the same condition.
std::string LastSystemError() { return SystemReason(errno); }

Reason LastFailure() { return Failure(errno); }

// stat follows links, so a link to a folder passes. A dangling link or a folder the system will
// not look up gives false, the same answer as a plain file.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> SubfolderNames(const std::string& path) {
  std::vector<std::string> names;
  struct Closer {
    void operator()(DIR* folder) const noexcept { ::closedir(folder); }
  };
  // unique_ptr skips its deleter for a null pointer, so closedir runs only on a folder that was
  // really opened.
  const std::unique_ptr<DIR, Closer> folder(::opendir(path.c_str()));
  if (!folder) return names;
  while (const dirent* entry = ::readdir(folder.get())) {
    // The entry belongs to the open folder and may be overwritten by the next readdir, hence the
    // copy. The bare name means nothing to stat, so it is joined to the path before IsFolder looks
    // at it.
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && IsFolder(JoinPath(path, name))) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Separates "nothing there" from "there, but the system refuses", which FactsOf reports as
// different kinds.
bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

PathFacts Unreadable(int error) {
  PathFacts facts;
  facts.kind = PathFacts::Kind::Unreadable;
  facts.failure = Failure(error);
  return facts;
}

}  // namespace

PathFacts FactsOf(const std::string& path) {
  PathFacts facts;
  struct stat info {};
  // c_str() ends at the first NUL, so "a\0b" would be looked up as "a" and the facts of another
  // file returned. Such a path, like an empty one, is reported as Missing.
  if (path.empty() || path.find('\0') != std::string::npos) return facts;
  // lstat looks at the name itself, which is the only way to learn that it is a link; the stat
  // below then overwrites info with the target's data.
  if (::lstat(path.c_str(), &info) != 0) return IsMissing(errno) ? facts : Unreadable(errno);
  if (S_ISLNK(info.st_mode)) {
    facts.link = true;
    if (::stat(path.c_str(), &info) != 0) {
      // A dangling link leads nowhere; one the system will not resolve is unreadable.
      if (IsMissing(errno)) return facts;
      // Unreadable starts from fresh facts, so the link flag set above has to be set again on the
      // new object.
      PathFacts unreadable = Unreadable(errno);
      unreadable.link = true;
      return unreadable;
    }
  }
  // By now info describes the target. Whatever is not a folder counts as File here, a FIFO or
  // device included; EntryAt is the one that reports those as Other.
  facts.kind = S_ISDIR(info.st_mode) ? PathFacts::Kind::Folder : PathFacts::Kind::File;
  facts.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)};
  return facts;
}

std::optional<std::vector<std::string>> FolderEntries(const std::string& path, Reason& failure) {
  struct Closer {
    void operator()(DIR* folder) const noexcept { ::closedir(folder); }
  };
  const std::unique_ptr<DIR, Closer> folder(::opendir(path.c_str()));
  if (!folder) {
    failure = Failure(errno);
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Clearing it before each call makes a nonzero value after the loop mean that reading failed,
    // even if storing a name had touched errno.
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // A listing broken off part way is given up whole, so a caller never takes some of the names for
  // all of them.
  if (errno != 0) {
    failure = Failure(errno);
    return std::nullopt;
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> ResolvedPath(const std::string& path) {
  struct Freer {
    void operator()(char* text) const noexcept { std::free(text); }
  };
  // With a null second argument realpath allocates the result with malloc, so it must go back
  // through free, not delete. It fails when a part of the path does not exist.
  const std::unique_ptr<char, Freer> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::optional<std::int64_t> ModifiedTime(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  const timespec& modified = ModificationTime(info);
  // Nanoseconds are cut to whole microseconds: 12 s and 345,678,900 ns give 12,345,678.
  return static_cast<std::int64_t>(modified.tv_sec) * 1'000'000 + modified.tv_nsec / 1000;
}

char PathSeparator() { return '/'; }

namespace {

FileIdentity IdentityFrom(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

// Uses lstat, so a dangling link still shows up as Link with its own identity, whereas IdentityOf
// follows the link and finds nothing. A failed lookup of whatever cause comes back as Nothing.
Entry EntryAt(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0) return {};
  const EntryKind kind = S_ISREG(info.st_mode)   ? EntryKind::File
                         : S_ISDIR(info.st_mode) ? EntryKind::Folder
                         : S_ISLNK(info.st_mode) ? EntryKind::Link
                                                 : EntryKind::Other;
  return {kind, IdentityFrom(info)};
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityFrom(info);
}

// link fails with EEXIST when the new name is taken, so the test and the claim are one step and no
// other program can slip in between, as it could after a separate check.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  // A second name for the file, made only where there is none yet; then the first goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
#ifdef __linux__
  // File systems without hard links (FAT, some network shares) may still rename exclusively.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
#endif
  // errno belongs to the last attempt made: the exclusive rename on Linux, the hard link
  // elsewhere.
  throw CreateError(to, Failure(errno));
}

void MoveReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw CreateError(to, Failure(errno));
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

LocalTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become
  // 2024 and 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// Division truncates toward zero, so a negative remainder takes one second off: -1 microsecond
// gives 0 - 1 = -1, the last second of 1969, while -1,000,000 has no remainder and stays at -1. A
// moment the system cannot convert gives all zeros.
LocalTime LocalTimeAt(std::int64_t microseconds) {
  // Rounded down, also before 1970, without going below the smallest count.
  const std::time_t seconds =
      static_cast<std::time_t>(microseconds / 1'000'000 - (microseconds % 1'000'000 < 0 ? 1 : 0));
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::optional<std::int64_t> MicrosecondsAt(const LocalTime& local) {
  std::tm parts{};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_isdst = -1;  // the system knows whether summer time applies then
  // mktime reads the fields as local time. Seconds stay 0, so a moment taken through LocalTimeAt
  // and back loses whatever lay below the minute.
  const std::time_t seconds = std::mktime(&parts);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(seconds) * 1'000'000;
}

std::optional<std::string> ProgramFolder() {
#ifdef __APPLE__
  std::uint32_t size = 0;
  // Called with no room, this only stores the size it needs, terminator included; the second call
  // fills a buffer of that size.
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  // The buffer may be longer than the path, so the NULs at its end are cut off before the text is
  // used as a path.
  path.resize(std::strlen(path.c_str()));
  const std::optional<std::string> resolved = ResolvedPath(path);
  if (!resolved) return std::nullopt;
  // ParentOf returns a view into resolved, which ends with this function, so the folder is copied
  // into its own string.
  return std::string(ParentOf(*resolved));
#else
  // Linux's name of the program's own file, links resolved.
  const std::optional<std::string> resolved = ResolvedPath("/proc/self/exe");
  if (!resolved) return std::nullopt;
  return std::string(ParentOf(*resolved));
#endif
}

CFile OpenCFileForReading(const std::string& path, Reason& failure) {
  CFile file(std::fopen(path.c_str(), "rb"));
  if (!file) failure = LastFailure();
  return file;
}

HostSystem ThisSystem() {
#ifdef __APPLE__
  return HostSystem::MacOS;
#else
  return HostSystem::Other;
#endif
}

std::string EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // getenv gives null for an unset variable, and a string must not be built from null. Unset and
  // set-but-empty look alike to the caller.
  return value != nullptr ? value : "";
}

std::string UserRegistryText(std::string_view, std::string_view) { return {}; }

// Code-page names are a Windows notion; this is the name Windows gives UTF-8, in the same
// "number, two blanks, name" form as the UTF-16 names.
std::string Utf8EncodingName() { return "65001  (UTF-8)"; }

// Marking the object closed makes a second Close harmless, so a descriptor number the system has
// since reused is not closed by mistake.
void File::Close() noexcept {
  if (native_ != kClosed) ::close(Descriptor(native_));
  native_ = kClosed;
}

std::optional<File> File::OpenForReading(const std::string& path) {
  // Non-blocking, so that a FIFO or a device given as the draft cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  return File(fd, path);
}

namespace {

int OpenOutputDescriptor(const std::string& path, bool mustBeNew) {
  // Not emptied here: only once it is known to be ours, and locked.
  const int flags =
      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (mustBeNew ? O_EXCL : 0);
  // O_EXCL makes an existing name fail with EEXIST, links included; without it O_NOFOLLOW makes a
  // link fail with ELOOP. The mode 0666 is narrowed by the process's umask.
  return ::open(path.c_str(), flags, 0666);
}

[[noreturn]] void ThrowNotOpened(const std::string& path, int error) {
  throw CreateError(path, error == ELOOP
                              ? Reason{"It is a symbolic link, and links are never followed",
                                       {Message::kReasonIsLink}}
                              : Failure(error));
}

}  // namespace

File File::OpenOutput(const std::string& path, bool mustBeNew) {
  const int fd = OpenOutputDescriptor(path, mustBeNew);
  if (fd < 0) ThrowNotOpened(path, errno);
  // The File owns the descriptor before the checks begin, so an exception from CheckedOutput also
  // closes it.
  return CheckedOutput(File(fd, path));
}

std::optional<File> File::CreateNew(const std::string& path) {
  const int fd = OpenOutputDescriptor(path, true);
  // Only a taken name is an ordinary answer here, letting the caller try another one; OpenOutput
  // throws for it even when `mustBeNew` is set.
  if (fd < 0 && errno == EEXIST) return std::nullopt;
  if (fd < 0) ThrowNotOpened(path, errno);
  return CheckedOutput(File(fd, path));
}

File File::CheckedOutput(File file) {
  const int fd = Descriptor(file.native_);
  struct stat info {};
  // fstat asks about the open descriptor, not the path, so the answer holds even if the name is
  // given to another file meanwhile.
  if (::fstat(fd, &info) != 0) throw CreateError(file.path_, Failure(errno));
  if (!S_ISREG(info.st_mode)) {
    throw CreateError(file.path_, {"It is not a regular file", {Message::kReasonNotAFile}});
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
  // program. The lock lasts until the descriptor is closed, so it needs no separate release.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    throw CreateError(file.path_, errno == EWOULDBLOCK ? Reason{"Another program is writing it",
                                                                {Message::kReasonInUse}}
                                                       : Failure(errno));
  }
  return file;
}

void File::Empty() {
  if (::ftruncate(Descriptor(native_), 0) != 0) {
    throw CreateError(path_, Failure(errno));
  }
}

std::optional<FileIdentity> File::Identity() const {
  struct stat info {};
  if (::fstat(Descriptor(native_), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::uint64_t File::Size() const {
  struct stat info {};
  if (::fstat(Descriptor(native_), &info) != 0) {
    // errno is saved first because building the message calls other functions that may change it.
    const int error = errno;
    throw ReadError("Cannot tell the size of \"" + path_ + "\". " + SystemReason(error),
                    {Message::kCannotRead, {path_}, Note::Kind::Aside, {ReasonSaid(error)}});
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t File::Read(char* into, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(Descriptor(native_), into, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    // EINTR means a signal arrived before any byte was read, so the same read is simply repeated.
    if (errno != EINTR) {
      const int error = errno;
      throw ReadError("Cannot read \"" + path_ + "\". " + SystemReason(error),
                      {Message::kCannotRead, {path_}, Note::Kind::Aside, {ReasonSaid(error)}});
    }
  }
}

// The system may store less than asked, so the loop carries on from `stored`. If 60 of 100 bytes
// go in and the next call finds the disk full, it returns 60 with the reason in `failure`; after a
// complete write `failure` is untouched.
std::size_t File::Write(const char* from, std::size_t count, Reason& failure) {
  std::size_t stored = 0;
  while (stored < count) {
    const ssize_t put = ::write(Descriptor(native_), from + stored, count - stored);
    if (put > 0) {
      stored += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      // A result of 0 sets no errno, so it gets a reason of its own; trying again could loop
      // forever.
      failure =
          put < 0 ? Failure(errno) : Reason{"nothing was stored", {Message::kReasonNothingStored}};
      break;
    }
  }
  return stored;
}

}  // namespace tekora::platform
