"""End-to-end tests of the formats for editors and tools downstream: FCPXML (Final Cut Pro,
DaVinci Resolve), Apple's iTT, TTML and YouTube's SBV. Every file is read back by the strict
reader of its format (tests/strict_readers.py) and compared with the SRT of the same draft.

    timed_text_test.py --binary build/native/cli/tekora-export [--testdata ../shared/testdata]
"""
import argparse
import json
import shlex
import sys
import tempfile
import unittest
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from captured_run import run_captured  # noqa: E402
import strict_readers  # noqa: E402

BINARY, EMULATOR, TESTDATA, WINDOWS = "", [], "", False
REPO = Path(__file__).resolve().parent.parent
FIXTURES = REPO / "tests" / "data" / "drafts" / "com.lveditor.draft"
FRAME_BASED = ("fcpxml", "itt")
FORMATS = FRAME_BASED + ("ttml", "sbv")


def host(path):
    return "Z:" + str(path).replace("/", "\\") if WINDOWS else str(path)


def run(*args):
    return run_captured(EMULATOR + [BINARY, *args])


def drafts():
    """The repository's drafts (but the encrypted one) and, when here, the real ones."""
    found = [REPO / "samples" / "draft_content.json"]
    found += sorted(path for path in FIXTURES.glob("*/draft_*.json")
                    if path.parent.name != "加密项目" and path.name != "draft_meta_info.json")
    if TESTDATA:
        for folder in ("drafts", "more-drafts"):
            found += sorted(Path(TESTDATA, folder).glob("*.json"))
    return found


def draft(tracks, texts, **top):
    """A draft of text tracks: `tracks` lists each track's (material id, start µs, duration µs);
    `texts` maps material ids to captions."""
    return json.dumps({
        **top,
        "materials": {"texts": [{"id": i, "content": json.dumps({"text": t}, ensure_ascii=False)}
                                for i, t in texts.items()]},
        "tracks": [{"type": "text", "segments": [
            {"material_id": m, "target_timerange": {"start": s, "duration": d}}
            for m, s, d in track]} for track in tracks]}, ensure_ascii=False)


def read(fmt, data):
    return strict_readers.READERS[fmt](data)


class TimedTextCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="tekora-timed-text-")
        self.root = Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def stdout(self, path, *options):
        """The file a --stdout run writes, and its standard error; the run must succeed."""
        status, out, err = run("--stdout", *options, host(path))
        self.assertEqual(status, 0, err)
        return out.encode("utf-8"), err

    def written(self, text, *options, name="draft_content.json"):
        path = self.root / name
        path.write_text(text, encoding="utf-8")
        return self.stdout(path, *options)


class SameCuesAsSrtTest(TimedTextCase):
    def test_every_draft_reads_back_with_the_cues_of_its_srt(self):
        for path in drafts():
            srt = strict_readers.read_srt(self.stdout(path, "--format", "srt")[0])
            for fmt in FORMATS:
                with self.subTest(draft=path.name, format=fmt):
                    data, err = self.stdout(path, "--format", fmt)
                    cues = read(fmt, data)
                    self.assertEqual([cue[2] for cue in cues], [cue[2] for cue in srt])
                    # Within a frame of the SRT's milliseconds (the drafts count 30 a second),
                    # and to the millisecond in the formats that show milliseconds.
                    slack = Fraction(1, 30) + Fraction(1, 1000) if fmt in FRAME_BASED else 0
                    scale = 1 if fmt == "sbv" else 1000
                    for ours, theirs in zip(cues, srt):
                        for time, reference in zip(ours[:2], theirs[:2]):
                            self.assertLessEqual(abs(Fraction(time) * scale - reference),
                                                 slack * 1000, (ours, theirs))
                    self.assertNotIn("note:", err)

    def test_fcpxml_is_valid_against_apples_dtd(self):
        if not strict_readers.FCPXML_DTD.is_file():
            self.skipTest(f"Apple's DTD is not at {strict_readers.FCPXML_DTD}: FCPXML is checked "
                          "without xmllint")
        for path in drafts():
            with self.subTest(draft=path.name):
                self.assertTrue(strict_readers.validate_fcpxml(
                    self.stdout(path, "--format", "fcpxml")[0]), "xmllint is not installed")


