"""End-to-end tests of tekora-export --convert against Debian's own `opencc`: the program's
converted output must be what `opencc -c CONFIG.json` makes of its unconverted output, for a
table of phrases and for every real draft, in the formats whose every non-caption byte is ASCII
(OpenCC leaves those alone); and a program without its dictionaries says which file is missing
and where it looked.

    convert_test.py --binary build/native/cli/tekora-export [--testdata ../shared/testdata]
                    [--windows --emulator scripts/wine-run.sh
                     [--native build/native/cli/tekora-export]]

Under Wine, with --native, each converted output is also compared with the native program's.
"""
import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from captured_run import run_captured  # noqa: E402

BINARY, EMULATOR, NATIVE, TESTDATA, WINDOWS = "", [], "", "", False
CONFIGURATIONS = ["s2t", "s2tw", "s2twp", "s2hk", "t2s", "tw2s", "tw2sp", "hk2s"]
# The formats whose files hold nothing but the captions' text outside ASCII.
FORMATS = ["txt", "srt", "vtt", "lrc", "json", "sbv"]
# And those that also name the text's language, which follows the converted text.
TAGGED_FORMATS = ["ttml", "itt", "fcpxml"]
CHINESE_TAGS = re.compile(r"zh-Han[st]")
ENGLISH = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")

# Characters with several counterparts and the words s2twp and tw2sp change, in captions of a
# draft: one per line, Simplified first, then Traditional.
PHRASES = [
    "头发和发展都发生了", "以后的皇后", "里面有三公里", "干燥的干部干涉", "台湾的台风吹过讲台",
    "软件和内存", "打印机、鼠标和网络", "这个程序的源代码",
    "頭髮和發展", "以後的皇后", "裡面和裏面", "乾燥的幹部", "臺灣的颱風", "軟體和記憶體",
    "印表機的滑鼠", "第一行\n第二行：发",
]


def host(path):
    return "Z:" + str(path).replace("/", "\\") if WINDOWS else str(path)


def export(program, draft, *options, emulator=None):
    """(status, stdout, stderr) of `program --stdout OPTIONS DRAFT`."""
    emulator = EMULATOR if emulator is None else emulator
    path = host(draft) if emulator else str(draft)
    return run_captured(emulator + [program, "--stdout", *options, path], env=ENGLISH)


def opencc(configuration, text):
    run = subprocess.run(["opencc", "-c", configuration + ".json"], input=text.encode("utf-8"),
                         capture_output=True, check=True)
    return run.stdout.decode("utf-8")


def phrase_draft(folder):
    texts = [{"id": f"m{i}", "content": json.dumps({"text": t})} for i, t in enumerate(PHRASES)]
    segments = [{"material_id": f"m{i}",
                 "target_timerange": {"start": i * 2_000_000, "duration": 1_500_000}}
                for i in range(len(PHRASES))]
    path = Path(folder) / "draft_content.json"
    path.write_text(json.dumps({"materials": {"texts": texts},
                                "tracks": [{"type": "text", "segments": segments}]},
                               ensure_ascii=False), encoding="utf-8")
    return path


def real_drafts():
    drafts = Path(TESTDATA) / "drafts" if TESTDATA else None
    if not drafts or not drafts.is_dir():
        return []
    return sorted(drafts.glob("*.json"))


