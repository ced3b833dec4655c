"""End-to-end tests of the captions the editor plays beyond its timeline's own text tracks:
compound clips (their nested drafts, held in the draft or in the project's subdraft folder), the
caption track or the text tool's text (--only), recognised captions' word timings (--words,
--karaoke), and the editor's plaintext copies of a project it has encrypted.

    editor_captions_test.py --binary build/native/cli/tekora-export [--testdata ../shared/testdata]
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from captured_run import run_captured  # noqa: E402
import strict_readers  # noqa: E402

BINARY, EMULATOR, TESTDATA, WINDOWS = "", [], "", False
EXPECTED = Path(__file__).resolve().parent / "data" / "expected"
# A draft as JianYing 6 and later leave it: base64-like text, not JSON.
ENCRYPTED = "U2FsdGVkX1+lKzBhYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0NTY3ODk=" * 40


def host(path):
    return "Z:" + str(path).replace("/", "\\") if WINDOWS else str(path)


def run(*args, cwd=None):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    status, out, err = run_captured(EMULATOR + [BINARY, *args], cwd=cwd, env=env)
    return status, out, err


def more_draft(name):
    path = Path(TESTDATA or "", "more-drafts", name)
    return path if TESTDATA and path.is_file() else None


# Drafts in the editor's shape, as small as each test needs.
def text(material_id, caption, **fields):
    return {"id": material_id, "content": json.dumps({"text": caption}, ensure_ascii=False),
            **fields}


def timerange(start, duration):
    return {"start": start, "duration": duration}


def text_track(*segments):
    return {"type": "text", "segments": [
        {"material_id": m, "target_timerange": timerange(s, d)} for m, s, d in segments]}


def video_track(*clips):
    """Segments placing compound clips: (drafts entry id, start, duration, source start)."""
    return {"type": "video", "segments": [
        {"material_id": "video-" + entry, "extra_material_refs": ["speed-1", entry],
         "source_timerange": timerange(source, duration), "speed": 1.0,
         "target_timerange": timerange(start, duration)}
        for entry, start, duration, source in clips]}


def compound(entry_id, nested=None, file_path=None):
    entry = {"combination_id": "C-" + entry_id, "id": entry_id, "type": "combination"}
    if nested is not None:
        entry["draft"] = nested
    if file_path is not None:
        entry["draft_file_path"] = file_path
    return entry


def draft(texts=(), tracks=(), drafts=(), duration=60_000_000):
    return {"duration": duration,
            "materials": {"drafts": list(drafts), "texts": list(texts), "videos": []},
            "tracks": list(tracks)}


def dump(document):
    return json.dumps(document, ensure_ascii=False)


PLACEHOLDER = "##_draftpath_placeholder_5A1B2C3D-0000-4000-8000-00000000CAFE_##"


class Case(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="tekora-captions-")
        self.root = Path(self.folder.name).resolve()
        self.out = self.root / "out"
        self.out.mkdir()

    def tearDown(self):
        self.folder.cleanup()

    def write(self, relative, data):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(data, dict):
            data = dump(data)
        path.write_bytes(data.encode("utf-8") if isinstance(data, str) else data)
        return path

    def export(self, draft_path, *options):
        """(status, stderr, {name: bytes}) of one run into an emptied output folder."""
        for old in self.out.iterdir():
            old.unlink()
        status, _, err = run(*options, "--output-dir", host(self.out), host(draft_path))
        return status, err, {p.name: p.read_bytes() for p in sorted(self.out.iterdir())}

    def only(self, files):
        self.assertEqual(len(files), 1, list(files))
        return next(iter(files.values()))

    def read_back_ass(self, data):
        if not shutil.which("ffmpeg"):
            self.skipTest("ffmpeg is not installed: ASS files are not read back")
        ass, srt = self.root / "k.ass", self.root / "k.srt"
        ass.write_bytes(data)
        done = subprocess.run(["ffmpeg", "-nostdin", "-v", "warning", "-y", "-i", str(ass),
                               "-f", "srt", str(srt)], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(srt.read_bytes().count(b" --> "), data.count(b"\r\nDialogue: "))

    def srt(self, draft_path, *options):
        status, err, files = self.export(draft_path, "--format", "srt", *options)
        self.assertEqual(status, 0, err)
        return strict_readers.read_srt(self.only(files)), err


class MoreDraftsTest(Case):
    """The real drafts of each shape, with files checked by reading the drafts by hand."""

    def test_the_captions_the_editor_plays(self):
        cases = [("jianying-8.3-windows-compound-clips.json", 39),
                 ("capcut-2.2-mac-markup-in-tags.json", 2),
                 ("jianying-5.9-windows-speech-words.json", 7)]
        for name, count in cases:
            with self.subTest(draft=name):
                path = more_draft(name)
                if path is None:
                    self.skipTest("the real drafts are not here")
                status, err, files = self.export(path, "--format", "srt")
                self.assertEqual(status, 0, err)
                self.assertNotIn("note:", err)
                data = self.only(files)
                self.assertEqual(len(strict_readers.read_srt(data)), count)
                self.assertEqual(data, (EXPECTED / (Path(name).stem + ".srt")).read_bytes())

    def test_word_timings_of_recognised_captions(self):
        path = more_draft("jianying-5.9-windows-speech-words.json")
        if path is None:
            self.skipTest("the real drafts are not here")
        cases = [(["--words", "--format", "srt"], ".words.srt", strict_readers.read_srt),
                 (["--karaoke", "--format", "vtt"], ".karaoke.vtt", strict_readers.vtt_words),
                 (["--karaoke", "--format", "lrc"], ".karaoke.lrc", strict_readers.lrc_words),
                 (["--karaoke", "--format", "ass"], ".karaoke.ass", None)]
        for options, suffix, reader in cases:
            with self.subTest(options=options):
                status, err, files = self.export(path, *options)
                self.assertEqual((status, err.count("note:")), (0, 0), err)
                data = self.only(files)
                self.assertEqual(data, (EXPECTED / (path.stem + suffix)).read_bytes())
                if reader:
                    words = reader(data)
                    self.assertEqual(len(words), 53 if suffix == ".words.srt" else 7)
                else:
                    self.assertEqual(data.count(b"\r\nDialogue: "), 7)
                    self.assertEqual(data.count(b"{\\k"), 53)
                    self.read_back_ass(data)

    def test_list_counts_the_captions_of_compound_clips(self):
        path = more_draft("jianying-8.3-windows-compound-clips.json")
        if path is None:
            self.skipTest("the real drafts are not here")
        project = self.root / "drafts" / "compound"
        project.mkdir(parents=True)
        shutil.copy(path, project / "draft_content.json")
        status, out, err = run("--list", "--drafts-dir", host(self.root / "drafts"))
        self.assertEqual(status, 0, err)
        self.assertEqual(out.split("\t")[2:4], ["39", "json"])


class CompoundClipsTest(Case):
    NESTED = draft([text("n1", "nested one"), text("n2", "nested two")],
                   [text_track(("n1", 0, 1_000_000), ("n2", 2_000_000, 1_000_000))],
                   duration=3_000_000)

    def project(self, entry, nested_file=None, own=True):
        """A project folder whose draft places `entry` at 10 s; `nested_file` is written as
        subdraft/N1/draft_content.json."""
        texts = [text("own", "own caption")] if own else []
        tracks = [text_track(("own", 0, 500_000))] if own else []
        self.write("project/draft_content.json",
                   draft(texts, tracks + [video_track(("N1", 10_000_000, 3_000_000, 0))],
                         [entry]))
        if nested_file is not None:
            self.write("project/subdraft/N1/draft_content.json", nested_file)
        return self.root / "project"

    def test_a_nested_draft_in_the_projects_subdraft_folder(self):
        cases = [PLACEHOLDER + "/subdraft/N1/draft_content.json",
                 PLACEHOLDER + "\\subdraft\\N1\\draft_content.json",
                 "subdraft/N1/draft_content.json"]
        for path in cases:
            with self.subTest(path=path):
                project = self.project(compound("N1", file_path=path), self.NESTED)
                for given in (project, project / "draft_content.json"):
                    cues, err = self.srt(given)
                    self.assertEqual(cues, [(0, 500, ("own caption",)),
                                            (10000, 11000, ("nested one",)),
                                            (12000, 13000, ("nested two",))])
                    self.assertNotIn("note:", err)
        # The nested text track is the draft's second: --tracks and JSON's track say so.
        cues, err = self.srt(project, "--tracks", "2")
        self.assertEqual([cue[2] for cue in cues], [("nested one",), ("nested two",)])
        status, err, files = self.export(project, "--format", "json")
        self.assertEqual([c["track"] for c in json.loads(self.only(files))["captions"]], [1, 2, 2])
        status, out, err = run("--list", "--drafts-dir", host(self.root))
        self.assertEqual(out.split("\t")[2:4], ["3", "json"], out + err)

    def test_nested_drafts_outside_the_project_are_not_read(self):
        outside = self.write("elsewhere/draft_content.json", self.NESTED)
        cases = [("an absolute path", str(outside)),
                 ("a relative path leading out", "../elsewhere/draft_content.json")]
        if not WINDOWS:
            cases.append(("a link in the project leading out", "subdraft/N1/draft_content.json"))
        for name, path in cases:
            with self.subTest(name):
                shutil.rmtree(self.root / "project", ignore_errors=True)
                project = self.project(compound("N1", file_path=path))
                if name.startswith("a link"):
                    (project / "subdraft" / "N1").mkdir(parents=True)
                    (project / "subdraft" / "N1" / "draft_content.json").symlink_to(outside)
                cues, err = self.srt(project)
                self.assertEqual(cues, [(0, 500, ("own caption",))])
                self.assertIn('compound clip "N1": its nested draft "', err)
                self.assertIn("is outside the project folder; it is not read", err)

    def test_missing_and_unreadable_nested_drafts_are_noted(self):
        cases = [("no file", None, "is not there"),
                 ("not a draft", '{"materials": {}}', "is not a draft that can be read"),
                 ("not JSON", "<html>", "is not a draft that can be read"),
                 ("encrypted", ENCRYPTED, "is not a draft that can be read")]
        for name, nested, said in cases:
            with self.subTest(name):
                shutil.rmtree(self.root / "project", ignore_errors=True)
                project = self.project(compound("N1", file_path="subdraft/N1/draft_content.json"),
                                       nested)
                cues, err = self.srt(project)
                self.assertEqual(cues, [(0, 500, ("own caption",))])
                self.assertIn(said + "; its captions are left out", err)

    def test_a_clip_that_holds_itself_refuses_the_draft(self):
        itself = draft([text("x", "x")], [text_track(("x", 0, 1_000_000)),
                                          video_track(("N1", 0, 1_000_000, 0))],
                       [compound("N1", file_path=PLACEHOLDER + "/subdraft/N1/draft_content.json")])
        back = draft([], [video_track(("P", 0, 1_000_000, 0))],
                     [compound("P", file_path="draft_content.json")])
        for name, nested in (("the nested draft names itself", itself),
                             ("the nested draft names the draft", back)):
            with self.subTest(name):
                project = self.project(compound("N1", file_path="subdraft/N1/draft_content.json"),
                                       nested)
                status, err, files = self.export(project, "--format", "srt")
                self.assertEqual((status, files), (1, {}), err)
                self.assertIn("holds itself (its nested drafts lead back to it); the draft "
                              "cannot be exported", err)

    def test_only_the_captions_of_compound_clips_is_no_empty_timeline(self):
        project = self.project(compound("N1", self.NESTED), own=False)
        cues, err = self.srt(project)
        self.assertEqual(len(cues), 2)
        self.assertNotIn("holds no captions", err)


class OnlyTest(Case):
    DRAFT = draft([text("spoken", "recognised", type="subtitle", add_type=1,
                        recognize_task_id="task"),
                   text("imported", "imported", type="subtitle", add_type=2),
                   text("title", "a title", type="text", add_type=0)],
                  [text_track(("spoken", 0, 1_000_000), ("imported", 2_000_000, 1_000_000)),
                   text_track(("title", 500_000, 3_000_000))])

    def test_one_kind_or_both(self):
        path = self.write("draft_content.json", self.DRAFT)
        cases = [([], ["recognised", "a title", "imported"]),
                 (["--only", "captions"], ["recognised", "imported"]),
                 (["--only", "text"], ["a title"])]
        for options, expected in cases:
            with self.subTest(options=options):
                cues, err = self.srt(path, *options)
                self.assertEqual([cue[2][0] for cue in cues], expected)
                self.assertNotIn("note:", err)
        status, err, files = self.export(path, "--only", "subtitles")
        self.assertEqual((status, files), (2, {}))
        self.assertIn("'subtitles' is not one of captions, text", err)


class WordsTest(Case):
    # "young people again": a token of spaces between words, a word of no length; words as an
    # array of objects (CapCut 2.1), in milliseconds from the segment's start.
    WORDS = [{"text": "young", "start_time": 0, "end_time": 400},
             {"text": " ", "start_time": 400, "end_time": 400},
             {"text": "people,", "start_time": 500, "end_time": 900},
             {"text": "again", "start_time": 900, "end_time": 900},
             {"text": "now", "start_time": 900, "end_time": 1500}]

    def words_draft(self, caption="young people, again now", words=None):
        return self.write("draft_content.json", draft(
            [text("a", caption, type="subtitle", words=words or self.WORDS),
             text("b", "typed")],
            [text_track(("a", 1_000_000, 2_000_000)), text_track(("b", 1_200_000, 300_000))]))

    def test_a_cue_per_word(self):
        cues, err = self.srt(self.words_draft(), "--words")
        self.assertEqual(cues, [(1000, 1400, ("young",)), (1200, 1500, ("typed",)),
                                (1500, 1900, ("people,",)), (1900, 2500, ("again now",))])
        # Only the text tracks are listed, as for every subtitle option.
        self.assertEqual([line for line in err.splitlines() if "track" not in line], [])
        status, err, files = self.export(self.words_draft(), "--words", "--format", "json")
        captions = json.loads(self.only(files))["captions"]
        self.assertEqual([(c["start"], c["end"], c["text"], c["track"], c["material_id"])
                          for c in captions],
                         [(1000000, 1400000, "young", 1, "a"), (1200000, 1500000, "typed", 2, "b"),
                          (1500000, 1900000, "people,", 1, "a"),
                          (1900000, 2500000, "again now", 1, "a")])

    def test_karaoke_in_each_format(self):
        path = self.words_draft()
        status, err, files = self.export(path, "--karaoke", "--format", "vtt")
        # "now" starts where "again" does: it rides with it.
        self.assertEqual(strict_readers.vtt_words(self.only(files))[0],
                         (1000, 3000, [(1000, "young "), (1500, "people, "), (1900, "again now")]))
        status, err, files = self.export(path, "--karaoke", "--format", "lrc")
        self.assertEqual(strict_readers.lrc_words(self.only(files))[0],
                         (100, [(100, "young "), (150, "people, "), (190, "again now")]))
        status, err, files = self.export(path, "--karaoke", "--format", "ass")
        self.assertIn(b",,{\\k50}young {\\k40}people, {\\k0}again {\\k110}now\r\n",
                      self.only(files))
        self.read_back_ass(self.only(files))

    def test_edited_captions_are_written_whole(self):
        cases = [("edited", "old people now", self.WORDS,
                  "1 caption(s) were edited after recognition and their words no longer spell "
                  "them; they are written whole, without word timings"),
                 ("times out of order", "a b", [{"text": "a", "start_time": 5, "end_time": 6},
                                                {"text": "b", "start_time": 1, "end_time": 2}],
                  "1 caption(s) have word timings that cannot be used")]
        for name, caption, words, said in cases:
            with self.subTest(name):
                cues, err = self.srt(self.words_draft(caption, words), "--words")
                self.assertEqual(cues[0], (1000, 3000, (caption,)))
                self.assertIn(said, err)

    def test_karaoke_meets_the_other_subtitle_options(self):
        path = self.words_draft()
        status, err, files = self.export(path, "--karaoke", "--format", "vtt", "--offset", "1s",
                                         "--snap")
        self.assertEqual(strict_readers.vtt_words(self.only(files))[0],
                         (2000, 4000, [(2000, "young "), (2500, "people, "),
                                       (2900, "again now")]))
        status, err, files = self.export(path, "--karaoke", "--format", "vtt", "--pair-tracks")
        self.assertEqual(strict_readers.vtt_words(self.only(files))[0],
                         (1000, 3000, [(1000, "young people, again now\ntyped")]))
        self.assertIn("1 caption(s) are written without karaoke: --pair-tracks or --max-chars "
                      "changed their lines", err)

    def test_usage_errors(self):
        path = self.words_draft()
        cases = [(["--karaoke", "--format", "srt"], "--karaoke applies to --format ass, vtt and "
                                                    "lrc, not to srt"),
                 (["--karaoke", "--words", "--format", "ass"],
                  "--words and --karaoke cannot be used together"),
                 (["--words"], "--words needs a format with times; --format txt shows none"),
                 (["--words", "--captions", "classic"], "--words does not apply to --captions "
                                                        "classic")]
        for options, said in cases:
            with self.subTest(options=options):
                status, err, files = self.export(path, *options)
                self.assertEqual((status, files), (2, {}))
                self.assertIn(said, err)


def shown_time(path):
    return time.strftime("%Y-%m-%d %H:%M", time.localtime(path.stat().st_mtime))


class PlaintextCopiesTest(Case):
    COPY = draft([text("a", "from the copy")], [text_track(("a", 0, 1_000_000))])
    NAMES = ["draft_content.json.bak", "draft_info.json.bak", "template-2.tmp", "template.tmp",
             "template.json", "template.json.bak"]

    def encrypted_project(self, copies):
        """A project whose draft is encrypted, with `copies` ({name: draft or text}) beside it,
        each a minute older than the one before."""
        shutil.rmtree(self.root / "drafts", ignore_errors=True)
        project = self.root / "drafts" / "加密项目"
        self.write(project / "draft_content.json", ENCRYPTED)
        now = time.time()
        for age, (name, data) in enumerate(copies.items()):
            path = self.write(project / name, data)
            os.utime(path, (now - 60 * (age + 1), now - 60 * (age + 1)))
        return project

    def snapshot(self, project):
        return {p.name: (p.read_bytes(), p.stat().st_mtime_ns) for p in project.iterdir()}

    def test_each_copy_the_editor_leaves(self):
        for name in self.NAMES:
            with self.subTest(name):
                project = self.encrypted_project({name: self.COPY})
                before = self.snapshot(project)
                cues, err = self.srt(project)
                self.assertEqual(cues, [(0, 1000, ("from the copy",))])
                copy = project / name
                self.assertIn('note: the draft is encrypted; its captions come from the '
                              'editor\'s plaintext copy "%s" of %s, which may be older than the '
                              'project' % (host(copy), shown_time(copy)), err)
                self.assertNotIn("the editor encrypted this draft", err)
                self.assertEqual(self.snapshot(project), before)

    def test_the_newest_plaintext_draft_counts(self):
        newer = draft([text("b", "newer")], [text_track(("b", 0, 1_000_000))])
        cases = [("the newest", {"template-2.tmp": newer, "draft_content.json.bak": self.COPY},
                  "newer"),
                 ("the newest but one: the newest is no draft",
                  {"template.json": '{"name": "a template"}', "template.tmp": "not json",
                   "draft_info.json.bak": self.COPY}, "from the copy")]
        for name, copies, caption in cases:
            with self.subTest(name):
                cues, err = self.srt(self.encrypted_project(copies))
                self.assertEqual(cues, [(0, 1000, (caption,))])

    def test_list_and_all_say_which_copy(self):
        project = self.encrypted_project({"template-2.tmp": self.COPY})
        copy = project / "template-2.tmp"
        status, out, err = run("--list", "--drafts-dir", host(self.root / "drafts"))
        self.assertEqual(status, 0, err)
        self.assertEqual(out.split("\t")[2:4], ["1", "encrypted, copy of " + shown_time(copy)])
        status, out, err = run("--all", "--drafts-dir", host(self.root / "drafts"),
                               "--output-dir", host(self.out), "--format", "srt")
        self.assertEqual(status, 0, err)
        self.assertIn("1 caption → 加密项目.srt (from the editor's plaintext copy %s of %s)"
                      % (host(copy), shown_time(copy)), err)

    def test_without_a_copy_or_in_the_classic_run_the_draft_is_refused(self):
        cases = [("no copy", {}, []),
                 ("only copies that are no draft", {"template.json": "{}", "template.tmp": ""}, []),
                 ("the classic run reads only the file it is given", {"template.tmp": self.COPY},
                  ["--captions", "classic"])]
        for name, copies, options in cases:
            with self.subTest(name):
                project = self.encrypted_project(copies)
                status, err, files = self.export(project / "draft_content.json", *options)
                self.assertEqual((status, files), (1, {}), err)
                self.assertIn("the editor encrypted this draft", err)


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
