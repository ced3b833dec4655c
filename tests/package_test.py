#!/usr/bin/env python3
"""Tests of the packages that `cmake --build --preset NAME --target package` makes.

Run: package_test.py --version X.Y.Z --formats FORMATS_JSON [--zip FILE]
                     [--installer FILE --emulator CMD] [--tgz FILE [--program TEKORA_EXPORT]]
                     [--deb FILE]
Each package given is checked: what it holds, and that its tekora-export answers --version with
the project's version. The Windows installer is run under Wine (the emulator, scripts/wine-run.sh)
as a user would: a silent install, then a silent uninstall that must leave nothing behind.
FORMATS_JSON is the formats table as the build lists it (formats.json, tools/): what the packages
must say about the formats.
"""
import argparse
import contextlib
import json
import os
import re
import shlex
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile
from pathlib import Path, PurePosixPath, PureWindowsPath

from captured_run import run_captured

ARGS = None

# --convert's configurations and the dictionaries they name (Debian's libopencc-data and
# libopencc1.1), as the packages carry them.
OPENCC_FILES = {name + ".json" for name in ("s2t", "s2tw", "s2twp", "s2hk", "t2s", "tw2s", "tw2sp",
                                            "hk2s")} | {
    name + ".ocd2" for name in ("STPhrases", "STCharacters", "TWPhrases", "TWVariants",
                                "HKVariants", "TSPhrases", "TSCharacters", "TWVariantsRev",
                                "TWVariantsRevPhrases", "TWPhrasesRev", "HKVariantsRev",
                                "HKVariantsRevPhrases")}
WINDOWS_FILES = {"Tekora.exe", "TekoraProjects.exe", "tekora-export.exe", "README.txt",
                 "LICENSE.txt", "licenses/PCRE2.txt", "licenses/simdjson.txt", "licenses/CLI11.txt",
                 "licenses/OpenCC.txt", "licenses/marisa.txt", "licenses/MinGW-w64.txt"} | {
                     "opencc/" + name for name in OPENCC_FILES}
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tekora"
JSON_VERBS = r"HKCU\Software\Classes\SystemFileAssociations\.json\shell"
# The project window's options.
OPTIONS_KEY = r"HKCU\Software\Tekora"
# The Start menu's shortcuts, as the installer names them in English (the suite's Wine), and the
# program each starts: the two windows told apart by what they are for.
START_MENU = {"Tekora Projects.lnk": "TekoraProjects.exe",
              "Tekora (early JianYing bracketed captions).lnk": "Tekora.exe"}
# What an older version named the original window's shortcut.
OLD_SHORTCUT = "Tekora.lnk"
# The project window's right-click verbs: the key, and the file names it applies to (none: every
# folder).
PROJECT_VERBS = [
    (r"HKCU\Software\Classes\Directory\shell\TekoraProjects", None),
    (JSON_VERBS + r"\TekoraProjects.draft_content", "draft_content.json"),
    (JSON_VERBS + r"\TekoraProjects.draft_info", "draft_info.json"),
]


def version_line():
    return "tekora-export %s\n" % ARGS.version


def formats():
    with open(ARGS.formats, encoding="utf-8") as listing:
        return json.load(listing)["formats"]


def opencc(configuration, text):
    """Debian's own conversion of `text`."""
    return subprocess.run(["opencc", "-c", configuration + ".json"], input=text.encode("utf-8"),
                          capture_output=True, check=True).stdout.decode("utf-8")


def readme_sections(text):
    """README.txt's Chinese and English parts, each up to the next one's heading."""
    chinese = text.split("\r\n中文\r\n", 1)[1].split("\r\nEnglish\r\n", 1)[0]
    english = text.split("\r\nEnglish\r\n", 1)[1].split("\r\nLicence\r\n", 1)[0]
    return {"zh": chinese, "en": english}


