#include "export/base/std_compat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace tekora {
namespace {

// The strtod form stands in for from_chars where the library has none: it must read, refuse and
// stop where from_chars does, for the numbers a draft holds and the text around them.
TEST(DoubleFromCharsByStrtod, AgreesWithFromChars) {
  const char* const cases[] = {"0",     "30",     "29.97",  "-0.5", "1e3", "2.5E-2",
                               "1e400", "-1e400", "1e-400", "+1",   " 1",  "",
                               "x",     "0x10",   "1.5abc", ".5",   "5.",  "inf",
                               "nan",   "-",      "1e",     "1e+",  "007", "1_000"};
  for (const std::string text : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    double expected = -7;
    double got = -7;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const std::from_chars_result want = std::from_chars(first, last, expected);
    const std::from_chars_result have = DoubleFromCharsByStrtod(first, last, got);
    EXPECT_EQ(have.ec, want.ec);
    if (want.ec != std::errc::invalid_argument) {
      EXPECT_EQ(have.ptr - first, want.ptr - first);
    }
    if (want.ec == std::errc()) {
      if (expected != expected) {
        EXPECT_NE(got, got);
      } else {
        EXPECT_EQ(got, expected);
      }
    }
  }
}

}  // namespace
}  // namespace tekora
