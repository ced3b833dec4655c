# WebAssembly with Debian's Emscripten: its own toolchain file, plus the prefixes of
# CMAKE_PREFIX_PATH (scripts/build-deps.sh wasm) as roots to find libraries in.
#
#   scripts/build-deps.sh wasm && cmake --preset wasm
execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE _tekora_emscripten_root
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _tekora_em_config)
if(NOT _tekora_em_config EQUAL 0 OR NOT EXISTS "${_tekora_emscripten_root}")
  set(_tekora_emscripten_root /usr/share/emscripten)
endif()
include("${_tekora_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

include("${CMAKE_CURRENT_LIST_DIR}/prefixes_as_find_roots.cmake")
unset(_tekora_emscripten_root)
unset(_tekora_em_config)
