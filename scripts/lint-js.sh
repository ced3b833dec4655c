#!/usr/bin/env bash
# Fails when the JavaScript of the web page, its tests or the benchmarks breaks a rule of
# .eslintrc.json (Debian's eslint: scripts/install-deps.sh lint).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v eslint >/dev/null || { echo "lint-js: eslint missing" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.js' '*.mjs')
# Debian's eslint and its modules are in /usr/share/nodejs, where a Node.js not from Debian does
# not look; its default report needs a package eslint only recommends: one line per problem.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} eslint --format unix "${files[@]}"
echo "lint-js: ${#files[@]} files as the rules want them"
