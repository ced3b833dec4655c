#!/usr/bin/env bash
# Fuzzes each harness of tests/fuzz in turn, on one core, in the sanitize build; the inputs found
# are kept in build/sanitize/tests/fuzz/work/NAME/corpus for the next run.
# Usage: scripts/fuzz.sh [SECONDS_EACH] [HARNESS...]   (default: 1800 s, every harness)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-1800}
shift $(( $# > 0 ? 1 : 0 ))
scripts/install-deps.sh sanitize
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize

build=build/sanitize
testdata=$(sed -n 's/^TEKORA_SHARED_TESTDATA_DIR:PATH=//p' "$build/CMakeCache.txt")
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for fuzzer in "$build"/tests/fuzz/*_fuzzer; do
    name=$(basename "$fuzzer")
    harnesses+=("${name%_fuzzer}")
  done
fi
status=0
for name in "${harnesses[@]}"; do
  python3 tests/fuzz/run.py --fuzzer "$build/tests/fuzz/${name}_fuzzer" --name "$name" \
    --seconds "$seconds" --work "$build/tests/fuzz/work" --testdata "$testdata" || status=1
done
exit $status
