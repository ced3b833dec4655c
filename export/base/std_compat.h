// Two C++20 pieces that not every standard library the core is built with has yet: the web
// page's module is compiled against Emscripten's libc++, which lacks make_unique_for_overwrite
// and reads no floating-point number with from_chars.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

namespace tekora {

// An array of `count` elements left uninitialised, to be filled by the caller.
template <typename Array>
std::unique_ptr<Array> UninitializedArray(std::size_t count) {
  static_assert(std::is_unbounded_array_v<Array>);
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  return std::make_unique_for_overwrite<Array>(count);
#else
  return std::unique_ptr<Array>(new std::remove_extent_t<Array>[count]);
#endif
}

// std::from_chars for a double in the general format, through strtod: for the libraries whose
// from_chars reads no floating-point number. strtod takes what from_chars refuses (leading
// blanks, a plus sign, hexadecimal), so those are refused first; the C locale is the only one
// such a build runs in.
inline std::from_chars_result DoubleFromCharsByStrtod(const char* first, const char* last,
                                                      double& value) {
  const auto startsANumber = [](char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'i' || c == 'I' || c == 'n' ||
           c == 'N';
  };
  if (first == last || !startsANumber(*first)) return {first, std::errc::invalid_argument};
  std::string text(first, last);
  // "0x1p3" is 0 for from_chars, which stops before the x.
  text = text.substr(0, text.find_first_of("xX"));
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text.c_str(), &end);
  const auto used = static_cast<std::size_t>(end - text.c_str());
  if (used == 0) return {first, std::errc::invalid_argument};
  if (errno == ERANGE) return {first + used, std::errc::result_out_of_range};
  value = parsed;
  return {first + used, std::errc()};
}

inline std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  return DoubleFromCharsByStrtod(first, last, value);
#endif
}

}  // namespace tekora
