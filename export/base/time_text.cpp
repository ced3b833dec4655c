#include "export/base/time_text.h"

#include <cstdio>

#include "export/base/platform.h"

namespace tekora {

std::string LastChangeShown(std::int64_t microseconds) {
  const platform::LocalTime local = platform::LocalTimeAt(microseconds);
  // A moment the system cannot convert, or whose year has more than four digits, is unknown
  // alike on every system (Linux converts years Windows cannot).
  if (local.year < 1 || local.year > 9999) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.year, local.month, local.day,
                local.hour, local.minute);
  return text;
}

}  // namespace tekora
