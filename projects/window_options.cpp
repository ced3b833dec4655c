// The project window's settings on its controls: the boxes show WindowSettings, a change is
// taken into them and remembered at once.
#include <windows.h>
#include <commctrl.h>

#include "projects/more_settings.h"
#include "projects/projects_window.h"
#include "projects/settings_registry.h"
#include "projects/window_texts.h"
#include "win/shell.h"
#include "win/wide_text.h"

namespace tekora::projects {
namespace {

void AddItem(HWND combo, const std::string& text) {
  ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
}

// With nothing selected CB_GETCURSEL gives -1, which becomes the first choice; a position past the
// end becomes the last. count must be at least 1, for count - 1 wraps at 0.
std::size_t Chosen(HWND combo, std::size_t count) {
  const LRESULT chosen = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return chosen < 0 ? 0 : std::min(static_cast<std::size_t>(chosen), count - 1);
}

// Selects the choice named `name`; a name of no choice leaves the box as it is.
void Select(HWND combo, std::span<const Choice> choices, std::string_view name) {
  for (std::size_t at = 0; at < choices.size(); ++at) {
    if (choices[at].name == name) ::SendMessageW(combo, CB_SETCURSEL, at, 0);
  }
}

bool Checked(HWND box) { return ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Check(HWND box, bool checked) {
  ::SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

// Items go in the order of their tables, as TakeChoices reads a box by position. A box that sorted
// its items would give the wrong names.
void ProjectsWindow::FillChoices() {
  for (const FormatRow& row : Formats()) {
    AddItem(controls_[kFormatId], FormatShown(row) + " — " + std::string(row.help.In(language_)));
  }
  for (const Choice& choice : OnlyChoices())
    AddItem(controls_[kOnlyId], Say(language_, choice.text));
  for (const Choice& choice : WordsChoices()) {
    AddItem(controls_[kWordsId], Say(language_, choice.text, {KaraokeFormats()}));
  }
  // The first choice is selected here so that a box for which ShowSettings finds no match still
  // shows one.
  for (const ControlId box : {kFormatId, kOnlyId, kWordsId}) {
    ::SendMessageW(controls_[box], CB_SETCURSEL, 0, 0);
  }
}

// The settings on the controls; a name the boxes do not have (from another version) leaves the
// box as it is, and the settings then take what it shows.
void ProjectsWindow::ShowSettings() {
  // The enum's value serves as the position, so Formats() must list the formats in the order of
  // OutputFormat.
  if (const std::optional<OutputFormat> format = FormatNamed(settings_.format)) {
    ::SendMessageW(controls_[kFormatId], CB_SETCURSEL, static_cast<WPARAM>(*format), 0);
  }
  Select(controls_[kOnlyId], OnlyChoices(), settings_.only);
  Select(controls_[kWordsId], WordsChoices(), settings_.words);
  Check(controls_[kPairTracksId], settings_.pairTracks);
  Check(controls_[kReplaceId], settings_.replace);
  ::SetWindowTextW(controls_[kOutputId], WideFromUtf8(settings_.outputFolder).c_str());
  // Read back once the boxes are set, and before OfferWords, which looks at settings_.format.
  TakeChoices();
  OfferWords();
}

// Turns positions back into names: position 1 of the kOnlyId box gives "captions". The output
// folder is not read here, as ChooseOutputFolder sets it along with its box.
void ProjectsWindow::TakeChoices() {
  settings_.format = Formats()[Chosen(controls_[kFormatId], Formats().size())].name;
  settings_.only = OnlyChoices()[Chosen(controls_[kOnlyId], OnlyChoices().size())].name;
  settings_.words = WordsChoices()[Chosen(controls_[kWordsId], WordsChoices().size())].name;
  settings_.pairTracks = Checked(controls_[kPairTracksId]);
  settings_.replace = Checked(controls_[kReplaceId]);
}

void ProjectsWindow::RememberSettings() const { SaveSettings(settings_); }

// The words box is for timed formats; a format name that is not known counts as Txt, as in
// FormatRowOf.
void ProjectsWindow::OfferWords() {
  const bool timed = FormatOf(FormatNamed(settings_.format).value_or(OutputFormat::Txt)).timed;
  ::EnableWindow(controls_[kWordsId], timed && !batch_.joinable());
}

void ProjectsWindow::OpenMoreSettings() {
  // A false answer skips both the saving and the preview. After a true one AskPreview starts a run
  // only if the arguments came out different.
  if (!EditMoreSettings(window_, settings_, language_, scale_, font_.get())) return;
  RememberSettings();
  AskPreview();
}

void ProjectsWindow::ChooseOutputFolder() {
  const auto chosen = win::PickFolder(
      window_, WideFromUtf8(Say(language_, Text::kChooseOutputTitle)), settings_.outputFolder);
  // A refused folder leaves both settings_ and the box as they were; RefusesOutput has already
  // told the user.
  if (!chosen || RefusesOutput(*chosen, {})) return;
  settings_.outputFolder = *chosen;
  ::SetWindowTextW(controls_[kOutputId], WideFromUtf8(settings_.outputFolder).c_str());
  RememberSettings();
}

void ProjectsWindow::ChooseProjectFolder() {
  const auto chosen = win::PickFolder(window_, WideFromUtf8(Say(language_, Text::kAddTitle)), {});
  if (chosen) AddPaths({*chosen});
}

}  // namespace tekora::projects
