# Toolchain for 64-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix), statically
# linked, so that an .exe runs with nothing but Windows' own DLLs beside it.
#
#   cmake -S . -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DCMAKE_PREFIX_PATH=$PWD/build/windows-deps/prefix      # from scripts/build-windows-deps.sh
#
# Libraries, headers and CMake packages are looked up only in the MinGW-w64 sysroot and in the
# folders of CMAKE_PREFIX_PATH, never in the host's /usr; programs only on the host.
# Test executables run under wine (CMAKE_CROSSCOMPILING_EMULATOR, a cache variable: set it to
# another command, or to an empty string to run none).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_tekora_mingw_triplet x86_64-w64-mingw32)
# The -posix variants use winpthreads, which std::thread, std::mutex etc. need.
set(CMAKE_C_COMPILER ${_tekora_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tekora_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_tekora_mingw_triplet}-windres)

# The search roots: the MinGW-w64 sysroot, plus each CMAKE_PREFIX_PATH folder.
set(CMAKE_FIND_ROOT_PATH /usr/${_tekora_mingw_triplet})
include("${CMAKE_CURRENT_LIST_DIR}/prefixes_as_find_roots.cmake")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and libwinpthread linked into the executable: no DLL to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING
    "Command that runs the Windows test executables on this machine (empty for none)")

unset(_tekora_mingw_triplet)
