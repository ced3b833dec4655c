#!/usr/bin/env python3
"""End-to-end tests of tekora-export: arguments, streams, exit statuses and output bytes.

Run: cli_test.py --binary PATH --version X.Y.Z --formats FORMATS_JSON [--testdata DIR]
                 [--emulator CMD]
FORMATS_JSON is the formats table as the build lists it (formats.json, tools/). The outside test
data (real drafts) is used when the folder exists.
"""
import argparse
import json
import os
import re
import select
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unicodedata
import unittest
from pathlib import Path

from captured_run import run_captured
from strict_readers import READERS, FileRejected

BINARY = None
VERSION = None  # the project's version, as CMakeLists.txt gives it
EMULATOR = []
TESTDATA = None
WINDOWS = False
SEP = "/"
UTF8_NAME = "65001  (UTF-8)"

ENCODING_UTF8 = "检测到的文件编码是：" + UTF8_NAME
PARSING = "开始解析文件..."
PARSED = "解读文件成功！"
OUTPUT_IN = "输出文件在"
# The same log lines of any run but the classic one, in the user's language (English here).
LOG_ENCODING = "Encoding: " + UTF8_NAME
LOG_PARSING = "Reading the draft..."
LOG_PARSED = "Read the draft."
LOG_WRITTEN = "Written to "
FORMATS = []  # the rows of the formats table (main)
NAME_PATTERN = None  # a single export's stamped file name, in any format's extension (main)
EXPECTED = Path(__file__).resolve().parent / "data" / "expected"
FIXTURE = Path(__file__).resolve().parent / "data" / "drafts" / "com.lveditor.draft"
UUID = "8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B"
ENCRYPTED_SENTENCE = "the editor encrypted this draft"
CLASSIC = ("--captions", "classic")  # the window's own export


# The folders of the running test: every caption file a run writes there is read back by the
# strict reader of its format.
WATCHED = []


def files_below(folders):
    found = {}
    for folder in folders:
        for path in Path(folder).rglob("*"):
            try:
                state = path.lstat()
            except OSError:
                continue
            if stat.S_ISREG(state.st_mode):
                found[path] = (state.st_mtime_ns, state.st_size, state.st_ino)
    return found


def check_strictly(name, data, status):
    reader = READERS.get(name.rpartition(".")[2])
    if reader is None or status not in (0, 1) or (status == 1 and not data):
        return  # a draft without texts leaves its file empty (exit 1)
    try:
        reader(data)
    except FileRejected as error:
        raise AssertionError(f"{name}: a strict reader refuses it: {error}") from None


def check_written_files(before, status):
    for path, state in files_below(WATCHED).items():
        if before.get(path) != state:
            check_strictly(path.name, path.read_bytes(), status)


def stdout_format(args):
    """The format a --stdout run writes, or None when it writes to a file."""
    if "--stdout" not in args:
        return None
    for at, arg in enumerate(args):
        if arg.startswith("--format="):
            return arg.partition("=")[2]
        if arg == "--format" and at + 1 < len(args):
            return args[at + 1]
    return "txt"


def host(path):
    """A path of this machine as the program sees it: under Wine, / is drive Z:."""
    return "Z:" + str(path).replace("/", "\\") if WINDOWS else str(path)


def run(*args, cwd=None):
    """Runs tekora-export with `args`: (status, stdout, stderr)."""
    before = files_below(WATCHED)
    status, out, err = run_captured(EMULATOR + [BINARY, *args], cwd=cwd)
    check_written_files(before, status)
    return status, out, err


def run_piped(*args):
    """Runs tekora-export with its standard output a pipe (under Wine too); returns the exit status,
    the bytes that came through the pipe and standard error. Wine's helpers may hold the pipe
    open after the program ends, so it is read until the program is gone and the pipe is quiet."""
    env = dict(os.environ, TEKORA_WINE_DIRECT="1")
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen(EMULATOR + [BINARY, *args], stdout=subprocess.PIPE, stderr=err,
                                   stdin=subprocess.DEVNULL, env=env)
        data = b""
        while True:
            ready, _, _ = select.select([process.stdout], [], [], 1.0)
            if ready:
                chunk = os.read(process.stdout.fileno(), 65536)
                if not chunk:
                    break
                data += chunk
            elif process.poll() is not None:
                break
        code = process.wait(timeout=60)
        process.stdout.close()
        err.seek(0)
        if stdout_format(args):
            check_strictly("stdout." + stdout_format(args), data, code)
        return code, data, err.read().decode("utf-8")


def srt_cues(data):
    """The cues of an SRT text: (number, start, end, text lines)."""
    text = data.decode("utf-8-sig").replace("\r\n", "\n")
    cues = []
    for block in text.strip("\n").split("\n\n"):
        lines = block.split("\n")
        start, end = lines[1].split(" --> ")
        cues.append((int(lines[0]), start, end, tuple(lines[2:])))
    return cues


def real_drafts():
    drafts = Path(TESTDATA or "", "drafts")
    return sorted(drafts.glob("*.json")) if TESTDATA and drafts.is_dir() else []


def texts(elements):
    return '{"materials":{"texts":[' + ",".join(elements) + "]}}"


def caption(words):
    return '{"content":"<font id=\\"\\"><size=5.000000>[' + words + ']</size></font>"}'


# The reference reading of a draft, written independently of the program: Python's json module
# and re with the same markup rule ("." stops at any Unicode line break).
LINE_BREAK = "\n\x0b\x0c\r\x85\u2028\u2029"
MARKUP = re.compile(r"<size=[^>]*>\[((?:(?![" + LINE_BREAK + r"]).)*?)\]</size>", re.DOTALL)


def reference_output(draft_bytes):
    document = json.loads(draft_bytes.decode("utf-8-sig"))
    lines = []
    for element in document["materials"]["texts"]:
        content = element.get("content") if isinstance(element, dict) else None
        match = MARKUP.search(content) if isinstance(content, str) else None
        # A NUL is written as U+FFFD.
        lines.append((match.group(1) if match else "").replace("\0", "\ufffd") + "\r\n")
    return "".join(lines).encode("utf-8")


class Folder:
    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="tekora-cli-")
        self.path = Path(self._dir.name).resolve()

    def write(self, name, data):
        path = self.path / name
        path.write_bytes(data.encode("utf-8") if isinstance(data, str) else data)
        return path

    def close(self):
        self._dir.cleanup()

    def outputs(self):
        return sorted(p for p in self.path.iterdir()
                      if p.is_file() and NAME_PATTERN.fullmatch(p.name))


class CliCase(unittest.TestCase):
    """A folder for drafts and one for the output, both removed after the test. `export` runs the
    classic export unless a class names another caption rule."""
    RULE = CLASSIC

    def setUp(self):
        self.drafts = Folder()
        self.out = Folder()
        self.addCleanup(self.drafts.close)
        self.addCleanup(self.out.close)
        WATCHED[:] = [self.drafts.path, self.out.path]
        self.addCleanup(WATCHED.clear)

    def export(self, draft_text, *extra):
        """Exports a draft of `draft_text`, which every run must leave as it was."""
        draft = self.drafts.write("draft_content.json", draft_text)
        before = (draft.read_bytes(), draft.stat().st_mtime_ns)
        result = run(*self.RULE, "--output-dir", host(self.out.path), *extra, host(draft))
        self.assertEqual((draft.read_bytes(), draft.stat().st_mtime_ns), before)
        return result


