#!/usr/bin/env bash
# Sets up a fresh machine, builds everything for this machine and for 64-bit Windows, and runs
# every test: natively, the Windows binaries under Wine, and natively again with AddressSanitizer
# and UndefinedBehaviorSanitizer, where each fuzzing harness also runs for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh native windows sanitize
scripts/build-windows-deps.sh

for preset in native windows sanitize; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
