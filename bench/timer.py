#!/usr/bin/env python3
"""Stand-in for hyperfine where it is missing: times commands (run without a shell), writes the
same --export-json layout (results[].command/mean/stddev/median/times) that run.sh reads.

    timer.py [--warmup N] [--runs N] [--prepare CMD] --export-json FILE -n NAME CMD ...
"""
import argparse
import json
import shlex
import statistics
import subprocess
import sys
import time


def run(cmd):
    # No shell in between, as with hyperfine -N: its start-up would swamp ms-scale runs.
    subprocess.run(shlex.split(cmd), check=True, stdout=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--warmup", type=int, default=3)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--prepare")
    ap.add_argument("--export-json", required=True)
    ap.add_argument("-n", "--name", action="append", default=[])
    ap.add_argument("commands", nargs="+")
    args = ap.parse_intermixed_args()  # -n NAME CMD pairs, as hyperfine takes them
    names = args.name + args.commands[len(args.name):]
    results = []
    for name, cmd in zip(names, args.commands):
        times = []
        for i in range(args.warmup + args.runs):
            if args.prepare:
                run(args.prepare)
            start = time.perf_counter()
            run(cmd)
            if i >= args.warmup:
                times.append(time.perf_counter() - start)
        mean, sd = statistics.mean(times), statistics.stdev(times)
        print("%-24s %.4f s ± %.4f s" % (name, mean, sd), file=sys.stderr)
        results.append({"command": name, "mean": mean, "stddev": sd,
                        "median": statistics.median(times), "times": times})
    with open(args.export_json, "w") as f:
        json.dump({"results": results}, f)


if __name__ == "__main__":
    main()
