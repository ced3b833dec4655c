#!/usr/bin/env python3
"""The plain-script way to export a draft's captions, as a yardstick for tekora-export.

    reference_export.py [--output-dir DIR] DRAFT

Writes DIR/YYYY-MM-DDHHNNjy.txt (local time): one caption per element of
materials.texts, each followed by CR LF, UTF-8 without BOM.

It matches tekora-export on well-formed drafts such as gen_draft.py writes. It is no
oracle for odd ones: Python's json keeps the last of repeated names and cannot
encode an unpaired surrogate escape.
"""
import argparse
import json
import os
import re
import sys
import time

# Python's '.' stops only at LF; the editor's captions must also stop at the other
# Unicode line breaks, so the group excludes them all explicitly.
CAPTION = re.compile("<size=[^>]*>\\[([^\n\x0b\x0c\r\x85\u2028\u2029]*?)\\]</size>")


def caption(element):
    if not isinstance(element, dict):
        return ""
    content = element.get("content")
    if not isinstance(content, str):
        return ""
    m = CAPTION.search(content)
    return m.group(1) if m else ""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--output-dir", default=".")
    ap.add_argument("draft")
    args = ap.parse_args()
    # json.loads decodes the bytes itself; a text-mode read would decode them twice.
    with open(args.draft, "rb") as f:
        draft = json.loads(f.read())
    texts = draft["materials"]["texts"]
    out = os.path.join(args.output_dir, time.strftime("%Y-%m-%d%H%Mjy.txt"))
    data = "".join(caption(t) + "\r\n" for t in texts).encode("utf-8")
    with open(out, "wb") as f:
        f.write(data)
    print("exported %d captions to %s" % (len(texts), out))


if __name__ == "__main__":
    sys.exit(main())
