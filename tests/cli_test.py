#!/usr/bin/env python3
"""End-to-end tests of tekora-export: arguments, streams, exit statuses and output bytes.

Run: cli_test.py --binary PATH --version X.Y.Z [--testdata DIR] [--emulator CMD]
The outside test data (real drafts) is used when the folder exists.
"""
import argparse
import json
import os
import re
import select
import shlex
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from captured_run import run_captured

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
NAME_PATTERN = re.compile(r"20\d\d-[01]\d-[0-3]\d[0-2]\d[0-5]\djy\.txt")


def host(path):
    """A path of this machine as the program sees it: under Wine, / is drive Z:."""
    return "Z:" + str(path).replace("/", "\\") if WINDOWS else str(path)


def run(*args, cwd=None):
    """Runs tekora-export with `args`: (status, stdout, stderr)."""
    return run_captured(EMULATOR + [BINARY, *args], cwd=cwd)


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
        lines.append((match.group(1) if match else "") + "\r\n")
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
        return sorted(p for p in self.path.iterdir() if p.is_file() and NAME_PATTERN.fullmatch(p.name))


class CliTest(unittest.TestCase):
    def setUp(self):
        self.drafts = Folder()
        self.out = Folder()
        self.addCleanup(self.drafts.close)
        self.addCleanup(self.out.close)

    def export(self, draft_text, *extra):
        draft = self.drafts.write("draft_content.json", draft_text)
        return run("--output-dir", host(self.out.path), *extra, host(draft))

    def test_terminal_shows_the_log_in_unicode(self):
        # On Windows a terminal is a console: the lines go out as UTF-16 and must arrive intact.
        try:
            import pty
        except ImportError:
            self.skipTest("no pseudo-terminals here")
        draft = self.drafts.write("draft_content.json", texts([caption("a")]))
        master, slave = pty.openpty()
        process = subprocess.Popen(EMULATOR + [BINARY, "--output-dir", host(self.out.path), host(draft)],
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

    def test_usage_errors_exit_2_with_nothing_on_stdout(self):
        for args in ([], ["a.json", "b.json"], ["--output-dir"], ["--bogus", "d.json"]):
            code, out, err = run(*args)
            self.assertEqual((code, out), (2, ""), args)
            self.assertIn("tekora-export --help", err, args)

    def test_export_prints_the_log_and_writes_the_file(self):
        code, out, err = self.export(texts([caption("第一句"), '{"content":"x"}', caption("😀")]))
        self.assertEqual((code, err), (0, ""))
        [output] = self.out.outputs()
        self.assertEqual(out, "\n".join([ENCODING_UTF8, PARSING, PARSED, OUTPUT_IN + host(output)]) + "\n")
        self.assertEqual(output.read_bytes(), "第一句\r\n\r\n😀\r\n".encode())

    def test_output_defaults_to_the_current_folder(self):
        draft = self.drafts.write("draft_content.json", texts([caption("a")]))
        code, out, _ = run(host(draft), cwd=self.out.path)
        self.assertEqual(code, 0)
        [output] = self.out.outputs()
        self.assertTrue(out.endswith(OUTPUT_IN + host(self.out.path) + SEP + output.name + "\n"), out)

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
            code, out, err = run("--output-dir", host(self.out.path), draft)
            self.assertEqual((code, out, err), (1, "文件不存在，请先选择字幕文件\n", ""), draft)
        self.assertEqual(self.out.outputs(), [])

    def test_fifo_as_draft_does_not_hang(self):
        if not hasattr(os, "mkfifo") or EMULATOR:
            self.skipTest("no FIFOs here")
        fifo = self.drafts.path / "draft_content.json"
        os.mkfifo(fifo)
        code, out, _ = run("--output-dir", str(self.out.path), str(fifo))
        self.assertEqual((code, out.splitlines()), (1, [ENCODING_UTF8, "无法解析JSON文件。"]))

    def test_draft_shorter_than_its_size_is_a_read_error(self):
        # sysfs files claim a size of a whole page and hold a few bytes.
        short = Path("/sys/kernel/mm/transparent_hugepage/enabled")
        if EMULATOR or not short.is_file() or short.stat().st_size <= len(short.read_bytes()):
            self.skipTest("no file here that is shorter than its size")
        code, out, err = run("--output-dir", str(self.out.path), str(short))
        self.assertEqual((code, out), (3, ""))
        self.assertRegex(err, r'^EReadError: Stream read error: ".*enabled" ended after \d+ of \d+ bytes\n$')
        self.assertEqual(self.out.outputs(), [])

    def test_invalid_utf8_is_an_unexpected_error_on_stderr(self):
        code, out, err = self.export(texts([caption("a")]).encode() + b"\xc0")
        self.assertEqual(code, 3)
        self.assertEqual(out, ENCODING_UTF8 + "\n")
        self.assertRegex(err, r'^EEncodingError: ".*draft_content\.json" is not valid UTF-8 text\n$')
        self.assertEqual(self.out.outputs(), [])

    def test_missing_output_folder_is_an_unexpected_error(self):
        draft = self.drafts.write("draft_content.json", texts([caption("a")]))
        missing = self.out.path / "gone"
        code, out, err = run("--output-dir", host(missing), host(draft))
        self.assertEqual(code, 3)
        self.assertEqual(out.splitlines(), [ENCODING_UTF8, PARSING])
        self.assertTrue(err.startswith('EFCreateError: Cannot create file "' + host(missing) + SEP), err)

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
            code, out, err = run("--output-dir", str(disk), str(draft))
            self.assertEqual(code, 3)
            self.assertEqual(out.splitlines(), [ENCODING_UTF8, PARSING])
            self.assertRegex(err, r"^EWriteError: .* stored \d+ of \d+ bytes\. ")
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
                code, out, err = run("--output-dir", host(self.out.path), host(draft))
                self.assertEqual((code, err), (0, ""))
                [output] = self.out.outputs()
                self.assertEqual(out.splitlines(), [ENCODING_UTF8, PARSING, PARSED, OUTPUT_IN + host(output)])
                self.assertEqual(output.read_bytes(), reference_output(draft.read_bytes()))

    def test_bracketed_captions_match_the_reference_reading(self):
        draft = texts([caption("一"), caption("a]b"), '{"content":"<size=1>[x\\u2028y]</size><size=2>[z]</size>"}',
                       '{"content":"<size=\\n1>[多行属性]</size>"}', '{"content":12}', caption("\\u0000")])
        code, _, _ = self.export(draft)
        self.assertEqual(code, 0)
        [output] = self.out.outputs()
        self.assertEqual(output.read_bytes(), reference_output(draft.encode()))


def system_utf8_name():
    """The name the program's system gives UTF-8, read off the encoding line of an empty draft."""
    with tempfile.TemporaryDirectory() as folder:
        draft = Path(folder, "draft_content.json")
        draft.write_bytes(b"")
        _, out, _ = run("--output-dir", host(folder), host(draft))
    prefix = "检测到的文件编码是："
    line = out.splitlines()[0] if out else ""
    if not line.startswith(prefix + "65001"):
        raise SystemExit("unexpected encoding line: %r" % line)
    return line[len(prefix):]


def main():
    global BINARY, VERSION, EMULATOR, TESTDATA, WINDOWS, SEP, UTF8_NAME, ENCODING_UTF8
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--version", required=True, help="the version --version must show")
    parser.add_argument("--testdata", default="")
    parser.add_argument("--emulator", default="", help="command that runs the binary, e.g. wine")
    parser.add_argument("--windows", action="store_true", help="the binary is a Windows program")
    args, rest = parser.parse_known_args()
    BINARY, TESTDATA, VERSION = str(Path(args.binary).resolve()), args.testdata, args.version
    EMULATOR = shlex.split(args.emulator)
    if EMULATOR and Path(EMULATOR[0]).exists():
        EMULATOR[0] = str(Path(EMULATOR[0]).resolve())  # tests run the binary from other folders
    WINDOWS = args.windows
    if WINDOWS:
        # Windows joins with a backslash and names UTF-8 as GetCPInfoExW does.
        SEP = "\\"
        UTF8_NAME = system_utf8_name()
        ENCODING_UTF8 = "检测到的文件编码是：" + UTF8_NAME
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
