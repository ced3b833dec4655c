#!/usr/bin/env python3
"""The batch benchmark: `tekora-export --all --format srt` over 200 project folders against one
`cat` of all their drafts, side by side in one run.

    bench/batch.py [TEKORA_EXPORT] [--runs 5] [--bound 4]

The projects are made from the real drafts in ../shared/testdata/drafts (each of them in turn,
about 190 MB in all); without them, from drafts bench/gen_draft.py writes in the 3.x shape at
about the same size. They are cached in build/bench/ (or $BENCH_CACHE). Timings are warm-cache:
a warm-up run of each comes first. Exits 1 when the export costs more than --bound times the cat.
"""
import argparse
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
REAL_DRAFTS = ROOT.parent / "shared" / "testdata" / "drafts"
PROJECTS = 200


def sources():
    real = sorted(p for p in REAL_DRAFTS.glob("*.json") if not p.name.endswith(".reference.srt"))
    return real if real else None


def make_projects(cache):
    real = sources()
    generator = ROOT / "bench" / "gen_draft.py"
    key = hashlib.sha1((generator.read_bytes() if not real else
                        b"".join(p.name.encode() for p in real))).hexdigest()[:10]
    folder = cache / ("batch-%d-%s-%s" % (PROJECTS, "real" if real else "generated", key))
    if (folder / "done").exists():
        return folder
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    generated = []
    if not real:
        for seed in range(5):
            draft = cache / ("batch-draft-%d-%s.json" % (seed, key))
            if not draft.exists():
                subprocess.run([sys.executable, str(generator), "--size-mb", "0.95", "--seed",
                                str(seed + 10), "-o", str(draft)], check=True)
            generated.append(draft)
    drafts = real or generated
    for i in range(PROJECTS):
        project = folder / ("project-%03d" % i)
        project.mkdir()
        shutil.copyfile(drafts[i % len(drafts)], project / "draft_content.json")
        (project / "draft_meta_info.json").write_text(
            json.dumps({"draft_name": "项目 %03d" % i}, ensure_ascii=False), encoding="utf-8")
    (folder / "done").write_text("")
    return folder


def timed(command, runs, prepare=None):
    times = []
    for i in range(runs + 1):  # the first warms the cache
        if prepare:
            prepare()
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       shell=isinstance(command, str))
        if i > 0:
            times.append(time.perf_counter() - start)
    return statistics.mean(times), statistics.stdev(times) if len(times) > 1 else 0.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=str(ROOT / "build/native/cli/tekora-export"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--bound", type=float, default=4)
    args = ap.parse_args()
    cache = Path(os.environ.get("BENCH_CACHE", ROOT / "build" / "bench"))
    folder = make_projects(cache)
    drafts = sorted(folder.glob("*/draft_content.json"))
    size = sum(p.stat().st_size for p in drafts)
    with tempfile.TemporaryDirectory(prefix="tekora-batch-") as out:
        def empty_output():
            for p in Path(out).iterdir():
                p.unlink()
        cat = timed("cat %s/*/draft_content.json > /dev/null" % folder, args.runs)
        export = timed([args.binary, "--all", "--format", "srt", "--drafts-dir", str(folder),
                        "--output-dir", out], args.runs, empty_output)
        written = len(list(Path(out).iterdir()))
    ratio = export[0] / cat[0]
    print("%d projects, %.1f MB of drafts (%s); %s, %d cores" % (
        len(drafts), size / 1e6, "real drafts" if sources() else "generated drafts",
        subprocess.run([args.binary, "--version"], capture_output=True, text=True).stdout.strip(),
        os.cpu_count()))
    print("%-40s %9.1f ms ± %5.1f" % ("cat of all drafts", cat[0] * 1e3, cat[1] * 1e3))
    print("%-40s %9.1f ms ± %5.1f" % ("tekora-export --all --format srt", export[0] * 1e3,
                                      export[1] * 1e3))
    print("export / cat: %.2fx (bound %gx): %s; %d files written" % (
        ratio, args.bound, "met" if ratio <= args.bound else "EXCEEDED", written))
    sys.exit(0 if ratio <= args.bound else 1)


if __name__ == "__main__":
    main()
