# Finds the 8-bit PCRE2 library and provides the target PCRE2::8BIT.
#
# A PCRE2 built with CMake installs its own package configuration, which is used when present
# (vcpkg, MSYS2, builds from source). Debian's package has none, so the header and library are
# looked up directly. A static library needs PCRE2_STATIC defined by its users.

# PCRE2's configuration reads PCRE2_FIND_REQUIRED, which this module's own caller set: hide it, so
# that a configuration without the 8-bit library falls back to the search below instead of failing.
set(_pcre2_find_required "${PCRE2_FIND_REQUIRED}")
unset(PCRE2_FIND_REQUIRED)
find_package(PCRE2 CONFIG QUIET COMPONENTS 8BIT)
set(PCRE2_FIND_REQUIRED "${_pcre2_find_required}")
unset(_pcre2_find_required)
if(PCRE2_FOUND AND TARGET PCRE2::8BIT)
  return()
endif()

find_path(PCRE2_INCLUDE_DIR pcre2.h)
find_library(PCRE2_8BIT_LIBRARY NAMES pcre2-8 pcre2-8-static)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(PCRE2 REQUIRED_VARS PCRE2_8BIT_LIBRARY PCRE2_INCLUDE_DIR)

if(PCRE2_FOUND AND NOT TARGET PCRE2::8BIT)
  add_library(PCRE2::8BIT UNKNOWN IMPORTED)
  set_target_properties(PCRE2::8BIT PROPERTIES
    IMPORTED_LOCATION "${PCRE2_8BIT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${PCRE2_INCLUDE_DIR}")
  if(PCRE2_8BIT_LIBRARY MATCHES "\\.a$" AND NOT PCRE2_8BIT_LIBRARY MATCHES "\\.dll\\.a$")
    set_property(TARGET PCRE2::8BIT PROPERTY INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
  endif()
endif()
mark_as_advanced(PCRE2_INCLUDE_DIR PCRE2_8BIT_LIBRARY)
