#!/usr/bin/env python3
"""Fails when a file of the project includes a header it may not: the core's rooms include only
downwards, texts beside them, and the front ends only the core and the Windows edge.

    scripts/check-includes.py [--root DIR]

What each folder may include (besides itself), from the top down:
  cli/ projects/ app/ tools/       the core (export/...) and win/
  web/                             the core only
  export/options/                  export/batch, captions, draft, base, texts
  export/batch/                    export/captions, draft, base, texts
  export/captions/                 export/draft, base, texts
  export/draft/                    export/base, texts
  export/base/                     export/texts; its Windows platform file win/ too
  export/texts/                    nothing else
  win/                             nothing else
Tests may include anything. Prints each include that breaks a rule; exits 1 when there is one.
"""
import argparse
import re
import sys
from pathlib import Path

CORE = ["export/options", "export/batch", "export/captions", "export/draft", "export/base"]
FRONT_ENDS = {"cli": ["export", "win"], "projects": ["export", "win"], "app": ["export", "win"],
              "tools": ["export", "win"], "web": ["export"]}
# The one file below the front ends that speaks to Windows itself.
WINDOWS_EDGE = {"export/base/platform_win32.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    """The rule's folder a file or header belongs to: a room of the core, or a top folder."""
    for room in CORE + ["export/texts"]:
        if path.startswith(room + "/"):
            return room
    return path.split("/", 1)[0]


def allowed(source, header):
    own, theirs = folder_of(source), folder_of(header)
    if theirs == own or "/" not in header:
        return True
    if theirs == "export/texts":
        return own != "win"
    if own in CORE:
        return theirs in CORE and CORE.index(theirs) > CORE.index(own) or (
            theirs == "win" and source in WINDOWS_EDGE)
    if own in FRONT_ENDS:
        return any(theirs == top or theirs.startswith(top + "/") for top in FRONT_ENDS[own])
    return own not in ("export/texts", "win")


def violations(root):
    found = []
    for top in ["export", "win", *FRONT_ENDS]:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            source = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            for header in INCLUDE.findall(text):
                if (root / header).is_file() and not allowed(source, header):
                    found.append((source, header))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[1])
    args = parser.parse_args()
    found = violations(args.root)
    for source, header in found:
        print("%s: may not include %s" % (source, header))
    if not found:
        print("check-includes: every include points downwards")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
