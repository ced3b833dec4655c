# OpenCC, the Simplified/Traditional conversion of --convert, and the files it reads.
#
# tekora_opencc: the library. Natively Debian's shared libopencc (libopencc-dev); in the Windows
# build the static libopencc.a and libmarisa.a that scripts/build-deps.sh windows installs into
# the prefix. Without one TEKORA_OPENCC_FOUND is OFF and the core refuses --convert with a clear
# message: so in the web page's module, unless TEKORA_PAGE_OPENCC (the page's size with OpenCC
# and its dictionaries inside, measured for the README; scripts/build-deps.sh wasm builds them).
#
# TEKORA_OPENCC_DATA_DIR: the configurations and dictionaries the packages carry, Debian's
# (libopencc-data, libopencc1.1). TEKORA_OPENCC_FILES: the eight configurations --convert offers
# and the dictionaries they name, read from the configurations themselves.
#
# tekora_copy_opencc_data(TARGET FOLDER): puts those files into FOLDER after TARGET is built, where
# a program of the build finds them (the "opencc" folder beside the .exe).

set(TEKORA_OPENCC_CONFIGURATIONS s2t s2tw s2twp s2hk t2s tw2s tw2sp hk2s)
set(TEKORA_OPENCC_DATA_DIR "/usr/share/opencc" CACHE PATH
    "OpenCC's configurations and dictionaries, for the packages (Debian's libopencc-data)")

set(TEKORA_OPENCC_SOURCE_DIR "" CACHE PATH "OpenCC's source (its npm package) for the \
self-contained Linux program; empty: the one scripts/build-deps.sh windows keeps")

# The Linux .tar.gz's program (TEKORA_SELF_CONTAINED, cmake/TekoraParsers.cmake) links OpenCC and
# marisa statically, compiled here from the source scripts/build-deps.sh windows unpacks: Debian
# ships no static libopencc. The export is compiled against Debian's headers, which differ from
# that source's in nothing it uses (a static function more, a loop's type, NOMINMAX); the package
# test compares the two programs' conversions.
function(tekora_self_contained_opencc)
  set(source "${TEKORA_OPENCC_SOURCE_DIR}")
  if(NOT source)
    file(GLOB candidates LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/build/windows-deps/src/opencc-*")
    foreach(candidate IN LISTS candidates)
      if(IS_DIRECTORY "${candidate}/src" AND IS_DIRECTORY "${candidate}/deps")
        set(source "${candidate}")
      endif()
    endforeach()
  endif()
  if(NOT source)
    message(WARNING "The .tar.gz's tekora-export will need the shared OpenCC: no OpenCC source "
                    "(run scripts/build-deps.sh windows, or set TEKORA_OPENCC_SOURCE_DIR)")
    target_link_libraries(tekora_opencc INTERFACE "${TEKORA_OPENCC_LIBRARY}")
    return()
  endif()
  set(OPENCC_SOURCE_DIR "${source}")
  add_subdirectory("${PROJECT_SOURCE_DIR}/cmake/opencc" "${PROJECT_BINARY_DIR}/opencc-static"
                   EXCLUDE_FROM_ALL)
  target_link_libraries(
    tekora_opencc
    INTERFACE
      "$<IF:$<BOOL:$<TARGET_PROPERTY:TEKORA_SELF_CONTAINED>>,opencc,${TEKORA_OPENCC_LIBRARY}>")
  message(STATUS "Self-contained tekora-export: OpenCC from ${source}")
endfunction()

option(TEKORA_PAGE_OPENCC "The web page's module with OpenCC and its dictionaries (measured)" OFF)
set(TEKORA_OPENCC_FOUND OFF)
if(NOT EMSCRIPTEN OR TEKORA_PAGE_OPENCC)
  find_path(TEKORA_OPENCC_INCLUDE_DIR opencc/Converter.hpp)
  if(WIN32 OR EMSCRIPTEN)
    find_library(TEKORA_OPENCC_LIBRARY NAMES libopencc.a)
    find_library(TEKORA_MARISA_LIBRARY NAMES libmarisa.a)
    set(libraries TEKORA_OPENCC_LIBRARY TEKORA_MARISA_LIBRARY)
  else()
    find_library(TEKORA_OPENCC_LIBRARY NAMES opencc)
    set(libraries TEKORA_OPENCC_LIBRARY)
  endif()
  set(found ON)
  foreach(variable TEKORA_OPENCC_INCLUDE_DIR ${libraries})
    if(NOT ${variable})
      set(found OFF)
    endif()
  endforeach()
  if(found)
    add_library(tekora_opencc INTERFACE)
    target_include_directories(tekora_opencc INTERFACE "${TEKORA_OPENCC_INCLUDE_DIR}")
    if(NOT WIN32 AND NOT EMSCRIPTEN AND TEKORA_SELF_CONTAINED_POSSIBLE)
      tekora_self_contained_opencc()
    else()
      target_link_libraries(tekora_opencc INTERFACE "${TEKORA_OPENCC_LIBRARY}")
    endif()
    if(WIN32 OR EMSCRIPTEN)
      # OpenCC's static build marks nothing for export, and marisa comes after it.
      target_compile_definitions(tekora_opencc INTERFACE Opencc_BUILT_AS_STATIC)
      target_link_libraries(tekora_opencc INTERFACE "${TEKORA_MARISA_LIBRARY}")
    endif()
    set(TEKORA_OPENCC_FOUND ON)
  else()
    message(WARNING "No OpenCC (Debian: libopencc-dev; Windows: scripts/build-deps.sh windows): "
                    "--convert is refused by this build")
  endif()
endif()

set(TEKORA_OPENCC_FILES "")
if(TEKORA_OPENCC_FOUND)
  foreach(name IN LISTS TEKORA_OPENCC_CONFIGURATIONS)
    set(config "${TEKORA_OPENCC_DATA_DIR}/${name}.json")
    if(NOT EXISTS "${config}")
      message(FATAL_ERROR "No ${config}: install Debian's libopencc-data "
                          "(scripts/install-deps.sh), or set TEKORA_OPENCC_DATA_DIR")
    endif()
    list(APPEND TEKORA_OPENCC_FILES "${config}")
    file(READ "${config}" text)
    string(REGEX MATCHALL "\"file\"[ \t\r\n]*:[ \t\r\n]*\"[^\"]+\"" named "${text}")
    foreach(entry IN LISTS named)
      string(REGEX REPLACE ".*\"([^\"]+)\"$" "\\1" dictionary "${entry}")
      list(APPEND TEKORA_OPENCC_FILES "${TEKORA_OPENCC_DATA_DIR}/${dictionary}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES TEKORA_OPENCC_FILES)
  foreach(file IN LISTS TEKORA_OPENCC_FILES)
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "No ${file}: install Debian's libopencc1.1 (scripts/install-deps.sh)")
    endif()
  endforeach()
endif()

function(tekora_copy_opencc_data target folder)
  if(NOT TEKORA_OPENCC_FOUND)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${TEKORA_OPENCC_FILES} "${folder}"
    COMMENT "OpenCC's configurations and dictionaries into ${folder}"
    VERBATIM)
endfunction()
