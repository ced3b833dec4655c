# CLI11, the command line's option parser. It is header-only, so the build machine's package
# (Debian's libcli11-dev) serves every target: a cross build, which must not search the build
# machine's /usr, gets a copy of its headers in the build folder.
find_package(CLI11 CONFIG QUIET)
if(NOT TARGET CLI11::CLI11)
  find_path(TEKORA_CLI11_HEADERS CLI/CLI.hpp
            PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TEKORA_CLI11_HEADERS)
    message(FATAL_ERROR "CLI11 not found: install libcli11-dev (scripts/install-deps.sh)")
  endif()
  file(COPY "${TEKORA_CLI11_HEADERS}/CLI" DESTINATION "${CMAKE_BINARY_DIR}/cli11/include")
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/cli11/include")
endif()
