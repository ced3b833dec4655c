// Text from drafts as a terminal shows it: on one line, without the control characters that could
// move the cursor, set the window's title or reverse what follows, and in columns that line up
// when some characters take two cells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tekora::cli {

// `text` with tabs and line breaks as spaces, other control characters (C0, DEL, C1) and the
// bidirectional controls as U+FFFD, invalid UTF-8 as U+FFFD, and anything past `longest` code
// points cut and ended with "…".
std::string Shown(std::string_view text, std::size_t longest = 200);

// How many terminal cells UTF-8 text takes: two for East Asian wide and full-width characters,
// none for combining marks, one for the rest.
std::size_t DisplayWidth(std::string_view text);

// Rows of cells in columns padded with spaces to the widest cell (the last column is not padded),
// two spaces apart, each row ending in a line break.
std::string AlignedColumns(const std::vector<std::vector<std::string>>& rows);

}  // namespace tekora::cli
