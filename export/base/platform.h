// What the export needs from the operating system. Paths are UTF-8 here; each platform file
// (platform_posix.cpp, platform_win32.cpp) converts at its own boundary.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/base/export_error.h"

namespace tekora {

enum class HostSystem { Windows, MacOS, Other };

}  // namespace tekora

namespace tekora::platform {

// Joins the output folder and the file name. Deliberately not path-aware: the separator is
// added even when the folder already ends in one, as the Windows tool always did.
char PathSeparator();

// True only for an existing file that is not a folder, symbolic links followed.
bool IsExistingFile(const std::string& path);

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};
LocalTime LocalNow();
// The local time of a moment given in microseconds since 1970 (UTC), and back; nothing when
// the system cannot tell.
LocalTime LocalTimeAt(std::int64_t microseconds);
std::optional<std::int64_t> MicrosecondsAt(const LocalTime& local);

// Which system this is.
HostSystem ThisSystem();
// An environment variable's value; empty when it is not set.
std::string EnvironmentVariable(const std::string& name);
// A text value under HKEY_CURRENT_USER of Windows' registry, as stored; empty when it is missing
// or of another type, and on every other system.
std::string UserRegistryText(std::string_view key, std::string_view value);

// Folders. A folder reached through a link counts as one.
bool IsFolder(const std::string& path);
// The names of the folders directly inside `path`, sorted; empty when it cannot be listed.
std::vector<std::string> SubfolderNames(const std::string& path);
// When the file or folder was last changed, in microseconds since 1970 (UTC).
std::optional<std::int64_t> ModifiedTime(const std::string& path);
// `folder` and `name` joined with the separator, unless `folder` already ends in one.
std::string JoinPath(std::string_view folder, std::string_view name);
// The whole of a small file, or nothing when it cannot be read or holds more than `limit` bytes.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit);

// The folder of the running program's own file, as the system names it (absolute); nothing where
// the system cannot tell (the web page's module).
std::optional<std::string> ProgramFolder();

// A C library stream, for a library that reads its files only through one; closed when it goes.
struct CFileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;
// Opens an existing file for reading in binary mode (on Windows by its UTF-16 name, so that any
// path opens); empty, with the system's reason in `failure`, when it cannot be opened.
CFile OpenCFileForReading(const std::string& path, Reason& failure);

// Which file an open file is, whatever path led to it (device and inode, volume and file ID).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// What a name in a folder holds, the name itself looked at (a link is a link, not its target).
enum class EntryKind { Nothing, File, Folder, Link, Other };
struct Entry {
  EntryKind kind = EntryKind::Nothing;
  std::optional<FileIdentity> identity;  // of the file, folder or link itself
};
Entry EntryAt(const std::string& path);

// Which file or folder a path leads to, links followed; nothing when it leads nowhere.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The path of what `path` leads to with every link resolved, as the system names it (absolute);
// nothing when the system cannot tell.
std::optional<std::string> ResolvedPath(const std::string& path);

// The folder a path is in, by its text: "a/b" gives "a"; empty when there is none.
std::string_view ParentOf(std::string_view path);

// Gives the file `from` the name `to` in the same folder, in one step; false, leaving both as
// they were, when something already has the name `to`. Throws EFCreateError naming `to` and the
// reason for any other failure.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);
// Gives the file `from` the name `to` in one step, in place of the file that has it: another link
// to that file keeps its data. Throws EFCreateError naming `to` and the reason (on Windows, a file
// another program holds open).
void MoveReplacing(const std::string& from, const std::string& to);
// Removes a file; false when it could not.
bool RemoveFile(const std::string& path);

// What a path leads to, as a draft folder's reader must know it before trusting it.
struct PathFacts {
  enum class Kind { Missing, File, Folder, Unreadable };
  Kind kind = Kind::Missing;
  bool link =
      false;  // the path itself is a symbolic link or a junction (then Kind is its target's)
  std::optional<FileIdentity> identity;  // of what it leads to, whatever path led there
  Reason failure;                        // the system's reason, when Unreadable
};
PathFacts FactsOf(const std::string& path);

// The names of everything directly inside a folder, sorted; nothing, with the system's reason in
// `failure`, when it cannot be read.
std::optional<std::vector<std::string>> FolderEntries(const std::string& path, Reason& failure);

// As ReadSmallFile; `failure` gets the system's reason when the file is there but cannot be read
// (it stays empty for a missing file or one larger than `limit`).
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit,
                                         Reason& failure);

// The system's own text for the error of its last call that failed (errno, GetLastError).
std::string LastSystemError();
// The same, as the error line words it and as a person is told it.
Reason LastFailure();

// The system's display name for UTF-8, as shown in the encoding log line.
std::string Utf8EncodingName();

// An open operating-system file; closed when the object goes.
class File {
 public:
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens an existing file for reading; other programs may read it meanwhile but not write it
  // (where the system can enforce that). Empty when it cannot be opened.
  static std::optional<File> OpenForReading(const std::string& path);
  // Opens an output file for reading and writing, shared with nobody: creates it, or, unless
  // `mustBeNew`, opens the file of that name as it is (see Empty). A link at that name is never
  // followed, and anything but a regular file is refused. On POSIX, which has no share modes, an
  // exclusive lock keeps a second run from the file while the first has it. Throws EFCreateError
  // naming the file and the reason.
  static File OpenOutput(const std::string& path, bool mustBeNew);
  // Creates a new output file as OpenOutput does; nothing when something already has the name
  // (a file, a folder, a link, even a dangling one). Throws EFCreateError for any other failure.
  static std::optional<File> CreateNew(const std::string& path);
  // Empties the file; throws EFCreateError.
  void Empty();
  // Which file this is; nothing when the system cannot tell.
  std::optional<FileIdentity> Identity() const;

  // Size in bytes now; throws EReadError when the system cannot tell.
  std::uint64_t Size() const;
  // Reads up to `count` bytes; 0 at the end of the file. Throws EReadError on a failure.
  std::size_t Read(char* into, std::size_t count);
  // Reads `count` bytes, or fewer when the file ends first; returns how many it read.
  std::size_t ReadAll(char* into, std::size_t count);
  // Writes `count` bytes and returns how many the system stored; `failure` gets the system's
  // reason when that is fewer.
  std::size_t Write(const char* from, std::size_t count, Reason& failure);

  const std::string& Path() const noexcept { return path_; }

 private:
  File(std::intptr_t native, std::string path) noexcept;
  // An output file just opened, once it is known to be a regular file (and locked, on POSIX).
  static File CheckedOutput(File file);
  void Close() noexcept;

  // -1 is both the POSIX "no descriptor" and Windows' INVALID_HANDLE_VALUE.
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t native_;  // a descriptor on POSIX, a HANDLE on Windows
  std::string path_;
};

}  // namespace tekora::platform
