#!/usr/bin/env python3
"""Write a large synthetic draft_content.json shaped like the editor's 3.x drafts.

The shape follows drafts saved by JianYing 3.3/3.4 on Windows: every caption is a
text material plus a sticker animation and a text track of its own holding one
segment. Extra size comes from video clips (video + speed + canvas materials and a
segment on the main video track), the bulk a long real project carries besides its
captions.

    gen_draft.py --texts 40000 --seed 1 -o big.json
    gen_draft.py --size-mb 1 -o small.json
    gen_draft.py --texts 500 --size-mb 20 -o padded.json
"""
import argparse
import json
import os
import random
import sys

MIB = 1 << 20
APP_DIR = "D:/Program Files/JianyingPro/3.4.1.9179"
FONT = APP_DIR + "/Resources/Font/SystemFont/zh-hans.ttf"
MARKUP_HEAD = ('<font id="" path="%s"><color=(1.000000, 1.000000, 1.000000, 1.000000)>'
               % FONT)
MARKUP_TAIL = "</color></font>"

ZH_WORDS = ("这个 是 在 我们 现在 的 胰岛素 并不是 通过 化学 而成 重组 表达 来 获得 了 所以 关于 "
            "国家 第一次 可能 呃 哎 大家 也 知道 技术 就是 发明 蛋白质 计算 设计 报告 今天 "
            "给 大家 讲 一下 视频 剪辑 字幕 然后 这里 那么 其实 一个 非常 重要 问题 老师 "
            "同学们 好 看到 没有 对 吧 结构 序列 模型 训练 数据").split()
EN_WORDS = ("let's explore cargo the rust package manager first use of is to create new "
            "projects if I run followed by a name project it will directory build test "
            "release spps PDB AlphaFold GPU OK ok v2 API").split()
EMOJI = ["😀", "👍", "🎬", "🔥", "❤️", "🇨🇳", "👩‍💻", "✨"]
# Chosen to hit the extraction's corner cases at a realistic low rate: a ']' the lazy
# group must step over, a line break the group must not cross, JSON escapes.
ODD_CAPTIONS = ["第[1]章]开始", "数组a[i]]的值", '他说"你好"', "C:\\temp\\x", "a]b]c",
                "line\nbreak", "tab\there", "行\u2028分隔", "<b>粗体</b>", "100%完成",
                "NEL\u0085here", "  前后空格  ", ""]


def make_id(rng):
    h = "%032X" % rng.getrandbits(128)
    return "%s-%s-4%s-%s-%s" % (h[:8], h[8:12], h[13:16].lower(), h[16:20], h[20:])


def caption_text(rng):
    r = rng.random()
    if r < 0.02:
        return rng.choice(ODD_CAPTIONS)
    if r < 0.25:
        words = [rng.choice(EN_WORDS) for _ in range(rng.randint(2, 10))]
        return " ".join(words)
    words = [rng.choice(ZH_WORDS) for _ in range(rng.randint(2, 9))]
    if rng.random() < 0.15:
        words.insert(rng.randint(0, len(words)), rng.choice(EN_WORDS))
    if rng.random() < 0.05:
        words.append(rng.choice(EMOJI))
    return "".join(words)


def caption_content(rng):
    text = caption_text(rng)
    r = rng.random()
    if r < 0.005:
        return text  # plain content, as the Mac editor writes it
    if r < 0.01:
        return MARKUP_HEAD + "<size=5.000000>" + text + "</size>" + MARKUP_TAIL
    size = "5.000000" if rng.random() < 0.9 else "%.6f" % rng.uniform(3, 15)
    return MARKUP_HEAD + "<size=%s>[%s]</size>" % (size, text) + MARKUP_TAIL


def text_material(rng, tid):
    skew = rng.uniform(0.9, 1.2)
    return {
        "add_type": 1, "alignment": 1, "background_alpha": 1.0, "background_color": "",
        "background_height": 1.0, "background_horizontal_offset": 0.0,
        "background_round_radius": 0.0, "background_vertical_offset": 0.0,
        "background_width": 1.0, "bold_width": 0.0, "border_color": "",
        "border_width": 0.08, "check_flag": 7, "content": caption_content(rng),
        "font_category_id": "", "font_category_name": "", "font_id": "", "font_name": "",
        "font_path": FONT, "font_resource_id": "", "font_size": 5.0, "font_title": "none",
        "font_url": "", "fonts": [], "global_alpha": 1.0, "has_shadow": False, "id": tid,
        "initial_scale": 1.0, "is_rich_text": False, "italic_degree": 0, "ktv_color": "",
        "layer_weight": 1, "letter_spacing": 0.0, "line_spacing": 0.02,
        "recognize_type": 0, "shadow_alpha": 0.8, "shadow_angle": -45.0,
        "shadow_color": "", "shadow_distance": 8.0,
        "shadow_point": {"x": skew, "y": -skew}, "shadow_smoothing": 1.0,
        "shape_clip_x": False, "shape_clip_y": False, "style_name": "", "sub_type": 0,
        "text_alpha": 1.0, "text_color": "#FFFFFF", "text_size": 30,
        "text_to_audio_ids": [], "type": "subtitle", "typesetting": 0, "underline": False,
        "underline_offset": 0.22, "underline_width": 0.05, "use_effect_default_color": True,
    }


