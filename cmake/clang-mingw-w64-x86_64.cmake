# Toolchain for 64-bit Windows with Debian's clang and lld, on the MinGW-w64 sysroot and the GCC
# runtime of mingw-w64-x86_64.cmake (libstdc++, winpthreads): a second compiler for the same
# Windows build, so that the Windows code is checked for portability rather than assumed portable.
#
#   cmake --preset windows-clang && cmake --build --preset windows-clang
#
# Clang does not find that GCC's libstdc++ by itself (its folder, 12-posix, is no plain version
# number): its headers and libraries are named here, from the GCC that the MinGW toolchain uses.

include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")

set(_tekora_triplet x86_64-w64-mingw32)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                OUTPUT_VARIABLE _tekora_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE _tekora_failed)
if(_tekora_failed OR NOT EXISTS "${_tekora_libgcc}")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} is missing: clang builds on MinGW-w64's GCC runtime")
endif()
get_filename_component(_tekora_gcc_dir "${_tekora_libgcc}" DIRECTORY)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${_tekora_triplet})
set(CMAKE_CXX_COMPILER_TARGET ${_tekora_triplet})
set(CMAKE_SYSROOT /usr/${_tekora_triplet})
# (The flags reach the link lines too, where the include options mean nothing.)
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${_tekora_gcc_dir}/include/c++ \
-isystem ${_tekora_gcc_dir}/include/c++/${_tekora_triplet} -Wno-unused-command-line-argument")
set(_tekora_link "-fuse-ld=lld -L${_tekora_gcc_dir} -pthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static ${_tekora_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_tekora_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_tekora_link}")

unset(_tekora_triplet)
unset(_tekora_libgcc)
unset(_tekora_failed)
unset(_tekora_gcc_dir)
unset(_tekora_link)
