// The "More settings" dialog: a row for each of CueSettings() (a box, a check box or a choice,
// with what it takes beside it), greyed out where the command line refuses the combination with
// the other settings or the format decides it. OK takes the values only once the option parser
// takes them; a value it refuses is named as the dialog names it.
#pragma once

#include <windows.h>

#include "export/texts/messages.h"
#include "projects/layout.h"
#include "projects/window_settings.h"

namespace tekora::projects {

// The dialog's first box's ID; each row's box is the next (the tests find them so).
inline constexpr int kFirstCueBoxId = 200;

// Shows the dialog over `owner` in `font` at `scale`; true when OK took its values into
// `settings`, false when it was cancelled and `settings` is as it was.
bool EditMoreSettings(HWND owner, WindowSettings& settings, Language language, Scale scale,
                      HFONT font);

}  // namespace tekora::projects
