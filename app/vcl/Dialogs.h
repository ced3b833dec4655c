// The system's file and folder dialogs.
#pragma once

#include <optional>
#include <set>

#include "app/vcl/Controls.h"

struct IFileOpenDialog;

namespace vcl {

enum class TOpenOption { ofPathMustExist, ofFileMustExist };
using TOpenOptions = std::set<TOpenOption>;

class TOpenDialog : public TComponent {
 public:
  UnicodeString DefaultExt;  // with or without its leading "."
  UnicodeString Filter;      // "label|pattern"
  UnicodeString Title;
  UnicodeString InitialDir;
  UnicodeString FileName;  // the name shown first; after Execute, the confirmed file's full path
  TOpenOptions Options;

  // Shows the dialog modally, owned by the active window: the system's item-based dialog where
  // there is one and it can be set up, the classic one otherwise. True when a file was confirmed.
  bool Execute();

 protected:
  bool SetProperty(const UnicodeString& name, const PropertyValue& value,
                   HandlerLookup& handlers) override;

 private:
  std::optional<bool> ExecuteItemDialog(HWND owner);
  void SetUp(IFileOpenDialog& dialog) const;
  bool ExecuteClassicDialog(HWND owner);
};

// The shell's folder browser over the whole desktop, in its resizable form. `directory` is
// emptied first when it names no existing folder, selected when the browser opens, and receives
// the confirmed folder. True when a folder was confirmed.
bool SelectDirectory(const UnicodeString& caption, UnicodeString& directory);

// True for an existing file that is not a folder, links followed.
bool FileExists(const UnicodeString& path);
// True for an existing folder, links followed.
bool DirectoryExists(const UnicodeString& path);

}  // namespace vcl
