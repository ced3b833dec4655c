#!/usr/bin/env bash
# Sets up a fresh machine, builds tekora-export and exports the bundled sample draft.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native --target tekora-export
mkdir -p build/sample-output
build/native/cli/tekora-export --output-dir "$PWD/build/sample-output" samples/draft_content.json