class WindowsZipTest(unittest.TestCase):
    def test_holds_both_programs_the_readme_and_the_licences_in_one_folder(self):
        with zipfile.ZipFile(ARGS.zip) as archive:
            names = [n for n in archive.namelist() if not n.endswith("/")]
        folder = Path(ARGS.zip).name[:-len(".zip")] + "/"
        self.assertTrue(all(n.startswith(folder) for n in names), names)
        self.assertEqual({n[len(folder):] for n in names}, WINDOWS_FILES)

    def test_unpacked_program_finds_its_dictionaries_beside_itself(self):
        wine = WineSession(ARGS.emulator)
        with tempfile.TemporaryDirectory() as folder, zipfile.ZipFile(ARGS.zip) as archive:
            archive.extractall(folder)
            [top] = Path(folder).iterdir()
            program = "Z:" + str(top / "tekora-export.exe").replace("/", "\\")
            sample = "Z:" + SAMPLE.replace("/", "\\")
            # Started from another folder, as a shortcut or a double-click starts it.
            status, plain, err = wine.run(program, "--stdout", sample, cwd=folder)
            self.assertEqual(status, 0, err)
            status, converted, err = wine.run(program, "--stdout", "--convert", "s2twp", sample,
                                              cwd=folder)
            self.assertEqual(status, 0, err)
            self.assertEqual(converted, opencc("s2twp", plain))
            self.assertNotEqual(converted, plain)

    def test_readme_tells_how_to_use_both_programs_in_chinese_and_english(self):
        with zipfile.ZipFile(ARGS.zip) as archive:
            [name] = [n for n in archive.namelist() if n.endswith("/README.txt")]
            text = archive.read(name).decode("utf-8-sig")
        for words in ("Tekora.exe", "tekora-export.exe", "--output-dir", "选择字幕文件",
                      "解析字幕文件", "Click", "Tekora " + ARGS.version):
            self.assertIn(words, text)
        self.assertNotIn("\n", text.replace("\r\n", ""), "Windows line ends throughout")

    def test_readme_starts_with_the_project_window_and_lists_every_format(self):
        with zipfile.ZipFile(ARGS.zip) as archive:
            [name] = [n for n in archive.namelist() if n.endswith("/README.txt")]
            text = archive.read(name).decode("utf-8-sig")
        programs = ("TekoraProjects.exe", "tekora-export.exe", "Tekora.exe")
        for language, section in readme_sections(text).items():
            with self.subTest(language=language):
                found = {program: section.find(program) for program in programs}
                self.assertNotIn(-1, found.values(), "the three programs")
                self.assertEqual(min(found, key=found.get), "TekoraProjects.exe",
                                 "the first program named")
                for row in formats():
                    self.assertRegex(section, r"\r\n +%s +%s\r\n" % (
                        re.escape(row["name"]), re.escape(row["help"][language])))


class WineSession:
    """Windows programs and paths of the emulator's Wine prefix."""

    def __init__(self, emulator):
        self.emulator = emulator
        self.env = dict(os.environ)
        # No menu entries or file associations on this machine for the shortcut the installer
        # makes; no Mono or Gecko prompts.
        self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"

    def run(self, *args, timeout=300, cwd=None):
        return run_captured(self.emulator + [str(a) for a in args], env=self.env,
                            timeout=timeout, errors="replace", cwd=cwd)

    def expand(self, variable):
        status, out, _ = self.run("cmd", "/c", "echo", "%" + variable + "%")
        if status != 0 or "%" in out:
            raise RuntimeError("Wine has no %s: %r" % (variable, out))
        return PureWindowsPath(out.strip())

    def unix_path(self, windows_path):
        status, out, err = self.run("winepath.exe", "-u", str(windows_path))
        if status != 0 or not out.strip():
            raise RuntimeError("winepath failed: %s %s" % (out, err))
        return Path(out.strip())

    def registry_key(self, key):
        """The key's values as `reg query` lists them, or None when there is no such key."""
        status, out, _ = self.run("reg", "query", key)
        return out if status == 0 else None


def files_below(folder):
    return {p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file()}


def wait_until_gone(path, seconds=60):
    """The uninstaller copies itself to the temporary folder and runs from there: Wine returns
    before that copy has finished."""
    deadline = time.monotonic() + seconds
    while path.exists() and time.monotonic() < deadline:
        time.sleep(0.5)


