// Where the editors keep their draft folders (one folder per project inside), as data: the
// rules of every system are plain functions of the environment, so that each can be tested
// anywhere. The platform file gathers the environment of the running system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/base/platform.h"

namespace tekora {

// Where JianYing for Windows keeps the draft folder its user chose: a registry value under
// HKEY_CURRENT_USER, read by the window and by the finding of drafts alike.
inline constexpr std::string_view kJianyingHistoryKey =
    "SOFTWARE\\Bytedance\\JianyingPro\\GlobalSettings\\History";
inline constexpr std::string_view kJianyingDraftFolderValue = "currentCustomDraftPath";

struct EditorEnvironment {
  HostSystem system = HostSystem::Other;
  std::string home;          // the user's home folder
  std::string localAppData;  // Windows: %LOCALAPPDATA%
  // Windows: JianYing's registry value currentCustomDraftPath (the key
  // HKCU\SOFTWARE\Bytedance\JianyingPro\GlobalSettings\History), empty when there is none.
  std::string jianyingRegistryPath;
  // Windows: the text of each editor's settings file (SettingsFile), empty when there is none.
  std::string jianyingSettings;
  std::string capcutSettings;
};

enum class Editor { JianYing, CapCut };

// Windows: the editor's settings file, an INI text under %LOCALAPPDATA%.
std::string SettingsFile(std::string_view localAppData, Editor editor);

// The value of currentCustomDraftPath= in the [General] section of a settings text, with
// doubled backslashes made single and surrounding quotes taken off; empty when there is none.
std::string CustomDraftPath(std::string_view settings);

// The environment of the running system: its variables, JianYing's registry value and the
// editors' settings files (on Windows).
EditorEnvironment CurrentEditorEnvironment();

// The draft folders the editors may use, in the order to try them, without repeats. Whether
// they exist is for the caller to find out.
std::vector<std::string> CandidateDraftFolders(const EditorEnvironment& environment);

}  // namespace tekora
