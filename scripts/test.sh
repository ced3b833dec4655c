#!/usr/bin/env bash
# Sets up a fresh machine, builds everything for this machine and for 64-bit Windows, and runs
# every test: natively, and the Windows binaries under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh native windows
scripts/build-windows-deps.sh

for preset in native windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