class CliTest(CliCase):
    def test_terminal_shows_the_log_in_unicode(self):
        # On Windows a terminal is a console: the lines go out as UTF-16 and must arrive intact.
        try:
            import pty
        except ImportError:
            self.skipTest("no pseudo-terminals here")
        draft = self.drafts.write("draft_content.json", texts([caption("a")]))
        master, slave = pty.openpty()
        process = subprocess.Popen(
            EMULATOR + [BINARY, *CLASSIC, "--output-dir", host(self.out.path), host(draft)],
            stdout=slave, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
            env=dict(os.environ, LANG="C.UTF-8"))
        os.close(slave)
        shown = b""
        while True:  # until the terminal closes, or the program ended and nothing more comes
            ready, _, _ = select.select([master], [], [], 0.5)
            if ready:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            elif process.poll() is not None:
                break
        os.close(master)
        self.assertEqual(process.wait(timeout=60), 0)
        text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", shown.decode("utf-8"))  # console cursor codes
        [output] = self.out.outputs()
        for line in (ENCODING_UTF8, PARSING, PARSED, OUTPUT_IN + host(output)):
            self.assertIn(line, text)

    def test_help_and_version_go_to_stdout(self):
        for flag, words in (("--help", "Usage: tekora-export"), ("-h", "--output-dir"),
                            ("--version", "tekora-export %s\n" % VERSION)):
            code, out, err = run(flag)
            self.assertEqual((code, err), (0, ""), flag)
            self.assertIn(words, out, flag)

    def test_help_shows_every_option_with_an_example(self):
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        for option, example in (("--output-dir", "--output-dir D:"), ("--format", "--format srt"),
                                ("--captions", "--captions classic"),
                                ("--stdout", "--stdout --format")):
            self.assertIn(option, out)
            self.assertIn("e.g. " + example, out)
        for name in ("classic", "auto", "Exit status"):
            self.assertIn(name, out)
        for row in FORMATS:  # a line of --format's table each
            self.assertRegex(out, r"\n +%s +\S" % re.escape(row["name"]))

    def test_usage_errors_exit_2_with_nothing_on_stdout(self):
        for args in ([], ["--output-dir"], ["--bogus", "d.json"],
                     ["--format", "SRV", "d.json"], ["--format=", "d.json"],
                     ["--captions", "all", "d.json"], ["--format"],
                     ["--stdout", "--output-dir", "out", "d.json"]):
            code, out, err = run(*args)
            self.assertEqual((code, out), (2, ""), args)
            self.assertIn("tekora-export --help", err, args)

    def test_a_draft_path_that_starts_with_a_slash_is_a_draft(self):
        # On Windows too, where /x could be taken for an option: there it names a path from the
        # current drive's root (under Wine, drive Z: is the root of this machine).
        draft = self.drafts.write("d1.json", texts([caption("a")]))
        code, _, err = run(*CLASSIC, "--output-dir", host(self.out.path), str(draft),
                           cwd=self.out.path)
        self.assertEqual(code, 0, err)
        [output] = self.out.outputs()
        self.assertEqual(output.read_bytes(), b"a\r\n")

    def test_export_prints_the_log_and_writes_the_file(self):
        code, out, err = self.export(texts([caption("第一句"), '{"content":"x"}', caption("😀")]))
        self.assertEqual((code, err), (0, ""))
        [output] = self.out.outputs()
        self.assertEqual(out, "\n".join([ENCODING_UTF8, PARSING, PARSED, OUTPUT_IN + host(output)])
                         + "\n")
        self.assertEqual(output.read_bytes(), "第一句\r\n\r\n😀\r\n".encode())

    def test_output_defaults_to_the_current_folder(self):
        draft = self.drafts.write("draft_content.json", texts([caption("a")]))
        code, out, _ = run(*CLASSIC, host(draft), cwd=self.out.path)
        self.assertEqual(code, 0)
        [output] = self.out.outputs()
        self.assertTrue(out.endswith(OUTPUT_IN + host(self.out.path) + SEP + output.name + "\n"),
                        out)

    def test_refusals_exit_1(self):
        cases = [
            ("[]", [ENCODING_UTF8, "JSON数据格式不正确。"], 0),
            ("", [ENCODING_UTF8, "无法解析JSON文件。"], 0),
            (b"\xff\xfe{\x00}\x00", ["检测到的文件编码是：1200  (Unicode)", "无法解析JSON文件。"], 0),
            (b"\xfe\xff\x00{\x00}", ["检测到的文件编码是：1201  (Unicode - Big-Endian)", "无法解析JSON文件。"], 0),
            ('{"materials":{}}', [ENCODING_UTF8, PARSING], 1),
        ]
        for draft, log, files in cases:
            with self.subTest(draft=draft):
                for old in self.out.outputs():
                    old.unlink()
                code, out, err = self.export(draft)
                self.assertEqual((code, err), (1, ""))
                self.assertEqual(out.splitlines(), log)
                self.assertEqual(len(self.out.outputs()), files)

    def test_missing_draft(self):
        for draft in ("", host(self.drafts.path / "nothing.json"), host(self.drafts.path)):
            code, out, err = run(*CLASSIC, "--output-dir", host(self.out.path), draft)
            self.assertEqual((code, out, err), (1, "文件不存在，请先选择字幕文件\n", ""), draft)
        self.assertEqual(self.out.outputs(), [])

    def test_fifo_as_draft_does_not_hang(self):
        if not hasattr(os, "mkfifo") or EMULATOR:
            self.skipTest("no FIFOs here")
        fifo = self.drafts.path / "draft_content.json"
        os.mkfifo(fifo)
        code, out, _ = run(*CLASSIC, "--output-dir", str(self.out.path), str(fifo))
        self.assertEqual((code, out.splitlines()), (1, [ENCODING_UTF8, "无法解析JSON文件。"]))

    def test_draft_shorter_than_its_size_is_a_read_error(self):
        # sysfs files claim a size of a whole page and hold a few bytes.
        short = Path("/sys/kernel/mm/transparent_hugepage/enabled")
        if EMULATOR or not short.is_file() or short.stat().st_size <= len(short.read_bytes()):
            self.skipTest("no file here that is shorter than its size")
        code, out, err = run(*CLASSIC, "--output-dir", str(self.out.path), str(short))
        self.assertEqual((code, out), (3, ""))
        self.assertRegex(err, r'^EReadError: Stream read error: ".*enabled"'
                              r' ended after \d+ of \d+ bytes\n$')
        self.assertEqual(self.out.outputs(), [])

    def test_invalid_utf8_is_an_unexpected_error_on_stderr(self):
        code, out, err = self.export(texts([caption("a")]).encode() + b"\xc0")
        self.assertEqual(code, 3)
        self.assertEqual(out, ENCODING_UTF8 + "\n")
        self.assertRegex(err,
                         r'^EEncodingError: ".*draft_content\.json" is not valid UTF-8 text\n$')
        self.assertEqual(self.out.outputs(), [])

    def test_missing_output_folder_is_an_unexpected_error(self):
        draft = self.drafts.write("draft_content.json", texts([caption("a")]))
        missing = self.out.path / "gone"
        code, out, err = run(*CLASSIC, "--output-dir", host(missing), host(draft))
        self.assertEqual(code, 3)
        self.assertEqual(out.splitlines(), [ENCODING_UTF8, PARSING])
        self.assertTrue(err.startswith('EFCreateError: Cannot create file "' + host(missing) + SEP),
                        err)

    def test_full_disk_is_an_unexpected_error_not_success(self):
        if EMULATOR or os.name != "posix" or os.geteuid() != 0:
            self.skipTest("needs root to mount a small file system")
        disk = self.out.path / "disk"
        disk.mkdir()
        if subprocess.call(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(disk)],
                           stderr=subprocess.DEVNULL) != 0:
            self.skipTest("cannot mount tmpfs here")
        try:
            (disk / "filler").write_bytes(b"\0" * 65536)
            draft = self.drafts.write("draft_content.json", texts([caption("字幕" * 1000)] * 20))
            code, out, err = run(*CLASSIC, "--output-dir", str(disk), str(draft))
            self.assertEqual(code, 3)
            self.assertEqual(out.splitlines(), [ENCODING_UTF8, PARSING])
            self.assertRegex(err, r"^EWriteError: .* stored \d+ of \d+ bytes\. ")
            # Any other run says it in the user's words and leaves no file of its own behind.
            (disk / "filler").unlink()
            for old in disk.iterdir():
                old.unlink()
            (disk / "filler").write_bytes(b"\0" * 65536)
            timed = self.drafts.write("timed.json",
                                      TimedFormatsTest.DRAFT.replace("第一句", "字幕" * 20000))
            code, out, err = run("--format", "srt", "--output-dir", str(disk), str(timed))
            self.assertEqual(code, 3, err)
            self.assertIn('tekora-export: cannot write "', err)
            self.assertIn("the disk is full", err)
            self.assertNotIn("EWriteError", err)
            self.assertEqual(sorted(p.name for p in disk.iterdir()), ["filler"])
        finally:
            subprocess.call(["umount", str(disk)])

    def test_real_drafts_match_the_reference_reading(self):
        drafts = Path(TESTDATA or "", "drafts")
        if not TESTDATA or not drafts.is_dir():
            self.skipTest("no outside drafts here")
        for draft in sorted(drafts.glob("*.json")):
            with self.subTest(draft=draft.name):
                for old in self.out.outputs():
                    old.unlink()
                code, out, err = run(*CLASSIC, "--output-dir", host(self.out.path), host(draft))
                self.assertEqual(code, 0)
                [output] = self.out.outputs()
                self.assertEqual(out.splitlines(),
                                 [ENCODING_UTF8, PARSING, PARSED, OUTPUT_IN + host(output)])
                self.assertEqual(output.read_bytes(), reference_output(draft.read_bytes()))
                # None of the real drafts is bracketed: one note names the rule that reads them.
                cues = len(srt_cues((EXPECTED / (draft.stem + ".srt")).read_bytes()))
                self.assertEqual(err, "tekora-export: note: every line written is empty: "
                                      "this draft's captions are not in the bracketed form "
                                      "of early JianYing that --captions classic reads; "
                                      "--captions auto (the default) reads them: %d caption(s)\n"
                                      % cues)

    def test_bracketed_captions_match_the_reference_reading(self):
        draft = texts([caption("一"), caption("a]b"),
                       '{"content":"<size=1>[x\\u2028y]</size><size=2>[z]</size>"}',
                       '{"content":"<size=\\n1>[多行属性]</size>"}', '{"content":12}',
                       caption("\\u0000")])
        code, _, _ = self.export(draft)
        self.assertEqual(code, 0)
        [output] = self.out.outputs()
        self.assertEqual(output.read_bytes(), reference_output(draft.encode()))

    def test_ten_million_character_contents_among_captions(self):
        # Past PCRE2's default limit of ten million steps: a long caption is exported whole, a
        # long content whose caption never ends is an empty line, and every other caption stays.
        long_caption = "字" * 10_000_000
        draft = texts([caption("前"), caption(long_caption), caption("中"),
                       '{"content":"<size=1>[' + "a" * 10_000_000 + '"}', caption("后")])
        code, _, err = self.export(draft)
        self.assertEqual((code, err), (0, ""))
        [output] = self.out.outputs()
        expected = "前\r\n" + long_caption + "\r\n中\r\n\r\n后\r\n"
        self.assertEqual(output.read_bytes(), expected.encode())


