/*
 * Runs a modal dialog whose controls are made in code from the table of cue settings, editing a
 * copy of the caller's values. A row's index in that table is also its index in rows_ and its
 * offset from the first control ID, which is how a notification finds its setting. Every change
 * goes through Take into the copy and then through Offer, which refreshes all rows because one
 * value can decide whether another is offered. Accept closes the dialog only when Configure
 * reports no problem.
 */
#include "projects/more_settings.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "projects/row_model.h"
#include "projects/window_texts.h"
#include "win/wide_text.h"

namespace tekora::projects {
namespace {

// Labels and hints take the same offset as their box. The ID ranges start 100 apart, so they stay
// distinct for up to 100 rows.
constexpr int kFirstLabelId = 300;
constexpr int kFirstHintId = 400;

// A dialog of no controls and no title: its controls are made as it opens, from the rows.
struct alignas(DWORD) EmptyDialog {
  // Without DS_SETFONT no font data follows the header; Make gives each control the window's font
  // instead.
  DLGTEMPLATE header{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND,
                     WS_EX_CONTROLPARENT,
                     0,
                     0,
                     0,
                     0,
                     0};
  // These must directly follow the header: zero words mean no menu, the standard dialog class and
  // an empty title. The template has to start on a DWORD boundary, hence the alignment.
  WORD menu = 0, windowClass = 0, title = 0;
};

std::wstring Wide(Bilingual text, Language language) { return WideFromUtf8(text.In(language)); }

std::wstring WindowText(HWND control) {
  // Room for the terminator as well; the resize drops it again and cuts the text to what was
  // copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// One showing of the dialog: construct it, call Run, and read Values only if Run gave true. The
// values change as the user types, so after a cancel they may hold edits that must not be used.
class MoreSettingsDialog {
 public:
  MoreSettingsDialog(const WindowSettings& settings, Language language, Scale scale, HFONT font)
      : values_(settings), language_(language), scale_(scale), font_(font) {}

  bool Run(HWND owner) {
    EmptyDialog empty;
    // The call returns only when the dialog has ended, so the template and this object can live on
    // the caller's stack. A dialog that could not be made counts as cancelled.
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), &empty.header, owner,
                                     &MoreSettingsDialog::Procedure,
                                     reinterpret_cast<LPARAM>(this)) == IDOK;
  }
  const WindowSettings& Values() const { return values_; }

