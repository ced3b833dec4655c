#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own test prefix (made on first use).
# Wine's helper processes inherit the descriptors they are started with and can hold a pipe open
# long after the program ended, so the program's output goes through files and is copied out.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${TEKORA_WINEPREFIX:-$root/build/wine/prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"  # no Mono or Gecko prompts

if [ ! -f "$WINEPREFIX/.tekora-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.tekora-ready" ]; then
      wineboot --init >"$WINEPREFIX/../wineboot.log" 2>&1 </dev/null
      wineserver --wait
      touch "$WINEPREFIX/.tekora-ready"
    fi
  ) 9>"$WINEPREFIX/../prefix.lock"
fi

# A terminal is no pipe: give it to the program, which then writes to a console. A test that
# needs the program to write into a pipe itself asks for it with TEKORA_WINE_DIRECT=1.
if [ -t 1 ] || [ -n "${TEKORA_WINE_DIRECT:-}" ]; then
  exec wine "$@"
fi

out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
# A wineserver that is ending (it lingers a few seconds after its last program) can drop a
# program that connects to it at that moment, before the program has run at all: it then fails
# with "wine client error", or under load with no word at all. Every program of ours says
# something when it fails, so such a start is tried again, once the old server is gone.
dropped() {
  [ "$status" -ne 0 ] && [ ! -s "$out" ] && { [ ! -s "$err" ] || grep -q '^wine client error' "$err"; }
}
for _ in 1 2 3; do
  wine "$@" >"$out" 2>"$err" </dev/null
  status=$?
  if ! dropped; then break; fi
  wineserver --wait 2>/dev/null
done
cat "$out"
cat "$err" >&2
exit "$status"
