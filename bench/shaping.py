#!/usr/bin/env python3
"""The subtitle steps on the shapes that cost them most: pairing (--pair-tracks) of tracks whose
cues all overlap each other, wrapping and splitting (--max-chars, --max-lines) of one caption of
millions of lines or of one line millions of characters long, and paired captions split into
cues that show both tracks. Each shape is exported at two sizes, the second ten times the first,
to show that the time grows linearly.

    bench/shaping.py [TEKORA_EXPORT] [--runs 3] [--scale 1] [--bound 1.5] [--shapes NAME,...]
                     [--instructions]

The drafts are made in a temporary folder. Timings are warm-cache (a warm-up run first),
`--format srt --stdout` into /dev/null. Exits 1 when any shape's larger draft takes more than
--bound times ten times the time of its smaller one. --scale multiplies every size (0.1 for a
quick look at a build whose pairing is quadratic). --instructions counts the instructions of one
run of each (valgrind's callgrind) instead of timing: the count does not move with the load of
other programs.
"""
import re
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
SECOND = 1_000_000
CHINESE = "这个是在我们现在的并不是通过所以关于国家第一次可能大家也知道技术就是今天给讲一下视频剪辑字幕"
ENGLISH = "and so we went back to the old house to see what the storm had left of it".split()


def draft(texts, tracks):
    return {"fps": 25.0, "materials": {"texts": texts},
            "tracks": [{"type": "text", "segments": segments} for segments in tracks]}


def caption(material_id, text):
    return {"id": material_id, "content": json.dumps({"text": text}, ensure_ascii=False)}


def placed(material_id, start, duration):
    return {"material_id": material_id, "target_timerange": {"start": start,
                                                             "duration": duration}}


def english(i, words):
    return " ".join(ENGLISH[(i + k) % len(ENGLISH)] for k in range(words))


def chinese(i, length):
    return "".join(CHINESE[(i + k) % len(CHINESE)] for k in range(length))


