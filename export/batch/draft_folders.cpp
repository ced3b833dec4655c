/*
 * Works out where the editors may keep their drafts, from settings and environment values to an
 * ordered list of folders. CurrentEditorEnvironment does the reading from the system and fills an
 * EditorEnvironment; CandidateDraftFolders then works on that data alone, using CustomDraftPath to
 * take a chosen folder out of a settings text. A source that is absent is an empty string
 * throughout, and AddOnce drops it at the end.
 */
#include "export/batch/draft_folders.h"

#include "export/base/platform.h"

#include <algorithm>

namespace tekora {
namespace {

constexpr std::string_view kDraftFolderTail = "User Data\\Projects\\com.lveditor.draft";

std::string_view EditorFolder(Editor editor) {
  return editor == Editor::JianYing ? "JianyingPro" : "CapCut";
}

// The carriage return is trimmed too, so lines ending in CRLF compare like the others. The result
// is a view into the caller's text and lives no longer than that text.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Works pair by pair: four backslashes in a row become two, so a doubled network path keeps its
// leading pair, and a lone backslash stays.
std::string WithSingleBackslashes(std::string_view text) {
  std::string single;
  for (std::size_t i = 0; i < text.size(); ++i) {
    single += text[i];
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
  }
  return single;
}

std::string WindowsDefault(std::string_view localAppData, Editor editor) {
  std::string folder(localAppData);
  return folder.append("\\").append(EditorFolder(editor)).append("\\").append(kDraftFolderTail);
}

// Compares the exact text, so two spellings of one folder, differing in case for example, both
// stay. The first occurrence keeps its place in the order.
void AddOnce(std::vector<std::string>& folders, std::string folder) {
  if (folder.empty()) return;
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
    folders.push_back(std::move(folder));
  }
}

}  // namespace

std::string SettingsFile(std::string_view localAppData, Editor editor) {
  std::string file(localAppData);
  return file.append("\\")
      .append(EditorFolder(editor))
      .append("\\User Data\\Config\\globalSetting");
}

std::string CustomDraftPath(std::string_view settings) {
  // A byte order mark would otherwise stick to the first line and hide a [General] heading there.
  if (settings.starts_with("\xEF\xBB\xBF")) settings.remove_prefix(3);
  bool inGeneral = false;
  while (!settings.empty()) {
    // Without a further line feed, find gives npos and min turns it into the remaining size, so an
    // unterminated last line is read too.
    const std::size_t end = std::min(settings.find('\n'), settings.size());
    const std::string_view line = Trimmed(settings.substr(0, end));
    settings.remove_prefix(std::min(end + 1, settings.size()));
    if (line.starts_with('[')) {
      // Any other heading switches this off again, so the same key in a later section is ignored.
      inGeneral = line == "[General]";
      continue;
    }
    constexpr std::string_view kKey = "currentCustomDraftPath";
    if (!inGeneral || !line.starts_with(kKey)) continue;
    const std::string_view rest = Trimmed(line.substr(kKey.size()));
    // Rejects longer keys that merely begin alike: after currentCustomDraftPathOld=x the rest is
    // Old=x, which does not start with the equals sign.
    if (!rest.starts_with('=')) continue;
    std::string_view value = Trimmed(rest.substr(1));
    // The size test keeps a lone quote from counting as both the opening and the closing one,
    // which would make size() - 2 wrap around.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // The first matching line decides, even when its value is empty.
    return WithSingleBackslashes(value);
  }
  return {};
}

std::vector<std::string> CandidateDraftFolders(const EditorEnvironment& environment) {
  std::vector<std::string> folders;
  switch (environment.system) {
    case HostSystem::Windows:
      AddOnce(folders, environment.jianyingRegistryPath);
      AddOnce(folders, CustomDraftPath(environment.jianyingSettings));
      // An empty variable would give a path starting at \JianyingPro, which is not under the
      // user's data.
      if (!environment.localAppData.empty()) {
        AddOnce(folders, WindowsDefault(environment.localAppData, Editor::JianYing));
      }
      AddOnce(folders, CustomDraftPath(environment.capcutSettings));
      if (!environment.localAppData.empty()) {
        AddOnce(folders, WindowsDefault(environment.localAppData, Editor::CapCut));
      }
      break;
    case HostSystem::MacOS:
      if (environment.home.empty()) break;
      for (const char* tail : {"/Movies/JianyingPro/User Data/Projects/com.lveditor.draft",
                               "/Movies/CapCut/User Data/Projects/com.lveditor.draft",
                               "/Library/Containers/com.lemon.lvpro/Data/Movies/JianyingPro/"
                               "User Data/Projects/com.lveditor.draft"}) {
        AddOnce(folders, environment.home + tail);
      }
      break;
    case HostSystem::Other: break;  // no editor runs here: only folders named by the user
  }
  return folders;
}

EditorEnvironment CurrentEditorEnvironment() {
  EditorEnvironment environment;
  environment.system = platform::ThisSystem();
  if (environment.system != HostSystem::Windows) {
    environment.home = platform::EnvironmentVariable("HOME");
    return environment;
  }
  environment.home = platform::EnvironmentVariable("USERPROFILE");
  environment.localAppData = platform::EnvironmentVariable("LOCALAPPDATA");
  environment.jianyingRegistryPath =
      platform::UserRegistryText(kJianyingHistoryKey, kJianyingDraftFolderValue);
  if (!environment.localAppData.empty()) {
    // 1 << 20 is 1048576 bytes. Where ReadSmallFile gives nothing, the text becomes empty and that
    // editor is left with its default folder, besides JianYing's registry value.
    constexpr std::size_t kLargestSettings = 1 << 20;
    for (auto [editor, settings] : {std::pair{Editor::JianYing, &environment.jianyingSettings},
                                    std::pair{Editor::CapCut, &environment.capcutSettings}}) {
      *settings =
          platform::ReadSmallFile(SettingsFile(environment.localAppData, editor), kLargestSettings)
              .value_or("");
    }
  }
  return environment;
}

}  // namespace tekora
