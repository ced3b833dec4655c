#!/usr/bin/env python3
"""How a batch's file names scale: `tekora-export --all` over N projects that all have one name
against N projects of N distinct names, side by side in one run.

    bench/same_names.py [TEKORA_EXPORT] [--projects 10000] [--bound 2]

Each project holds a tiny draft, so the run is mostly naming and writing files. Exits 1 when
the projects of one name cost more than --bound times the distinct ones.
"""
import argparse
import json
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
DRAFT = ('{"materials":{"texts":[{"id":"t","content":"words"}]},"tracks":[{"type":"text",'
         '"segments":[{"material_id":"t","target_timerange":{"start":0,"duration":1000000}}]}]}')


def make_projects(folder, count, name_of):
    folder.mkdir()
    for i in range(count):
        project = folder / ("p%05d" % i)
        project.mkdir()
        (project / "draft_content.json").write_text(DRAFT)
        (project / "draft_meta_info.json").write_text(json.dumps({"draft_name": name_of(i)}))


def timed_export(binary, drafts, out):
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    start = time.perf_counter()
    subprocess.run([binary, "--all", "--format", "srt", "--drafts-dir", str(drafts),
                    "--output-dir", str(out)], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, len(list(out.iterdir()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=str(ROOT / "build/native/cli/tekora-export"))
    ap.add_argument("--projects", type=int, default=10000)
    ap.add_argument("--bound", type=float, default=2)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="tekora-names-") as work:
        work = Path(work)
        make_projects(work / "same", args.projects, lambda i: "同一个名字")
        make_projects(work / "distinct", args.projects, lambda i: "项目 %05d" % i)
        distinct, written_distinct = timed_export(args.binary, work / "distinct", work / "out")
        same, written_same = timed_export(args.binary, work / "same", work / "out")
    ratio = same / distinct
    print("%d projects: distinct names %.2f s (%d files), one name %.2f s (%d files)" % (
        args.projects, distinct, written_distinct, same, written_same))
    print("one name / distinct: %.2fx (bound %gx): %s" % (
        ratio, args.bound, "met" if ratio <= args.bound else "EXCEEDED"))
    sys.exit(0 if ratio <= args.bound else 1)


if __name__ == "__main__":
    main()