def bilingual(count):
    """Two tracks, an English caption of one or two lines and its Chinese line, one pair after
    another: the drafts that --pair-tracks is for."""
    texts, first, second = [], [], []
    for i in range(count // 2):
        texts += [caption("e%d" % i, english(i, 4 + i % 10)), caption("c%d" % i, chinese(i, 12))]
        first.append(placed("e%d" % i, i * 3 * SECOND, 3 * SECOND))
        second.append(placed("c%d" % i, i * 3 * SECOND, 3 * SECOND))
    return draft(texts, [first, second])


def one_track_overlapping(count):
    """One track whose cues all overlap each other, and a second track of one cue."""
    texts = [caption("t%d" % i, chinese(i, 8)) for i in range(count)]
    return draft(texts + [caption("x", "x")],
                 [[placed("t%d" % i, i, 60 * SECOND) for i in range(count)],
                  [placed("x", 0, 60 * SECOND)]])


def two_tracks_overlapping(count):
    """Two tracks whose cues all overlap each other and those of the other track."""
    texts = [caption("t%d" % i, chinese(i, 8)) for i in range(count)]
    return draft(texts, [[placed("t%d" % i, i, 60 * SECOND) for i in range(0, count, 2)],
                         [placed("t%d" % i, i, 60 * SECOND) for i in range(1, count, 2)]])


def overlapping_but_not_enough(count):
    """Short cues on one track, each overlapped by the long cues of another track, which start
    past their middle: none pairs, and every long cue is offered to every short one."""
    texts = [caption("t%d" % i, chinese(i, 8)) for i in range(count)]
    return draft(texts, [[placed("t%d" % i, 0, SECOND) for i in range(0, count, 2)],
                         [placed("t%d" % i, SECOND // 2 + 1 + i, 60 * SECOND)
                          for i in range(1, count, 2)]])


def one_caption(text):
    return draft([caption("a", text)], [[placed("a", 0, 100_000 * SECOND)]])


def many_lines(count):
    """One caption of `count` lines."""
    return one_caption("\n".join(english(i, 1) for i in range(count)))


def one_long_line(count):
    """One caption of one line of `count` characters."""
    return one_caption(chinese(0, count))


def paired_lines(count):
    """One English caption of `count` lines and a Chinese one of `count // 4` lines."""
    return draft([caption("e", "\n".join(english(i, 6) for i in range(count))),
                  caption("c", "\n".join(chinese(i, 12) for i in range(count // 4)))],
                 [[placed("e", 0, 100_000 * SECOND)], [placed("c", 0, 100_000 * SECOND)]])


PAIR = ["--pair-tracks"]
WRAP = ["--max-chars", "42", "--max-lines", "2"]
# name, the draft at a size, the smaller size, the options
SHAPES = [
    ("bilingual pairs", bilingual, 20_000, PAIR),
    ("one track overlapping", one_track_overlapping, 20_000, PAIR),
    ("two tracks overlapping", two_tracks_overlapping, 20_000, PAIR),
    ("overlapping too little", overlapping_but_not_enough, 20_000, PAIR),
    ("bilingual and shaped", bilingual, 20_000, PAIR + WRAP),
    ("many lines", many_lines, 200_000, ["--max-chars", "40", "--max-lines", "1"]),
    ("one long line", one_long_line, 1_000_000, ["--max-chars", "40"]),
    ("paired lines", paired_lines, 100_000, PAIR + WRAP),
]


def timed(command, runs):
    times = []
    for i in range(runs + 1):  # the first warms the cache
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if i > 0:
            times.append(time.perf_counter() - start)
    return statistics.mean(times), statistics.stdev(times) if len(times) > 1 else 0.0


def instructions(command):
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                           *command], check=True, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("binary", nargs="?",
                    default=os.environ.get("TEKORA_EXPORT",
                                           str(ROOT / "build/native/cli/tekora-export")))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--scale", type=float, default=1)
    ap.add_argument("--bound", type=float, default=1.5)
    ap.add_argument("--shapes", default=",".join(name for name, *_ in SHAPES))
    ap.add_argument("--instructions", action="store_true")
    args = ap.parse_args()
    chosen = args.shapes.split(",")
    print("%s; %d cores, load average %s" % (
        subprocess.run([args.binary, "--version"], capture_output=True, text=True).stdout.strip(),
        os.cpu_count(), " ".join(open("/proc/loadavg").read().split()[:3])))
    measure = "instructions" if args.instructions else "time"
    print("%-25s %-50s %9s %9s %17s %17s %7s" % ("shape", "options", "n", "10 n", measure + " (n)",
                                                 measure + " (10 n)", "ratio"))
    worst = 0.0
    with tempfile.TemporaryDirectory(prefix="tekora-shaping-") as work:
        for name, make, size, options in SHAPES:
            if name not in chosen:
                continue
            small = max(2, int(size * args.scale))
            means = []
            for count in (small, 10 * small):
                path = Path(work, "draft.json")
                path.write_text(json.dumps(make(count), ensure_ascii=False), encoding="utf-8")
                command = [args.binary, "--stdout", "--format", "srt", *options, str(path)]
                means.append((instructions(command), 0) if args.instructions
                             else timed(command, args.runs))
            ratio = means[1][0] / means[0][0]
            worst = max(worst, ratio)
            shown = (["%17d" % means[0][0], "%17d" % means[1][0]] if args.instructions else
                     ["%8.1f ± %5.1f ms" % (means[k][0] * 1e3, means[k][1] * 1e3) for k in (0, 1)])
            print("%-25s %-50s %9d %9d %s %s %6.2fx" % (
                name, " ".join(options), small, 10 * small, *shown, ratio), flush=True)
    bound = 10 * args.bound
    print("\nten times the draft: at most %.2fx the %s (linear: 10x; bound %gx): %s"
          % (worst, measure, bound, "met" if worst <= bound else "EXCEEDED"))
    sys.exit(0 if worst <= bound else 1)


if __name__ == "__main__":
    main()
