// How a run over several projects writes its files. Each is written whole under a temporary name
// in the output folder and only then given its name, in one step: no name ever holds a file cut
// short (a full disk, a size limit, a killed run leave at most a temporary file), a replaced name
// never changes the data of another link to the old file, and two names the file system takes
// for one never share a file. Used by every front end that exports a batch; its functions may be
// called from several threads.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/base/platform.h"

namespace tekora {

// What a batch does about a file that was at a project's name before the batch began. A file the
// batch itself wrote is never replaced, whatever the choice.
enum class ExistingFiles {
  Skip,     // the project is skipped and the file kept (the command line's default)
  Number,   // the project's file takes the next free "name (2)", "name (3)", ...: nothing replaced
  Replace,  // a regular file is replaced (--force); a folder, a link or the draft never is
};

class BatchOutput {
 public:
  BatchOutput(std::string folder, ExistingFiles existing);

  // The path of the file `name` in the output folder.
  std::string PathOf(const std::string& name) const;

  // Why a name cannot be given to this run's file.
  enum class Taken { No, Exists, NotAFile, IsTheDraft };

  // Whether the project of `name` is to be skipped without exporting it: something that is not
  // this run's own file has the name, it may not be replaced, and no other name is to be taken.
  Taken TakenBeforeExport(const std::string& name) const;

  // A new, unused path in the output folder for the next export to write.
  std::string TemporaryPath();

  struct Placement {
    Taken taken = Taken::No;  // anything else: skipped; the temporary file is gone either way
    std::string file;         // the path the file now has, or the path that was taken
    std::string name;         // its name in the output folder
  };
  // Gives the finished temporary file the name `name`, or `name (2)`, `name (3)`, ... when a file
  // of this run has it (as two names that differ only in case do on Windows and macOS), or, with
  // ExistingFiles::Number, anything at all. Never replaces the file `keep` (the project's draft).
  // Throws EFCreateError when the system refuses (on Windows, a file another program holds open);
  // the temporary file is then removed.
  Placement Publish(const std::string& temporary, const std::string& name,
                    const std::optional<platform::FileIdentity>& keep);

  // Removes a temporary file whose export did not end well.
  void Discard(const std::string& temporary);

 private:
  bool IsOurs(const platform::Entry& entry) const;
  Taken Why(const platform::Entry& entry, const std::optional<platform::FileIdentity>& keep) const;

  std::string folder_;
  ExistingFiles existing_;
  mutable std::mutex mutex_;                  // for what follows
  std::set<platform::FileIdentity> written_;  // the files this run has named
  unsigned temporaries_ = 0;
};

// The first of `folders` that `outputFolder` is, or (with `orInside`) lies inside, by the
// folders' identities, links resolved; nothing when there is none. A batch must not write into a
// folder of the editor's, where a project's name could be the name of one of its files.
std::optional<std::string> EditorFolderHolding(const std::string& outputFolder,
                                               const std::vector<std::string>& folders,
                                               bool orInside);

}  // namespace tekora