class FramesTest(TimedTextCase):
    CAPTIONS = {"a": "one", "b": "two"}
    # 1 s to 2.5 s, and 0.2 ms at 4 s: one frame however short.
    TRACKS = [[("a", 1_000_000, 1_500_000), ("b", 4_000_000, 2_000)]]

    def test_the_drafts_frame_rate_in_fcpxml_and_itt(self):
        # fps as a draft writes it: frameDuration; iTT's frameRate and multiplier; and the frames
        # of 1 s, 2.5 s and 4 s as FCPXML writes them.
        cases = [(30.0, "1/30s", "30", None, ["30/30s", "45/30s", "120/30s", "1/30s"]),
                 (29.97, "1001/30000s", "30", "1000 1001",
                  ["30030/30000s", "45045/30000s", "120120/30000s", "1001/30000s"]),
                 (29.970029830932617, "1001/30000s", "30", "1000 1001", None),
                 (25, "1/25s", "25", None, ["25/25s", "38/25s", "100/25s", "1/25s"]),
                 (23.976, "1001/24000s", "24", "1000 1001", None),
                 (59.94, "1001/60000s", "60", "1000 1001", None),
                 (12.5, "2/25s", "13", "25 26", None)]
        for fps, duration, rate, multiplier, times in cases:
            with self.subTest(fps=fps):
                text = draft(self.TRACKS, self.CAPTIONS, fps=fps)
                fcpxml = strict_readers.fcpxml_document(self.written(text, "--format", "fcpxml")[0])
                self.assertEqual(fcpxml["frame"], Fraction(*map(int, duration[:-1].split("/"))))
                data = self.written(text, "--format", "fcpxml")[0].decode()
                self.assertIn(f'frameDuration="{duration}"', data)
                if times:
                    offset, length, late, frame = times
                    self.assertIn(f'offset="{offset}" duration="{length}"', data)
                    self.assertIn(f'offset="{late}" duration="{frame}"', data)
                itt = self.written(text, "--format", "itt")[0].decode()
                self.assertIn(f'ttp:frameRate="{rate}"', itt)
                self.assertEqual(f'ttp:frameRateMultiplier="{multiplier}"' in itt,
                                 multiplier is not None)
                cues = strict_readers.read_itt(self.written(text, "--format", "itt")[0])
                frame = 1 / Fraction(fps)
                self.assertEqual(len(cues), 2)
                self.assertLessEqual(abs(cues[0][0] - 1), frame / 2)
                self.assertLessEqual(abs(cues[0][1] - Fraction(5, 2)), frame / 2)
                self.assertAlmostEqual(float(cues[1][1] - cues[1][0]), float(frame), places=3)

    def test_an_unusable_fps_counts_30_frames_with_the_note(self):
        for fps in (0, -25, 5000, "thirty"):
            for fmt in FRAME_BASED:
                with self.subTest(fps=fps, format=fmt):
                    data, err = self.written(draft(self.TRACKS, self.CAPTIONS, fps=fps),
                                             "--format", fmt)
                    self.assertIn("frames are counted at 30 fps", err)
                    self.assertEqual(len(read(fmt, data)), 2)
                    self.assertIn(b'"1/30s"' if fmt == "fcpxml" else b'ttp:frameRate="30"', data)
        data, err = self.written(draft(self.TRACKS, self.CAPTIONS, fps=0), "--format", "ttml")
        self.assertNotIn("note:", err)  # media time counts no frames


