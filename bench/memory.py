#!/usr/bin/env python3
"""Peak memory of tekora-export on the draft shapes that cost it most, against the draft's size.

    bench/memory.py [TEKORA_EXPORT] [--size-mb 30] [--bound 6] [--columns NAME,...]

Each shape is a valid draft of about --size-mb MiB built to make one part of the export work
hardest: the JSON reader's index (one token per byte or two), the classic export's lines (one
per element), the timeline's materials, segments and tracks, a caption of millions of lines or
of one line millions of characters long. Each is exported as the classic txt, as srt, and as srt
with each subtitle option (karaoke as ASS), then with all of them together; the peak RSS (the
largest of two runs, /usr/bin/time) is printed as a multiple of the draft's size, and the run
fails when any exceeds --bound. --columns names the runs to make (all by default).
"""
import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path


def repeated(head, item, tail, size):
    count = max(1, (size - len(head) - len(tail)) // (len(item) + 1))
    return head + ",".join([item] * count) + tail


def shapes(size):
    yield "empty texts", repeated('{"materials":{"texts":[', "{}", "]}}", size)
    yield "numbers as texts", repeated('{"materials":{"texts":[', "0", "]}}", size)
    yield "dense array", repeated('{"materials":{"texts":[]},"a":[', "0", "]}", size)
    ids = []
    total = 0
    while total < size:
        ids.append('{"id":"%x","content":"b"}' % len(ids))
        total += len(ids[-1]) + 1
    yield "texts with ids", '{"materials":{"texts":[' + ",".join(ids) + ']},"tracks":[]}'
    segment = '{"material_id":"a","target_timerange":{"start":0,"duration":0}}'
    yield "placed segments", repeated(
        '{"materials":{"texts":[{"id":"a","content":"b"}]},"tracks":[{"type":"text","segments":[',
        segment, "]}]}", size)
    yield "unplaced segments", repeated(
        '{"materials":{"texts":[]},"tracks":[{"type":"text","segments":[', "0", "]}]}", size)
    yield "one long caption", ('{"materials":{"texts":[{"content":"<size=1>[' + "字" * (size // 3)
                               + ']</size>"}]}}')
    one_caption = ('{"materials":{"texts":[{"id":"a","content":"%s"}]},"tracks":[{"type":"text",'
                   '"segments":[{"material_id":"a","target_timerange":{"start":0,'
                   '"duration":100000000000}}]}]}')
    yield "caption of one line", one_caption % ("字" * (size // 3))
    yield "caption of many lines", one_caption % "\\n".join(["a"] * (size // 3))
    text_track = ('{"type":"text","segments":[{"material_id":"a","target_timerange":'
                  '{"start":0,"duration":1000000}}]}')
    yield "empty tracks", repeated(
        '{"materials":{"texts":[{"id":"a","content":"b"}]},"tracks":[' + text_track + ",", "{}",
        "," + text_track + "]}", size)


# The runs of each shape: a name, the options (--format srt unless they name another).
RUNS = [
    ("txt", ["--captions", "classic", "--format", "txt"]),
    ("srt", []),
    ("pair", ["--pair-tracks"]),
    ("tracks", ["--tracks", "1"]),
    ("split", ["--split-tracks"]),
    ("wrap", ["--max-chars", "40", "--max-lines", "1"]),
    ("gap", ["--min-gap", "1"]),
    ("offset", ["--offset", "1s"]),
    ("snap", ["--snap"]),
    ("words", ["--words"]),
    ("karaoke", ["--karaoke", "--format", "ass"]),
    ("all", ["--pair-tracks", "--max-chars", "40", "--max-lines", "1", "--min-gap", "1",
             "--offset", "1s", "--snap"]),
]


def peak_rss_kib(command, work):
    peak = 0
    for _ in range(2):
        for old in Path(work, "out").glob("*"):
            old.unlink()
        rss = Path(work, "rss")
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(rss), *command],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        peak = max(peak, int(rss.read_text().split()[-1]))
    return peak


def main():
    root = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=str(root / "build/native/cli/tekora-export"))
    parser.add_argument("--size-mb", type=float, default=30)
    parser.add_argument("--bound", type=float, default=6)
    parser.add_argument("--columns", default=",".join(name for name, _ in RUNS))
    args = parser.parse_args()
    runs = [(name, options) for name, options in RUNS if name in args.columns.split(",")]
    if not Path("/usr/bin/time").exists():
        sys.exit("memory.py: /usr/bin/time missing (package 'time')")
    worst = 0.0
    with tempfile.TemporaryDirectory(prefix="tekora-memory-") as work:
        os.mkdir(Path(work, "out"))
        draft = Path(work, "draft.json")
        print("%-21s %5s" % ("shape", "MiB") + "".join(" %7s" % name for name, _ in runs))
        for name, text in shapes(int(args.size_mb * (1 << 20))):
            draft.write_text(text, encoding="utf-8")
            size = draft.stat().st_size
            ratios = []
            for _, options in runs:
                timed = [] if "--format" in options else ["--format", "srt"]
                kib = peak_rss_kib([args.binary, *timed, *options, "--output-dir",
                                    str(Path(work, "out")), str(draft)], work)
                ratios.append(kib * 1024 / size)
            worst = max(worst, *ratios)
            print("%-21s %5.1f" % (name, size / (1 << 20))
                  + "".join(" %6.2fx" % ratio for ratio in ratios), flush=True)
    print("\npeak RSS / draft size at most %.2fx (bound %gx): %s"
          % (worst, args.bound, "met" if worst <= args.bound else "EXCEEDED"))
    sys.exit(0 if worst <= args.bound else 1)


if __name__ == "__main__":
    main()
