#!/usr/bin/env bash
# Benchmarks tekora-export against reading the draft (cat) and against the plain
# Python exporter, on a 40 000-caption draft and a 1 MiB one, after checking that
# both exporters write byte-identical files; and the timed export (--format srt), alone and
# with every subtitle option (pairs, tracks, line length, gaps, offset, frames, BOM), against
# the classic one on the large draft.
#
#   bench/run.sh [TEKORA_EXPORT]
#
# The binary defaults to $TEKORA_EXPORT, then build/native/cli/tekora-export.
# BENCH_COMPARE=path/to/other/tekora-export times a second build on the large draft in the same
# run (say, before and after a change), classic and with every subtitle option, after checking
# that it writes the same files. It runs right after the first: each run after the Python
# exporter's (which frees 640 MiB) is faster, as huge pages are then easier to find.
# BENCH_RUNS=N times each command at least N times (10 by default).
# Drafts are cached in build/bench/ (or $BENCH_CACHE), keyed by the generator's hash.
# Timings are warm-cache: the page cache is left alone and warm-up runs come first.
set -euo pipefail

bench=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench")
exe=${1:-${TEKORA_EXPORT:-$root/build/native/cli/tekora-export}}
cache=${BENCH_CACHE:-$root/build/bench}

die() { echo "run.sh: $*" >&2; exit 1; }
[ -x "$exe" ] || die "no executable tekora-export at $exe (build it, or pass its path)"
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")

