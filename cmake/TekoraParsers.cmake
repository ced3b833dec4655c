# tekora_parsers: the regex engine (PCRE2) and the JSON reader (simdjson) of the export core.
# Programs link the machine's shared libraries, except one whose TEKORA_SELF_CONTAINED property
# is on (the Linux .tar.gz's tekora-export), which links both statically so that it runs on any
# distribution with a new enough glibc. Debian ships libpcre2-8.a but no static simdjson, so
# simdjson is compiled here from its source: Debian's source package, which
# scripts/build-windows-deps.sh keeps in build/windows-deps/src, or TEKORA_SIMDJSON_SOURCE_DIR.
add_library(tekora_shared_parsers INTERFACE)
target_link_libraries(tekora_shared_parsers INTERFACE PCRE2::8BIT simdjson::simdjson)

set(TEKORA_SIMDJSON_SOURCE_DIR "" CACHE PATH "simdjson's source, of the installed version, \
for the self-contained Linux program; empty: Debian's, as build-windows-deps.sh leaves it")

# The source folder whose amalgamated header is the installed one, so that the export core,
# compiled against the installed header, and the static library agree on every type.
function(tekora_find_simdjson_source out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(include_dirs simdjson::simdjson INTERFACE_INCLUDE_DIRECTORIES)
  find_file(TEKORA_SIMDJSON_HEADER simdjson.h PATHS ${include_dirs} NO_DEFAULT_PATH)
  if(NOT TEKORA_SIMDJSON_HEADER)
    return()
  endif()
  file(SHA256 "${TEKORA_SIMDJSON_HEADER}" installed)
  if(TEKORA_SIMDJSON_SOURCE_DIR)
    set(candidates "${TEKORA_SIMDJSON_SOURCE_DIR}")
  else()
    file(GLOB candidates LIST_DIRECTORIES true
         "${PROJECT_SOURCE_DIR}/build/windows-deps/src/simdjson-*")
  endif()
  foreach(dir IN LISTS candidates)
    set(header "${dir}/singleheader/simdjson.h")
    if(EXISTS "${header}" AND EXISTS "${dir}/singleheader/simdjson.cpp")
      file(SHA256 "${header}" candidate)
      if(candidate STREQUAL installed)
        set(${out} "${dir}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

set(TEKORA_SELF_CONTAINED_POSSIBLE OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT TEKORA_SANITIZERS AND NOT TEKORA_BUILD_FUZZERS)
  find_library(TEKORA_PCRE2_STATIC NAMES libpcre2-8.a DOC "PCRE2's static library")
  tekora_find_simdjson_source(simdjson_source)
  if(TEKORA_PCRE2_STATIC AND simdjson_source)
    find_package(Threads REQUIRED)
    add_library(tekora_simdjson_static STATIC "${simdjson_source}/singleheader/simdjson.cpp")
    target_include_directories(tekora_simdjson_static PRIVATE "${simdjson_source}/singleheader")
    target_compile_definitions(
      tekora_simdjson_static
      PRIVATE $<TARGET_PROPERTY:simdjson::simdjson,INTERFACE_COMPILE_DEFINITIONS>)
    target_link_libraries(tekora_simdjson_static PUBLIC Threads::Threads)
    add_library(tekora_static_parsers INTERFACE)
    target_link_libraries(tekora_static_parsers INTERFACE "${TEKORA_PCRE2_STATIC}"
                                                          tekora_simdjson_static)
    set(TEKORA_SELF_CONTAINED_POSSIBLE ON)
    message(STATUS "Self-contained tekora-export: ${TEKORA_PCRE2_STATIC}, simdjson from "
                   "${simdjson_source}")
  else()
    message(WARNING "The .tar.gz's tekora-export will need the shared PCRE2 and simdjson: "
                    "no libpcre2-8.a (libpcre2-dev) or no simdjson source matching "
                    "${TEKORA_SIMDJSON_HEADER} (run scripts/build-windows-deps.sh, or set "
                    "TEKORA_SIMDJSON_SOURCE_DIR)")
  endif()
endif()

add_library(tekora_parsers INTERFACE)
if(TEKORA_SELF_CONTAINED_POSSIBLE)
  target_link_libraries(
    tekora_parsers
    INTERFACE
      "$<IF:$<BOOL:$<TARGET_PROPERTY:TEKORA_SELF_CONTAINED>>,tekora_static_parsers,tekora_shared_parsers>")
else()
  target_link_libraries(tekora_parsers INTERFACE tekora_shared_parsers)
endif()
