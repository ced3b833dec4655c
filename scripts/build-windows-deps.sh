#!/usr/bin/env bash
# PCRE2 and simdjson for 64-bit Windows: scripts/build-deps.sh windows [PREFIX].
exec "$(dirname "${BASH_SOURCE[0]}")/build-deps.sh" windows "$@"