class TimedFormatsTest(CliCase):
    RULE = ()
    DRAFT = ('{"materials":{"texts":['
             '{"id":"j","content":"{\\"text\\":\\"第二句\\\\n两行\\"}"},'
             '{"id":"m","content":"<font><size=5.0>第一句</size></font>"},'
             '{"id":"unused","content":"on no track"}]},'
             '"tracks":[{"type":"text","segments":['
             '{"material_id":"j","target_timerange":{"start":3000000,"duration":1500000}},'
             '{"material_id":"m","target_timerange":{"start":0,"duration":2999999}},'
             '{"material_id":"nothing","target_timerange":{"start":0,"duration":1}},'
             '{"material_id":"m","target_timerange":{"start":-5,"duration":1}}]}]}')

    def test_each_format_writes_its_named_file(self):
        expected = {
            "srt": "1\r\n00:00:00,000 --> 00:00:02,999\r\n第一句\r\n\r\n"
                   "2\r\n00:00:03,000 --> 00:00:04,500\r\n第二句\r\n两行\r\n\r\n",
            "vtt": "WEBVTT\r\n\r\n00:00:00.000 --> 00:00:02.999\r\n第一句\r\n\r\n"
                   "00:00:03.000 --> 00:00:04.500\r\n第二句\r\n两行\r\n\r\n",
            "lrc": "[00:00.00]第一句\r\n[00:03.00]第二句 两行\r\n",
            "txt": "第一句\r\n第二句\r\n两行\r\n",
        }
        for fmt, content in expected.items():
            with self.subTest(format=fmt):
                for old in self.out.outputs():
                    old.unlink()
                extra = ["--format", fmt] if fmt != "txt" else ["--captions=auto"]
                code, out, err = self.export(self.DRAFT, *extra)
                self.assertEqual(code, 0, err)
                [output] = self.out.outputs()
                self.assertEqual(output.suffix, "." + fmt)
                self.assertEqual(out.splitlines(), [LOG_ENCODING, LOG_PARSING, LOG_PARSED,
                                                    LOG_WRITTEN + host(output)])
                self.assertEqual(output.read_bytes().decode("utf-8"), content)
                self.assertIn("2 timeline segment(s) left out", err)

    def test_json_lists_the_captions_with_their_times(self):
        code, _, _ = self.export(self.DRAFT, "--format=json")
        self.assertEqual(code, 0)
        [output] = self.out.outputs()
        captions = json.loads(output.read_bytes().decode("utf-8"))["captions"]
        self.assertEqual([(c["start"], c["end"], c["text"], c["form"]) for c in captions],
                         [(0, 2999999, "第一句", "markup"), (3000000, 4500000, "第二句\n两行", "json")])

    def test_stdout_gets_only_the_captions(self):
        draft = self.drafts.write("draft_content.json", self.DRAFT)
        code, data, err = run_piped("--stdout", "--format", "lrc", host(draft))
        self.assertEqual(code, 0)
        self.assertEqual(data.decode("utf-8"), "[00:00.00]第一句\r\n[00:03.00]第二句 两行\r\n")
        self.assertEqual(err.splitlines()[:3], [LOG_ENCODING, LOG_PARSING, LOG_PARSED])
        self.assertEqual(self.out.outputs(), [])

    def test_stdout_refusal_keeps_its_status_and_writes_no_captions(self):
        draft = self.drafts.write("draft_content.json", "[]")
        code, data, err = run_piped("--stdout", "--format", "srt", host(draft))
        self.assertEqual((code, data), (1, b""))
        self.assertEqual(err.splitlines(), [
            LOG_ENCODING, f'tekora-export: "{host(draft)}" is JSON but not an '
                          "editor's draft: it has no text materials (materials.texts)"])

    def test_empty_timeline_gives_an_empty_file_and_a_note(self):
        for fmt, content in (("srt", b""), ("vtt", b"WEBVTT\r\n\r\n"),
                             ("json", b'{"captions":[]}\r\n')):
            with self.subTest(format=fmt):
                for old in self.out.outputs():
                    old.unlink()
                code, _, err = self.export(texts([caption("not on the timeline")]), "--format", fmt)
                self.assertEqual(code, 0)
                [output] = self.out.outputs()
                self.assertEqual(output.read_bytes(), content)
                self.assertIn("holds no captions", err)

    def test_a_run_that_follows_the_timeline_refuses_what_is_not_a_draft_and_makes_no_file(self):
        for draft, code, files in (("[]", 1, 0), ("{", 1, 0), ('{"tracks":[]}', 1, 0),
                                   ('{"name":"x","version":"1.0.0","dependencies":{}}', 1, 0)):
            with self.subTest(draft=draft):
                for old in self.out.outputs():
                    old.unlink()
                self.assertEqual(self.export(draft, "--format", "srt")[0], code)
                self.assertEqual(len(self.out.outputs()), files)

    def test_encrypted_draft_is_named_whatever_the_options(self):
        encrypted = "\ufeffU2FsdGVkX1+lKzBhYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0NTY3ODk=" * 50
        for extra in ([], ["--format", "srt"], ["--captions", "auto", "--stdout"]):
            with self.subTest(options=extra):
                if "--stdout" in extra:
                    code, out, err = run(*extra,
                                         host(self.drafts.write("draft_content.json", encrypted)))
                else:
                    code, out, err = self.export(encrypted, *extra)
                self.assertEqual(code, 1)
                self.assertIn(ENCRYPTED_SENTENCE, err)
                self.assertIn("export the captions from the editor itself".lower(), err.lower())
                log = err if "--stdout" in extra else out
                self.assertEqual(log.splitlines()[0], LOG_ENCODING)
                self.assertIn('draft_content.json" is encrypted', err)
        code, out, err = self.export("this is not json at all")
        self.assertEqual(code, 1)
        self.assertNotIn(ENCRYPTED_SENTENCE, err)

    # Captions that read as each format's own syntax: a time line after a number, an LRC tag, a
    # NUL; a caption of no time, one under a millisecond and one under a hundredth.
    SYNTAX_DRAFT = ('{"materials":{"texts":['
                    '{"id":"t","content":"12\\n00:00:50,000 --> 00:00:51,000"},'
                    '{"id":"l","content":"[00:59.00]sixty"},'
                    '{"id":"n","content":"a\\u0000b"},'
                    '{"id":"z","content":"zero"},'
                    '{"id":"u","content":"under a millisecond"},'
                    '{"id":"h","content":"five ms"}]},'
                    '"tracks":[{"type":"text","segments":['
                    '{"material_id":"t","target_timerange":{"start":0,"duration":1000000}},'
                    '{"material_id":"l","target_timerange":{"start":1000000,"duration":500000}},'
                    '{"material_id":"n","target_timerange":{"start":1500000,"duration":400000}},'
                    '{"material_id":"z","target_timerange":{"start":1900000,"duration":0}},'
                    '{"material_id":"u","target_timerange":{"start":2000000,"duration":999}},'
                    '{"material_id":"h","target_timerange":{"start":3000000,"duration":5000}}]}]}')

    def test_captions_that_read_as_the_formats_syntax_keep_their_words(self):
        cues = [(0, 1000, ("12", "00:00:50,000 -- > 00:00:51,000")),
                (1000, 1500, ("[00:59.00]sixty",)), (1500, 1900, ("a\ufffdb",)),
                (3000, 3005, ("five ms",))]
        vtt_cues = [(0, 1000, ("12", "00:00:50,000 --> 00:00:51,000"))] + cues[1:]
        expected = {  # what the strict reader reads, and the segments left out
            "srt": (cues, 2),
            "vtt": (vtt_cues, 2),
            "lrc": ([(0, "12 00:00:50,000 --> 00:00:51,000"), (100, " [00:59.00]sixty"),
                     (150, "a\ufffdb")], 3),
            "json": ([(0, 1000000, "12\n00:00:50,000 --> 00:00:51,000"),
                      (1000000, 1500000, "[00:59.00]sixty"), (1500000, 1900000, "a\0b"),
                      (2000000, 2000999, "under a millisecond"), (3000000, 3005000, "five ms")], 1),
            "txt": (["12", "00:00:50,000 --> 00:00:51,000", "[00:59.00]sixty", "a\ufffdb", "zero",
                     "under a millisecond", "five ms"], 0),
        }
        for fmt, (captions, left_out) in expected.items():
            with self.subTest(format=fmt):
                for old in self.out.outputs():
                    old.unlink()
                code, _, err = self.export(self.SYNTAX_DRAFT, "--format", fmt, "--captions", "auto")
                self.assertEqual(code, 0, err)
                [output] = self.out.outputs()
                self.assertEqual(READERS[fmt](output.read_bytes()), captions)
                if left_out:
                    self.assertIn(f"note: {left_out} timeline segment(s) left out", err)
                else:
                    self.assertNotIn("left out", err)

    def test_the_strict_readers_refuse_what_breaks_them(self):
        refused = [
            ("srt", b"1\r\n00:00:01,000 --> 00:00:01,000\r\nzero\r\n\r\n"),
            ("srt", b"1\r\n00:00:00,000 --> 00:00:01,000\r\n"
                    b"12\r\n00:00:50,000 --> 00:00:51,000\r\n\r\n"),
            ("srt", b"1\r\n00:00:00,000 --> 00:00:01,000\r\na\0b\r\n\r\n"),
            ("srt", b"1\r\n00:00:00,000 --> 00:00:01,000\r\nno blank line after\r\n"),
            ("vtt", b"WEBVTT\r\n\r\n00:00:01.000 --> 00:00:00.999\r\nbackwards\r\n\r\n"),
            ("vtt", b"WEBVTT\r\n\r\n00:00:00.000 --> 00:00:01.000\r\na --> b\r\n\r\n"),
            ("vtt", b"WEBVTT\r\n\r\n00:00:00.000 --> 00:00:01.000\r\n<i>&</i>\r\n\r\n"),
            ("lrc", b"[00:00.00][00:59.00]sixty\r\n"),
            ("lrc", b"[00:00.00][ar:me]\r\n"),
            ("lrc", b"[00:01.00]late\r\n[00:00.00]early\r\n"),
            ("json", b'{"captions":[{"start":5,"end":5,"text":"zero"}]}\r\n'),
            ("txt", b"\xef\xbb\xbfmark\r\n"),
            ("txt", b"lone\nfeed\r\n"),
        ]
        for fmt, data in refused:
            with self.subTest(format=fmt, data=data):
                with self.assertRaises(FileRejected):
                    READERS[fmt](data)

    def test_chinese_folder_names(self):
        folder = self.drafts.path / "剪映 草稿 😀"
        folder.mkdir()
        (folder / "draft_content.json").write_text(self.DRAFT, encoding="utf-8")
        output = self.out.path / "字幕 输出"
        output.mkdir()
        code, out, _ = run("--format", "srt", "--output-dir", host(output),
                           host(folder / "draft_content.json"))
        self.assertEqual(code, 0)
        [srt] = [p for p in output.iterdir() if NAME_PATTERN.fullmatch(p.name)]
        self.assertTrue(out.endswith(LOG_WRITTEN + host(srt) + "\n"), out)
        self.assertEqual(len(srt_cues(srt.read_bytes())), 2)