class LanesAndLanguagesTest(TimedTextCase):
    def test_each_text_track_has_lanes_and_a_language_of_its_own(self):
        texts = {"s1": "我们现在开始", "s2": "这个问题很难", "s3": "重叠的一句",
                 "t1": "我們現在開始", "e1": "We begin now", "a1": "بسم الله"}
        # The first track's third caption overlaps its second: it takes a lane of its own.
        tracks = [[("s1", 0, 1_000_000), ("s2", 1_000_000, 2_000_000), ("s3", 2_000_000, 500_000)],
                  [("e1", 0, 3_000_000)], [("t1", 500_000, 1_000_000)], [("a1", 0, 100_000)]]
        text = draft(tracks, texts, fps=30, duration=60_000_000)
        document = strict_readers.fcpxml_document(self.written(text, "--format", "fcpxml")[0])
        lanes = {cue[2][0]: (cue[3], cue[4]) for cue in document["cues"]}
        self.assertEqual(lanes, {"我们现在开始": (1, "zh-Hans"), "We begin now": (2, "en"),
                                 "بسم الله": (3, "ar"), "这个问题很难": (1, "zh-Hans"),
                                 "我們現在開始": (4, "zh-Hant"), "重叠的一句": (5, "zh-Hans")})
        self.assertEqual(document["gap"], 60)  # the draft's own length, longer than its captions
        itt = strict_readers.ttml_document(self.written(text, "--format", "itt")[0], "smpte")
        self.assertEqual(itt["lang"], "zh-Hans")
        self.assertEqual({cue[3] for cue in itt["cues"]}, {"zh-Hans", "en", "zh-Hant", "ar"})

    def test_the_project_names_the_fcpxml_project(self):
        def project_of(path):
            return strict_readers.fcpxml_document(
                self.stdout(path, "--format", "fcpxml")[0])["project"]

        text = draft([[("a", 0, 1_000_000)]], {"a": "caption"})
        project = self.root / "项目 & 一"  # no < or > in a Windows name
        project.mkdir()
        (project / "draft_content.json").write_text(text, encoding="utf-8")
        meta = project / "draft_meta_info.json"
        meta.write_text('{"draft_name": "<我的视频> \\"1\\""}', encoding="utf-8")
        for path in (project, project / "draft_content.json"):
            with self.subTest("the editor's name of the project", path=path.name):
                self.assertEqual(project_of(path), '<我的视频> "1"')
        meta.unlink()
        self.assertEqual(project_of(project), "项目 & 一")  # the folder's name
        loose = self.root / "loose.json"
        loose.write_text(text, encoding="utf-8")
        self.assertEqual(project_of(loose), "loose")
        loose.write_text(json.dumps({**json.loads(text), "name": "Its own name"}), encoding="utf-8")
        self.assertEqual(project_of(loose), "Its own name")


