#!/usr/bin/env python3
"""Fuzzes one harness for a while and says how it went.

    run.py --fuzzer BUILD/tests/fuzz/caption_matcher_fuzzer --name caption_matcher \
           --seconds 60 --work BUILD/tests/fuzz/work [--testdata ../shared/testdata]

The harness starts from the inputs it found before (WORK/NAME/corpus, kept between runs), the
seeds (made afresh in WORK/NAME/seeds from the repository's drafts and form descriptions, the
outside drafts and JSON conformance cases when present, and tests/fuzz/seeds/NAME) and the kept
regression inputs (tests/fuzz/regressions/NAME), each of which runs first. A draft longer than
the harness's largest input is also given cut down: each array to its first few elements. An
input that fails is saved under WORK/NAME/artifacts/ and the exit status is libFuzzer's (0 when
nothing failed).
"""
import argparse
import hashlib
import json
import re
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]

# What each harness reads: its seed sources, dictionary and largest input. Inputs are kept small
# enough for many runs a second; the code's long-input paths have unit tests of their own.
HARNESSES = {
    "caption_matcher": {"seeds": "contents", "dict": "markup.dict", "max_len": 4096},
    "form_description": {"seeds": "forms", "dict": "form.dict", "max_len": 16384},
    "draft_reader": {"seeds": "drafts", "dict": "json.dict", "max_len": 65536},
    "export_run": {"seeds": "drafts", "dict": "json.dict", "max_len": 65536},
    "output_names": {"seeds": "names", "dict": "names.dict", "max_len": 4096},
}


def draft_files(testdata):
    files = sorted((ROOT / "samples").glob("*.json"))
    files += sorted((ROOT / "tests" / "data" / "drafts").rglob("*.json"))
    if testdata and (testdata / "drafts").is_dir():
        files += sorted((testdata / "drafts").glob("*.json"))
    return files


def text_contents(draft):
    """Every string `content` under materials.texts, as the editor wrote it."""
    try:
        document = json.loads(draft.read_bytes().decode("utf-8-sig"))
    except (ValueError, UnicodeDecodeError):
        return []
    texts = document.get("materials", {}).get("texts", []) if isinstance(document, dict) else []
    return [t["content"] for t in texts
            if isinstance(t, dict) and isinstance(t.get("content"), str)]


def project_names(testdata):
    """The draft_name of every project's draft_meta_info.json, and each draft's file name."""
    folders = [ROOT / "tests" / "data" / "drafts"] + ([testdata] if testdata else [])
    for folder in folders:
        for meta in sorted(Path(folder).rglob("draft_meta_info.json")):
            try:
                name = json.loads(meta.read_bytes().decode("utf-8-sig")).get("draft_name")
            except (ValueError, UnicodeDecodeError, AttributeError):
                continue
            if isinstance(name, str):
                yield name
    for draft in draft_files(testdata):
        yield draft.stem


def cut_down(value, keep):
    if isinstance(value, list):
        return [cut_down(item, keep) for item in value[:keep]]
    if isinstance(value, dict):
        return {key: cut_down(item, keep) for key, item in value.items()}
    return value


def cut_down_draft(data, max_len):
    """The draft with each array cut to its first few elements, within max_len bytes, or None."""
    try:
        document = json.loads(data.decode("utf-8-sig"))
    except (ValueError, UnicodeDecodeError):
        return None
    for keep in (16, 8, 4, 2, 1):
        small = json.dumps(cut_down(document, keep), ensure_ascii=False, separators=(",", ":"))
        if len(small.encode("utf-8")) <= max_len:
            return small.encode("utf-8")
    return None


def seed_inputs(kind, testdata, max_len):
    if kind == "contents":
        for draft in draft_files(testdata):
            for content in text_contents(draft):
                yield content.encode("utf-8")
    elif kind == "names":
        for name in project_names(testdata):
            yield name.encode("utf-8")
    elif kind == "forms":
        for form in sorted((ROOT / "app").rglob("*.dfm")):
            yield form.read_bytes()
    elif kind == "drafts":
        for draft in draft_files(testdata):
            data = draft.read_bytes()
            yield data
            if len(data) > max_len:
                small = cut_down_draft(data, max_len)
                if small is not None:
                    yield small
        if testdata and (testdata / "json-conformance").is_dir():
            for case in sorted((testdata / "json-conformance").glob("*.json")):
                yield case.read_bytes()


def make_seeds(name, harness, testdata, folder):
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    own = HERE / "seeds" / name
    inputs = list(seed_inputs(harness["seeds"], testdata, harness["max_len"]))
    if own.is_dir():
        inputs += [f.read_bytes() for f in sorted(own.iterdir()) if f.is_file()]
    for data in inputs:
        (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)
    return len(list(folder.iterdir()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fuzzer", required=True, type=Path)
    parser.add_argument("--name", required=True, choices=sorted(HARNESSES))
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--testdata", type=Path)
    args = parser.parse_args()

    harness = HARNESSES[args.name]
    work = args.work / args.name
    corpus, seeds, artifacts = work / "corpus", work / "seeds", work / "artifacts"
    corpus.mkdir(parents=True, exist_ok=True)
    artifacts.mkdir(parents=True, exist_ok=True)
    seed_count = make_seeds(args.name, harness, args.testdata, seeds)
    regressions = HERE / "regressions" / args.name
    folders = [corpus, seeds] + ([regressions] if regressions.is_dir() else [])

    command = [str(args.fuzzer), f"-max_total_time={args.seconds}",
               f"-dict={HERE / harness['dict']}", f"-max_len={harness['max_len']}",
               f"-artifact_prefix={artifacts}/", "-timeout=30", "-rss_limit_mb=4096",
               "-print_final_stats=1"] + [str(f) for f in folders]
    print("run.py:", " ".join(command), flush=True)
    result = subprocess.run(command, stderr=subprocess.PIPE, text=True, errors="replace")
    log = result.stderr
    (work / "last-run.log").write_text(log)

    def stat(name):
        found = re.search(rf"stat::{name}:\s+(\d+)", log)
        return int(found.group(1)) if found else 0

    outcome = "no failure" if result.returncode == 0 else f"FAILED (exit {result.returncode})"
    print(f"fuzz {args.name}: {stat('number_of_executed_units')} executions in "
          f"{args.seconds} s, {seed_count} seeds, corpus now {len(list(corpus.iterdir()))}, "
          f"{outcome}")
    if result.returncode != 0:
        sys.stderr.write(log[-20000:])
        print(f"failing input: {sorted(artifacts.iterdir())[-1:] or 'none saved'}")
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