class RealDraftsTest(CliCase):
    def setUp(self):
        super().setUp()
        if not real_drafts():
            self.skipTest("no outside drafts here")

    def test_every_caption_the_editor_shows(self):
        # Each expected file was checked once against its draft by hand.
        for draft in real_drafts():
            with self.subTest(draft=draft.name):
                code, data, err = run_piped("--stdout", "--format", "srt", host(draft))
                self.assertEqual(code, 0, err)
                self.assertEqual(data, (EXPECTED / (draft.stem + ".srt")).read_bytes())
                self.assertNotIn("note:", err)

    def test_the_default_run_writes_the_captions_the_editor_shows(self):
        for draft in real_drafts():
            with self.subTest(draft=draft.name):
                for old in self.out.outputs():
                    old.unlink()
                code, out, err = run("--output-dir", host(self.out.path), host(draft))
                self.assertEqual((code, err), (0, ""))
                [output] = self.out.outputs()
                self.assertEqual(out.splitlines(), [LOG_ENCODING, LOG_PARSING, LOG_PARSED,
                                                    LOG_WRITTEN + host(output)])
                lines = [line for cue in srt_cues((EXPECTED / (draft.stem + ".srt")).read_bytes())
                         for line in cue[3]]
                self.assertEqual(output.read_bytes().decode("utf-8"),
                                 "".join(line + "\r\n" for line in lines))

    def test_srt_of_the_3_4_draft_equals_the_outside_reference(self):
        draft = Path(TESTDATA, "drafts", "jianying-3.4-windows-markup.json")
        reference = draft.with_name("jianying-3.4-windows-markup.reference.srt")
        if not reference.is_file():
            self.skipTest("no reference SRT here")
        code, _, _ = run("--format", "srt", "--output-dir", host(self.out.path), host(draft))
        self.assertEqual(code, 0)
        [output] = self.out.outputs()
        ours, theirs = srt_cues(output.read_bytes()), srt_cues(reference.read_bytes())
        self.assertEqual(len(ours), len(theirs))
        self.assertEqual(ours, theirs)


def snapshot(folder):
    """Every file below `folder` with its bytes and time of change."""
    return {path: (path.read_bytes(), path.stat().st_mtime_ns)
            for path in sorted(Path(folder).rglob("*")) if path.is_file()}


def shown_time(microseconds):
    return time.strftime("%Y-%m-%d %H:%M", time.localtime(microseconds / 1e6))


class SameMinuteTest(CliCase):
    """A second export into the same folder in the same minute."""
    RULE = ()
    DRAFT = TimedFormatsTest.DRAFT

    def twice(self, *extra):
        """Runs the same export twice; None when a minute began between the two runs."""
        first, second = self.export(self.DRAFT, *extra), self.export(self.DRAFT, *extra)
        names = [p.name for p in self.out.outputs()]
        if len({name[:14] for name in names}) > 1:
            return None
        return first, second, names

    def test_a_timed_or_default_run_takes_the_next_number_unless_forced(self):
        for extra, names in ((("--format", "srt"), ["{m}jy (2).srt", "{m}jy.srt"]),
                             ((), ["{m}jy (2).txt", "{m}jy.txt"]),
                             (("--force",), ["{m}jy.txt"]),
                             (CLASSIC, ["{m}jy.txt"])):
            with self.subTest(extra=extra):
                for old in self.out.outputs():
                    old.unlink()
                runs = self.twice(*extra)
                if runs is None:
                    continue  # the minute changed between the runs: nothing to compare
                first, second, written = runs
                minute = written[0][:14]
                self.assertEqual(written, [name.format(m=minute) for name in names])
                self.assertEqual((first[0], second[0]), (0, 0))
                # The log names the file the second run wrote: "(2)" sorts first.
                written_to = OUTPUT_IN if extra == CLASSIC else LOG_WRITTEN
                self.assertEqual(second[1].splitlines()[-1],
                                 written_to + host(self.out.path / written[0]))


class LanguageTest(CliCase):
    """Everything but the log lines in the user's language."""

    def run_in(self, locale, *args):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
        env.update(LANG=locale, LC_ALL=locale)
        return run_captured(EMULATOR + [BINARY, *args], env=env)

    def test_help_errors_and_notes_follow_the_locale(self):
        encrypted = self.drafts.write("draft_content.json",
                                      "U2FsdGVkX1+kKzM0YWFhYWFhYWFhYWFhYWFhYWFhYWE=")
        classic = self.drafts.write("classic.json", TimedFormatsTest.DRAFT)
        package = self.drafts.write("package.json",
                                    '{"name":"tool","version":"1.0.0","dependencies":{}}')
        binary = self.drafts.write("binary.json", b'{"a":"\xff\xfe"}')
        cases = (
            (("--output-dir", host(self.out.path), host(package)), "err",
             f"“{host(package)}”是 JSON，但不是剪映的草稿",
             f'"{host(package)}" is JSON but not an editor\'s draft'),
            (("--output-dir", host(self.out.path), host(binary)), "err",
             f"“{host(binary)}”不是 UTF-8 文本", f'"{host(binary)}" is not UTF-8 text'),
            (("--format", "srt", "--output-dir", host(self.out.path),
              host(self.drafts.path / "missing.json")), "err",
             f"“{host(self.drafts.path / 'missing.json')}”不存在", "does not exist"),
            (("--help",), "out", "用法: tekora-export", "Usage: tekora-export"),
            (("--bogus", "d.json"), "err", "未知选项：--bogus\n运行 'tekora-export --help' 查看用法。",
             "unknown option: --bogus\nTry 'tekora-export --help' for more information."),
            (("--list", "--all"), "err", "--list 和 --all 不能一起用",
             "--list and --all cannot be used together"),
            (("--output-dir", host(self.out.path), host(encrypted)), "err", "剪映加密了这个草稿",
             ENCRYPTED_SENTENCE),
            (("--captions", "classic", "--output-dir", host(self.out.path), host(classic)), "err",
             "tekora-export: 提示：写出的每一行都是空的", "tekora-export: note: every line written is empty"),
        )
        for args, stream, chinese, english in cases:
            for locale, expected, other in (("zh_CN.UTF-8", chinese, english),
                                            ("en_US.UTF-8", english, chinese)):
                with self.subTest(args=args, locale=locale):
                    code, out, err = self.run_in(locale, *args)
                    text = out if stream == "out" else err
                    self.assertIn(expected, text)
                    self.assertNotIn(other, text)
                    self.assertNotIn("Error:", err)  # no class names of the classic run's errors
                    if locale.startswith("zh") and "classic" not in args:
                        self.assertIsNone(
                            re.search(r"[A-Za-z]{4,}",
                                      re.sub(r'“[^”]*”|--\S+|[\w.-]+\.json|JSON|UTF-8'
                                             r'|[Tt]ekora(-export)?|materials\.texts', "", err)),
                            err)
                    if code != 0:
                        self.assertEqual(self.out.outputs(), [])
                    if "classic" in args:  # the window's own log lines stay as they are
                        self.assertIn(ENCODING_UTF8, out)
                    elif "--output-dir" in args and "missing.json" not in args[-1]:
                        # any other run's: the user's language
                        self.assertIn("检测到的文件编码是：" if locale.startswith("zh") else LOG_ENCODING,
                                      out)