class WindowsInstallerTest(unittest.TestCase):
    def test_silent_install_and_uninstall_for_the_current_user(self):
        wine = WineSession(ARGS.emulator)
        profile = wine.unix_path(wine.expand("USERPROFILE"))
        install_dir = wine.expand("LOCALAPPDATA") / "Programs" / "Tekora"
        start_menu = wine.expand("APPDATA") / "Microsoft" / "Windows" / "Start Menu" / "Programs"
        start_menu = wine.unix_path(start_menu)
        send_to = wine.unix_path(wine.expand("APPDATA") / "Microsoft" / "Windows" / "SendTo" /
                                 "Tekora Projects.lnk")
        json_default = wine.registry_key(r"HKCU\Software\Classes\.json")
        if wine.registry_key(UNINSTALL_KEY) is not None:
            self.fail("Tekora is installed in %s already" % wine.env.get("WINEPREFIX", "Wine"))
        before = files_below(profile)
        # An older version's shortcut, which an update replaces.
        start_menu.mkdir(parents=True, exist_ok=True)
        others = {p.name for p in start_menu.glob("*.lnk")}
        (start_menu / OLD_SHORTCUT).write_bytes(b"")

        status, out, err = wine.run(ARGS.installer, "/S")
        self.assertEqual(status, 0, out + err)
        installed = wine.unix_path(install_dir)
        self.assertEqual(files_below(installed), WINDOWS_FILES | {"Uninstall.exe"})
        self.assertEqual({p.name for p in start_menu.glob("*.lnk")} - others, set(START_MENU),
                         "the Start menu's shortcuts")
        for name, program in START_MENU.items():
            target = (start_menu / name).read_bytes()
            self.assertIn(program.encode("utf-16-le"), target, name)
            for other in set(START_MENU.values()) - {program}:
                self.assertNotIn(other.encode("utf-16-le"), target, name)
        self.assertTrue(send_to.is_file(), "no shortcut at %s" % send_to)
        self.assertIn("TekoraProjects.exe".encode("utf-16-le"), send_to.read_bytes())
        command = '"%s" "%%1"' % (install_dir / "TekoraProjects.exe")
        for key, applies_to in PROJECT_VERBS:
            with self.subTest(verb=key):
                verb = wine.registry_key(key)
                self.assertIsNotNone(verb, "no verb at %s" % key)
                self.assertIn("REG_SZ    Export captions with Tekora", verb)
                if applies_to:
                    self.assertIn('AppliesTo    REG_SZ    System.FileName:"%s"' % applies_to,
                                  verb)
                self.assertIn("REG_SZ    " + command, wine.registry_key(key + r"\command"))
        self.assertEqual(wine.registry_key(r"HKCU\Software\Classes\.json"), json_default,
                         ".json's own key is left alone")
        entry = wine.registry_key(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "no entry in Apps & features")
        for value in ("DisplayName    REG_SZ    Tekora",
                      "DisplayVersion    REG_SZ    " + ARGS.version,
                      "UninstallString    REG_SZ    \"%s\"" % (install_dir / "Uninstall.exe")):
            self.assertIn(value, entry)
        status, out, err = wine.run(install_dir / "tekora-export.exe", "--version")
        self.assertEqual((status, out, err), (0, version_line(), ""))
        sample = "Z:" + SAMPLE.replace("/", "\\")
        status, plain, err = wine.run(install_dir / "tekora-export.exe", "--stdout", sample)
        status, converted, err = wine.run(install_dir / "tekora-export.exe", "--stdout",
                                          "--convert", "t2s", sample)
        self.assertEqual((status, converted), (0, opencc("t2s", plain)), err)
        # What the project window remembers, as it writes it.
        status, out, err = wine.run("reg", "add", OPTIONS_KEY, "/v", "Format", "/d", "srt", "/f")
        self.assertEqual(status, 0, out + err)

        status, out, err = wine.run(install_dir / "Uninstall.exe", "/S")
        self.assertEqual(status, 0, out + err)
        wait_until_gone(installed)
        self.assertFalse(installed.exists(), "the uninstaller left %s" % installed)
        self.assertEqual({p.name for p in start_menu.glob("*.lnk")}, others,
                         "the uninstaller left shortcuts")
        self.assertFalse(send_to.exists(), "the uninstaller left %s" % send_to)
        self.assertIsNone(wine.registry_key(OPTIONS_KEY), "the uninstaller left the options")
        for key, _ in PROJECT_VERBS:
            self.assertIsNone(wine.registry_key(key), "the uninstaller left %s" % key)
        self.assertIsNone(wine.registry_key(UNINSTALL_KEY), "the uninstaller left its entry")
        # Only NSIS's own copy of the uninstaller stays in the temporary folder: it runs from
        # there and asks the system to delete it at the next start.
        left = {f for f in files_below(profile) - before
                if not (f.startswith("Temp/~nsu") and f.endswith(".tmp/Un.exe"))}
        self.assertEqual(left, set())