 private:
  struct RowControls {
    HWND label = nullptr;  // none for a check box, whose text is its label
    HWND box = nullptr;
    HWND hint = nullptr;
  };

  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object arrives as the parameter of WM_INITDIALOG and is kept with the dialog. Messages
    // sent before that find no object and get the default handling.
    if (message == WM_INITDIALOG) ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* self = reinterpret_cast<MoreSettingsDialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (self == nullptr) return FALSE;
    // Set before the message is handled, since Create makes its controls as children of dialog_.
    if (message == WM_INITDIALOG) self->dialog_ = dialog;
    return self->OnMessage(message, wParam, lParam);
  }

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
      case WM_INITDIALOG:
        // Create comes first, as the other two go through rows_. Returning TRUE lets Windows put
        // the focus on the first control that takes it.
        Create();
        Offer();
        Place();
        return TRUE;
      case WM_COMMAND: {
        // Enter and Esc arrive here too, as the dialog manager turns them into IDOK and IDCANCEL.
        // The bound by rows_.size() also keeps out a box that notifies while Create is still
        // making its row.
        const int id = LOWORD(wParam);
        if (id == IDOK) Accept();
        else if (id == IDCANCEL) ::EndDialog(dialog_, IDCANCEL);
        else if (id >= kFirstCueBoxId && id < kFirstCueBoxId + static_cast<int>(rows_.size()))
          Take(static_cast<std::size_t>(id - kFirstCueBoxId), HIWORD(wParam));
        return TRUE;
      }
    }
    return FALSE;
  }

  HWND Make(const wchar_t* windowClass, const std::wstring& text, DWORD style, int id,
            DWORD exStyle = 0) {
    // Made without a size, which Place gives it once the texts can be measured. For a child window
    // the menu argument carries its ID.
    const HWND control = ::CreateWindowExW(
        exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  }

  // Each row's controls in the order Tab visits them, then OK and Cancel.
  void Create() {
    ::SetWindowTextW(dialog_, WideFromUtf8(Say(language_, Text::kMoreSettingsTitle)).c_str());
    // The order of this table fixes the indices in rows_; Take, Offer, Place and Accept rely on
    // getting the same order again.
    const std::span<const CueSetting> settings = CueSettings();
    for (std::size_t at = 0; at < settings.size(); ++at) {
      const CueSetting& setting = settings[at];
      const int offset = static_cast<int>(at);
      const std::wstring value = WideFromUtf8(values_.Cue(setting.option));
      RowControls row;
      const std::wstring label = Wide(setting.label, language_);
      switch (setting.kind) {
        case CueSettingKind::Flag:
          // The automatic style switches the tick before it notifies, so Take reads the new state.
          row.box = Make(WC_BUTTONW, label, WS_TABSTOP | BS_AUTOCHECKBOX, kFirstCueBoxId + offset);
          ::SendMessageW(row.box, BM_SETCHECK, value == L"1" ? BST_CHECKED : BST_UNCHECKED, 0);
          break;
        case CueSettingKind::Choice:
          row.label = Make(WC_STATICW, label, SS_LEFT | SS_CENTERIMAGE, kFirstLabelId + offset);
          row.box = Make(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                         kFirstCueBoxId + offset);
          // The list is not sorted, so an entry's index in the combo box is its index in the
          // choices, and Take can look the value up by it. A value that matches no choice leaves
          // the box without a selection.
          for (std::size_t choice = 0; choice < setting.choices.size(); ++choice) {
            ::SendMessageW(
                row.box, CB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(Wide(setting.choices[choice].text, language_).c_str()));
            if (setting.choices[choice].value == values_.Cue(setting.option))
              ::SendMessageW(row.box, CB_SETCURSEL, choice, 0);
          }
          break;
        // A count gets the same plain edit box as a text: nothing holds back wrong input while
        // typing, and Accept is where it is reported.
        case CueSettingKind::Count:
        case CueSettingKind::Text:
          row.label = Make(WC_STATICW, label, SS_LEFT | SS_CENTERIMAGE, kFirstLabelId + offset);
          row.box = Make(WC_EDITW, value, WS_TABSTOP | ES_AUTOHSCROLL, kFirstCueBoxId + offset,
                         WS_EX_CLIENTEDGE);
          break;
      }
      // Empty until Offer writes it. SS_NOPREFIX shows an ampersand in a hint as it is.
      row.hint =
          Make(WC_STATICW, L"", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, kFirstHintId + offset);
      rows_.push_back(row);
    }
    ok_ = Make(WC_BUTTONW, WideFromUtf8(Say(language_, Text::kOk)), WS_TABSTOP | BS_DEFPUSHBUTTON,
               IDOK);
    cancel_ = Make(WC_BUTTONW, WideFromUtf8(Say(language_, Text::kCancel)),
                   WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);
  }

  // What the user changed, kept; then what the change offers.
  void Take(std::size_t row, int code) {
    const CueSetting& setting = CueSettings()[row];
    std::string& value = values_.cue[std::string(setting.option)];
    const HWND box = rows_[row].box;
    if (setting.kind == CueSettingKind::Flag && code == BN_CLICKED) {
      // The same "1" and "0" that Create and Offer compare with.
      value.assign(1, ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? '1' : '0');
    } else if (setting.kind == CueSettingKind::Choice && code == CBN_SELCHANGE) {
      const LRESULT chosen = ::SendMessageW(box, CB_GETCURSEL, 0, 0);
      // Without a selection the index is negative and the value stays as it was.
      if (chosen >= 0) value = setting.choices[static_cast<std::size_t>(chosen)].value;
    } else if (code == EN_CHANGE) {
      value = Utf8FromWide(WindowText(box));
    } else {
      // Other notifications, such as a change of focus, alter no value, so the rows need no
      // refreshing.
      return;
    }
    // Offer sets ticks and hint texts only, and BM_SETCHECK sends no click, so this does not come
    // back into Take.
    Offer();
  }

  // Each row greyed out or not as the values so far say, and why beside it.
  void Offer() {
    const std::span<const CueSetting> settings = CueSettings();
    for (std::size_t at = 0; at < settings.size(); ++at) {
      const Offered offered = OfferOf(settings[at], values_);
      const RowControls& row = rows_[at];
      // Anything but Yes greys the row out, whether it is refused or decided by the format.
      const bool offer = offered.offer == Offer::Yes;
      ::EnableWindow(row.box, offer);
      if (row.label != nullptr) ::EnableWindow(row.label, offer);
      if (settings[at].kind == CueSettingKind::Flag) {
        // The tick shows what will hold, while values_ keeps what the user chose. A flag stored as
        // "0" appears ticked while the format decides it on, and unticked again once it is
        // offered; one stored as "1" appears unticked while it is refused.
        const bool on =
            offered.offer == Offer::DecidedOn || (offer && values_.Cue(settings[at].option) == "1");
        ::SendMessageW(row.box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ::SetWindowTextW(row.hint, Wide(offer ? settings[at].hint : offered.why, language_).c_str());
    }
  }

  // A row of label, box and hint for each setting (a check box takes the label's and the box's
  // room), then OK and Cancel on the right; the dialog as large as they need.
  void Place() {
    // Lengths are given at 96 DPI: at 144 the margin of 11 becomes 17 and the gap of 7 becomes 11.
    const int margin = scale_(11), gap = scale_(7);
    const int height = LineHeight(dialog_, font_) + scale_(10);
    const std::span<const CueSetting> settings = CueSettings();
    int label = 0, hint = 0;
    for (std::size_t at = 0; at < settings.size(); ++at) {
      if (rows_[at].label != nullptr) label = std::max(label, TextWidth(rows_[at].label, font_));
      // Measured from the setting's text rather than the control's, which shows only the present
      // hint or reason. The dialog can then keep its size as the hints change.
      hint = std::max(hint, TextWidth(rows_[at].hint, font_, Wide(settings[at].hint, language_)));
      // Why it is greyed out, with any format and the other boxes empty.
      for (const FormatRow& format : Formats()) {
        // Fresh settings for every format, so nothing the user has entered changes the width.
        WindowSettings empty;
        empty.format = format.name;
        const Bilingual why = OfferOf(settings[at], empty).why;
        hint = std::max(hint, TextWidth(rows_[at].hint, font_, Wide(why, language_)));
      }
    }
    // A little air between a label and its box.
    label += scale_(8);
    const int box = scale_(120);
    Box page = Box::Column(gap);
    for (std::size_t at = 0; at < settings.size(); ++at) {
      const RowControls& row = rows_[at];
      Box line = Box::Row(gap);
      if (row.label == nullptr) {
        // As wide as a label, the gap and a box together, so that the hints of all rows start at
        // the same place.
        line.Add(row.box, label + gap + box);
      } else if (settings[at].kind == CueSettingKind::Choice) {
        // The open list gets room for six rows' height.
        line.Add(row.label, label).AddDropDown(row.box, box, height * 6);
      } else {
        line.Add(row.label, label).Add(row.box, box);
      }
      // Add returns a reference to the line, which is moved into the page and not used again.
      page.Add(std::move(line.Add(row.hint, hint)), height);
    }
    const int button =
        std::max({TextWidth(ok_, font_), TextWidth(cancel_, font_), scale_(64)}) + scale_(24);
    Box buttons = Box::Row(gap);
    // The empty item takes all the spare room and pushes the buttons right. In a row of 584 with a
    // gap of 7 and buttons of 88, 394 is spare, so OK starts at 401 and Cancel ends at 584.
    buttons.Add(nullptr, 0, 1).Add(ok_, button).Add(cancel_, button);
    // Three columns and the two gaps between them, for instance 150 + 120 + 300 + 14 = 584.
    const int width = label + box + hint + 2 * gap;
    page.Add(std::move(buttons), height);
    // The column holds only fixed lengths, so its height is known before anything is placed.
    const int pageHeight = page.Length();
    page.Place({margin, margin, margin + width, margin + pageHeight});
    Resize(width + 2 * margin, pageHeight + 2 * margin);
  }

  // The dialog's client area `width` by `height`, over the middle of its owner.
  void Resize(int width, int height) {
    // Windows widens this client rectangle by the caption and borders, which makes left and top
    // negative; the outer size is therefore taken as a difference.
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(dialog_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(dialog_, GWL_EXSTYLE)));
    // For a popup window GetParent gives the owner.
    RECT owner{};
    ::GetWindowRect(::GetParent(dialog_), &owner);
    const int outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
    ::SetWindowPos(dialog_, nullptr, owner.left + (owner.right - owner.left - outerWidth) / 2,
                   owner.top + (owner.bottom - owner.top - outerHeight) / 2, outerWidth,
                   outerHeight, SWP_NOZORDER);
  }

  // The values, once the option parser takes them; else why not, and the box it is about.
  void Accept() {
    // Used only to try the values: the configuration itself is dropped, and an empty problem means
    // they were taken.
    const RunConfiguration run = Configure(values_, language_);
    if (run.problem.empty()) {
      ::EndDialog(dialog_, IDOK);
      return;
    }
    ::MessageBoxW(dialog_, WideFromUtf8(Sentence(run.problem)).c_str(),
                  WideFromUtf8(Say(language_, Text::kTitle)).c_str(), MB_OK | MB_ICONERROR);
    const std::span<const CueSetting> settings = CueSettings();
    // The first setting whose label occurs in the problem's text gets the focus, with its text
    // selected for typing over. If none occurs, the dialog stays open with the focus where it was.
    for (std::size_t at = 0; at < settings.size(); ++at) {
      if (run.problem.find(PlainLabel(settings[at].label.In(language_))) == std::string::npos)
        continue;
      ::SetFocus(rows_[at].box);
      ::SendMessageW(rows_[at].box, EM_SETSEL, 0, -1);
      break;
    }
  }

  // The working copy; the caller's settings are not touched while the dialog is open.
  WindowSettings values_;
  Language language_;
  Scale scale_;
  // Borrowed from the caller and not deleted here, so it must outlast the dialog.
  HFONT font_;
  HWND dialog_ = nullptr;
  // One entry for each cue setting, at the same index.
  std::vector<RowControls> rows_;
  HWND ok_ = nullptr, cancel_ = nullptr;
};

}  // namespace

bool EditMoreSettings(HWND owner, WindowSettings& settings, Language language, Scale scale,
                      HFONT font) {
  MoreSettingsDialog dialog(settings, language, scale, font);
  if (!dialog.Run(owner)) return false;
  settings = dialog.Values();
  return true;
}

}  // namespace tekora::projects
