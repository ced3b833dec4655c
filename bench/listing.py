#!/usr/bin/env python3
"""The listing of projects: `tekora-export --list` over 1 000 project folders of tiny drafts
(names and times from the index and meta files, each draft counted), and over the batch
benchmark's 200 projects of real drafts against exporting them (`--all --format srt`): the
project window lists the first way and fills in counts the second.

    bench/listing.py [TEKORA_EXPORT] [--projects 1000] [--runs 5]
"""
import argparse
import json
import os
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
import batch  # noqa: E402  (the batch benchmark's 200 projects)

DRAFT = ('{"materials":{"texts":[{"id":"t","content":"words"}]},"tracks":[{"type":"text",'
         '"segments":[{"material_id":"t","target_timerange":{"start":0,"duration":1000000}}]}]}')


def make_projects(folder, count):
    index = []
    for i in range(count):
        project = folder / ("%08X-0000-4000-8000-%012X" % (i, i))
        project.mkdir(parents=True)
        (project / "draft_content.json").write_text(DRAFT)
        (project / "draft_meta_info.json").write_text(json.dumps({"draft_name": "项目 %d" % i}))
        index.append({"draft_fold_path": str(project), "draft_name": "项目 %d" % i,
                      "tm_draft_modified": 1765000000000000 + i})
    (folder / "root_meta_info.json").write_text(json.dumps({"all_draft_store": index}))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=str(ROOT / "build/native/cli/tekora-export"))
    ap.add_argument("--projects", type=int, default=1000)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="tekora-listing-") as work:
        drafts = Path(work, "drafts")
        make_projects(drafts, args.projects)
        small = batch.timed([args.binary, "--list", "--drafts-dir", str(drafts)], args.runs)
        real = batch.make_projects(Path(os.environ.get("BENCH_CACHE", ROOT / "build" / "bench")))
        listed = batch.timed([args.binary, "--list", "--drafts-dir", str(real)], args.runs)
        out = Path(work, "out")
        out.mkdir()
        exported = batch.timed([args.binary, "--all", "--force", "--format", "srt", "--drafts-dir",
                                str(real), "--output-dir", str(out)], args.runs)
    print("%-52s %8.1f ms ± %5.1f" % ("--list, %d projects of tiny drafts" % args.projects,
                                      small[0] * 1e3, small[1] * 1e3))
    print("%-52s %8.1f ms ± %5.1f" % ("--list, 200 projects of real drafts (194 MB)",
                                      listed[0] * 1e3, listed[1] * 1e3))
    print("%-52s %8.1f ms ± %5.1f" % ("--all --format srt, the same 200 projects",
                                      exported[0] * 1e3, exported[1] * 1e3))


if __name__ == "__main__":
    main()
