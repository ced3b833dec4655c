#!/usr/bin/env python3
"""Compares what two builds of tekora-export write, byte for byte: every format, with no option
and with the classic captions, for the real drafts of ../shared/testdata/drafts (when present),
the sample and the repository's fixture drafts. A change that must leave the default outputs as
they were is checked with it against a build of main:

    scripts/compare-builds.py OLD/tekora-export NEW/tekora-export [--options "--pair-tracks"]...

Prints one line per difference and a count; exits 1 when any output differs.
"""
import argparse
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
FORMATS = ["txt", "srt", "vtt", "lrc", "json", "csv", "ass"]  # those both builds have


def drafts():
    shared = Path(os.environ.get("TEKORA_SHARED_TESTDATA_DIR", ROOT.parent / "shared" / "testdata"))
    found = sorted((shared / "drafts").glob("*.json")) if (shared / "drafts").is_dir() else []
    found.append(ROOT / "samples" / "draft_content.json")
    found.extend(sorted((ROOT / "tests" / "data" / "drafts").rglob("draft_*.json")))
    return [path for path in found if path.name != "draft_meta_info.json"]


def output(program, draft, args):
    run = subprocess.run([program, "--stdout", *args, str(draft)], capture_output=True,
                         env=dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8"))
    return run.returncode, run.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--options", action="append", default=[],
                        help="a further option set to compare, as one string")
    parser.add_argument("--formats",
                        help="the formats, comma-separated (default: the seven of main)")
    args = parser.parse_args()
    names = args.formats.split(",") if args.formats else FORMATS
    option_sets = [[], ["--captions", "classic"]] + [o.split() for o in args.options]
    compared = differ = 0
    for draft in drafts():
        for options in option_sets:
            for name in names:
                run_args = ["--format", name, *options]
                old, new = output(args.old, draft, run_args), output(args.new, draft, run_args)
                compared += 1
                if old != new:
                    differ += 1
                    print("differs: %s %s (exit %d vs %d, %d vs %d bytes)" %
                          (draft.relative_to(draft.anchor), " ".join(run_args), old[0], new[0],
                           len(old[1]), len(new[1])))
    print("%d runs compared, %d differ" % (compared, differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