class BadInputTest(TimedTextCase):
    def test_any_caption_gives_a_valid_file_with_the_text_as_typed(self):
        # As the draft holds them (JSON escapes), and as a reader gets them back: controls but
        # tab, and what XML has no character for, as U+FFFD; a lone surrogate as the reader reads
        # it; right-to-left text and its marks as they are.
        cases = [("a < b & c > d", "a < b & c > d"),
                 ("]]> and <![CDATA[x]]>", "]]> and <![CDATA[x]]>"),
                 ("<p>not markup</p><br/>", "<p>not markup</p><br/>"),
                 ("bell\u0007 tab\tesc\u001b", "bell\ufffd tab\tesc\ufffd"),
                 ("none\ufffe\uffff", "none\ufffd\ufffd"),
                 ("lone LONE surrogate", "lone \ufffd surrogate"),
                 ("مرحبا \u202eabc\u202c שלום", "مرحبا \u202eabc\u202c שלום"),
                 ("\"quotes\" 'and' &amp;", "\"quotes\" 'and' &amp;")]
        texts = {f"m{n}": caption for n, (caption, _) in enumerate(cases)}
        tracks = [[(f"m{n}", n * 1_000_000, 900_000) for n in range(len(cases))]]
        # The draft's own escape of a lone surrogate, which its reader reads as U+FFFD.
        text = draft(tracks, texts).replace("LONE", "\\ud800")
        for fmt in FORMATS:
            with self.subTest(format=fmt):
                cues = read(fmt, self.written(text, "--format", fmt)[0])
                # SBV has no markup: it keeps every character but NUL, as SRT does.
                expected = [(caption.replace("LONE", "\ufffd") if fmt == "sbv" else shown,)
                            for caption, shown in cases]
                self.assertEqual([cue[2] for cue in cues], expected)

    def test_the_strict_readers_refuse_what_breaks_the_formats(self):
        itt_head = (b'<?xml version="1.0" encoding="UTF-8"?>\r\n<tt xmlns="http://www.w3.org/ns/'
                    b'ttml" xmlns:ttp="http://www.w3.org/ns/ttml#parameter" ttp:timeBase="smpte" '
                    b'ttp:frameRate="30" xml:lang="en"><head><layout><region xml:id="top"/>'
                    b'<region xml:id="bottom"/></layout></head><body><div>')

        def fcpxml(captions, frame=b"1/30s"):
            return (b'<?xml version="1.0" encoding="UTF-8"?>\r\n<fcpxml version="1.10">'
                    b'<resources><format id="r1" frameDuration="' + frame + b'"/></resources>'
                    b'<library><event><project><sequence format="r1" duration="60/30s"><spine>'
                    b'<gap duration="60/30s">' + captions + b'</gap></spine></sequence></project>'
                    b'</event></library></fcpxml>\r\n')

        def caption(lane, offset, duration, language=b"en", ref=b"ts1"):
            return (b'<caption lane="' + lane + b'" offset="' + offset + b'" duration="' +
                    duration + b'" role="iTT?captionFormat=ITT.' + language + b'"><text>'
                    b'<text-style ref="' + ref + b'">x</text-style></text><text-style-def id="' +
                    ref + b'"><text-style/></text-style-def></caption>')

        refused = [
            ("sbv", b"0:00:01.000,0:00:01.000\r\nzero\r\n\r\n"),
            ("sbv", b"0:00:01.000 --> 0:00:02.000\r\nsrt times\r\n\r\n"),
            ("ttml", b'<tt xmlns="http://www.w3.org/ns/ttml"><body><div><p begin="00:00:01.000" '
                     b'end="00:00:02.000">no language</p></div></body></tt>\r\n'),
            ("ttml", b'<tt xmlns="http://www.w3.org/ns/ttml" xml:lang="en"><body><div><p begin='
                     b'"00:00:01.000" end="00:00:02.000">a ]]> b</p></div></body></tt>\r\n'),
            ("ttml", b'<tt xmlns="http://www.w3.org/ns/ttml" xml:lang="en"><body><div><p begin='
                     b'"00:00:01.5" end="00:00:02.000">x</p></div></body></tt>\r\n'),
            ("ttml", b'<tt xmlns="http://www.w3.org/ns/ttml" xml:lang="en"><body><div><p begin='
                     b'"00:00:01.000" end="00:00:02.000">\x01</p></div></body></tt>\r\n'),
            ("itt", itt_head + b'<p begin="00:00:01:30" end="00:00:02:00" region="bottom">x</p>'
             b'</div></body></tt>\r\n'),
            ("itt", itt_head + b'<p begin="00:00:01:00" end="00:00:02:00" region="middle">x</p>'
             b'</div></body></tt>\r\n'),
            ("itt", itt_head + b'<p begin="00:00:01:00" end="00:00:02:00"><span>x</span></p>'
             b'</div></body></tt>\r\n'),
            ("fcpxml", fcpxml(caption(b"1", b"1.5s", b"30/30s"))),
            ("fcpxml", fcpxml(caption(b"1", b"31/60s", b"30/30s"))),
            ("fcpxml", fcpxml(caption(b"1", b"0s", b"30/30s") +
                              caption(b"1", b"29/30s", b"30/30s", ref=b"ts2"))),
            ("fcpxml", fcpxml(caption(b"1", b"0s", b"30/30s") +
                              caption(b"1", b"30/30s", b"30/30s", b"fr", b"ts2"))),
            ("fcpxml", fcpxml(caption(b"0", b"0s", b"30/30s"))),
            ("fcpxml", fcpxml(caption(b"1", b"50/30s", b"30/30s"))),
        ]
        accepted = [("fcpxml", fcpxml(caption(b"1", b"0s", b"30/30s") +
                                      caption(b"2", b"29/30s", b"30/30s", b"fr", b"ts2"))),
                    ("itt", itt_head + b'<p begin="00:00:01:29" end="00:00:02:00" '
                                       b'region="top">x</p></div></body></tt>\r\n')]
        for fmt, data in refused:
            with self.subTest(format=fmt, data=data):
                with self.assertRaises(strict_readers.FileRejected):
                    read(fmt, data)
        for fmt, data in accepted:
            with self.subTest(format=fmt, data=data):
                self.assertEqual(len(read(fmt, data)), 2 if fmt == "fcpxml" else 1)


def main():
    global BINARY, EMULATOR, TESTDATA, WINDOWS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--testdata", default="")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--windows", action="store_true")
    args, rest = parser.parse_known_args()
    BINARY, WINDOWS = str(Path(args.binary).resolve()), args.windows
    TESTDATA = args.testdata if args.testdata and Path(args.testdata).is_dir() else ""
    if TESTDATA:  # Apple's DTD lies beside the shared test data
        strict_readers.FCPXML_DTD = (Path(TESTDATA).parent / "reference" / "fcpxml"
                                     / "FCPXMLv1_10.dtd")
    EMULATOR = shlex.split(args.emulator)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