apt_install() {
    [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null || return 1
    apt-get install -y -qq "$1" >/dev/null 2>&1 ||
        { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq "$1" >/dev/null 2>&1; }
}
# BENCH_TIMER=builtin forces bench/timer.py, to compare it with hyperfine.
hyperfine=hyperfine
if [ "${BENCH_TIMER:-}" = builtin ]; then hyperfine=
elif ! command -v hyperfine >/dev/null && ! apt_install hyperfine; then
    echo "run.sh: hyperfine unavailable, timing with bench/timer.py" >&2
    hyperfine=
fi
[ -x /usr/bin/time ] || apt_install time || die "/usr/bin/time missing (package 'time')"

# The interpreter itself, not a version-manager shim (pyenv's adds ~0.4 s a start).
py=$(python3 -c 'import sys; print(sys.executable)')

# --- drafts -----------------------------------------------------------------
mkdir -p "$cache"
key=$(sha1sum "$bench/gen_draft.py" | cut -c1-10)
big=$cache/draft-40000-captions-$key.json
small=$cache/draft-1mib-$key.json
[ -f "$big" ] || "$py" "$bench/gen_draft.py" --texts 40000 --size-mb 80 --seed 1 -o "$big"
[ -f "$small" ] || "$py" "$bench/gen_draft.py" --size-mb 1 --seed 2 -o "$small"

work=$(mktemp -d "${TMPDIR:-/tmp}/tekora-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- same bytes from both exporters -----------------------------------------
# Each exporter gets its own empty folder, so the file it wrote is the only one.
only_file() {
    local files=("$1"/*)
    [ ${#files[@]} = 1 ] && [ -f "${files[0]}" ] || die "expected one file in $1, found: ${files[*]}"
    echo "${files[0]}"
}
check_same() {
    local draft=$1 name=$2
    mkdir -p "$work/$name-ref" "$work/$name-tek"
    "$py" "$bench/reference_export.py" --output-dir "$work/$name-ref" "$draft" >/dev/null
    "$exe" --captions classic --output-dir "$work/$name-tek" "$draft" >"$work/$name-tek.log" ||
        die "tekora-export failed on $draft (log: $(cat "$work/$name-tek.log"))"
    local ref tek
    ref=$(only_file "$work/$name-ref")
    tek=$(only_file "$work/$name-tek")
    [[ $(basename "$tek") =~ ^[0-9]{4}-[0-9]{2}-[0-9]{6}jy\.txt$ ]] ||
        die "unexpected output name $(basename "$tek")"
    if ! cmp -s "$ref" "$tek"; then
        echo "run.sh: OUTPUTS DIFFER on $draft" >&2
        python3 - "$ref" "$tek" >&2 <<'EOF'
import sys
ref, tek = (open(p, "rb").read().split(b"\r\n") for p in sys.argv[1:])
print("lines (CR LF-separated): reference %d, tekora-export %d" % (len(ref), len(tek)))
diffs = [i for i in range(max(len(ref), len(tek)))
         if i >= len(ref) or i >= len(tek) or ref[i] != tek[i]]
print("%d differing lines; first ones (0-based index into materials.texts):" % len(diffs))
for i in diffs[:5]:
    print("  %d: reference %r" % (i, ref[i] if i < len(ref) else None))
    print("  %d: tekora    %r" % (i, tek[i] if i < len(tek) else None))
EOF
        exit 1
    fi
    echo "identical output: $(basename "$draft") ($(wc -l <"$tek") lines)"
}
check_same "$big" big
check_same "$small" small

# --- timings ----------------------------------------------------------------
out=$work/out
mkdir -p "$out"
q() { printf '%q' "$1"; }
clear_out="bash -c $(q "rm -f $(q "$out")/*")"
ref_cmd="$(q "$py") $(q "$bench/reference_export.py") --output-dir $(q "$out") $(q "$big")"
big_cmd="$(q "$exe") --captions classic --output-dir $(q "$out") $(q "$big")"
srt_cmd="$(q "$exe") --format srt --output-dir $(q "$out") $(q "$big")"
# Every subtitle option at once but --tracks (the draft's text tracks hold one caption each, so
# choosing some would leave little to write): the cost of the shaping steps.
shaped_opts="--format srt --pair-tracks --max-chars 42 --max-lines 2 --min-gap 2 --offset 01:00:00:00 --snap --bom"
shaped_cmd="$(q "$exe") $shaped_opts --output-dir $(q "$out") $(q "$big")"
small_cmd="$(q "$exe") --captions classic --output-dir $(q "$out") $(q "$small")"
ver_cmd="$(q "$exe") --version"
compare=()
if [ -n "${BENCH_COMPARE:-}" ]; then
    other=$(cd "$(dirname "$BENCH_COMPARE")" && pwd)/$(basename "$BENCH_COMPARE")
    mkdir -p "$work/other"
    "$other" --captions classic --output-dir "$work/other" "$big" >/dev/null || die "$other failed on $big"
    cmp -s "$(only_file "$work/other")" "$(only_file "$work/big-tek")" ||
        die "$other writes a different file"
    # And with every subtitle option, whose steps change more from one build to the next.
    mkdir -p "$work/shaped-tek" "$work/shaped-other"
    # shellcheck disable=SC2086 # the options are words
    "$exe" $shaped_opts --output-dir "$work/shaped-tek" "$big" >/dev/null 2>&1 ||
        die "$exe failed on $big with every subtitle option"
    # shellcheck disable=SC2086
    "$other" $shaped_opts --output-dir "$work/shaped-other" "$big" >/dev/null 2>&1 ||
        die "$other failed on $big with every subtitle option"
    cmp -s "$(only_file "$work/shaped-other")" "$(only_file "$work/shaped-tek")" ||
        die "$other writes a different file with every subtitle option"
    compare=(-n "tekora-export compared" "$(q "$other") --captions classic --output-dir $(q "$out") $(q "$big")"
        -n "compared, all subtitle options" "$(q "$other") $shaped_opts --output-dir $(q "$out") $(q "$big")")
fi

# More runs give steadier means on a busy machine.
runs=${BENCH_RUNS:-10}
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "BENCH_RUNS must be a positive whole number, not '$runs'"

# No shell between the timer and the command (stdout goes to /dev/null either way):
# a shell's start-up would swamp the millisecond runs.
time_cmds() {
    local json=$1 warmup=$2; shift 2
    if [ -n "$hyperfine" ]; then
        hyperfine -N --style basic --warmup "$warmup" --min-runs "$runs" \
            --prepare "$clear_out" --export-json "$json" "$@"
    else
        "$py" "$bench/timer.py" --warmup "$warmup" --runs "$runs" \
            --prepare "$clear_out" --export-json "$json" "$@"
    fi
}
time_cmds "$work/big.json" 2 \
    -n "cat draft" "cat $(q "$big")" \
    -n "tekora-export --captions classic" "$big_cmd" \
    -n "tekora-export --format srt" "$srt_cmd" \
    -n "tekora-export all subtitle options" "$shaped_cmd" \
    "${compare[@]}" \
    -n "reference_export.py" "$ref_cmd"
time_cmds "$work/small.json" 20 \
    -n "tekora-export --version" "$ver_cmd" \
    -n "tekora-export --captions classic 1 MiB" "$small_cmd"

# Peak RSS: the largest of three runs.
peak_rss_kb() {
    local max=0 kb
    for _ in 1 2 3; do
        rm -f "$out"/*
        /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null
        kb=$(tail -n1 "$work/rss")
        (( kb > max )) && max=$kb
    done
    echo "$max"
}
rss_tek=$(peak_rss_kb "$exe" --output-dir "$out" "$big")
rss_ref=$(peak_rss_kb "$py" "$bench/reference_export.py" --output-dir "$out" "$big")
# shellcheck disable=SC2086 # the options are words
rss_shaped=$(peak_rss_kb "$exe" $shaped_opts --output-dir "$out" "$big" 2>/dev/null)

echo
echo "$("$exe" --version) ($exe); $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$py" "$bench/report.py" "$work/big.json" "$work/small.json" "$big" "$small" \
    "$rss_tek" "$rss_ref" "$rss_shaped"
