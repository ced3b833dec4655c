#!/usr/bin/env bash
# Fails when clang-tidy (.clang-tidy: bug-prone constructs, needless copies) finds anything in the
# program's own code: the portable code over the native build's compile commands, the Windows
# code (the windows, win/, the Windows platform and console files) over the windows-clang
# build's. Configures those builds when they are not. The tests and the web page's module (which
# needs Emscripten's headers) are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v run-clang-tidy >/dev/null || { echo "tidy: run-clang-tidy missing (clang-tidy)" >&2; exit 1; }
jobs=$(nproc)
root=$(pwd)

check() {
  local preset=$1 files=$2
  [ -f "build/$preset/compile_commands.json" ] || cmake --preset "$preset" >/dev/null
  local report
  report=$(mktemp)
  if ! run-clang-tidy -p "build/$preset" -quiet -j "$jobs" "$root/($files).*\.cpp$" >"$report" 2>&1 ||
     grep -q "error:" "$report"; then
    sed 's/\x1b\[[0-9;]*m//g' "$report" | grep -A3 "error:" >&2
    rm -f "$report"
    echo "tidy: clang-tidy finds the above in the $preset build's files" >&2
    exit 1
  fi
  rm -f "$report"
}

check native "export|cli|tools"
check windows-clang "projects|win|app|export/base/platform_win32|cli/console_win32"
echo "tidy: clang-tidy finds nothing in the program's code"