def segment(rng, material_id, refs, start, duration, source, render_index, y):
    return {
        "cartoon": False,
        "clip": {"alpha": 1.0, "flip": {"horizontal": False, "vertical": False},
                 "rotation": 0.0, "scale": {"x": 1.0, "y": 1.0},
                 "transform": {"x": 0.0, "y": y}},
        "enable_adjust": source is not None, "enable_color_curves": True,
        "enable_color_wheels": True, "enable_lut": source is not None,
        "extra_material_refs": refs, "group_id": "",
        "hdr_settings": {"intensity": 1.0, "mode": 1, "nits": 1000} if source else None,
        "id": make_id(rng), "intensifies_audio": False, "is_tone_modify": False,
        "keyframe_refs": [], "last_nonzero_volume": 1.0, "material_id": material_id,
        "render_index": render_index, "reverse": False, "source_timerange": source,
        "speed": 1.0, "target_timerange": {"duration": duration, "start": start},
        "track_attribute": 0, "track_render_index": 0, "visible": True, "volume": 1.0,
    }


def add_caption(rng, draft, start):
    mats = draft["materials"]
    tid, aid = make_id(rng), make_id(rng)
    duration = rng.randint(400_000, 5_000_000)
    mats["texts"].append(text_material(rng, tid))
    mats["material_animations"].append(
        {"animations": [], "id": aid, "type": "sticker_animation"})
    seg = segment(rng, tid, [aid], start, duration, None, 14000, -0.73)
    draft["tracks"].append({"attribute": 0, "flag": 1, "id": make_id(rng),
                            "segments": [seg], "type": "text"})
    return start + duration + rng.randint(0, 400_000)


def add_clip(rng, draft, video_track, start):
    mats = draft["materials"]
    vid, sid, cid, tid = (make_id(rng) for _ in range(4))
    duration = rng.randint(2_000_000, 600_000_000)
    name = "录制_2022_09_%02d_%02d_%02d_%02d_%03d.mp4" % (
        rng.randint(1, 30), rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59),
        rng.randint(0, 999))
    width, height = rng.choice([(1920, 1080), (1904, 1080), (1280, 720), (3840, 2160)])
    mats["videos"].append({
        "audio_fade": None, "cartoon_path": "", "category_id": "", "category_name": "local",
        "check_flag": 30719,
        "crop": {"lower_left_x": 0.0, "lower_left_y": 1.0, "lower_right_x": 1.0,
                 "lower_right_y": 1.0, "upper_left_x": 0.0, "upper_left_y": 0.0,
                 "upper_right_x": 1.0, "upper_right_y": 0.0},
        "crop_ratio": "free", "crop_scale": 1.0, "duration": duration,
        "extra_type_option": 0, "formula_id": "", "gameplay": None, "has_audio": True,
        "height": height, "id": vid, "intensifies_audio_path": "", "intensifies_path": "",
        "is_unified_beauty_mode": False, "material_id": "", "material_name": name,
        "material_url": "", "matting": {"flag": 0, "interactiveTime": [], "path": ""},
        "path": "E:/Web Meeting/蛋白质计算设计报告/" + name, "reverse_intensifies_path": "",
        "reverse_path": "", "source_platform": 0, "stable": None, "type": "video",
        "video_algorithm": {"algorithms": [], "path": "", "time_range": None},
        "width": width,
    })
    mats["speeds"].append({"curve_speed": None, "id": sid, "mode": 0, "speed": 1.0,
                           "type": "speed"})
    mats["canvases"].append({"album_image": "", "blur": 0.0, "color": "", "id": cid,
                             "image": "", "image_id": "", "image_name": "",
                             "type": "canvas_color"})
    mats["video_trackings"].append({
        "config": {"center_x": 0.0, "center_y": 0.0, "height": 0.0, "rotation": 0.0,
                   "width": 0.0},
        "enable_scale": False, "enable_video_tracking": True, "id": tid, "map_path": "",
        "result_path": "", "tracker_type": 0, "trackers": [], "tracking_time_range": 0,
        "type": "video_tracking", "version": ""})
    video_track["segments"].append(segment(
        rng, vid, [sid, cid, tid], start, duration,
        {"duration": duration, "start": rng.randint(0, 10) * 1_000_000}, 0, 0.0))
    return start + duration


