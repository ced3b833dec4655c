// What probe.exe and probe_hook.dll share: the hook answers, inside the process that owns a
// window, the questions that no message answers across processes (fonts and icons are handles
// that only mean something in the process that made them).
#pragma once

#include <windows.h>

#include <cstdint>

namespace tekora_gui {

// Sent to a window once the hook is on its thread; wParam is the asking process's id.
// (The fonts, icons and text heights are those of the window's own process.)
inline constexpr wchar_t kQueryMessage[] = L"TekoraGuiProbeQuery";
// The answer, a file mapping named after the asking process: kMappingPrefix + decimal pid.
inline constexpr wchar_t kMappingPrefix[] = L"Local\\TekoraGuiProbe-";

// Which system icon a static icon control shows.
enum class Icon : std::int32_t {
  kNone = 0,         // no icon control
  kError = 1,        // IDI_ERROR (IDI_HAND)
  kWarning = 2,      // IDI_WARNING (IDI_EXCLAMATION)
  kInformation = 3,  // IDI_INFORMATION (IDI_ASTERISK)
  kQuestion = 4,     // IDI_QUESTION
  kApplication = 5,  // IDI_APPLICATION
  kOther = 6,        // an icon, none of those
  kEmpty = 7,        // an icon control without an icon
};

// One window: the queried one and every descendant.
struct Record {
  std::uint64_t hwnd;
  std::int32_t hasFont;  // WM_GETFONT returned a font
  std::int32_t height;   // its LOGFONT
  std::int32_t weight;
  std::int32_t italic;
  std::int32_t icon;        // Icon, for static icon controls
  std::int32_t textHeight;  // a static text's: the height its text needs at the control's width
  wchar_t face[LF_FACESIZE];
};

inline constexpr std::uint32_t kMaxRecords = 512;

struct Answer {
  std::uint32_t done;  // set last, when the records are written
  std::uint32_t count;
  Record records[kMaxRecords];
};

// Sent to a window once the hook is on its thread, with wParam the asking process's id: arms the
// hook to delete a file the moment that window is destroyed, in its own process, before anything
// there runs on. The request is a file mapping named kDeletePrefix + decimal pid.
inline constexpr wchar_t kDeleteOnDestroyMessage[] = L"TekoraGuiProbeDeleteOnDestroy";
inline constexpr wchar_t kDeletePrefix[] = L"Local\\TekoraGuiProbeDelete-";

struct DeleteRequest {
  std::uint32_t armed;    // set by the hook when it has the request
  std::uint32_t deleted;  // set by the hook: 1 deleted, 2 failed (error says why)
  std::uint32_t error;    // GetLastError of a failed deletion
  wchar_t path[32768];
};

}  // namespace tekora_gui
