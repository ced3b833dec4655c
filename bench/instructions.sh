#!/usr/bin/env bash
# Counts the instructions (callgrind) of the classic export, --format srt and every subtitle
# option on a 4 000-caption draft of the same shape as run.sh's large one: figures that do not
# move with the machine's load, for comparing the runs' work when other builds share the cores.
#
#   bench/instructions.sh [TEKORA_EXPORT]
#
# The binary defaults to $TEKORA_EXPORT, then build/native/cli/tekora-export.
# BENCH_COMPARE=path/to/other/tekora-export counts a second build's runs too, after checking that
# it writes the same files.
# The draft is cached in build/bench/ (or $BENCH_CACHE), keyed by the generator's hash.
set -euo pipefail

bench=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench")
exe=${1:-${TEKORA_EXPORT:-$root/build/native/cli/tekora-export}}
cache=${BENCH_CACHE:-$root/build/bench}

die() { echo "instructions.sh: $*" >&2; exit 1; }
[ -x "$exe" ] || die "no executable tekora-export at $exe (build it, or pass its path)"
if ! command -v valgrind >/dev/null; then
    [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null &&
        { apt-get install -y -qq valgrind >/dev/null 2>&1 ||
            { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq valgrind >/dev/null 2>&1; }; } ||
        die "valgrind missing (package 'valgrind')"
fi
py=$(python3 -c 'import sys; print(sys.executable)')

mkdir -p "$cache"
key=$(sha1sum "$bench/gen_draft.py" | cut -c1-10)
draft=$cache/draft-4000-captions-$key.json
# 4 000 captions take 9.1 MiB: the size asked is less, as run.sh's, so that nothing pads them.
[ -f "$draft" ] || "$py" "$bench/gen_draft.py" --texts 4000 --size-mb 8 --seed 1 -o "$draft" \
    >/dev/null 2>&1 || die "could not generate $draft"

work=$(mktemp -d "${TMPDIR:-/tmp}/tekora-instructions.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The same runs as run.sh's.
runs=("--captions classic" "--format srt"
    "--format srt --pair-tracks --max-chars 42 --max-lines 2 --min-gap 2 --offset 01:00:00:00 --snap --bom")
names=("classic" "--format srt" "all subtitle options")

# Instructions of one run of $1 with the options $2; its file is left in $work/$3.
count() {
    local binary=$1 options=$2 name=$3
    mkdir -p "$work/$name"
    # shellcheck disable=SC2086 # the options are words
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" \
        "$binary" $options --output-dir "$work/$name" "$draft" >/dev/null 2>"$work/$name.log" ||
        die "$binary $options failed: $(tail -n3 "$work/$name.log")"
    sed -n 's/^summary: *//p' "$work/$name.out"
}

builds=("$exe")
[ -n "${BENCH_COMPARE:-}" ] && builds+=("$BENCH_COMPARE")
echo "$(basename "$draft"): 4000 captions, $(stat -c %s "$draft") bytes"
printf '%-12s %-24s %16s %10s\n' build run instructions "/ classic"
for b in "${!builds[@]}"; do
    label=$([ "$b" = 0 ] && echo this || echo compared)
    classic=
    for r in "${!runs[@]}"; do
        n=$(count "${builds[$b]}" "${runs[$r]}" "$b-$r")
        [ -n "$classic" ] || classic=$n
        if [ "$b" != 0 ]; then
            cmp -s "$work/$b-$r"/* "$work/0-$r"/* ||
                die "${builds[$b]} writes a different file with ${runs[$r]}"
        fi
        awk -v l="$label" -v r="${names[$r]}" -v n="$n" -v c="$classic" \
            'BEGIN { printf "%-12s %-24s %16d %9.3fx\n", l, r, n, n / c }'
    done
done