def new_draft(rng):
    platform = {"app_id": 3704, "app_version": "3.4.1", "os": "windows",
                "os_version": "10.0.19044"}
    names = ("audio_balances audio_effects audio_fades audios beats canvases chromas "
             "color_curves drafts effects handwrites hsl images log_color_wheels "
             "manual_deformations masks material_animations placeholders plugin_effects "
             "primary_color_wheels realtime_denoises speeds stickers tail_leaders "
             "text_templates texts transitions video_effects video_trackings videos").split()
    return {
        "canvas_config": {"height": 1080, "ratio": "original", "width": 1920},
        "color_space": 0,
        "config": {
            "adjust_max_index": 1, "attachment_info": [], "combination_max_index": 1,
            "export_range": None, "extract_audio_last_index": 1,
            "lyrics_recognition_id": "", "lyrics_sync": True, "lyrics_taskinfo": [],
            "maintrack_adsorb": True, "material_save_mode": 0,
            "original_sound_last_index": 1, "record_audio_last_index": 1,
            "sticker_max_index": 1, "subtitle_recognition_id": "", "subtitle_sync": True,
            "subtitle_taskinfo": [{"id": make_id(rng).lower(), "language": "",
                                   "remove_invalid_task_id": "", "type": 10}],
            "video_mute": False, "zoom_info_params": None},
        "cover": None, "create_time": 0, "duration": 0, "extra_info": None, "fps": 30.0,
        "group_container": None, "id": make_id(rng),
        "keyframes": {k: [] for k in
                      "adjusts audios filters handwrites stickers texts videos".split()},
        "last_modified_platform": platform, "materials": {n: [] for n in names},
        "mutable_config": None, "name": "", "new_version": "57.0.0",
        "platform": dict(platform), "relationships": [],
        "render_index_track_mode_on": False, "retouch_cover": None, "source": "default",
        "static_cover_image_path": "", "tracks": [], "update_time": 0, "version": 360000,
    }


def dumps(draft, *track_ends):
    draft["duration"] = max(track_ends)
    return json.dumps(draft, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def build(texts, size, seed):
    rng = random.Random(seed)
    draft = new_draft(rng)
    video_track = {"attribute": 0, "flag": 0, "id": make_id(rng), "segments": [],
                   "type": "video"}
    draft["tracks"].append(video_track)
    caption_end = 0
    for _ in range(texts):
        caption_end = add_caption(rng, draft, caption_end)
    clip_end = add_clip(rng, draft, video_track, 0)
    data = dumps(draft, caption_end, clip_end)
    if size and len(data) < size:
        # Clips vary a little in size, so estimate from a sample and add in rounds
        # until the next round would overshoot.
        while True:
            before = len(data)
            probe = max(1, min(2000, (size - before) // 4000))
            for _ in range(probe):
                clip_end = add_clip(rng, draft, video_track, clip_end)
            data = dumps(draft, caption_end, clip_end)
            per_clip = (len(data) - before) / probe
            missing = int((size - len(data)) // per_clip)
            if missing <= 0:
                break
            for _ in range(missing):
                clip_end = add_clip(rng, draft, video_track, clip_end)
            data = dumps(draft, caption_end, clip_end)
            if size - len(data) < per_clip:
                break
    return data


# Bytes one caption adds to a draft (text material, animation, track), measured.
CAPTION_BYTES = 2350


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--texts", type=int, help="number of captions")
    ap.add_argument("--size-mb", type=float,
                    help="target size in MiB; video clips pad the draft up to it")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("-o", "--output", required=True)
    args = ap.parse_args()
    if args.texts is None and args.size_mb is None:
        ap.error("give --texts, --size-mb or both")
    size = int(args.size_mb * MIB) if args.size_mb else 0
    texts = args.texts
    if texts is None:
        # Captions take most of a subtitled talk's draft; clips fill the rest.
        texts = int(size * 0.8 / CAPTION_BYTES)
    data = build(texts, size, args.seed)
    if size and len(data) > size * 1.01:
        print("gen_draft: %d captions alone take %.1f MiB, more than the %.1f MiB asked"
              % (texts, len(data) / MIB, size / MIB), file=sys.stderr)
    tmp = args.output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, args.output)
    print("%s: %d captions, %d bytes" % (args.output, texts, len(data)))


if __name__ == "__main__":
    main()
