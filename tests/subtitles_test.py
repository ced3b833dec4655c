"""End-to-end tests of tekora-export's options for subtitles handed on to editors and players:
tracks and bilingual pairs, cue shaping, the byte-order mark and CSV.

    subtitles_test.py --binary build/native/cli/tekora-export [--testdata ../shared/testdata]
"""
import argparse
import csv
import io
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from xml.etree import ElementTree

sys.path.insert(0, str(Path(__file__).resolve().parent))
from captured_run import run_captured  # noqa: E402
import strict_readers  # noqa: E402

BINARY, EMULATOR, TESTDATA, WINDOWS = "", [], "", False
BOM = b"\xef\xbb\xbf"


def host(path):
    return "Z:" + str(path).replace("/", "\\") if WINDOWS else str(path)


def run(*args, cwd=None):
    return run_captured(EMULATOR + [BINARY, *args], cwd=cwd)


def draft(tracks, texts, fps=None):
    """A draft of text tracks: `tracks` is a list of tracks, each a list of (material id, start
    µs, duration µs); `texts` maps material ids to captions."""
    document = {
        "materials": {"texts": [{"id": i, "content": json.dumps({"text": t})}
                                for i, t in texts.items()]},
        "tracks": [{"type": "text", "segments": [
            {"material_id": m, "target_timerange": {"start": s, "duration": d}}
            for m, s, d in track]} for track in tracks],
    }
    if fps is not None:
        document["fps"] = fps
    return json.dumps(document, ensure_ascii=False)


# Three text tracks with a video track between the first two: Chinese, its English translation
# (partly overlapping), and a third with a caption of its own.
TEXTS = {"zh1": "庆历四年春", "zh2": "滕子京谪守巴陵郡", "en1": "In the spring of 1044",
         "en2": "Teng Zijing was sent to Baling", "note": "[Music], \"quoted\"\nsecond line"}
TRACKS = [[("zh1", 0, 2_000_000), ("zh2", 2_000_000, 3_000_000)],
          [("en1", 100_000, 2_000_000), ("en2", 4_400_000, 1_400_000)],
          [("note", 6_000_000, 1_000_000)]]


def three_tracks():
    document = json.loads(draft(TRACKS, TEXTS))
    document["tracks"].insert(1, {"type": "video", "segments": []})
    return json.dumps(document, ensure_ascii=False)


class SubtitlesCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        (self.root / "out").mkdir()

    def tearDown(self):
        self.folder.cleanup()

    def write_draft(self, text, name="draft_content.json"):
        path = self.root / name
        path.write_text(text, encoding="utf-8")
        return host(path)

    def export(self, text, *options):
        """(status, standard error, {file name: bytes}) of one run into an empty folder."""
        for old in (self.root / "out").iterdir():
            old.unlink()
        status, _, err = run(*options, "--output-dir", host(self.root / "out"),
                             self.write_draft(text))
        files = {p.name: p.read_bytes() for p in sorted((self.root / "out").iterdir())}
        return status, err, files

    def only(self, files):
        self.assertEqual(len(files), 1, list(files))
        return next(iter(files.values()))


def read_csv(data):
    """(start ms, end ms, track, text) of each row, checking the file as Excel and RFC 4180 take
    it: a byte-order mark, CR LF rows, the header, clock times and seconds that agree."""
    if not data.startswith(BOM):
        raise strict_readers.FileRejected("no byte-order mark")
    text = data[len(BOM):].decode("utf-8")
    if text and not text.endswith("\r\n"):
        raise strict_readers.FileRejected("a last row without CR LF")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True, lineterminator="\r\n"))
    if rows[0] != ["start", "end", "start_seconds", "end_seconds", "track", "text"]:
        raise strict_readers.FileRejected(f"header {rows[0]}")
    cues = []
    for row in rows[1:]:
        start, end = (strict_readers._time(strict_readers.SRT_TIMES.fullmatch(
            f"{row[0]} --> {row[1]}"), i) for i in (1, 5))
        if (f"{start // 1000}.{start % 1000:03}" != row[2]
                or f"{end // 1000}.{end % 1000:03}" != row[3]):
            raise strict_readers.FileRejected(f"seconds that disagree with the times: {row}")
        cues.append((start, end, int(row[4]), row[5]))
    return cues