SAMPLE = str(Path(__file__).resolve().parent.parent / "samples" / "draft_content.json")
# What a program linked only against glibc may load: glibc's own libraries and the kernel's.
GLIBC_LIBRARIES = ("linux-vdso.so", "libc.so", "libm.so", "ld-linux", "libpthread.so",
                   "libdl.so", "librt.so")


def foreign_libraries(ldd_output):
    """The libraries `ldd` lists that are not glibc's own."""
    names = [PurePosixPath(line.split()[0]).name for line in ldd_output.splitlines()
             if line.strip() and "statically linked" not in line]
    return [name for name in names if not name.startswith(GLIBC_LIBRARIES)]


def without_library_path():
    return dict(os.environ, LD_LIBRARY_PATH="")


@contextlib.contextmanager
def unpacked_archive():
    """The .tar.gz unpacked in a scratch folder: its top folder."""
    with tempfile.TemporaryDirectory() as folder, tarfile.open(ARGS.tgz) as archive:
        archive.extractall(folder)
        [top] = Path(folder).iterdir()
        yield top


class LinuxArchiveTest(unittest.TestCase):
    def test_holds_the_program_its_manual_and_the_licences(self):
        with tarfile.open(ARGS.tgz) as archive:
            names = {m.name.split("/", 1)[1] for m in archive.getmembers() if m.isfile()}
        self.assertEqual(names, {"bin/tekora-export", "share/man/man1/tekora-export.1",
                                 "share/doc/tekora-export/LICENSE",
                                 "share/doc/tekora-export/README.md",
                                 "share/doc/tekora-export/licenses/PCRE2.txt",
                                 "share/doc/tekora-export/licenses/simdjson.txt",
                                 "share/doc/tekora-export/licenses/CLI11.txt",
                                 "share/doc/tekora-export/licenses/OpenCC.txt",
                                 "share/doc/tekora-export/licenses/marisa.txt"} | {
                                     "share/tekora-export/opencc/" + n for n in OPENCC_FILES})

    def test_unpacked_program_answers_version_and_its_manual_shows_the_options(self):
        with unpacked_archive() as top:
            status, out, err = run_captured([str(top / "bin" / "tekora-export"), "--version"],
                                            env=without_library_path())
            self.assertEqual((status, out, err), (0, version_line(), ""))
            manual = (top / "share" / "man" / "man1" / "tekora-export.1").read_text()
            self.assertIn("output\\-dir", manual)
            self.assertIn(ARGS.version, manual)

    def test_manual_lists_one_example_per_line_and_option_headings_alone(self):
        with unpacked_archive() as top:
            manual = (top / "share" / "man" / "man1" / "tekora-export.1").read_text()
        for clutter in ("Excludes:", "Needs:"):
            self.assertNotIn(clutter, manual)
        examples = manual.split(".SH EXAMPLES\n", 1)
        self.assertEqual(len(examples), 2, "no EXAMPLES section")
        section = examples[1].split("\n.SH ", 1)[0]
        lines = [line for line in section.splitlines() if not line.startswith(".")]
        self.assertIn(".nf", section, "the examples would be filled into one paragraph")
        self.assertGreater(len(lines), 1)
        for line in lines:
            self.assertRegex(line, r"^tekora\\-export( |$)")
        # The formats' small table under --format keeps a row a line.
        for row in formats():
            self.assertRegex(manual, r"\n\.br\n%s {2,}\S" % re.escape(row["name"]))

    def test_program_needs_only_glibc_and_exports_as_the_build_does(self):
        with unpacked_archive() as top, tempfile.TemporaryDirectory() as output:
            program = top / "bin" / "tekora-export"
            ldd = subprocess.run(["ldd", str(program)], capture_output=True, text=True)
            self.assertEqual(foreign_libraries(ldd.stdout), [], ldd.stdout)
            status, out, err = run_captured([str(program), "--output-dir", output, SAMPLE],
                                            env=without_library_path())
            self.assertEqual(status, 0, out + err)
            [written] = Path(output).iterdir()
            self.assertGreater(written.stat().st_size, 0)
            if ARGS.program:
                with tempfile.TemporaryDirectory() as reference_output:
                    status, out, err = run_captured(
                        [ARGS.program, "--output-dir", reference_output, SAMPLE])
                    self.assertEqual(status, 0, out + err)
                    [reference] = Path(reference_output).iterdir()
                    self.assertEqual(written.read_bytes(), reference.read_bytes())

    def test_program_converts_with_its_own_dictionaries_as_debians_opencc_does(self):
        with unpacked_archive() as top:
            program = str(top / "bin" / "tekora-export")
            status, plain, err = run_captured([program, "--stdout", SAMPLE],
                                              env=without_library_path())
            self.assertEqual(status, 0, err)
            for configuration in ("s2twp", "s2hk"):
                status, converted, err = run_captured(
                    [program, "--stdout", "--convert", configuration, SAMPLE],
                    env=without_library_path())
                self.assertEqual((status, converted), (0, opencc(configuration, plain)), err)
            # Its own files, not the system's: without them it says which one it lacks.
            (top / "share" / "tekora-export" / "opencc" / "STPhrases.ocd2").unlink()
            status, out, err = run_captured([program, "--stdout", "--convert", "s2t", SAMPLE],
                                            env=without_library_path())
            self.assertEqual(status, 3, err)
            self.assertIn('"STPhrases.ocd2", which is not in', err)


