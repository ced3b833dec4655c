#!/usr/bin/env python3
"""The compound-clip benchmark: `tekora-export --format srt` of generated drafts whose captions
all sit in compound clips (复合片段), 1 000 clips and 10 000 clips of 10 captions each, to show
that the time grows linearly with the draft; beside them, a draft of the same 100 000 captions on
its own timeline.

    bench/compound.py [TEKORA_EXPORT] [--runs 5] [--bound 1.25]

Each clip is an entry of materials.drafts holding its nested draft (a text track of 10 captions
in the JSON form of JianYing 8 and CapCut), placed on the main video track through its
extra_material_refs, as the real drafts do. The drafts are cached in build/bench/ (or
$BENCH_CACHE), keyed by this file's hash. Each export is checked first (the cue count of its SRT).
Timings are warm-cache: a warm-up run of each comes first. Exits 1 when the 10 000-clip draft
takes more than --bound times ten times the 1 000-clip draft's time.
"""
import argparse
import hashlib
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
CAPTIONS_PER_CLIP = 10
WORDS = ("这个 是 在 我们 现在 的 并不是 通过 所以 关于 国家 第一次 可能 大家 也 知道 技术 就是 "
         "今天 给 讲 一下 视频 剪辑 字幕 然后 这里 其实 一个 非常 重要 问题 you know the draft "
         "caption of every clip").split()


def text_material(rng, material_id, caption):
    content = {"styles": [{"fill": {"content": {"solid": {"color": [1.0, 1.0, 1.0]}}},
                           "range": [0, len(caption)], "size": 6,
                           "font": {"id": "", "path": "C:/fonts/SystemFont/zh-hans.ttf"}}],
               "text": caption}
    return {"add_type": 0, "alignment": 1, "border_color": "", "content":
            json.dumps(content, ensure_ascii=False), "font_size": 6.0, "id": material_id,
            "recognize_task_id": "", "text_alpha": 1.0, "text_color": "#FFFFFF",
            "type": "subtitle", "words": {"end_time": [], "start_time": [], "text": []}}


def segment(material_id, start, duration, refs=(), source=None):
    placed = {"clip": {"transform": {"x": 0.0, "y": -0.75}}, "extra_material_refs": list(refs),
              "id": "seg-%s" % material_id, "material_id": material_id, "speed": 1.0,
              "target_timerange": {"duration": duration, "start": start}}
    if source is not None:
        placed["source_timerange"] = {"duration": duration, "start": source}
    return placed


def captions(rng, prefix, count):
    """`count` text materials and their segments, one after another from 0."""
    texts, segments, at = [], [], 0
    for i in range(count):
        material_id = "%s-t%d" % (prefix, i)
        caption = "".join(rng.choice(WORDS) for _ in range(rng.randint(3, 9)))
        duration = rng.randint(800_000, 3_000_000)
        texts.append(text_material(rng, material_id, caption))
        segments.append(segment(material_id, at, duration))
        at += duration
    return texts, segments, at


def draft(texts, tracks, drafts=(), duration=0):
    return {"canvas_config": {"height": 1080, "width": 1920}, "duration": duration, "fps": 30.0,
            "materials": {"drafts": list(drafts), "texts": texts, "videos": []},
            "tracks": tracks}


def compound_draft(clips, seed):
    rng = random.Random(seed)
    entries, placing, at = [], [], 0
    for clip in range(clips):
        texts, segments, length = captions(rng, "c%d" % clip, CAPTIONS_PER_CLIP)
        nested = draft(texts, [{"type": "text", "segments": segments}], duration=length)
        entry_id = "entry-%d" % clip
        entries.append({"combination_id": "combination-%d" % clip, "draft": nested,
                        "draft_file_path": "##_draftpath_placeholder_0_##/subdraft/%d/"
                        "draft_content.json" % clip, "id": entry_id, "type": "combination"})
        placing.append(segment("video-%d" % clip, at, length, ("speed-%d" % clip, entry_id), 0))
        at += length
    return draft([], [{"type": "video", "segments": placing}], entries, at)


def flat_draft(count, seed):
    texts, segments, length = captions(random.Random(seed), "f", count)
    return draft(texts, [{"type": "text", "segments": segments}], duration=length)


def cached(cache, name, make):
    key = hashlib.sha1(Path(__file__).read_bytes()).hexdigest()[:10]
    path = cache / ("%s-%s.json" % (name, key))
    if not path.exists():
        tmp = path.with_suffix(".tmp")
        tmp.write_text(json.dumps(make(), ensure_ascii=False, separators=(",", ":")),
                       encoding="utf-8")
        os.replace(tmp, path)
    return path


def cues(binary, path):
    done = subprocess.run([binary, "--stdout", "--format", "srt", str(path)], check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.count(b" --> ")


def timed(command, runs):
    times = []
    for i in range(runs + 1):  # the first warms the cache
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if i > 0:
            times.append(time.perf_counter() - start)
    return statistics.mean(times), statistics.stdev(times) if len(times) > 1 else 0.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("binary", nargs="?",
                    default=os.environ.get("TEKORA_EXPORT",
                                           str(ROOT / "build/native/cli/tekora-export")))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--bound", type=float, default=1.25)
    args = ap.parse_args()
    cache = Path(os.environ.get("BENCH_CACHE", ROOT / "build" / "bench"))
    cache.mkdir(parents=True, exist_ok=True)
    drafts = [("1 000 clips", cached(cache, "compound-1000", lambda: compound_draft(1000, 1)),
               1000 * CAPTIONS_PER_CLIP),
              ("10 000 clips", cached(cache, "compound-10000", lambda: compound_draft(10000, 1)),
               10000 * CAPTIONS_PER_CLIP),
              ("no clips", cached(cache, "flat-100000", lambda: flat_draft(100000, 1)),
               10000 * CAPTIONS_PER_CLIP)]
    with tempfile.TemporaryDirectory(prefix="tekora-compound-") as out:
        results = []
        for name, path, count in drafts:
            found = cues(args.binary, path)
            if found != count:
                sys.exit("compound.py: %s: %d cues, not %d" % (path, found, count))
            mean, sd = timed([args.binary, "--format", "srt", "--force", "--output-dir", out,
                              str(path)], args.runs)
            results.append((name, path.stat().st_size, count, mean, sd))
    print("%s (%s); %d cores, load average %s" % (
        subprocess.run([args.binary, "--version"], capture_output=True, text=True).stdout.strip(),
        args.binary, os.cpu_count(), " ".join(open("/proc/loadavg").read().split()[:3])))
    print("%-13s %10s %9s %18s %14s" % ("draft", "MB", "captions", "--format srt", "µs/caption"))
    for name, size, count, mean, sd in results:
        print("%-13s %10.1f %9d %9.1f ± %5.1f ms %14.2f" % (
            name, size / 1e6, count, mean * 1000, sd * 1000, mean * 1e6 / count))
    ratio = results[1][3] / results[0][3]
    print("10 000 clips / 1 000 clips: %.2fx the time for %.2fx the draft (linear: 10x; bound "
          "%.1fx)" % (ratio, results[1][1] / results[0][1], 10 * args.bound))
    print("10 000 clips / the same captions without clips: %.2fx"
          % (results[1][3] / results[2][3]))
    sys.exit(0 if ratio <= 10 * args.bound else 1)


if __name__ == "__main__":
    main()