def libreoffice_text_cells(path):
    """(formula or None, text shown) of the text column's cells of each row of a flat ODF
    spreadsheet LibreOffice wrote."""
    table = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    text_ns = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"

    def shown(element):
        parts = [element.text or ""]
        for child in element:
            if child.tag == text_ns + "s":
                parts.append(" " * int(child.get(text_ns + "c", "1")))
            elif child.tag == text_ns + "tab":
                parts.append("\t")
            else:
                parts.append(shown(child))
            parts.append(child.tail or "")
        return "".join(parts)

    rows = []
    for row in ElementTree.parse(path).iter(table + "table-row"):
        cells = []
        for cell in row.findall(table + "table-cell"):
            cells.extend([cell] * int(cell.get(table + "number-columns-repeated", "1")))
        if len(cells) >= 6 and cells[5].find(text_ns + "p") is not None:
            rows.append((cells[5].get(table + "formula"),
                         "\n".join(shown(p) for p in cells[5].findall(text_ns + "p"))))
    return rows


def json_cues(data):
    return [(c["start"] // 1000, c["end"] // 1000, c["track"], c["text"])
            for c in json.loads(data.decode("utf-8"))["captions"]]


class PairsAndTracksTest(SubtitlesCase):
    def test_the_capcut_draft_pairs_into_one_bilingual_cue(self):
        path = Path(TESTDATA) / "drafts" / "capcut-7.9-windows-json-content.json"
        if not TESTDATA or not path.exists():
            self.skipTest("the real drafts are not here")
        status, err, files = self.export(path.read_text(encoding="utf-8"), "--pair-tracks",
                                         "--format", "srt")
        self.assertEqual(status, 0, err)
        cues = strict_readers.read_srt(self.only(files))
        self.assertEqual(len(cues), 1)
        start, end, lines = cues[0]
        self.assertEqual((start, end), (0, 6100))
        self.assertEqual(len(lines), 3)
        self.assertTrue(lines[0].startswith("بِسْمِ"), lines)
        self.assertEqual([line.strip() for line in lines[1:]],
                         ["Mehribon va rahmli", "Allohning nomi bilan boshlayman"])

    def test_pairs_tracks_selects_and_splits(self):
        cases = [
            ("pairs overlapping cues; the rest stay", ["--pair-tracks"],
             {"": [(0, 2000, ("庆历四年春", "In the spring of 1044")),
                   (2000, 5000, ("滕子京谪守巴陵郡",)),
                   (4400, 5800, ("Teng Zijing was sent to Baling",)),
                   (6000, 7000, ("[Music], \"quoted\"", "second line"))]}),
            ("one track, numbered among text tracks only", ["--tracks", "2"],
             {"": [(100, 2100, ("In the spring of 1044",)),
                   (4400, 5800, ("Teng Zijing was sent to Baling",))]}),
            ("two tracks", ["--tracks", "1,3"],
             {"": [(0, 2000, ("庆历四年春",)), (2000, 5000, ("滕子京谪守巴陵郡",)),
                   (6000, 7000, ("[Music], \"quoted\"", "second line"))]}),
            ("a file per track", ["--split-tracks"],
             {".1": [(0, 2000, ("庆历四年春",)), (2000, 5000, ("滕子京谪守巴陵郡",))],
              ".2": [(100, 2100, ("In the spring of 1044",)),
                     (4400, 5800, ("Teng Zijing was sent to Baling",))],
              ".3": [(6000, 7000, ("[Music], \"quoted\"", "second line"))]}),
            ("a file per chosen track", ["--split-tracks", "--tracks", "3"],
             {".3": [(6000, 7000, ("[Music], \"quoted\"", "second line"))]}),
        ]
        for name, options, expected in cases:
            with self.subTest(name):
                status, err, files = self.export(three_tracks(), "--format", "srt", *options)
                self.assertEqual(status, 0, err)
                self.assertEqual(sorted(n[n.index("jy") + 2:-4] for n in files), sorted(expected))
                for file_name, data in files.items():
                    part = file_name[file_name.index("jy") + 2:-4]
                    self.assertEqual(strict_readers.read_srt(data), expected[part])
                self.assertIn("note: text track 3: 1 caption(s)", err)

    def test_the_premiere_preset_keeps_each_pair_together(self):
        english = "When the storm had passed we went back to the old house to see what was left"
        texts = {"en": english, "zh": "暴风雨过后，我们回到老房子看看还剩下什么", "a": "a", "b": "b",
                 "c": "c"}
        preset = ["--format", "srt", "--pair-tracks", "--max-chars", "42", "--max-lines", "2"]
        status, err, files = self.export(draft([[("en", 0, 4_000_000)], [("zh", 0, 4_000_000)]],
                                               texts), *preset)
        self.assertEqual(status, 0, err)
        self.assertEqual(strict_readers.read_srt(self.only(files)), [
            (0, 2147, ("When the storm had passed we went back to", "暴风雨过后，我们回到")),
            (2147, 4000, ("the old house to see what was left", "老房子看看还剩下什么"))])
        self.assertNotIn("paired cue", err)
        # Three tracks cannot each show a line in cues of two lines: the pair stays whole.
        for language, note in (("en_US.UTF-8", "1 paired cue(s) would need more than 2 lines"),
                               ("zh_CN.UTF-8", "有 1 条双语合并的字幕")):
            with self.subTest(language):
                before = os.environ.get("LC_ALL")
                os.environ["LC_ALL"] = language
                try:
                    status, err, files = self.export(draft(
                        [[("a", 0, 1_000_000)], [("b", 0, 1_000_000)], [("c", 0, 1_000_000)]],
                        texts), *preset)
                finally:
                    if before is None:
                        del os.environ["LC_ALL"]
                    else:
                        os.environ["LC_ALL"] = before
                self.assertEqual(status, 0, err)
                self.assertEqual(strict_readers.read_srt(self.only(files)),
                                 [(0, 1000, ("a", "b", "c"))])
                self.assertIn(note, err)

    def test_a_track_the_draft_does_not_have_refuses_the_draft(self):
        status, err, files = self.export(three_tracks(), "--tracks", "2,4")
        self.assertEqual((status, files), (1, {}))
        self.assertIn("--tracks names text track 4, but the draft has 3 text track(s)", err)

    def test_tracks_that_hold_no_caption_keep_their_numbers_and_refuse_the_draft(self):
        # Track 1 places only a material that is not there, track 2 only a blank caption: both
        # count, so that track 3 is the third as in the editor, in JSON's `track` too.
        texts = {"blank": " ", "said": "hello"}
        tracks = [[("gone", 0, 1_000_000)], [("blank", 0, 1_000_000)], [("said", 0, 1_000_000)]]
        status, err, files = self.export(draft(tracks, texts), "--format", "json")
        self.assertEqual(status, 0, err)
        self.assertEqual(json_cues(self.only(files)), [(0, 1000, 3, "hello")])
        cases = [
            ("1", "--tracks 1 selects no caption: the draft's captions are on text track(s) 3"),
            ("2,1", "--tracks 2,1 selects no caption: the draft's captions are on text track(s) 3"),
            ("1,3", None),
        ]
        for chosen, refusal in cases:
            with self.subTest(tracks=chosen):
                status, err, files = self.export(draft(tracks, texts), "--tracks", chosen)
                if refusal:
                    self.assertEqual((status, files), (1, {}), err)
                    self.assertIn(refusal, err)
                else:
                    self.assertEqual(status, 0, err)
                    self.assertEqual(self.only(files), b"hello\r\n")
        status, err, files = self.export(draft(tracks[:2], texts), "--tracks", "2")
        self.assertEqual((status, files), (1, {}), err)
        self.assertIn("--tracks 2 selects no caption: none of the draft's text tracks holds one",
                      err)

    def test_a_batch_refuses_only_the_drafts_without_the_track(self):
        for name, tracks in (("one", [[("a", 0, 1_000_000)]]),
                             ("two", [[("a", 0, 1_000_000)], [("a", 0, 1_000_000)]])):
            (self.root / "drafts" / name).mkdir(parents=True)
            (self.root / "drafts" / name / "draft_content.json").write_text(
                draft(tracks, {"a": "hello"}), encoding="utf-8")
        status, out, err = run("--all", "--drafts-dir", host(self.root / "drafts"), "--tracks",
                               "2", "--format", "srt", "--output-dir", host(self.root / "out"))
        self.assertEqual(status, 1, out + err)
        self.assertEqual(sorted(p.name for p in (self.root / "out").iterdir()), ["two.srt"])
        self.assertIn("one: refused: --tracks names text track 2,"
                      " but the draft has 1 text track(s)", out + err)


class ShapingTest(SubtitlesCase):
    def test_each_option_alone_and_together(self):
        texts = {"a": "the quick brown fox jumps over the lazy dog", "b": "庆历四年春滕子京谪守巴陵郡",
                 "c": "next"}
        tracks = [[("a", 1_000_000, 2_000_000), ("b", 2_990_000, 1_000_000),
                   ("c", 4_000_000, 1_000_000)]]
        cases = [
            ("wrapping, Latin and CJK", 30, ["--max-chars", "10"],
             [(1000, 3000, ("the quick", "brown fox", "jumps over", "the lazy", "dog")),
              (2990, 3990, ("庆历四年春滕子京谪守", "巴陵郡")), (4000, 5000, ("next",))]),
            ("proportional split", 30, ["--max-chars", "10", "--max-lines", "2"],
             [(1000, 1923, ("the quick", "brown fox")), (1923, 2846, ("jumps over", "the lazy")),
              (2846, 3000, ("dog",)), (2990, 3990, ("庆历四年春滕子京谪守", "巴陵郡")),
              (4000, 5000, ("next",))]),
            ("gap at 25 fps", 25, ["--min-gap", "2"],
             [(1000, 2910, ("the quick brown fox jumps over the lazy dog",)),
              (2990, 3920, ("庆历四年春滕子京谪守巴陵郡",)), (4000, 5000, ("next",))]),
            ("gap at 60 fps", 60, ["--min-gap", "2"],
             [(1000, 2956, ("the quick brown fox jumps over the lazy dog",)),
              (2990, 3966, ("庆历四年春滕子京谪守巴陵郡",)), (4000, 5000, ("next",))]),
            ("offset as a timecode at 25 fps", 25, ["--offset", "01:00:00:05"],
             [(3601200, 3603200, ("the quick brown fox jumps over the lazy dog",)),
              (3603190, 3604190, ("庆历四年春滕子京谪守巴陵郡",)), (3604200, 3605200, ("next",))]),
            ("offset in seconds", 30, ["--offset", "3600s"],
             [(3601000, 3603000, ("the quick brown fox jumps over the lazy dog",)),
              (3602990, 3603990, ("庆历四年春滕子京谪守巴陵郡",)), (3604000, 3605000, ("next",))]),
            ("offset in milliseconds, backwards", 30, ["--offset=-500ms"],
             [(500, 2500, ("the quick brown fox jumps over the lazy dog",)),
              (2490, 3490, ("庆历四年春滕子京谪守巴陵郡",)), (3500, 4500, ("next",))]),
            ("snap at 25 fps", 25, ["--snap"],
             [(1000, 3000, ("the quick brown fox jumps over the lazy dog",)),
              (3000, 4000, ("庆历四年春滕子京谪守巴陵郡",)), (4000, 5000, ("next",))]),
            ("all together", 25,
             ["--max-chars", "20", "--max-lines", "1", "--min-gap", "1", "--offset", "1s",
              "--snap"],
             [(2000, 2880, ("the quick brown fox",)), (2920, 3800, ("jumps over the lazy",)),
              (3840, 3960, ("dog",)), (4000, 4960, ("庆历四年春滕子京谪守巴陵郡",)),
              (5000, 6000, ("next",))]),
        ]
        for name, fps, options, expected in cases:
            with self.subTest(name):
                status, err, files = self.export(draft(tracks, texts, fps), "--format", "srt",
                                                 *options)
                self.assertEqual(status, 0, err)
                self.assertEqual(strict_readers.read_srt(self.only(files)), expected)

    def test_wrapping_keeps_characters_and_no_break_spaces_whole(self):
        cases = [
            ("Thai vowel signs", "สวัสดีครับทุกคน", 4, ("สวัสดี", "ครับทุ", "กคน")),
            ("flags and ZWJ sequences", "🇫🇷🇩🇪👨‍👩‍👧‍👦", 2, ("🇫🇷🇩🇪", "👨‍👩‍👧‍👦")),
            ("no-break spaces", "Il a dit «\u00a0oui\u00a0» à 100\u202f000\u00a0€", 10,
             ("Il a dit", "«\u00a0oui\u00a0» à", "100\u202f000\u00a0€")),
        ]
        for name, text, width, lines in cases:
            with self.subTest(name):
                status, err, files = self.export(draft([[("a", 0, 1_000_000)]], {"a": text}),
                                                 "--format", "srt", "--max-chars", str(width))
                self.assertEqual(status, 0, err)
                self.assertEqual(strict_readers.read_srt(self.only(files)), [(0, 1000, lines)])

    def test_an_unusable_fps_is_ignored_with_a_note(self):
        cases = [(None, ""), (25, None), (0, "0"), (-25, "-25"), ("25", "not a number"),
                 (1001, "1001"), (1e400, "1e400"), (0.5, "0.5"), (1e-300, "1e-300"),
                 (5e-324, "5e-324")]
        for fps, shown in cases:
            with self.subTest(fps=fps):
                text = draft([[("a", 0, 1_000_000)]], {"a": "x"})
                if fps is not None:
                    text = text.replace('{"materials"', '{"fps": %s, "materials"' % (
                        json.dumps(fps) if fps != 1e400 else "1e400"), 1)
                status, err, files = self.export(text, "--format", "srt", "--offset",
                                                 "00:00:00:01")
                self.assertEqual(status, 0, err)
                start = strict_readers.read_srt(self.only(files))[0][0]
                self.assertEqual(start, 40 if fps == 25 else 33)
                note = f"note: the draft's frame rate (fps {shown}) is not usable"
                self.assertEqual(note in err, bool(shown), err)

    def test_an_offset_below_zero_refuses_the_draft(self):
        status, err, files = self.export(
            draft([[("a", 400_000, 1_000_000)]], {"a": "x"}), "--offset", "-00:00:00:13")
        self.assertEqual((status, files), (1, {}))
        self.assertIn("--offset moves the caption at 00:00:00,400 to before the start", err)


class FilesTest(SubtitlesCase):
    def test_bom_only_on_request_and_always_for_csv(self):
        text = draft([[("a", 0, 1_000_000)]], {"a": "hello"})
        for file_format in ["srt", "vtt", "lrc", "txt", "json", "csv"]:
            with self.subTest(file_format):
                _, _, plain = self.export(text, "--format", file_format)
                self.assertEqual(self.only(plain).startswith(BOM), file_format == "csv")
                if file_format == "json":
                    continue
                _, _, marked = self.export(text, "--format", file_format, "--bom")
                data = self.only(marked)
                self.assertTrue(data.startswith(BOM))
                if file_format != "csv":
                    self.assertEqual(data[len(BOM):], self.only(plain))
        _, _, classic = self.export(json.dumps({"materials": {"texts": [
            {"content": "<size=5>[词]</size>"}]}}), "--captions", "classic", "--bom")
        self.assertEqual(self.only(classic), BOM + "词\r\n".encode())

    def test_csv_reads_back_as_the_json_cues(self):
        # A cell that a spreadsheet would take for a formula gets a ' before it, unless --csv-raw.
        texts = {"plain": "hello", "comma": "one, two", "quote": "say \"hi\"",
                 "lines": "first\nsecond", "cjk": "字幕，逗号", "lead": "=1+2", "crlf": "a\r\nb",
                 "dash": "- Where are you?\n- Here.", "tab": "\t@x"}
        tracks = [[(m, i * 1_000_000 + 123_456, 900_000) for i, m in enumerate(texts)],
                  [("plain", 0, 5_000_000)]]

        def as_cell(cue, raw):
            start, end, track, text = cue
            return start, end, track, text if raw or text[0] not in "=+-@\t\r" else "'" + text

        for options in [[], ["--pair-tracks", "--max-chars", "6"], ["--csv-raw"]]:
            with self.subTest(options=options):
                text = draft(tracks, texts)
                _, _, as_json = self.export(text, "--format", "json",
                                            *[o for o in options if o != "--csv-raw"])
                status, err, as_csv = self.export(text, "--format", "csv", *options)
                self.assertEqual(status, 0, err)
                data = self.only(as_csv)
                self.assertEqual(read_csv(data), [as_cell(cue, "--csv-raw" in options)
                                                  for cue in json_cues(self.only(as_json))])

    def test_no_cell_becomes_a_formula_in_libreoffice(self):
        """LibreOffice, headless, opens the CSV with its formulas evaluated: no cell of ours is
        one, and each shows its caption after the single quote; with --csv-raw the same cells
        are formulas, so the check can tell."""
        soffice = shutil.which("soffice")
        if not soffice:
            self.skipTest("LibreOffice is not installed (scripts/install-deps.sh spreadsheet)")
        if EMULATOR:
            self.skipTest("the CSV is the same file natively: LibreOffice reads it there")
        captions = ["=1+2", "=HYPERLINK(\"http://example.invalid\",\"click\")", "+3+4",
                    "-5+6", "@SUM(1,2)", "\t=7+8", "- Where are you?", "plain"]
        text = draft([[(str(i), i * 1_000_000, 900_000) for i in range(len(captions))]],
                     {str(i): c for i, c in enumerate(captions)})
        sheets = {}
        for name, options in (("guarded", []), ("raw", ["--csv-raw"])):
            status, err, files = self.export(text, "--format", "csv", *options)
            self.assertEqual(status, 0, err)
            (self.root / f"{name}.csv").write_bytes(self.only(files))
        profile = (self.root / "profile").as_uri()
        # Comma, double quote, UTF-8, from the first line, standard cells, English, formulas
        # evaluated (the 13th token: what a person may tick in the import dialog).
        done = subprocess.run(
            [soffice, f"-env:UserInstallation={profile}", "--headless",
             "--infilter=CSV:44,34,76,1,,1033,false,true,false,false,false,-1,true",
             "--convert-to", "fods", "--outdir", str(self.root),
             str(self.root / "guarded.csv"), str(self.root / "raw.csv")],
            capture_output=True, text=True, timeout=240)
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in ("guarded", "raw"):
            sheets[name] = libreoffice_text_cells(self.root / f"{name}.fods")
        guarded = sheets["guarded"][1:]
        self.assertEqual([formula for formula, _ in guarded], [None] * len(captions))
        self.assertEqual([shown for _, shown in guarded],
                         ["'" + c if c[0] in "=+-@\t" else c for c in captions])
        raw_formulas = [formula for formula, _ in sheets["raw"][1:]]
        self.assertEqual(raw_formulas[0], "of:=1+2")  # LibreOffice evaluates what starts with =
        self.assertIsNotNone(raw_formulas[1])

    def test_usage_errors(self):
        cases = [
            (["--split-tracks", "--stdout"], "--split-tracks and --stdout cannot be used together"),
            (["--max-lines", "2"], "--max-lines goes with --max-chars"),
            (["--captions", "classic", "--max-chars", "10"],
             "--max-chars does not apply to --captions classic"),
            (["--captions", "classic", "--pair-tracks"],
             "--pair-tracks does not apply to --captions classic"),
            (["--offset", "1h"], "--offset: '1h' is not a time"),
            (["--tracks", "0"], "--tracks: '0' is not a list of track numbers"),
            (["--tracks", "1,,2"], "--tracks: '1,,2' is not a list"),
            (["--max-chars", "0"], "--max-chars: '0' is not a whole number from 1"),
            (["--min-gap", "-1"], "--min-gap: '-1' is not a whole number from 0"),
            (["--bom", "--format", "json"], "--bom does not apply to --format json"),
            (["--csv-raw", "--format", "srt"], "--csv-raw does not apply to --format srt"),
        ]
        text = draft([[("a", 0, 1_000_000)]], {"a": "x"})
        for options, message in cases:
            with self.subTest(options=options):
                status, out, err = run(*options, self.write_draft(text), cwd=self.root / "out")
                self.assertEqual(status, 2, err)
                self.assertIn(message, err)
                self.assertEqual(list((self.root / "out").iterdir()), [])
        drafts = [self.write_draft(text, "a.json"), self.write_draft(text, "b.json")]
        status, _, err = run("--split-tracks", "--output-dir", host(self.root / "out"), *drafts)
        self.assertEqual(status, 2)
        self.assertIn("--split-tracks takes one draft", err)


def ffmpeg_reading(ass_path, srt_path):
    """(status, warnings) of ffmpeg converting an ASS file to SRT; None without ffmpeg."""
    if not shutil.which("ffmpeg"):
        return None
    done = subprocess.run(["ffmpeg", "-nostdin", "-v", "warning", "-y", "-i", str(ass_path),
                           "-f", "srt", str(srt_path)], capture_output=True, text=True)
    return done.returncode, done.stderr


class AssTest(SubtitlesCase):
    """ASS that keeps the draft's look, read back by a real ASS reader (ffmpeg)."""

    def read_back(self, data):
        ass, srt = self.root / "read.ass", self.root / "read.srt"
        ass.write_bytes(data)
        reading = ffmpeg_reading(ass, srt)
        if reading is None:
            self.skipTest("ffmpeg is not installed: ASS files are not read back")
        self.assertEqual(reading, (0, ""), data[:300])
        return srt.read_bytes().count(b" --> ")  # the cues ffmpeg found

    def test_real_drafts_are_read_back_with_every_cue(self):
        drafts = sorted(Path(TESTDATA or "", "drafts").glob("*.json")) if TESTDATA else []
        if not drafts:
            self.skipTest("no outside drafts here")
        expected = Path(__file__).resolve().parent / "data" / "expected"
        for path in drafts:
            with self.subTest(draft=path.name):
                status, _, files = self.export(path.read_text(encoding="utf-8"), "--format", "ass")
                self.assertEqual(status, 0)
                data = self.only(files)
                srt_cues = (expected / (path.stem + ".srt")).read_bytes().count(b" --> ")
                self.assertEqual(data.count(b"\r\nDialogue: "), srt_cues)
                self.assertEqual(self.read_back(data), srt_cues)
                # Kept once its looks and places were checked against the draft (the test below
                # checks them again, reading the draft on its own).
                self.assertEqual(data, (expected / (path.stem + ".ass")).read_bytes())

    def test_capcut_looks_are_the_drafts(self):
        path = Path(TESTDATA or "", "drafts", "capcut-7.9-windows-json-content.json")
        if not TESTDATA or not path.exists():
            self.skipTest("no outside drafts here")
        status, _, files = self.export(path.read_text(encoding="utf-8"), "--format", "ass")
        text = self.only(files).decode("utf-8")
        # Checked by hand against the draft: its canvas, font size 14 of a 1013-pixel canvas,
        # the fill #ffbf73, the transform's y of -0.656.
        self.assertIn("PlayResX: 1920\r\nPlayResY: 1013\r\n", text)
        self.assertIn(",KFGQPC Uthman Taha Naskh,141.82,&H0073BFFF,", text)
        self.assertIn("{\\pos(960,839)}", text)

    def test_every_real_drafts_looks_and_places_are_its_own(self):
        """An independent reading of each real draft: the size, fill and place of every caption
        on its text tracks, against the styles and positions of the ASS lines."""
        drafts = sorted(Path(TESTDATA or "", "drafts").glob("*.json")) if TESTDATA else []
        if not drafts:
            self.skipTest("no outside drafts here")

        def number(value):  # as the file writes numbers: at most two decimals, none trailing
            return ("%.2f" % (round(value * 100) / 100)).rstrip("0").rstrip(".")

        for path in drafts:
            with self.subTest(draft=path.name):
                document = json.loads(path.read_text(encoding="utf-8"))
                canvas = document.get("canvas_config") or {}
                width, height = canvas.get("width", 1920), canvas.get("height", 1080)
                materials = {m["id"]: m for m in document["materials"]["texts"] if "id" in m}
                expected = set()
                for track in document["tracks"]:
                    if track.get("type") != "text":
                        continue
                    for segment in track["segments"]:
                        material = materials.get(segment.get("material_id"))
                        if material is None:
                            continue
                        colour = material.get("text_color", "#FFFFFF").lstrip("#").upper()
                        transform = (segment.get("clip") or {}).get("transform") or {}
                        x, y = transform.get("x", 0), transform.get("y", 0)
                        place = None if (x, y) == (0, 0) else "\\pos(%d,%d)" % (
                            round((1 + x) / 2 * width), round((1 - y) / 2 * height))
                        expected.add((number(material.get("font_size", 5) * height / 100),
                                      "&H00%s%s%s" % (colour[4:6], colour[2:4], colour[0:2]),
                                      place))
                status, _, files = self.export(path.read_text(encoding="utf-8"), "--format", "ass")
                text = self.only(files).decode("utf-8")
                styles = {line.split(",")[0][len("Style: "):]: line.split(",")
                          for line in text.splitlines() if line.startswith("Style: ")}
                written = set()
                for line in text.splitlines():
                    if not line.startswith("Dialogue: "):
                        continue
                    fields = line.split(",", 9)
                    style = styles[fields[3]]
                    place = fields[9][1:fields[9].index("}")] if fields[9].startswith("{") else None
                    written.add((style[2], style[3], place))
                self.assertEqual(written, expected)
                self.assertIn("PlayResX: %d\r\nPlayResY: %d\r\n" % (width, height), text)

    def test_numbers_out_of_range_stay_in_range(self):
        # A size, border, shadow or place of 1e30 or 1e308 is written as the largest number, a
        # canvas that rounds to 0 or is larger than any frame gives way to 1920 × 1080 with a
        # note, and a NUL in a font name is U+FFFD.
        look = {"font_name": "Bad\u0000Font", "border_color": "#000000", "has_shadow": True}
        cases = [
            ("huge numbers", {"width": 1920, "height": 1080},
             {"font_size": 1e30, "border_width": 1e308, "shadow_distance": 1e308},
             {"x": 1e30, "y": -1e308},
             "PlayResX: 1920\r\nPlayResY: 1080\r\n",
             ",Bad\ufffdFont,100000,", ",100000,100000,5,", "{\\pos(100000,100000)}", None),
            ("a canvas of 0.4", {"width": 0.4, "height": 0.4},
             {"font_size": 5}, {"x": 0.5, "y": 0},
             "PlayResX: 1920\r\nPlayResY: 1080\r\n", ",54,", ",4.32,5,",
             "{\\pos(1440,540)}", "the draft's canvas (0.4 × 0.4) is not usable"),
            ("a canvas of 1e30", {"width": 1e30, "height": 1080},
             {"font_size": 5}, {"x": 0, "y": 0},
             "PlayResX: 1920\r\nPlayResY: 1080\r\n", ",54,", ",4.32,5,", "", "(1e+30 × 1080)"),
        ]
        for name, canvas, fields, transform, resolution, size, borders, place, note in cases:
            with self.subTest(name):
                document = json.loads(draft([[("a", 0, 1_000_000)]], {"a": "hello"}))
                document["canvas_config"] = canvas
                document["materials"]["texts"][0].update(look, **fields)
                document["tracks"][0]["segments"][0]["clip"] = {"transform": transform}
                status, err, files = self.export(json.dumps(document), "--format", "ass")
                self.assertEqual(status, 0, err)
                text = self.only(files).decode("utf-8")
                self.assertIn(resolution, text)
                [style] = [line for line in text.splitlines() if line.startswith("Style: Look2,")]
                self.assertIn(size, style)
                self.assertIn(borders, style)
                self.assertIn(",,0,0,0,,%shello\r\n" % place, text)
                self.assertEqual(note is not None and note in err, note is not None, err)
                self.assertEqual(self.read_back(text.encode()), 1)

    def test_text_cannot_become_ass_markup(self):
        cases = [("x{\\b1}y", "x｛\\\u2060b1｝y"),
                 ("a\\Nb", "a\\\u2060Nb"),
                 ("one\ntwo", "one\\Ntwo"),
                 ("nul\u0000", "nul\ufffd")]
        for caption, shown in cases:
            with self.subTest(caption=caption):
                status, _, files = self.export(
                    draft([[("a", 1_000_000, 2_000_000)]], {"a": caption}), "--format", "ass")
                self.assertEqual(status, 0)
                data = self.only(files)
                self.assertIn(",,0,0,0,,%s\r\n" % shown, data.decode("utf-8"))
                self.read_back(data)


def main():
    global BINARY, EMULATOR, TESTDATA, WINDOWS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--testdata", default="")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--windows", action="store_true")
    args, rest = parser.parse_known_args()
    BINARY, TESTDATA, WINDOWS = str(Path(args.binary).resolve()), args.testdata, args.windows
    EMULATOR = shlex.split(args.emulator)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
