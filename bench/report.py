#!/usr/bin/env python3
"""Prints run.sh's table from the timing JSON files and peak RSS figures.

    report.py BIG_TIMES.json SMALL_TIMES.json BIG_DRAFT SMALL_DRAFT RSS_KB REF_RSS_KB \
              [SHAPED_RSS_KB]
"""
import json
import os
import sys

MIB = 1 << 20


def load(path):
    return {r["command"]: r for r in json.load(open(path))["results"]}


def count_texts(path):
    return len(json.load(open(path, "rb"))["materials"]["texts"])


def main():
    big_t, small_t = load(sys.argv[1]), load(sys.argv[2])
    big, small = sys.argv[3], sys.argv[4]
    rss, ref_rss = int(sys.argv[5]) * 1024, int(sys.argv[6]) * 1024
    shaped_rss = int(sys.argv[7]) * 1024 if len(sys.argv) > 7 else None
    big_size, small_size = os.path.getsize(big), os.path.getsize(small)

    print()
    for name, path, size in (("large", big, big_size), ("small", small, small_size)):
        print("%s draft: %s, %.1f MiB (%d bytes), %d captions"
              % (name, os.path.basename(path), size / MIB, size, count_texts(path)))
    print()
    # Ratios use the means; the median shows how much a few slow runs pulled them.
    print("%-32s %14s %12s %12s" % ("command", "mean", "sd", "median"))
    for label, times in (("large", big_t), ("small", small_t)):
        for name, r in times.items():
            print("%-32s %12.2f ms %9.2f ms %9.2f ms" % (
                "%s: %s" % (label, name), r["mean"] * 1e3, r["stddev"] * 1e3,
                r["median"] * 1e3))
    print("%-32s %11.1f MiB" % ("large: tekora-export peak RSS", rss / MIB))
    print("%-32s %11.1f MiB" % ("large: reference peak RSS", ref_rss / MIB))
    if shaped_rss is not None:
        print("%-32s %11.1f MiB" % ("large: all subtitle options peak RSS", shaped_rss / MIB))

    def mean(t, n):
        return t[n]["mean"]
    checks = [
        ("reference / tekora-export", mean(big_t, "reference_export.py")
         / mean(big_t, "tekora-export --captions classic"), ">=", 25),
        ("tekora-export / cat", mean(big_t, "tekora-export --captions classic")
         / mean(big_t, "cat draft"), "<=", 4),
        ("peak RSS / draft size", rss / big_size, "<=", 2.5),
        ("--format srt / classic", mean(big_t, "tekora-export --format srt")
         / mean(big_t, "tekora-export --captions classic"), "<=", 1.2),
        ("all subtitle options / classic", mean(big_t, "tekora-export all subtitle options")
         / mean(big_t, "tekora-export --captions classic"), "<=", 1.3),
        ("export 1 MiB / --version", mean(small_t, "tekora-export --captions classic 1 MiB")
         / mean(small_t, "tekora-export --version"), "<=", 2),
    ]
    print()
    print("%-31s %9s %9s  %s" % ("ratio", "measured", "target", "met"))
    missed = 0
    for name, value, op, limit in checks:
        met = value >= limit if op == ">=" else value <= limit
        missed += not met
        print("%-31s %8.2fx %4s %3gx  %s" % (name, value, op, limit, "yes" if met else "NO"))
    print()
    print("all targets met" if not missed else "%d of %d targets missed" % (missed, len(checks)))


if __name__ == "__main__":
    main()