class DebianPackageTest(unittest.TestCase):
    def test_version_dependencies_and_files(self):
        fields = subprocess.run(["dpkg-deb", "--field", ARGS.deb, "Package", "Version",
                                 "Depends"], check=True, capture_output=True, text=True).stdout
        self.assertIn("Package: tekora-export\n", fields)
        self.assertIn("Version: %s\n" % ARGS.version, fields)
        # The shared libraries the program loads, as dpkg-shlibdeps found them.
        for library in ("libpcre2-8-0", "libsimdjson", "libstdc++6", "libc6", "libopencc1.1",
                        "libopencc-data"):
            self.assertIn(library, fields)
        listing = subprocess.run(["dpkg-deb", "--contents", ARGS.deb], check=True,
                                 capture_output=True, text=True).stdout
        for path in ("./usr/bin/tekora-export", "./usr/share/man/man1/tekora-export.1",
                     "./usr/share/doc/tekora-export/licenses/CLI11.txt"):
            self.assertIn(path, listing)
        # Debian's OpenCC packages bring --convert's files.
        self.assertNotIn("/opencc/", listing)

    def test_description_says_what_the_program_writes(self):
        description = subprocess.run(["dpkg-deb", "--field", ARGS.deb, "Description"], check=True,
                                     capture_output=True, text=True).stdout
        summary = description.splitlines()[0]
        self.assertIn("subtitles", summary)
        # Every format, a verbatim line each in apt's long description.
        for row in formats():
            self.assertRegex(description, r"\n   +%s +%s\n" % (re.escape(row["name"]),
                                                               re.escape(row["help"]["en"])))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--formats", required=True, help="formats.json of the build (tools/)")
    parser.add_argument("--zip")
    parser.add_argument("--installer")
    parser.add_argument("--emulator", default="", help="command that runs Windows programs")
    parser.add_argument("--tgz")
    parser.add_argument("--deb")
    parser.add_argument("--program", help="the build's own tekora-export, to compare with")
    ARGS, rest = parser.parse_known_args()
    ARGS.emulator = shlex.split(ARGS.emulator)
    cases = {"zip": WindowsZipTest, "installer": WindowsInstallerTest, "tgz": LinuxArchiveTest,
             "deb": DebianPackageTest}
    given = {name: case for name, case in cases.items() if getattr(ARGS, name)}
    if not given:
        parser.error("no package given")
    for name in given:
        if not Path(getattr(ARGS, name)).is_file():
            raise SystemExit("no %s: make the packages first (cmake --build --preset ... "
                             "--target package)" % getattr(ARGS, name))
    if "installer" in given and not ARGS.emulator:
        parser.error("--installer needs --emulator")
    loader = unittest.TestLoader()
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(case) for case in given.values())
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
