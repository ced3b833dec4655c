#!/usr/bin/env python3
"""Tests of the project window, TekoraProjects.exe, under Wine on a virtual X display.

Run: projects_test.py --app PATH/TekoraProjects.exe --cli PATH/tekora-export.exe
         --probe PATH/probe.exe [--screenshots DIR] [unittest args]

The same machinery as gui_test.py (its Wine prefix, Xvfb, probe.exe and the App that starts and
stops a program); each case points the editor's registry value at a copy of the repository's
fixture draft folder and compares what the window lists and writes with what tekora-export
lists and writes for the same projects.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import gui_test  # noqa: E402
from gui_test import (DPI_KEY, DRAFT_VALUE, HISTORY_KEY, App, flatten, poll,  # noqa: E402
                      sz)

ROOT = Path(__file__).resolve().parents[2]
FIXTURE = ROOT / "tests" / "data" / "drafts" / "com.lveditor.draft"
APP = CLI = SCREENSHOTS = None
OPTIONS_KEY = r"HKCU\Software\Tekora"
TITLES = {"en": "Tekora Projects", "zh": "Tekora 项目"}
LOCALES = {"en": "en_US.UTF-8", "zh": "zh_CN.UTF-8"}
# Control IDs of the window (projects_window.cpp).
EXPLANATION_ID, EXPORT_ID, CANCEL_ID, STATUS_ID = 104, 110, 111, 114
NAME, CHANGED, CAPTIONS, FORM, FOLDER, RESULT = range(6)
WAITING = "…"
# Where the English and Chinese windows differ: a column heading, a button, the form of the
# encrypted project.
LANGUAGE_CASES = [
    ("en", {"heading": "Result", "export": "&Export", "encrypted": "encrypted",
            "pair": "&Pair bilingual tracks"}),
    ("zh", {"heading": "结果", "export": "导出(&E)", "encrypted": "已加密", "pair": "双语合并(&P)"}),
]


def setUpModule():
    gui_test.setUpModule()


def tearDownModule():
    gui_test.tearDownModule()


class ProjectWindowTestCase(gui_test.WindowTestCase):
    """A copy of the fixture draft folder, named in the editor's registry value; the window's
    options in the registry start empty."""

    def setUp(self):
        super().setUp()
        self.wine = self.session.wine
        self.scratch = Path(tempfile.mkdtemp(prefix="tekora-projects-"))
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.drafts = self.scratch / "草稿" / "com.lveditor.draft"
        shutil.copytree(FIXTURE, self.drafts)
        self.output = self.scratch / "输出"
        self.output.mkdir()
        self.probe.set_value(HISTORY_KEY, DRAFT_VALUE, "REG_SZ",
                             sz(self.wine.host_path(self.drafts)))
        self.probe.delete(OPTIONS_KEY)
        self.language = "en"

    def open_projects(self, language="en", args=()):
        self.language = language
        env = dict(self.wine.env, LANG=LOCALES[language], LC_ALL=LOCALES[language])
        self.app = App(self.wine, self.probe, APP, self.session.logs, args=args, env=env,
                       title=self.title)
        self.probe_app("wait", "--no-msgbox", "--timeout", str(gui_test.APP_START_TIMEOUT_MS),
                       self.title)
        return self.probe("dump", "--no-msgbox", self.title)

    @property
    def title(self):
        return TITLES[self.language]

    def rows(self):
        return self.probe_app("rows", "--no-msgbox", self.title)["rows"]

    def surveyed_rows(self):
        """The rows once every count has been filled in by the background thread."""
        return poll(self.rows, lambda rows: rows and all(
            r["cells"][CAPTIONS] != WAITING for r in rows), timeout=30)

    def control(self, control_id):
        dump = self.probe("dump", "--no-msgbox", self.title)
        return next(c for c in flatten(dump["controls"]) if c["id"] == control_id)

    def cli(self, *args):
        out = self.scratch / "cli.out"
        status, _, err = gui_test.run_logged(
            ["sh", "-c", 'wine "$0" "$@" > "%s"' % out, str(CLI), *map(str, args)],
            self.wine.env, 120)
        self.assertIn(status, (0, 1), err)
        return out.read_bytes().decode("utf-8")


class ListTest(ProjectWindowTestCase):
    def test_projects_listed_as_the_command_line_lists_them(self):
        self.open_projects()
        rows = self.surveyed_rows()
        listed = [line.split("\t") for line in self.cli("--list").splitlines() if line]
        self.assertGreaterEqual(len(listed), 5, "the fixture's projects")
        shown = [r["cells"][:FORM + 1] + [r["cells"][FOLDER]] for r in rows]
        self.assertEqual(shown, [[name, changed, captions, form, folder]
                                 for name, changed, captions, form, folder in listed])
        # What the fixture holds, as a reader of it knows: the encrypted project is the newest of
        # those whose folders are there, and a folder the index names twice is listed once.
        self.assertEqual(rows[0]["cells"][NAME], "加密的项目")
        self.assertEqual(rows[0]["cells"][FORM], "encrypted")
        self.assertNotIn("我的项目 again", [r["cells"][NAME] for r in rows])
        self.assertFalse(any(r["checked"] for r in rows), "nothing checked at start")

    def test_encrypted_row_is_explained(self):
        self.open_projects()
        rows = self.surveyed_rows()
        encrypted = next(i for i, r in enumerate(rows) if r["cells"][FORM] == "encrypted")
        plain = next(i for i, r in enumerate(rows) if r["cells"][CAPTIONS] not in ("-", "0"))
        advice = (ROOT / "export" / "advice.h").read_text(encoding="utf-8")
        for index, explained in ((encrypted, True), (plain, False)):
            with self.subTest(row=rows[index]["cells"][NAME]):
                self.probe_app("row", "--no-msgbox", self.title, str(index), "select")
                text = poll(lambda: self.control(EXPLANATION_ID)["text"],
                            lambda t: bool(t) == explained, timeout=5)
                if explained:
                    self.assertTrue(text.startswith("the editor encrypted this draft"), text)
                    self.assertIn("preset", text)
                    self.assertIn(text.split(" (")[0], advice)

    def test_texts_follow_the_locale(self):
        for language, words in LANGUAGE_CASES:
            with self.subTest(language=language):
                self.open_projects(language)
                try:
                    rows = self.surveyed_rows()
                    texts = {c["text"] for c in flatten(self.probe(
                        "dump", "--no-msgbox", self.title)["controls"])}
                    self.assertIn(words["export"], texts)
                    self.assertIn(words["pair"], texts)
                    forms = {r["cells"][FORM] for r in rows}
                    self.assertIn(words["encrypted"], forms)
                finally:
                    self.app.stop()
                    self.app = None


class ExportTest(ProjectWindowTestCase):
    def test_two_checked_projects_exported_as_srt_as_the_command_line_does(self):
        self.probe.set_value(OPTIONS_KEY, "ProjectsFormat", "REG_SZ", sz("srt"))
        self.probe.set_value(OPTIONS_KEY, "ProjectsOutputFolder", "REG_SZ",
                             sz(self.wine.host_path(self.output)))
        self.open_projects()
        rows = self.surveyed_rows()
        chosen = [i for i, r in enumerate(rows) if r["cells"][CAPTIONS] not in ("-", "0")][:2]
        self.assertEqual(len(chosen), 2, "two projects with captions in the fixture")
        for index in chosen:
            self.probe_app("row", "--no-msgbox", self.title, str(index), "check")
        self.probe_app("click", "--no-msgbox", self.title, "#%d" % EXPORT_ID)
        rows = poll(self.rows, lambda rows: all(rows[i]["cells"][RESULT] for i in chosen),
                    timeout=30)
        for index in chosen:
            self.assertIn(".srt", rows[index]["cells"][RESULT])
        self.assertTrue(all(not r["cells"][RESULT] for i, r in enumerate(rows)
                            if i not in chosen), "only the checked rows")
        expected = self.scratch / "cli-output"
        expected.mkdir()
        self.cli("--format", "srt", "--output-dir", self.wine.host_path(expected),
                 *[rows[i]["cells"][FOLDER] for i in chosen])
        written = {p.name: p.read_bytes() for p in self.output.iterdir()}
        self.assertEqual(written, {p.name: p.read_bytes() for p in expected.iterdir()})
        self.assertEqual(len(written), 2)
        status = poll(lambda: self.control(STATUS_ID)["text"], lambda t: "2 exported" in t,
                      timeout=10)
        self.assertIn("2 projects", status)


class KeyboardTest(ProjectWindowTestCase):
    # Control IDs in the order Tab visits them; Cancel is disabled while nothing is exported.
    TAB_ORDER = [101, 102, 103, 106, 115, 108, 109, 110, 112]

    def test_tab_visits_every_control_in_order(self):
        self.open_projects()
        self.surveyed_rows()
        self.probe_app("focus", "--no-msgbox", self.title, "#101")
        for expected in self.TAB_ORDER[1:] + self.TAB_ORDER[:1]:
            moved = self.probe("key", self.title, "TAB")
            self.assertEqual((moved["focus"] or {}).get("id"), expected,
                             "Tab from %s" % (moved["focus_before"] or {}).get("id"))
        moved = self.probe("key", self.title, "SHIFT+TAB")
        self.assertEqual((moved["focus"] or {}).get("id"), self.TAB_ORDER[-1])


class CancelTest(ProjectWindowTestCase):
    """Cancel during an export: the run stops between projects, and every file there is whole."""

    def test_cancel_leaves_only_whole_files(self):
        big = self.scratch / "big.json"
        subprocess.run([sys.executable, str(ROOT / "bench" / "gen_draft.py"), "--texts", "20000",
                        "--size-mb", "24", "--seed", "3", "-o", str(big)], check=True,
                       stdout=subprocess.DEVNULL)
        shutil.rmtree(self.drafts)
        for i in range(12):
            project = self.drafts / ("project-%02d" % i)
            project.mkdir(parents=True)
            os.link(big, project / "draft_content.json")
        self.probe.set_value(OPTIONS_KEY, "ProjectsFormat", "REG_SZ", sz("srt"))
        self.probe.set_value(OPTIONS_KEY, "ProjectsOutputFolder", "REG_SZ",
                             sz(self.wine.host_path(self.output)))
        self.open_projects()
        rows = self.surveyed_rows()
        self.assertEqual(len(rows), 12)
        for index in range(len(rows)):
            self.probe_app("row", "--no-msgbox", self.title, str(index), "check")
        self.probe_app("click", "--no-msgbox", self.title, "#%d" % EXPORT_ID)
        self.probe_app("click", "--no-msgbox", self.title, "#%d" % CANCEL_ID)
        status = poll(lambda: self.control(STATUS_ID)["text"], lambda t: "cancelled" in t,
                      timeout=120)
        written = sorted(self.output.iterdir())
        self.assertLess(len(written), 12, status)
        self.assertFalse([p.name for p in written if p.name.startswith(".")], "a temporary file")
        if written:
            expected = self.scratch / "cli-output"
            expected.mkdir()
            self.cli("--format", "srt", "--output-dir", self.wine.host_path(expected),
                     self.wine.host_path(big))
            [whole] = list(expected.iterdir())
            for path in written:
                self.assertEqual(path.read_bytes(), whole.read_bytes(), path.name)


class PathsTest(ProjectWindowTestCase):
    """Folders chosen in Explorer: on the command line of the first start, and handed by a
    second start to the window already open."""

    def project_copy(self, name):
        folder = self.scratch / name
        shutil.copytree(FIXTURE / "8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B", folder)
        return self.wine.host_path(folder)

    def checked_folders(self):
        return [r["cells"][FOLDER] for r in self.surveyed_rows() if r["checked"]]

    def test_paths_are_added_checked_and_a_second_start_hands_its_own_over(self):
        first, second = self.project_copy("外部 一"), self.project_copy("外部 二")
        self.open_projects(args=[first])
        self.assertEqual(self.checked_folders(), [first])
        listed = len(self.rows())
        second_start = App(self.wine, self.probe, APP, self.session.logs, args=[second],
                           title=self.title)
        try:
            self.assertEqual(second_start.process.wait(30), 0, "the second start ends")
        finally:
            if second_start.process.poll() is None:
                second_start.process.kill()
            second_start.out.close()
            second_start.err.close()
        rows = poll(self.rows, lambda rows: len(rows) == listed + 1)
        self.assertEqual(len(rows), listed + 1)
        self.assertEqual(self.checked_folders(), [first, second])
        self.assertEqual(gui_test.run_logged(
            ["xwininfo", "-display", self.session.xvfb.display, "-root", "-children"],
            self.wine.env, 60)[1].count('"%s"' % self.title), 1, "one window")


class ScaleTest(ProjectWindowTestCase):
    def test_nothing_clipped_at_100_and_150_percent(self):
        for language, dpi in ((language, dpi) for language in LOCALES for dpi in (96, 144)):
            with self.subTest(language=language, dpi=dpi):
                if dpi == 96:
                    self.probe.delete(DPI_KEY, "LogPixels")
                else:
                    self.probe.set_value(DPI_KEY, "LogPixels", "REG_DWORD",
                                         struct.pack("<I", dpi))
                dump = self.open_projects(language)
                try:
                    self.surveyed_rows()
                    self.check_inside_and_apart(dump)
                    if SCREENSHOTS:
                        dump = self.probe("dump", "--no-msgbox", self.title)
                        rect = dump["window"]["rect"]
                        time.sleep(0.5)
                        self.session.screenshot().crop(
                            rect["left"], rect["top"], rect["width"], rect["height"],
                            Path(SCREENSHOTS) / ("projects-%s-%d.png" % (language, dpi)))
                finally:
                    self.app.stop()
                    self.app = None

    def check_inside_and_apart(self, dump):
        """Every top-level control within the client area, none over another, each at least as
        tall as a line of its font."""
        client = dump["window"]["client"]
        controls = [c for c in dump["controls"] if c["visible"] and c["class"] != "ComboBox"]
        for c in controls:
            r = c["rect"]
            self.assertGreaterEqual(r["left"], 0, c["class"])
            self.assertLessEqual(r["left"] + r["width"], client["width"], c)
            self.assertLessEqual(r["top"] + r["height"], client["height"], c)
            if c["font"]:
                self.assertGreaterEqual(r["height"], abs(c["font"]["height"]), c)
        for a in controls:
            for b in controls:
                if a["hwnd"] < b["hwnd"]:
                    ra, rb = a["rect"], b["rect"]
                    apart = (ra["left"] + ra["width"] <= rb["left"] or
                             rb["left"] + rb["width"] <= ra["left"] or
                             ra["top"] + ra["height"] <= rb["top"] or
                             rb["top"] + rb["height"] <= ra["top"])
                    self.assertTrue(apart, "%s overlaps %s" % (a["text"], b["text"]))


def main():
    global APP, CLI, SCREENSHOTS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="TekoraProjects.exe")
    parser.add_argument("--cli", required=True, help="tekora-export.exe")
    parser.add_argument("--probe", required=True, help="probe.exe, with probe_hook.dll beside it")
    parser.add_argument("--screenshots", help="save PNGs of the window at 100 % and 150 % here")
    parser.add_argument("--state-dir", default=str(gui_test.STATE_DIR),
                        help="where the Wine prefix is kept between runs")
    args, rest = parser.parse_known_args()
    APP, CLI = Path(args.app).resolve(), Path(args.cli).resolve()
    gui_test.PROBE = Path(args.probe).resolve()
    gui_test.STATE_DIR = Path(args.state_dir).resolve()
    SCREENSHOTS = args.screenshots
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
