#!/usr/bin/env bash
# Fails when a C++ file of the project is not as clang-format (.clang-format) would write it, or
# has a line over 100 characters. Fix with: clang-format -i $(git ls-files '*.cpp' '*.h')
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format missing" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror --style=file "${files[@]}"
python3 - "${files[@]}" <<'PY'
import sys
long = [(f, n) for f in sys.argv[1:]
        for n, line in enumerate(open(f, encoding="utf-8"), 1) if len(line.rstrip("\n")) > 100]
for f, n in long:
    print("%s:%d: over 100 characters" % (f, n))
sys.exit(1 if long else 0)
PY
echo "check-format: ${#files[@]} files as clang-format writes them"