class ProjectsFixture(CliCase):
    """The fixture draft folder: projects in every form the editors write, and broken entries."""
    # name, last change (µs), captions, form, folder; newest first
    PROJECTS = [
        ("加密的项目", 1765100000000000, "-", "encrypted", "加密项目"),
        ("我的项目", 1765000000000000, "3", "json", UUID),
        ("未列出的项目", 1764000000000000, "2", "markup", "unlisted"),
        ("时间线项目", 1763000000000000, "2", "plain", "timeline-project"),
        ("旧项目: 第1集", 1762000000000000, "2", "mixed", "old"),
        ("空项目", 1761000000000000, "-", "unreadable", "empty-project"),
    ]
    EXPORTED = ["我的项目.srt", "未列出的项目.srt", "时间线项目.srt", "旧项目_ 第1集.srt"]
    MY_PROJECT_SRT = ("1\r\n00:00:00,000 --> 00:00:02,000\r\n庆历四年春\r\n\r\n"
                      "2\r\n00:00:02,000 --> 00:00:03,500\r\n滕子京谪守巴陵郡\r\n\r\n"
                      "3\r\n00:00:03,500 --> 00:00:04,500\r\n越明年\r\n\r\n")

    def listed_lines(self):
        return ["\t".join([name, shown_time(changed), captions, form, host(FIXTURE / folder)])
                for name, changed, captions, form, folder in self.PROJECTS]

    def output_names(self):
        return sorted(p.name for p in self.out.path.iterdir())

    def export_all(self, *extra):
        return run("--all", "--format", "srt", "--drafts-dir", host(FIXTURE),
                   "--output-dir", host(self.out.path), *extra)


class ProjectsTest(ProjectsFixture):
    def test_list_shows_every_project_newest_first(self):
        code, out, err = run("--list", "--drafts-dir", host(FIXTURE))
        self.assertEqual(code, 0, err)
        self.assertEqual(out.splitlines(), self.listed_lines())
        # The index lists a folder that is gone, one twice, and one outside the draft folder.
        self.assertEqual(len(err.splitlines()), 3, err)
        self.assertIn("gone", err)
        self.assertIn("twice", err)
        self.assertIn("../../etc", err)

    def test_list_orders_the_projects_of_all_folders_together(self):
        second = self.drafts.path / "CapCut Drafts"
        (second / "middle").mkdir(parents=True)
        (second / "middle" / "draft_content.json").write_text("{}")
        (second / "middle" / "draft_meta_info.json").write_text(
            '{"draft_name":"中间的项目","tm_draft_modified":%d}'
            % (time.mktime((2025, 11, 20, 12, 0, 0, 0, 0, -1)) * 1e6))
        code, out, err = run("--list", "--drafts-dir", host(FIXTURE), "--drafts-dir", host(second))
        self.assertEqual(code, 0, err)
        names = [line.split("\t")[0] for line in out.splitlines()]
        self.assertEqual(names, ["加密的项目", "我的项目", "未列出的项目", "中间的项目", "时间线项目", "旧项目: 第1集", "空项目"])

    def test_list_on_a_terminal_is_in_aligned_columns_under_a_heading(self):
        if WINDOWS:
            self.skipTest("a pseudo-terminal is not a Windows console")
        import pty
        master, slave = pty.openpty()
        env = dict(os.environ, LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        process = subprocess.Popen([BINARY, "--list", "--drafts-dir", str(FIXTURE)], stdout=slave,
                                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, env=env)
        os.close(slave)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        process.wait(timeout=60)
        os.close(master)
        lines = shown.decode("utf-8").replace("\r\n", "\n").splitlines()
        self.assertEqual(lines[0].split(), ["name", "last", "change", "captions", "form", "folder"])
        self.assertEqual(len(lines), 7)
        self.assertNotIn("\t", shown.decode("utf-8"))

        def width(text):
            return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)
        # The last column, the folder, starts at one place in every line.
        starts = {width(line[:line.index(str(FIXTURE)[:10])]) for line in lines[1:]}
        self.assertEqual(len(starts), 1, lines)

    def test_all_exports_each_project_into_a_file_named_after_it(self):
        before = snapshot(FIXTURE)
        code, _, err = self.export_all()
        self.assertEqual(snapshot(FIXTURE), before)  # no draft is ever changed
        self.assertEqual(code, 1, err)  # one encrypted, one without a draft
        self.assertEqual(self.output_names(), sorted(self.EXPORTED))
        self.assertEqual((self.out.path / "我的项目.srt").read_bytes().decode(), self.MY_PROJECT_SRT)
        self.assertEqual((self.out.path / "时间线项目.srt").read_bytes().decode().count("-->"), 2)
        progress = [line for line in err.splitlines() if line.startswith("[")]
        self.assertEqual(len(progress), 6)
        self.assertEqual(progress[1], "[2/6] 我的项目: 3 captions → 我的项目.srt")
        self.assertTrue(progress[0].startswith("[1/6] 加密的项目: encrypted: encrypted by the editor: "
                                               "use the editor's own caption export (导出字幕)"),
                        progress[0])
        self.assertTrue(progress[5].startswith("[6/6] 空项目: refused: "), progress[5])
        self.assertEqual(err.splitlines()[-1], "6 projects: 4 exported, 1 encrypted, 1 refused")

    def test_existing_files_are_skipped_unless_forced(self):
        self.export_all()
        mine = self.out.path / "我的项目.srt"
        mine.write_bytes(b"kept")
        code, _, err = self.export_all()
        self.assertEqual(code, 1)
        self.assertEqual(mine.read_bytes(), b"kept")
        self.assertIn("[2/6] 我的项目: skipped: ", err)
        self.assertEqual(err.splitlines()[-1],
                         "6 projects: 0 exported, 1 encrypted, 4 skipped, 1 refused")
        self.export_all("--force")
        self.assertEqual(mine.read_bytes().decode(), self.MY_PROJECT_SRT)

    def test_only_skipped_and_exported_projects_exit_0(self):
        drafts = self.drafts.path / "drafts"
        for folder in ("unlisted", UUID):
            shutil.copytree(FIXTURE / folder, drafts / folder)
        args = ("--all", "--drafts-dir", host(drafts), "--output-dir", host(self.out.path))
        self.assertEqual(run(*args)[0], 0)
        code, _, err = run(*args)
        self.assertEqual(code, 0, err)
        self.assertEqual(err.splitlines()[-1], "2 projects: 0 exported, 2 skipped")
        self.assertEqual(self.output_names(), ["我的项目.txt", "未列出的项目.txt"])

    def test_since_keeps_the_projects_changed_since_then(self):
        code, _, err = self.export_all("--since", "2025-12-01")
        self.assertEqual(code, 1)
        self.assertEqual(self.output_names(), ["我的项目.srt"])
        self.assertEqual(err.splitlines()[-1], "2 projects: 1 exported, 1 encrypted")

    def test_an_unexpected_error_in_one_project_is_status_3_and_the_others_go_on(self):
        code, _, err = run("--all", "--drafts-dir", host(FIXTURE),
                           "--output-dir", host(self.out.path / "gone"))
        self.assertEqual(code, 3)
        gone = host(self.out.path / "gone")
        self.assertEqual(err.count(f'cannot create "{gone}'), 4, err)
        self.assertEqual(err.count("it or its folder does not exist"), 4, err)
        self.assertNotIn("EFCreateError", err)
        self.assertEqual(err.splitlines()[-1],
                         "6 projects: 0 exported, 1 encrypted, 1 refused, 4 failed")

    def test_several_drafts_are_named_after_their_projects(self):
        code, out, err = run("--output-dir", host(self.out.path), host(FIXTURE / UUID),
                             host(FIXTURE / "unlisted" / "draft_content.json"),
                             host(FIXTURE / UUID / "draft_content.json"))
        self.assertEqual((code, out), (0, ""), err)
        self.assertEqual(self.output_names(), ["我的项目 (2).txt", "我的项目.txt", "未列出的项目.txt"])
        # Every caption form by default: the timeline's captions, without times.
        srt = [cue[3] for cue in srt_cues(self.MY_PROJECT_SRT.encode())]
        self.assertEqual((self.out.path / "我的项目.txt").read_bytes().decode(),
                         "".join(line + "\r\n" for lines in srt for line in lines))

    def test_names_windows_would_change_hide_or_disguise(self):
        # project name -> file name
        names = {"nul.txt": "nul_.txt.txt", "CON ": "CON_.txt", "aux .x": "aux_ .x.txt",
                 "COM\u00b9": "COM\u00b9_.txt", "lpt9.": "lpt9_.txt",
                 "rtl\u202egnp.exe": "rtl_gnp.exe.txt", "Vidéo": "Vidéo.txt",
                 "VIDÉO": "VIDÉO (2).txt", "trailing. ": "trailing.txt", ".hidden": "_.hidden.txt"}
        folders = []
        for number, name in enumerate(names):
            folder = self.drafts.path / f"p{number}"
            shutil.copytree(FIXTURE / "unlisted", folder)
            (folder / "draft_meta_info.json").write_text(json.dumps({"draft_name": name}),
                                                         encoding="utf-8")
            folders.append(host(folder))
        code, _, err = run("--output-dir", host(self.out.path), *folders)
        self.assertEqual(code, 0, err)
        self.assertEqual(self.output_names(), sorted(names.values()))

    def test_a_project_named_by_the_current_folder_is_named_after_the_real_folder(self):
        project = self.drafts.path / "project"
        shutil.copytree(FIXTURE / "unlisted", project)
        (project / "draft_meta_info.json").unlink()
        inside = project / "inside"
        inside.mkdir()
        code, _, err = run("--output-dir", host(self.out.path), ".", "." + SEP, cwd=project)
        self.assertEqual(code, 0, err)
        self.assertEqual(self.output_names(), ["project (2).txt", "project.txt"])
        for old in self.out.path.iterdir():
            old.unlink()
        for single in (".", "." + SEP, ".."):
            with self.subTest(draft=single):
                code, _, err = run("--output-dir", host(self.out.path), single,
                                   cwd=inside if single == ".." else project)
                self.assertEqual(code, 0, err)
        self.assertEqual(self.output_names(), ["project (2).txt", "project (3).txt", "project.txt"])

    def test_one_project_folder_or_its_draft_is_named_after_the_project(self):
        for draft, extra in ((FIXTURE / "timeline-project", ("--format", "srt")),
                             (FIXTURE / UUID / "draft_content.json", ("--format", "srt"))):
            with self.subTest(draft=draft):
                for old in self.out.path.iterdir():
                    old.unlink()
                code, out, err = run(*extra, "--output-dir", host(self.out.path), host(draft))
                self.assertEqual(code, 0, err)
                [output] = self.out.path.iterdir()
                self.assertEqual(output.name,
                                 "timeline-project.srt" if draft.name == "timeline-project"
                                 else "我的项目.srt")
                self.assertEqual(out.splitlines(), [LOG_ENCODING, LOG_PARSING, LOG_PARSED,
                                                    LOG_WRITTEN + host(output)])
        captions = [cue[3] for cue in srt_cues((self.out.path / "我的项目.srt").read_bytes())]
        self.assertEqual(captions, [cue[3] for cue in srt_cues(self.MY_PROJECT_SRT.encode())])
        # The classic run keeps the window's name, made of the minute of the run.
        for old in self.out.path.iterdir():
            old.unlink()
        code, _, _ = run(*CLASSIC, "--output-dir", host(self.out.path), host(FIXTURE / UUID))
        self.assertEqual(code, 0)
        self.assertEqual(len(self.out.outputs()), 1)

    def test_a_folder_without_a_draft_is_refused(self):
        code, out, err = run("--output-dir", host(self.out.path), host(FIXTURE / "empty-project"))
        self.assertEqual((code, out), (1, ""))
        self.assertIn("holds no draft_content.json or draft_info.json", err)
        # The classic run, as the window does, logs a draft that is not there.
        code, out, err = run(*CLASSIC, "--output-dir", host(self.out.path),
                             host(FIXTURE / "empty-project"))
        self.assertEqual((code, out), (1, "文件不存在，请先选择字幕文件\n"))
        self.assertIn("holds no draft_content.json or draft_info.json", err)
        self.assertEqual(list(self.out.path.iterdir()), [])

    def test_a_draft_folder_with_chinese_names_and_spaces(self):
        drafts = self.drafts.path / "剪映 草稿" / "com.lveditor.draft"
        shutil.copytree(FIXTURE, drafts)
        code, out, _ = run("--list", "--drafts-dir", host(drafts))
        self.assertEqual(code, 0)
        self.assertEqual([line.split("\t")[-1] for line in out.splitlines()],
                         [host(drafts / folder) for *_, folder in self.PROJECTS])
        code, _, _ = run("--all", "--drafts-dir", host(drafts), "--output-dir", host(self.out.path))
        self.assertEqual(len(self.output_names()), 4)

    def test_drafts_dir_that_is_no_folder(self):
        code, out, err = run("--list", "--drafts-dir", host(self.out.path / "nothing"))
        self.assertEqual((code, out), (1, ""))
        self.assertIn("is not a folder", err)

    def test_one_draft_folder_written_two_ways_is_read_once(self):
        spellings = [host(FIXTURE), host(FIXTURE) + SEP]
        if WINDOWS:  # where case does not count and either separator goes
            spellings += [host(FIXTURE).upper(), host(FIXTURE).replace("\\", "/")]
        before = snapshot(FIXTURE)
        args = [arg for folder in spellings for arg in ("--drafts-dir", folder)]
        code, out, err = run("--list", *args)
        self.assertEqual(code, 0, err)
        self.assertEqual(len(out.splitlines()), len(self.PROJECTS), out)
        code, _, err = run("--all", "--format", "srt", *args, "--output-dir", host(self.out.path))
        self.assertEqual(err.splitlines()[-1], "6 projects: 4 exported, 1 encrypted, 1 refused")
        self.assertEqual(self.output_names(), sorted(self.EXPORTED))
        self.assertEqual(snapshot(FIXTURE), before)


