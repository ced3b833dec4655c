// Times as lists show them.
#pragma once

#include <cstdint>
#include <string>

namespace tekora {

// A project's last change as lists show it: "YYYY-MM-DD HH:MM", local time; "-" when it cannot
// be shown so.
std::string LastChangeShown(std::int64_t microseconds);

}  // namespace tekora
