#!/usr/bin/env bash
# Fails when a Python file of the repository (tests, scripts, benchmarks, the page's build) breaks
# a rule of Debian's flake8 (scripts/install-deps.sh lint) with the 100 columns of .flake8.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v flake8 >/dev/null || { echo "lint-python: flake8 missing" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.py')
flake8 "${files[@]}"
echo "lint-python: ${#files[@]} files as the rules want them"