class UnreadableTest(CliCase):
    """What the system will not let be read is said with its reason and makes the status 1, never
    an empty list or a refusal for another reason. Root reads everything, so the program runs as
    nobody."""
    NOBODY = 65534

    def as_nobody(self, *args):
        result = subprocess.run([BINARY, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, user=self.NOBODY, group=self.NOBODY,
                                env=dict(os.environ, LC_ALL="C"))
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_a_draft_folder_an_index_or_a_project_that_cannot_be_read(self):
        if EMULATOR or os.name != "posix" or os.geteuid() != 0:
            self.skipTest("runs the program as another user, which takes root on POSIX")
        drafts = self.drafts.path / "drafts"
        shutil.copytree(FIXTURE, drafts)
        for folder in (self.drafts.path, self.out.path):
            folder.chmod(0o777)
        # what is made unreadable, its mode, the projects still listed
        cases = [(drafts, 0o000, 0), (drafts, 0o311, 0),
                 (drafts / "root_meta_info.json", 0o000, 6),
                 (drafts / "unlisted", 0o000, 5), (drafts / "unlisted", 0o644, 5)]
        for path, mode, listed in cases:
            with self.subTest(path=path.name, mode=oct(mode)):
                before = snapshot(drafts)
                old_mode = path.stat().st_mode
                path.chmod(mode)
                try:
                    code, out, err = self.as_nobody("--list", "--drafts-dir", str(drafts))
                    exported = self.as_nobody("--all", "--drafts-dir", str(drafts),
                                              "--output-dir", str(self.out.path))
                finally:
                    path.chmod(old_mode)
                self.assertEqual(code, 1, err)
                self.assertEqual(len(out.splitlines()), listed, out)
                self.assertIn(f'cannot read "{path}": permission denied', err)
                self.assertNotIn(f'draft_info.json in "{path}"', exported[2])
                self.assertEqual(exported[0], 1, exported[2])
                self.assertIn(f'cannot read "{path}"', exported[2])
                self.assertEqual(snapshot(drafts), before)
                for written in self.out.path.iterdir():
                    written.unlink()


class BatchSafetyTest(ProjectsFixture):
    """Nothing of the user's is lost by a batch: the editor's files, other links, whole files."""

    def copy_of_fixture(self):
        drafts = self.drafts.path / "com.lveditor.draft"
        shutil.copytree(FIXTURE, drafts, symlinks=True)
        return drafts

    def test_an_output_folder_of_the_editors_is_refused(self):
        drafts = self.copy_of_fixture()
        before = snapshot(drafts)
        for output in (drafts, drafts / UUID, drafts / "unlisted"):
            with self.subTest(output=output.name):
                code, out, err = run("--all", "--format", "json", "--force",
                                     "--drafts-dir", host(drafts), "--output-dir", host(output))
                self.assertEqual((code, out), (2, ""), err)
                self.assertIn("draft folder", err)
        code, _, err = run("--format", "json", "--force", "--output-dir", host(drafts / UUID),
                           host(drafts / UUID), host(drafts / "unlisted"))
        self.assertEqual(code, 2, err)
        self.assertIn("project folder", err)
        self.assertEqual(snapshot(drafts), before)

    def test_a_hard_link_at_the_name_is_replaced_never_written_through(self):
        victim = self.drafts.write("someone else's draft.json", '{"materials":{"texts":[]}}')
        before = victim.read_bytes()
        os.link(victim, self.out.path / "我的项目.srt")
        code, _, err = self.export_all("--force")
        self.assertEqual(code, 1, err)  # the encrypted and the empty project
        self.assertEqual(victim.read_bytes(), before)
        self.assertEqual((self.out.path / "我的项目.srt").read_bytes().decode(), self.MY_PROJECT_SRT)

    def test_a_cut_off_export_leaves_no_file_behind(self):
        if EMULATOR or os.name != "posix":
            self.skipTest("POSIX file-size limits")
        import resource

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (40, 40))
        process = subprocess.run([BINARY, "--all", "--format", "srt", "--drafts-dir", str(FIXTURE),
                                  "--output-dir", str(self.out.path)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 stdin=subprocess.DEVNULL, preexec_fn=small_files)
        self.assertEqual(process.returncode, 3, process.stderr)
        self.assertEqual(self.output_names(), [])  # neither a cut file nor a temporary one
        code, _, err = self.export_all()  # a rerun skips nothing
        self.assertEqual(self.output_names(), sorted(self.EXPORTED), err)

    def test_two_runs_at_once_never_fail_over_a_name(self):
        command = EMULATOR + [BINARY, "--all", "--format", "srt", "--drafts-dir", host(FIXTURE),
                              "--output-dir", host(self.out.path)]
        for attempt in range(3):
            for old in self.out.path.iterdir():
                old.unlink()
            runs = [subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL) for _ in range(2)]
            results = [(p.wait(timeout=120), p.stderr.read().decode()) for p in runs]
            for p in runs:
                p.stderr.close()
            for code, err in results:
                self.assertEqual(code, 1, err)  # the encrypted and the empty project, nothing else
                self.assertNotIn("EFCreateError", err)
            self.assertEqual(self.output_names(), sorted(self.EXPORTED))
            self.assertEqual((self.out.path / "我的项目.srt").read_bytes().decode(),
                             self.MY_PROJECT_SRT)

    def test_two_batches_at_once_leave_one_file_per_project(self):
        # Forced or not: a run that replaces the other's file frees its identity, which the
        # system may give to the next file of either; neither takes it for its own then.
        drafts = self.drafts.path / "many"
        for number in range(200):
            project = drafts / f"p{number}"
            project.mkdir(parents=True)
            (project / "draft_content.json").write_text(texts([caption(str(number))]))
        command = EMULATOR + [BINARY, "--all", "--drafts-dir", host(drafts), "--output-dir",
                              host(self.out.path)]
        for forced in ((), ("--force",)), (("--force",), ("--force",)), ((), ()):
            for old in self.out.path.iterdir():
                old.unlink()
            runs = [subprocess.Popen(command + list(extra), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
                    for extra in forced]
            results = [(p.wait(timeout=300), p.stderr.read().decode()) for p in runs]
            for p in runs:
                p.stderr.close()
            for code, err in results:
                self.assertEqual(code, 0, err)
            self.assertEqual(self.output_names(), sorted(f"p{n}.txt" for n in range(200)), forced)

    def test_what_is_not_a_file_at_the_name_is_skipped_even_when_forced(self):
        (self.out.path / "我的项目.srt").mkdir()
        if not WINDOWS:
            os.symlink(self.drafts.path / "nowhere", self.out.path / "未列出的项目.srt")
            os.symlink(self.drafts.path, self.out.path / "时间线项目.srt")
        for extra in ((), ("--force",)):
            code, _, err = self.export_all(*extra)
            self.assertEqual(code, 1, err)
            self.assertIn("[2/6] 我的项目: skipped: ", err)
            self.assertTrue((self.out.path / "我的项目.srt").is_dir())
            if not WINDOWS:
                self.assertIn("[3/6] 未列出的项目: skipped: ", err)
                self.assertTrue((self.out.path / "未列出的项目.srt").is_symlink())
                self.assertTrue((self.out.path / "时间线项目.srt").is_symlink())
            self.assertEqual(list(self.drafts.path.iterdir()), [])


class TerminalTextTest(CliCase):
    """Text from drafts cannot drive the terminal it is shown on, nor forge a line."""

    def test_names_and_echoed_paths_are_shown_harmless(self):
        drafts = self.drafts.path / "drafts"
        project = drafts / "p"
        project.mkdir(parents=True)
        (project / "draft_content.json").write_text('{"materials":{"texts":[]}}')
        name = "\x1b[2J\x1b]0;title\x07\u202egnp.exe\n[9/9] forged" + "长" * 300
        (project / "draft_meta_info.json").write_text(json.dumps({"draft_name": name}))
        (drafts / "root_meta_info.json").write_text(json.dumps({"all_draft_store": [
            {"draft_fold_path": "gone\x1b]0;title\x07\u202e", "draft_name": "x"}]}))
        for args in (("--list",), ("--all", "--output-dir", host(self.out.path))):
            with self.subTest(args=args):
                code, out, err = run(*args, "--drafts-dir", host(drafts))
                for text in (out, err):
                    for harmful in ("\x1b", "\x07", "\u202e", "\n[9/9]"):
                        self.assertNotIn(harmful, text)
                self.assertIn("长" * 150 + "…", out + err)


class DiscoveryTest(CliCase):
    """Without --drafts-dir the program looks where the editors keep their drafts."""
    def test_no_draft_folder_here(self):
        if WINDOWS:
            self.skipTest(
                "the Windows build's discovery is tested through the registry and settings")
        code, out, err = run("--list")
        self.assertEqual((code, out), (1, ""))
        self.assertIn("--drafts-dir", err)

    def wine(self, *args):
        result = subprocess.run(EMULATOR + list(args), stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, check=True)
        return result.stdout.decode("utf-8", "replace").strip()

    def local_app_data(self):
        windows_path = self.wine("cmd", "/c", "echo %LOCALAPPDATA%")
        return Path(self.wine("winepath", "-u", windows_path))

    def assert_lists_the_fixture(self):
        code, out, err = run("--list")
        self.assertEqual(code, 0, err)
        self.assertEqual(len(out.splitlines()), len(ProjectsTest.PROJECTS))
        self.assertTrue(out.startswith("加密的项目\t"), out)

    def test_found_through_the_registry_value(self):
        if not WINDOWS:
            self.skipTest("Windows only")
        key = r"HKCU\Software\Bytedance\JianyingPro\GlobalSettings\History"
        self.wine("reg", "add", key, "/v", "currentCustomDraftPath", "/t", "REG_SZ",
                  "/d", host(FIXTURE), "/f")
        try:
            self.assert_lists_the_fixture()
        finally:
            self.wine("reg", "delete", r"HKCU\Software\Bytedance", "/f")

    def test_the_registry_value_and_the_default_folder_are_one_folder(self):
        if not WINDOWS:
            self.skipTest("Windows only")
        default = (self.local_app_data() / "JianyingPro" / "User Data" / "Projects"
                   / "com.lveditor.draft")
        shutil.copytree(FIXTURE, default)
        windows_path = self.wine("winepath", "-w", str(default))
        key = r"HKCU\Software\Bytedance\JianyingPro\GlobalSettings\History"
        try:
            for written in (windows_path.replace("\\", "/"), windows_path.upper()):
                with self.subTest(value=written):
                    self.wine("reg", "add", key, "/v", "currentCustomDraftPath", "/t", "REG_SZ",
                              "/d", written, "/f")
                    self.assert_lists_the_fixture()
        finally:
            self.wine("reg", "delete", r"HKCU\Software\Bytedance", "/f")
            shutil.rmtree(default.parent.parent.parent)

    def test_found_through_the_settings_file(self):
        if not WINDOWS:
            self.skipTest("Windows only")
        config = self.local_app_data() / "JianyingPro" / "User Data" / "Config"
        config.mkdir(parents=True, exist_ok=True)
        doubled = host(FIXTURE).replace("\\", "\\\\")
        (config / "globalSetting").write_text("[General]\ncurrentCustomDraftPath=" + doubled + "\n",
                                              encoding="utf-8")
        try:
            self.assert_lists_the_fixture()
        finally:
            shutil.rmtree(config.parent.parent)


def minute_names(folder, extension="txt"):
    """The names a run started now may give its file: this minute's and the next one's."""
    now = time.time()
    return [Path(folder, time.strftime("%Y-%m-%d%H%M", time.localtime(t)) + "jy." + extension)
            for t in (now, now + 60)]


class SurroundingsTest(CliCase):
    """What the file system and the standard streams can do to a run: the output file is the
    product, and nothing but a new file of ours is ever written."""
    DRAFT = texts([caption("第一句"), caption("second")])
    CAPTIONS = "第一句\r\nsecond\r\n".encode()

    def setUp(self):
        super().setUp()
        self.draft = self.drafts.write("draft_content.json", self.DRAFT)
        self.before = snapshot(self.drafts.path)

    def assert_draft_unchanged(self):
        self.assertEqual(snapshot(self.drafts.path), self.before)

    def posix_only(self):
        if EMULATOR or os.name != "posix":
            self.skipTest("POSIX file system semantics")

    def test_a_link_at_the_output_name_is_never_followed(self):
        self.posix_only()
        victim = self.out.path / "victim.txt"
        victim.write_bytes(b"keep me")
        for name in minute_names(self.out.path):
            name.symlink_to(self.draft if name.name.endswith("jy.txt") else victim)
        code, out, err = run(*CLASSIC, "--output-dir", host(self.out.path), host(self.draft))
        self.assertEqual(code, 3)
        self.assertIn("EFCreateError", err)
        self.assertIn("link", err)
        self.assertEqual(victim.read_bytes(), b"keep me")
        self.assert_draft_unchanged()

    def test_the_draft_is_never_written_over_whatever_path_leads_to_it(self):
        try:
            for name in minute_names(self.out.path):
                os.link(self.draft, name)
        except OSError:
            self.skipTest("no hard links here")
        code, _, err = run(*CLASSIC, "--output-dir", host(self.out.path), host(self.draft))
        self.assertEqual(code, 3)
        self.assertIn("It is the draft itself", err)
        self.assert_draft_unchanged()

    def test_a_second_run_cannot_write_the_file_the_first_has(self):
        self.posix_only()
        import fcntl
        holders = []
        for name in minute_names(self.out.path):
            holder = open(name, "wb")
            holder.write(b"first run")
            holder.flush()
            fcntl.flock(holder, fcntl.LOCK_EX)
            holders.append(holder)
        try:
            code, _, err = run(*CLASSIC, "--output-dir", host(self.out.path), host(self.draft))
        finally:
            for holder in holders:
                holder.close()
        self.assertEqual(code, 3)
        self.assertIn("Another program is writing it", err)
        self.assertEqual([p.read_bytes() for p in minute_names(self.out.path)], [b"first run"] * 2)

    def test_something_other_than_a_file_at_the_output_name(self):
        self.posix_only()
        for name in minute_names(self.out.path):
            os.mkfifo(name)
        code, _, err = run(*CLASSIC, "--output-dir", host(self.out.path), host(self.draft))
        self.assertEqual(code, 3)
        self.assertIn("not a regular file", err)

    def test_closed_standard_output_never_puts_log_lines_into_the_file(self):
        self.posix_only()
        code = subprocess.call(
            [BINARY, *CLASSIC, "--output-dir", str(self.out.path), str(self.draft)],
            stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=lambda: os.close(1))
        self.assertEqual(code, 0)
        [output] = self.out.outputs()
        self.assertEqual(output.read_bytes(), self.CAPTIONS)

    def test_a_log_reader_that_goes_away_does_not_stop_the_export(self):
        self.posix_only()
        process = subprocess.Popen(
            [BINARY, *CLASSIC, "--output-dir", str(self.out.path), str(self.draft)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        process.stdout.close()  # like `| head -0`
        self.assertEqual(process.wait(timeout=60), 0)
        [output] = self.out.outputs()
        self.assertEqual(output.read_bytes(), self.CAPTIONS)
        process = subprocess.Popen(
            [BINARY, "--all", "--output-dir", str(self.out.path), "--drafts-dir", str(FIXTURE)],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        process.stderr.close()
        self.assertEqual(process.wait(timeout=60), 1)  # the fixture's encrypted and empty projects
        self.assertEqual(len(list(self.out.path.glob("*.txt"))), 5)

    def test_paths_longer_than_windows_once_allowed(self):
        # 9 folders of 38 characters: the whole path is far beyond 260 characters.
        folder = self.drafts.path.joinpath(*["剪映 草稿 😀 folder with a long name %02d" % i
                                             for i in range(9)])
        folder.mkdir(parents=True)
        draft = folder / "draft_content.json"
        draft.write_bytes(self.DRAFT.encode())
        self.assertGreater(len(host(draft)), 300)
        code, out, err = run(*CLASSIC, "--output-dir", host(folder), host(draft))
        self.assertEqual(code, 0, err)
        [output] = [p for p in folder.iterdir() if NAME_PATTERN.fullmatch(p.name)]
        self.assertEqual(output.read_bytes(), self.CAPTIONS)
        self.assertTrue(out.endswith(OUTPUT_IN + host(output) + "\n"))
        code, out, _ = run("--list", "--drafts-dir", host(folder.parent))
        self.assertEqual((code, out.split("\t")[0]), (0, folder.name))

    def test_a_draft_of_2_gib_is_refused_without_reading_it(self):
        sparse = self.drafts.path / "huge.json"
        with open(sparse, "wb") as f:
            f.truncate(2 ** 31)
        code, out, err = run(*CLASSIC, "--output-dir", host(self.out.path), host(sparse))
        self.assertEqual((code, out), (3, ""))
        self.assertRegex(err, r"^EReadError: .*huge\.json\" has 2147483648 bytes;"
                              r" drafts of 2 GiB or more")
        if not EMULATOR and Path("/usr/bin/time").exists():
            rss = self.drafts.path / "rss"
            subprocess.call(["/usr/bin/time", "-f", "%M", "-o", str(rss), BINARY, "--output-dir",
                             str(self.out.path), str(sparse)], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
            self.assertLess(int(rss.read_text().split()[-1]), 64 * 1024)  # KiB: nothing like 2 GiB

    def test_an_output_folder_that_is_a_file(self):
        not_a_folder = self.out.path / "file"
        not_a_folder.write_bytes(b"")
        code, out, err = run(*CLASSIC, "--output-dir", host(not_a_folder), host(self.draft))
        self.assertEqual(code, 3)
        self.assertIn("EFCreateError", err)
        self.assert_draft_unchanged()

    def test_a_read_only_output_folder(self):
        self.posix_only()
        if os.geteuid() != 0:
            self.skipTest("runs the program as another user, which takes root")
        for folder in (self.drafts.path, self.out.path):
            folder.chmod(0o755)
        self.out.path.chmod(0o555)
        nobody = 65534
        result = subprocess.run(
            [BINARY, *CLASSIC, "--output-dir", str(self.out.path), str(self.draft)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
            user=nobody, group=nobody)
        self.out.path.chmod(0o755)
        self.assertEqual(result.returncode, 3)
        self.assertIn("Permission denied", result.stderr.decode())
        self.assertEqual(self.out.outputs(), [])

    def test_devices_as_drafts_never_hang(self):
        self.posix_only()
        for device in ("/dev/null", "/dev/zero", "/dev/urandom"):
            code, out, _ = run(*CLASSIC, "--output-dir", host(self.out.path), device)
            self.assertEqual((code, out.splitlines()), (1, [ENCODING_UTF8, "无法解析JSON文件。"]), device)

    def test_a_draft_that_changes_while_it_is_read(self):
        self.posix_only()
        # A large draft, cut short or grown by another program while the export reads it: the
        # run ends in one of its own ways, never worse, and the file it writes is whole.
        big = self.drafts.write("big.json", texts([caption("字幕 %d" % i) for i in range(200000)]))
        for change in ("shrink", "grow"):
            with self.subTest(change=change):
                big.write_bytes(texts([caption("字幕 %d" % i) for i in range(200000)]).encode())
                process = subprocess.Popen(
                    [BINARY, *CLASSIC, "--output-dir", str(self.out.path), str(big)],
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
                with open(big, "r+b") as f:
                    if change == "shrink":
                        f.truncate(1000)
                    else:
                        f.seek(0, 2)
                        f.write(b" " * 1000000)
                out, err = process.communicate(timeout=60)
                self.assertIn(process.returncode, (0, 1, 3), err)
                if process.returncode == 3:
                    self.assertRegex(err.decode(), r"^EReadError: ")
                for output in self.out.outputs():
                    lines = output.read_bytes().split(b"\r\n")
                    self.assertEqual(lines[-1], b"")
                    output.unlink()

    def test_an_empty_output_folder_is_a_usage_error(self):
        for args in (["--output-dir", "", host(self.draft)],
                     ["--output-dir", "", "--all", "--drafts-dir", host(FIXTURE)]):
            code, out, err = run(*args)
            self.assertEqual((code, out), (2, ""), args)
            self.assertIn("--output-dir: the folder's name is empty", err)
        self.assertEqual(run("--output-dir=", host(self.draft))[0], 2)

    def test_a_current_folder_that_is_gone_is_a_usage_error(self):
        self.posix_only()
        gone = self.out.path / "gone"
        gone.mkdir()
        code = None
        result = subprocess.run(["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2" "$3"', "sh",
                                 str(gone), BINARY, str(self.draft)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL)
        code, err = result.returncode, result.stderr.decode()
        self.assertEqual(code, 2, err)
        self.assertIn("current folder no longer exists", err)
        self.assertEqual([p for p in Path("/").glob("20*jy.txt")], [])


def main():
    global BINARY, VERSION, EMULATOR, TESTDATA, WINDOWS, SEP, UTF8_NAME, ENCODING_UTF8, LOG_ENCODING
    global FORMATS, NAME_PATTERN
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--version", required=True, help="the version --version must show")
    parser.add_argument("--formats", required=True, help="formats.json of the build (tools/)")
    parser.add_argument("--testdata", default="")
    parser.add_argument("--emulator", default="", help="command that runs the binary, e.g. wine")
    parser.add_argument("--windows", action="store_true", help="the binary is a Windows program")
    args, rest = parser.parse_known_args()
    BINARY, TESTDATA, VERSION = str(Path(args.binary).resolve()), args.testdata, args.version
    FORMATS = json.loads(Path(args.formats).read_text(encoding="utf-8"))["formats"]
    NAME_PATTERN = re.compile(r"20\d\d-[01]\d-[0-3]\d[0-2]\d[0-5]\djy( \(\d+\))?\.(%s)"
                              % "|".join(re.escape(row["extension"]) for row in FORMATS))
    EMULATOR = shlex.split(args.emulator)
    if EMULATOR and Path(EMULATOR[0]).exists():
        EMULATOR[0] = str(Path(EMULATOR[0]).resolve())  # tests run the binary from other folders
    WINDOWS = args.windows
    if WINDOWS:
        # Windows joins with a backslash and names UTF-8 as GetCPInfoExW does: with two spaces
        # on Windows itself, with one under Wine 8, which runs the program on any other system.
        SEP = "\\"
        UTF8_NAME = "65001  (UTF-8)" if sys.platform == "win32" else "65001 (UTF-8)"
        ENCODING_UTF8 = "检测到的文件编码是：" + UTF8_NAME
        LOG_ENCODING = "Encoding: " + UTF8_NAME
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
