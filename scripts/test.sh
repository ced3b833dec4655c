#!/usr/bin/env bash
# Sets up a fresh machine, builds everything for this machine, for 64-bit Windows and for the web
# page, makes the packages, and runs every test: natively, the Windows binaries and the installer
# under Wine, the page in headless Chromium, and natively again with AddressSanitizer and
# UndefinedBehaviorSanitizer, where each fuzzing harness also runs for a minute. The Windows build
# is compiled a second time with clang, as a check of portability. First of all, the code's layout
# is checked, that its includes point only downwards, and the JavaScript's and the Python's rules.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh native windows windows-clang package sanitize lint web spreadsheet
scripts/check-format.sh
scripts/check-includes.py
scripts/lint-js.sh
scripts/lint-python.sh
scripts/build-deps.sh windows
scripts/build-deps.sh wasm

for preset in native windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  cmake --build --preset "$preset" --target package
  ctest --preset "$preset"
done

# The web page (after native: its tests compare its files with the native tekora-export's).
echo "== wasm"
cmake --preset wasm >/dev/null
cmake --build --preset wasm
ctest --preset wasm

echo "== sanitize"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize

echo "== windows-clang (build only)"
cmake --preset windows-clang >/dev/null
cmake --build --preset windows-clang

# Over the native and windows-clang builds' compile commands.
echo "== clang-tidy"
scripts/tidy.sh