class ConvertedAsOpenCCConverts(unittest.TestCase):
    def check(self, draft, configurations, formats):
        for form in formats:
            status, plain, error = export(BINARY, draft, "--format", form)
            self.assertEqual(status, 0, error)
            for configuration in configurations:
                with self.subTest(draft=draft.name, format=form, convert=configuration):
                    status, converted, error = export(BINARY, draft, "--format", form,
                                                      "--convert", configuration)
                    self.assertEqual(status, 0, error)
                    expected = opencc(configuration, plain)
                    if form in TAGGED_FORMATS:  # the language's script is checked below
                        self.assertEqual(CHINESE_TAGS.sub("zh", converted),
                                         CHINESE_TAGS.sub("zh", expected))
                    else:
                        self.assertEqual(converted, expected)
                    if NATIVE:
                        self.assertEqual(converted, export(NATIVE, draft, "--format", form,
                                                           "--convert", configuration,
                                                           emulator=[])[1])

    def test_phrases_in_every_configuration(self):
        with tempfile.TemporaryDirectory() as folder:
            draft = phrase_draft(folder)
            self.check(draft, CONFIGURATIONS, FORMATS + TAGGED_FORMATS)
            # The files that name the language name the converted text's script.
            for configuration in CONFIGURATIONS:
                tag = "zh-Hant" if configuration.startswith("s2") else "zh-Hans"
                for form in TAGGED_FORMATS:
                    with self.subTest(format=form, convert=configuration):
                        converted = export(BINARY, draft, "--format", form,
                                           "--convert", configuration)[1]
                        self.assertEqual(set(CHINESE_TAGS.findall(converted)), {tag})
            # The table shows what the conversion is for: nothing the same after s2twp.
            converted = export(BINARY, draft, "--convert", "s2twp")[1]
            self.assertIn("軟體和記憶體", converted)
            self.assertIn("頭髮和發展都發生了", converted)

    def test_every_real_draft(self):
        drafts = real_drafts()
        if not drafts:
            self.skipTest("no ../shared/testdata/drafts")
        # The conversion is the reading's, the same for every format: under Wine, where each run
        # costs a second, three of them show it for the real drafts.
        formats = ["txt", "srt", "fcpxml"] if WINDOWS else FORMATS + TAGGED_FORMATS
        for draft in drafts:
            self.check(draft, CONFIGURATIONS, formats)


class MissingDictionaries(unittest.TestCase):
    """A copy of the program whose dictionary folder lacks files, run from a folder that holds
    them all: it says which file is missing and where it looked, and writes nothing."""

    def test_the_file_and_the_folder_are_named(self):
        shipped = Path(BINARY).parent / "opencc" if WINDOWS else (
            Path(BINARY).parent.parent / "share" / "tekora-export" / "opencc")
        self.assertTrue((shipped / "s2t.json").is_file(), shipped)
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            program = root / "bin" / Path(BINARY).name
            program.parent.mkdir()
            shutil.copy(BINARY, program)
            data = program.parent / "opencc" if WINDOWS else (
                root / "share" / "tekora-export" / "opencc")
            current = root / "current"
            shutil.copytree(shipped, current)
            draft = phrase_draft(root)
            cases = [("s2t.json", None)] if WINDOWS else []
            cases.append(("STPhrases.ocd2", ["s2t.json", "STCharacters.ocd2"]))
            for missing, present in cases:
                with self.subTest(missing=missing):
                    shutil.rmtree(data, ignore_errors=True)
                    if present is not None:
                        data.mkdir(parents=True)
                        for name in present:
                            shutil.copy(shipped / name, data / name)
                    status, out, error = run_captured(
                        EMULATOR + [host(program) if WINDOWS else str(program), "--convert", "s2t",
                                    "-o", host(root), host(draft)], env=ENGLISH, cwd=current)
                    self.assertEqual(status, 3, error)
                    self.assertIn(f'needs "{missing}", which is not in ', error)
                    # Natively the system's OpenCC folder would follow the program's: not
                    # searched once the configuration is found.
                    where = error.split("which is not in ", 1)[1].split(": reinstall", 1)[0]
                    self.assertEqual(Path(where.replace("Z:", "").replace("\\", "/")).resolve(),
                                     data.resolve(), error)
                    self.assertFalse(list(root.glob("*.txt")))


def main():
    global BINARY, EMULATOR, NATIVE, TESTDATA, WINDOWS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--testdata", default="")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--native", default="")
    args, rest = parser.parse_known_args()
    BINARY, TESTDATA, WINDOWS = str(Path(args.binary).resolve()), args.testdata, args.windows
    EMULATOR = shlex.split(args.emulator)
    NATIVE = args.native if args.native and Path(args.native).is_file() else ""
    if shutil.which("opencc") is None:
        print("convert_test: no opencc (Debian's opencc package): scripts/install-deps.sh")
        sys.exit(1)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
