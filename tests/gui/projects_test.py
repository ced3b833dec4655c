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
import json
import os
import re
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
OUTPUT_ID, CHOOSE_ID, REPLACE_ID, REFRESH_ID = 108, 109, 116, 117
ONLY_ID, WORDS_ID = 119, 121
MORE_ID, COPY_ID, PREVIEW_ID = 122, 123, 124
# The "More settings" dialog: its title, and each setting's box (more_settings.h), with the name
# the registry keeps it under (window_settings.cpp).
MORE_TITLES = {"en": "More settings", "zh": "更多设置"}
CUE_BOXES = {"--max-chars": 200, "--max-lines": 201, "--min-gap": 202, "--offset": 203,
             "--snap": 204, "--bom": 205, "--convert": 206, "--csv-raw": 207}
CUE_VALUES = {"--max-chars": "ProjectsMaxChars", "--max-lines": "ProjectsMaxLines",
              "--min-gap": "ProjectsMinGap", "--offset": "ProjectsOffset", "--snap": "ProjectsSnap",
              "--bom": "ProjectsBom", "--convert": "ProjectsConvert", "--csv-raw": "ProjectsCsvRaw"}
# The output folder's picker: the system's item dialog, its name box.
CHOOSE_TITLE, NAME_BOX_ID = "Choose the output folder", 1152
NAME, CHANGED, CAPTIONS, FORM, FOLDER, RESULT = range(6)
WAITING = "…"
PROJECT = "8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B"  # the fixture's 我的项目, three captions
# Where the English and Chinese windows differ: a column heading, the buttons and boxes, the
# forms of the fixture's projects in a user's words (the --list words for scripts on the left).
LANGUAGE_CASES = [
    ("en", {"headings": ["Name", "Last change", "Captions", "Caption form", "Folder", "Result"],
            "export": "&Export", "pair": "&Pair bilingual tracks",
            "replace": "Replace files of the same &name", "refresh": "&Refresh",
            "forms": {"encrypted": "encrypted", "json": "JianYing 5+ / CapCut",
                      "markup": "JianYing 3.x", "plain": "plain text (JianYing for Mac)",
                      "mixed": "mixed forms", "unreadable": "unreadable"}}),
    ("zh", {"headings": ["名称", "最后修改", "字幕数", "字幕形式", "文件夹", "结果"],
            "export": "导出(&E)", "pair": "双语合并(&P)", "replace": "替换同名文件(&N)",
            "refresh": "刷新(&R)",
            "forms": {"encrypted": "已加密", "json": "剪映 5 及以后 / CapCut 字幕",
                      "markup": "剪映 3.x 字幕", "plain": "纯文本（Mac 版剪映）",
                      "mixed": "多种形式混合", "unreadable": "无法读取"}}),
]
FORMS_IN_ENGLISH = LANGUAGE_CASES[0][1]["forms"]
# What the window says in each language: a project's result, a batch's summary, the list.
SAYS = {
    "en": {"written": "%s captions → %s", "summary": "%d projects: %d exported",
           "listed": "%d projects"},
    "zh": {"written": "%s 条字幕 → %s", "summary": "%d 个项目：%d 个已导出", "listed": "%d 个项目"},
}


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
        # Wine writes its own font links for Tahoma (MS Shell Dlg's face in English) when the
        # locale's code page changes, to fonts it does not have: Chinese names would be boxes.
        for face in gui_test.FONT_LINK_FACES:
            self.probe.set_value(gui_test.FONT_LINK_KEY, face, "REG_MULTI_SZ",
                                 gui_test.multi_sz(gui_test.FONT_LINK_TARGET))
        env = dict(self.wine.env, LANG=LOCALES[language], LC_ALL=LOCALES[language])
        self.app = App(self.wine, self.probe, APP, self.session.logs, args=args, env=env,
                       title=self.title)
        self.probe_app("wait", "--no-msgbox", "--timeout", str(gui_test.APP_START_TIMEOUT_MS),
                       self.title)
        return self.probe("dump", "--no-msgbox", self.title)

    @property
    def title(self):
        return TITLES[self.language]

    def listing(self):
        """The list: its rows, headings, column widths and client width."""
        return self.probe_app("rows", "--no-msgbox", self.title)

    def rows(self):
        return self.listing()["rows"]

    def surveyed_rows(self):
        """The rows once every count has been filled in by the background thread."""
        return poll(self.rows, lambda rows: rows and all(
            r["cells"][CAPTIONS] != WAITING for r in rows), timeout=30)

    def control(self, control_id):
        dump = self.probe("dump", "--no-msgbox", self.title)
        return next(c for c in flatten(dump["controls"]) if c["id"] == control_id)

    def status(self, predicate, timeout=30):
        return poll(lambda: self.control(STATUS_ID)["text"], predicate, timeout=timeout)

    def project_copy(self, name, into=None, draft_name=None):
        """A copy of the fixture's 我的项目 as the folder `name` (in the scratch folder, or
        `into`), under another name in the editor when `draft_name` is given."""
        folder = (into or self.scratch) / name
        shutil.copytree(FIXTURE / PROJECT, folder)
        if draft_name:
            (folder / "draft_meta_info.json").write_text(
                json.dumps({"draft_name": draft_name, "tm_draft_modified": 1766000000000000},
                           ensure_ascii=False), encoding="utf-8")
        return folder

    def choose(self, row_indexes):
        for index in row_indexes:
            self.probe_app("row", "--no-msgbox", self.title, str(index), "check")

    def export(self, done):
        """Clicks Export; the rows once `done(rows)` holds (a test of this export's own
        results: the click may not have been taken yet) and the export has ended."""
        self.probe_app("click", "--no-msgbox", self.title, "#%d" % EXPORT_ID)
        rows = poll(self.rows, done, timeout=30)
        self.assertTrue(done(rows), rows)
        poll(lambda: self.control(EXPORT_ID)["enabled"], bool, timeout=30)
        return rows

    def screenshot(self, name, title=None):
        """The window (or another of its windows) as it is now, with anything over it, saved
        under --screenshots."""
        rect = self.probe("dump", "--no-msgbox", title or self.title)["window"]["rect"]
        time.sleep(0.5)
        self.session.screenshot().crop(rect["left"], rect["top"], rect["width"], rect["height"],
                                       Path(SCREENSHOTS) / name)

    def files(self, folder):
        return {p.name: p.read_bytes() for p in Path(folder).iterdir()}

    @property
    def more_title(self):
        return MORE_TITLES[self.language]

    def open_more_settings(self):
        """Opens "More settings"; its controls by ID."""
        self.probe_app("click", "--no-msgbox", self.title, "#%d" % MORE_ID)
        return self.more_settings_controls()

    def more_settings_controls(self):
        dump = self.probe_app("dump", self.more_title)
        return {c["id"]: c for c in flatten(dump["controls"])}

    def give_more_settings(self, values):
        """Types each of `values` (an option's text, or a check box's state) into the open
        dialog."""
        for option, value in values.items():
            box = CUE_BOXES[option]
            if isinstance(value, bool):
                if self.more_settings_controls()[box]["checked"] != value:
                    self.probe("click", self.more_title, "#%d" % box)
            else:
                self.probe("settext", self.more_title, "#%d" % box, value)

    def close_more_settings(self, button):
        self.probe("press", self.more_title, button)
        self.probe("gone", self.more_title)

    def shaped_project(self, captions=None, name="shaped"):
        """A project of the timed draft in the draft folder; its folder."""
        project = self.drafts / name
        project.mkdir()
        (project / "draft_content.json").write_text(
            json.dumps(timed_draft(captions or SHAPED), ensure_ascii=False), encoding="utf-8")
        return project

    def select_row(self, folder):
        """Selects the row of the project in `folder` once the drafts are read; its index."""
        rows = self.surveyed_rows()
        index = next(i for i, r in enumerate(rows)
                     if r["cells"][FOLDER] == self.wine.host_path(folder))
        self.probe_app("row", "--no-msgbox", self.title, str(index), "select")
        return index

    def preview(self, done):
        """The preview's rows' cells, once `done(cells)` holds."""
        return poll(lambda: [r["cells"] for r in self.probe_app(
            "rows", "--no-msgbox", self.title, "#%d" % PREVIEW_ID)["rows"]], done, timeout=30)

    def set_values(self, values):
        for name, text in values.items():
            self.probe.set_value(OPTIONS_KEY, name, "REG_SZ", sz(text))

    def export_to(self, folder, format="srt"):
        """The format and output folder of the window's next start."""
        self.probe.set_value(OPTIONS_KEY, "ProjectsFormat", "REG_SZ", sz(format))
        self.probe.set_value(OPTIONS_KEY, "ProjectsOutputFolder", "REG_SZ", sz(folder))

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
        self.assertEqual(shown, [[name, changed, captions, FORMS_IN_ENGLISH[form], folder]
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
        advice = (ROOT / "export" / "texts" / "advice.h").read_text(encoding="utf-8")
        for index, explained in ((encrypted, True), (plain, False)):
            with self.subTest(row=rows[index]["cells"][NAME]):
                self.probe_app("row", "--no-msgbox", self.title, str(index), "select")
                text = poll(lambda: self.control(EXPLANATION_ID)["text"],
                            lambda t: bool(t) == explained, timeout=5)
                if explained:
                    self.assertTrue(text.startswith("The editor encrypted this draft"), text)
                    self.assertIn("preset", text)
                    self.assertIn("t" + text.split(" (")[0][1:], advice)

    def test_texts_follow_the_locale(self):
        for language, words in LANGUAGE_CASES:
            with self.subTest(language=language):
                self.open_projects(language)
                try:
                    rows = self.surveyed_rows()
                    texts = {c["text"] for c in flatten(self.probe(
                        "dump", "--no-msgbox", self.title)["controls"])}
                    for control in ("export", "pair", "replace", "refresh"):
                        self.assertIn(words[control], texts)
                    self.assertEqual(self.listing()["headings"], words["headings"])
                    self.assertEqual({r["cells"][FORM] for r in rows},
                                     set(words["forms"].values()))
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


def tree(folder):
    """Every file below `folder` with its bytes."""
    return {str(path): path.read_bytes() for path in sorted(Path(folder).rglob("*"))
            if path.is_file()}


def forward_slashes(path):
    return path.replace("\\", "/").lower()


# An output folder of the editor's, named in another spelling than the one the window found the
# folder by, as the editor's registry value can be: (case, language, the editor's draft folder
# value and the output folder, from the draft folder D and a project folder P added by path, as
# the window writes them; the words that say whose folder it is).
REFUSAL_CASES = [
    ("the draft folder, the editor's value in forward slashes with a trailing one", "en",
     lambda d, p: (forward_slashes(d) + "/", d), "is the draft folder"),
    ("a project in the draft folder, the editor's value in capitals", "zh",
     lambda d, p: (d.upper(), d + "\\" + PROJECT + "\\"), "就是草稿文件夹"),
    ("a project folder added by path, the output folder in capitals", "en",
     lambda d, p: (d, p.upper() + "\\"), "is the project folder"),
    ("a project folder added by path, the output folder in forward slashes", "zh",
     lambda d, p: (d, forward_slashes(p)), "就是项目文件夹"),
]
NOTHING_WRITTEN = {"en": "nothing was written", "zh": "什么也没有写"}


class OutputRefusalTest(ProjectWindowTestCase):
    """The editor's folders are never written into: the export does not start, and says why."""

    def test_editor_folders_refused_before_anything_is_written(self):
        external = self.project_copy("外部项目")
        drafts, project = self.wine.host_path(self.drafts), self.wine.host_path(external)
        for case, language, spelled, words in REFUSAL_CASES:
            with self.subTest(case=case):
                draft_value, output = spelled(drafts, project)
                self.probe.set_value(HISTORY_KEY, DRAFT_VALUE, "REG_SZ", sz(draft_value))
                self.export_to(output)
                before = tree(self.scratch)
                self.open_projects(language, args=[project])
                try:
                    rows = self.surveyed_rows()
                    self.assertEqual([r["cells"][FOLDER] for r in rows if r["checked"]],
                                     [project])
                    self.probe_app("click", "--no-msgbox", self.title, "#%d" % EXPORT_ID)
                    box = self.probe_app("text", "--msgbox", self.title)
                    self.assertEqual([i["icon"] for i in box["icons"] if i["visible"]],
                                     ["error"])
                    [text] = box["texts"]
                    if SCREENSHOTS:
                        self.screenshot("projects-refused-%s.png" % language)
                    self.assertIn(output, text)
                    self.assertIn(words, text)
                    self.assertIn(NOTHING_WRITTEN[language], text)
                    [ok] = box["buttons"]
                    self.probe("press", "--msgbox", self.title, ok)
                    self.assertEqual(self.control(STATUS_ID)["text"], text)
                    self.assertTrue(self.control(EXPORT_ID)["enabled"], "no export started")
                    self.assertEqual([r["cells"][RESULT] for r in self.rows()],
                                     [""] * len(rows))
                    self.assertEqual(tree(self.scratch), before, "nothing written")
                finally:
                    self.app.stop()
                    self.app = None

    def test_editor_folders_refused_when_chosen(self):
        external = self.project_copy("外部项目")
        drafts, project = self.wine.host_path(self.drafts), self.wine.host_path(external)
        self.probe.set_value(HISTORY_KEY, DRAFT_VALUE, "REG_SZ",
                             sz(forward_slashes(drafts) + "/"))
        self.open_projects(args=[project])
        self.surveyed_rows()
        shown = self.control(OUTPUT_ID)["text"]
        for chosen, words in ((drafts + "\\" + PROJECT, "is the draft folder"),
                              (project, "is the project folder")):
            with self.subTest(chosen=chosen):
                self.probe_app("click", "--no-msgbox", self.title, "#%d" % CHOOSE_ID)
                self.probe("settext", CHOOSE_TITLE, "#%d" % NAME_BOX_ID, chosen)
                self.probe("press", CHOOSE_TITLE, "Open")
                box = self.probe_app("text", "--msgbox", self.title)
                [text] = box["texts"]
                self.assertIn(chosen, text)
                self.assertIn(words, text)
                self.probe("press", "--msgbox", self.title, "OK")
                self.assertEqual(self.control(OUTPUT_ID)["text"], shown, "not taken")


class ExportAgainTest(ProjectWindowTestCase):
    """A second export into the same folder: numbered files, or the box that replaces them."""

    def setUp(self):
        super().setUp()
        self.export_to(self.wine.host_path(self.output))

    def captioned(self, rows):
        return [i for i, r in enumerate(rows) if r["cells"][CAPTIONS] not in ("-", "0")][:2]

    def test_exporting_again_writes_numbered_files(self):
        for language in LOCALES:
            with self.subTest(language=language):
                for path in self.output.iterdir():
                    path.unlink()
                self.open_projects(language)
                try:
                    self.export_twice(SAYS[language])
                finally:
                    self.app.stop()
                    self.app = None

    def export_twice(self, says):
        rows = self.surveyed_rows()
        chosen = self.captioned(rows)
        self.assertEqual(len(chosen), 2)
        names = {i: rows[i]["cells"][NAME] + ".srt" for i in chosen}
        numbered = {i: rows[i]["cells"][NAME] + " (2).srt" for i in chosen}
        self.choose(chosen)
        for files in (names, numbered):
            rows = self.export(lambda rows: all(
                rows[i]["cells"][RESULT] == says["written"] % (rows[i]["cells"][CAPTIONS],
                                                               files[i]) for i in chosen))
        written = self.files(self.output)
        self.assertEqual(sorted(written), sorted([*names.values(), *numbered.values()]))
        for i in chosen:
            self.assertEqual(written[numbered[i]], written[names[i]], "the same captions")
        self.status(lambda t: t == says["summary"] % (2, 2), timeout=5)
        self.probe_app("row", "--no-msgbox", self.title, str(chosen[0]), "select")
        if SCREENSHOTS:
            self.screenshot("projects-second-export-%s.png" % self.language)

    def test_replace_box_is_remembered_and_replaces(self):
        self.open_projects()
        self.surveyed_rows()
        self.assertFalse(self.control(REPLACE_ID)["checked"], "numbered files by default")
        self.probe_app("click", "--no-msgbox", self.title, "#%d" % REPLACE_ID)
        self.assertTrue(poll(lambda: self.control(REPLACE_ID)["checked"], bool, timeout=5))
        self.app.stop()
        self.open_projects()
        rows = self.surveyed_rows()
        self.assertTrue(self.control(REPLACE_ID)["checked"], "remembered")
        index = self.captioned(rows)[0]
        name = rows[index]["cells"][NAME] + ".srt"
        older = self.output / name
        self.choose([index])
        for attempt in range(2):
            older.write_bytes(b"an older file")
            self.export(lambda rows: older.read_bytes() != b"an older file" and
                        rows[index]["cells"][RESULT] == SAYS["en"]["written"] % ("3", name))
            self.assertEqual(list(self.files(self.output)), [name], "export %d" % attempt)
        expected = self.scratch / "cli-output"
        expected.mkdir()
        self.cli("--format", "srt", "--output-dir", self.wine.host_path(expected),
                 rows[index]["cells"][FOLDER])
        [captions] = self.files(expected).values()  # under a name of the minute
        self.assertEqual(self.files(self.output), {name: captions})


def kinds_draft():
    """Recognised captions with their words (a space among them, one of no length) beside a title
    typed with the text tool."""
    words = {"text": ["young", " ", "people,", "again", "now"],
             "start_time": [0, 400, 500, 900, 900], "end_time": [400, 400, 900, 900, 1500]}
    texts = [{"id": "a", "content": json.dumps({"text": "young people, again now"}),
              "type": "subtitle", "add_type": 1, "recognize_task_id": "task", "words": words},
             {"id": "b", "content": json.dumps({"text": "a title"}), "type": "text"}]
    tracks = [{"type": "text", "segments": [
                  {"material_id": "a",
                   "target_timerange": {"start": 1000000, "duration": 2000000}}]},
              {"type": "text", "segments": [
                  {"material_id": "b",
                   "target_timerange": {"start": 1200000, "duration": 3000000}}]}]
    return {"duration": 10000000, "materials": {"texts": texts}, "tracks": tracks}


class ReadChoicesTest(ProjectWindowTestCase):
    """What is read (captions, text or both) and the word timings: remembered, and written as the
    command line writes them with --only, --words and --karaoke."""
    CASES = [("captions", "none", "srt", ["--only", "captions"]),
             ("text", "none", "srt", ["--only", "text"]),
             ("all", "words", "json", ["--words"]),
             ("captions", "karaoke", "ass", ["--only", "captions", "--karaoke"]),
             ("all", "karaoke", "vtt", ["--karaoke"])]

    def setUp(self):
        super().setUp()
        self.project = self.drafts / "kinds"
        self.project.mkdir()
        (self.project / "draft_content.json").write_text(json.dumps(kinds_draft()),
                                                         encoding="utf-8")

    def choices(self, only, words, format):
        self.export_to(self.wine.host_path(self.output), format)
        self.probe.set_value(OPTIONS_KEY, "ProjectsOnly", "REG_SZ", sz(only))
        self.probe.set_value(OPTIONS_KEY, "ProjectsWords", "REG_SZ", sz(words))

    def kinds_row(self, rows):
        return next(i for i, r in enumerate(rows) if r["cells"][FOLDER].endswith("kinds"))

    def test_written_as_the_command_line_writes_them(self):
        for only, words, format, options in self.CASES:
            with self.subTest(only=only, words=words, format=format):
                for old in self.output.iterdir():
                    old.unlink()
                self.choices(only, words, format)
                self.open_projects()
                try:
                    rows = self.surveyed_rows()
                    index = self.kinds_row(rows)
                    self.choose([index])
                    self.export(lambda rows: rows[index]["cells"][RESULT])
                    expected = self.scratch / ("cli-" + "-".join([only, words, format]))
                    expected.mkdir()
                    self.cli("--format", format, *options, "--output-dir",
                             self.wine.host_path(expected), rows[index]["cells"][FOLDER])
                    self.assertEqual(self.files(self.output), self.files(expected))
                    self.assertEqual(len(self.files(self.output)), 1)
                finally:
                    self.app.stop()
                    self.app = None

    def test_karaoke_refused_for_a_format_without_it(self):
        self.choices("all", "karaoke", "srt")
        self.open_projects()
        rows = self.surveyed_rows()
        self.choose([self.kinds_row(rows)])
        self.probe_app("click", "--no-msgbox", self.title, "#%d" % EXPORT_ID)
        box = self.probe_app("text", "--msgbox", self.title)
        [text] = box["texts"]
        named = re.match(r"Karaoke is for (.*) only: ", text)
        self.assertTrue(named, text)
        self.assertEqual(set(named.group(1).split(", ")), {"ASS", "VTT", "LRC"})
        [ok] = box["buttons"]
        self.probe("press", "--msgbox", self.title, ok)
        self.assertEqual(self.control(STATUS_ID)["text"], text)
        self.assertEqual(list(self.output.iterdir()), [], "nothing written")

    def test_choices_are_remembered_and_a_format_without_times_has_no_word_timings(self):
        self.choices("all", "none", "txt")
        self.open_projects()
        self.surveyed_rows()
        self.assertFalse(self.control(WORDS_ID)["enabled"], "txt shows no times")
        self.probe_app("focus", "--no-msgbox", self.title, "#%d" % ONLY_ID)
        self.probe("key", self.title, "DOWN")
        poll(lambda: self.control(ONLY_ID)["text"], lambda text: text == "Captions only",
             timeout=5)
        self.app.stop()
        self.open_projects()
        self.assertEqual(self.control(ONLY_ID)["text"], "Captions only")


class PlaintextCopyTest(ProjectWindowTestCase):
    """An encrypted project with the editor's plaintext copy beside its draft: listed with the
    copy's date and captions, explained, and exported from the copy as the command line does."""

    def test_listed_explained_and_exported_from_the_copy(self):
        project = self.drafts / "副本项目"
        project.mkdir()
        (project / "draft_content.json").write_bytes(
            (self.drafts / "加密项目" / "draft_content.json").read_bytes())
        (project / "template-2.tmp").write_text(json.dumps(kinds_draft()), encoding="utf-8")
        self.export_to(self.wine.host_path(self.output), "srt")
        self.open_projects()
        rows = self.surveyed_rows()
        index = next(i for i, r in enumerate(rows) if r["cells"][FOLDER].endswith("副本项目"))
        listed = next(line.split("\t") for line in self.cli("--list").splitlines()
                      if line.endswith("副本项目"))
        self.assertEqual(rows[index]["cells"][CAPTIONS], listed[2])
        self.assertEqual(rows[index]["cells"][FORM], listed[3])
        self.assertTrue(listed[3].startswith("encrypted, copy of "), listed)
        self.probe_app("row", "--no-msgbox", self.title, str(index), "select")
        text = poll(lambda: self.control(EXPLANATION_ID)["text"], bool, timeout=5)
        self.assertIn("template-2.tmp", text)
        self.assertIn("plaintext copy", text)
        self.choose([index])
        self.export(lambda rows: rows[index]["cells"][RESULT])
        expected = self.scratch / "cli-output"
        expected.mkdir()
        self.cli("--format", "srt", "--output-dir", self.wine.host_path(expected),
                 rows[index]["cells"][FOLDER])
        self.assertEqual(self.files(self.output), self.files(expected))


def timed_draft(captions, fps=25.0):
    """A draft of `captions` (start and end in microseconds, text) on one text track, at `fps`."""
    texts = [{"id": "c%d" % i, "type": "text",
              "content": json.dumps({"text": text}, ensure_ascii=False)}
             for i, (_, _, text) in enumerate(captions)]
    segments = [{"material_id": "c%d" % i,
                 "target_timerange": {"start": start, "duration": end - start}}
                for i, (start, end, _) in enumerate(captions)]
    return {"fps": fps, "duration": max(end for _, end, _ in captions),
            "materials": {"texts": texts}, "tracks": [{"type": "text", "segments": segments}]}


# Captions that each cue setting changes: lines longer than eight characters, two cues closer than
# five frames at 25 a second, times between frames.
SHAPED = [(1010000, 2990000, "a first caption, long enough to wrap"),
          (3010000, 4020000, "第二条字幕也长得需要换行"),
          (4050000, 6130000, "third")]


def srt_cues(text):
    """An SRT file's cues as the preview shows them: start, end, the lines on one line."""
    cues = []
    for block in text.lstrip("\ufeff").replace("\r\n", "\n").strip().split("\n\n"):
        lines = block.split("\n")
        start, _, end = lines[1].partition(" --> ")
        cues.append([start.replace(",", "."), end.replace(",", "."), " / ".join(lines[2:])])
    return cues


class MoreSettingsTest(ProjectWindowTestCase):
    """The "More settings" dialog: each setting written as tekora-export's option writes it,
    greyed out where the command line refuses the combination, remembered, and a value the
    option parser refuses named as the dialog names it."""

    # (what the dialog is given, tekora-export's options for the same)
    CASES = [({"--max-chars": "8"}, ["--max-chars", "8"]),
             ({"--max-chars": "8", "--max-lines": "1"}, ["--max-chars", "8", "--max-lines", "1"]),
             ({"--min-gap": "5"}, ["--min-gap", "5"]),
             ({"--offset": "-500ms"}, ["--offset=-500ms"]),
             ({"--snap": True}, ["--snap"]),
             ({"--bom": True}, ["--bom"])]

    def setUp(self):
        super().setUp()
        self.project = self.shaped_project()
        self.export_to(self.wine.host_path(self.output), "srt")

    def test_each_setting_writes_the_file_as_the_command_line_option_does(self):
        self.set_values({"ProjectsReplace": "1"})
        self.open_projects()
        index = self.select_row(self.project)
        self.choose([index])
        file = self.output / "shaped.srt"
        self.export(lambda rows: file.exists() and rows[index]["cells"][RESULT])
        plain = file.read_bytes()
        given_before = {}
        for given, options in self.CASES:
            with self.subTest(given=given):
                emptied = {option: False if isinstance(value, bool) else ""
                           for option, value in given_before.items() if option not in given}
                self.open_more_settings()
                self.give_more_settings({**emptied, **given})
                self.close_more_settings("OK")
                file.unlink()
                self.export(lambda rows: file.exists() and rows[index]["cells"][RESULT])
                written = file.read_bytes()
                self.assertNotEqual(written, plain, "the setting changes the file")
                self.assertEqual(written.decode("utf-8"), self.cli(
                    "--format", "srt", *options, "--stdout", self.wine.host_path(self.project)))
                given_before = given

    def test_raw_cells_for_csv_only_as_the_command_line_writes_them(self):
        project = self.shaped_project([(0, 1000000, "=1+1"), (2000000, 3000000, "- Where?")],
                                      name="formulas")
        self.set_values({"ProjectsReplace": "1"})
        for format, offered in (("csv", True), ("srt", False)):
            with self.subTest(format=format):
                self.export_to(self.wine.host_path(self.output), format)
                self.open_projects()
                try:
                    index = self.select_row(project)
                    controls = self.open_more_settings()
                    self.assertEqual(controls[CUE_BOXES["--csv-raw"]]["enabled"], offered)
                    if not offered:
                        self.close_more_settings("Cancel")
                        continue
                    self.give_more_settings({"--csv-raw": True})
                    self.close_more_settings("OK")
                    self.choose([index])
                    file = self.output / "formulas.csv"
                    self.export(lambda rows: file.exists() and rows[index]["cells"][RESULT])
                    self.assertEqual(file.read_bytes().decode("utf-8"), self.cli(
                        "--format", "csv", "--csv-raw", "--stdout",
                        self.wine.host_path(project)))
                    self.assertNotIn("'=1+1", file.read_bytes().decode("utf-8"), "a raw cell")
                finally:
                    self.app.stop()
                    self.app = None

    def test_chinese_script_as_the_command_line_converts_it(self):
        self.set_values({"ProjectsReplace": "1", "ProjectsConvert": "s2twp",
                         "ProjectsMaxChars": "6"})
        self.open_projects()
        index = self.select_row(self.project)
        self.choose([index])
        file = self.output / "shaped.srt"
        self.export(lambda rows: file.exists() and rows[index]["cells"][RESULT])
        written = file.read_bytes().decode("utf-8")
        self.assertIn("條", written)
        self.assertEqual(written, self.cli("--format", "srt", "--convert", "s2twp", "--max-chars",
                                           "6", "--stdout", self.wine.host_path(self.project)))

    def test_greyed_out_where_the_command_line_refuses_and_remembered(self):
        self.open_projects()
        controls = self.open_more_settings()
        self.assertFalse(controls[CUE_BOXES["--max-lines"]]["enabled"], "no line length yet")
        self.assertTrue(controls[CUE_BOXES["--bom"]]["enabled"], "SRT takes a mark on request")
        given = {"--max-chars": "20", "--max-lines": "2", "--min-gap": "3", "--offset": "1s",
                 "--snap": True}
        self.give_more_settings(given)
        self.assertTrue(self.more_settings_controls()[CUE_BOXES["--max-lines"]]["enabled"])
        self.close_more_settings("OK")
        self.app.stop()
        # (format, whether the mark is offered, whether it is shown checked)
        for format, offered, checked in (("srt", True, False), ("json", False, False),
                                         ("csv", False, True)):
            with self.subTest(format=format):
                self.export_to(self.wine.host_path(self.output), format)
                self.open_projects()
                try:
                    controls = self.open_more_settings()
                    for option, value in given.items():
                        box = controls[CUE_BOXES[option]]
                        self.assertEqual(box["checked"] if isinstance(value, bool) else
                                         box["text"], value, option)
                    bom = controls[CUE_BOXES["--bom"]]
                    self.assertEqual((bom["enabled"], bom["checked"]), (offered, checked))
                    self.close_more_settings("Cancel")
                finally:
                    self.app.stop()
                    self.app = None

    def test_a_refused_value_is_named_as_the_window_names_the_setting(self):
        # (language, option, value, the message)
        cases = [("en", "--max-chars", "0",
                  "Max characters per line: '0' is not a whole number from 1"),
                 ("zh", "--offset", "soon",
                  "时间偏移：“soon”不是时间（HH:MM:SS:FF，或秒数如 3600s，或毫秒数如 -500ms）")]
        buttons = {"en": ("OK", "Cancel"), "zh": ("确定", "取消")}
        for language, option, value, message in cases:
            with self.subTest(language=language, option=option):
                self.open_projects(language)
                try:
                    self.open_more_settings()
                    self.give_more_settings({option: value})
                    ok, cancel = buttons[language]
                    self.probe("press", self.more_title, ok)
                    box = self.probe_app("text", "--msgbox", self.title)
                    self.assertEqual(box["texts"], [message])
                    self.assertEqual([i["icon"] for i in box["icons"] if i["visible"]], ["error"])
                    self.probe("press", "--msgbox", self.title, box["buttons"][0])
                    focus = self.probe("dump", self.more_title)["window"]["focus"]
                    self.assertEqual(focus["id"], CUE_BOXES[option], "the box it is about")
                    self.close_more_settings(cancel)
                    self.assertEqual(self.open_more_settings()[CUE_BOXES[option]]["text"], "",
                                     "not taken")
                    self.close_more_settings(cancel)
                finally:
                    self.app.stop()
                    self.app = None

    def test_a_refused_value_kept_from_before_stops_the_export(self):
        self.set_values({"ProjectsMaxChars": "x"})
        before = tree(self.scratch)
        self.open_projects()
        self.choose([self.select_row(self.project)])
        self.probe_app("click", "--no-msgbox", self.title, "#%d" % EXPORT_ID)
        box = self.probe_app("text", "--msgbox", self.title)
        self.assertEqual(box["texts"],
                         ["Max characters per line: 'x' is not a whole number from 1"])
        self.probe("press", "--msgbox", self.title, box["buttons"][0])
        self.assertTrue(self.control(EXPORT_ID)["enabled"], "no export started")
        self.assertEqual(tree(self.scratch), before, "nothing written")


class PreviewTest(ProjectWindowTestCase):
    """The selected project's first 500 cues beside the list, as the export with the chosen
    options writes them."""

    def read(self, cells):
        return cells and cells[0][0] != ""  # not the line that says they are being read

    def test_first_cues_are_the_srt_files(self):
        project = self.shaped_project()
        # (the settings kept, tekora-export's options for them)
        for values, options in (({}, []),
                                ({"ProjectsMaxChars": "8", "ProjectsOffset": "1s",
                                  "ProjectsSnap": "1"},
                                 ["--max-chars", "8", "--offset", "1s", "--snap"])):
            with self.subTest(options=options):
                self.probe.delete(OPTIONS_KEY)  # the case before's settings, kept at its end
                self.export_to(self.wine.host_path(self.output), "txt")
                self.set_values(values)
                self.open_projects()
                try:
                    self.select_row(project)
                    expected = srt_cues(self.cli("--format", "srt", *options, "--stdout",
                                                 self.wine.host_path(project)))
                    self.assertEqual(self.preview(self.read), expected)
                finally:
                    self.app.stop()
                    self.app = None

    def test_at_most_500_cues_and_how_many_there_are(self):
        project = self.shaped_project(
            [(i * 1000000, i * 1000000 + 500000, "字幕 %d" % i) for i in range(520)], "many")
        self.open_projects()
        self.select_row(project)
        cells = self.preview(lambda cells: len(cells) > 500)
        expected = srt_cues(self.cli("--format", "srt", "--stdout", self.wine.host_path(project)))
        self.assertEqual(cells[:500], expected[:500])
        self.assertEqual(len(cells), 501)
        self.assertEqual(cells[500][:2], ["", ""])
        self.assertIn("first 500 of 520", cells[500][2])


class CopyTest(ProjectWindowTestCase):
    """Copy puts the selected project's file, in the chosen format and options, on the clipboard
    as text: what tekora-export --stdout writes for the same, without a byte-order mark."""

    # (format, the settings kept, tekora-export's options for them)
    CASES = [("srt", {}, []),
             ("csv", {}, []),
             ("vtt", {"ProjectsMaxChars": "8", "ProjectsSnap": "1"},
              ["--max-chars", "8", "--snap"]),
             ("txt", {"ProjectsBom": "1"}, ["--bom"])]

    def test_the_clipboard_holds_what_stdout_gives(self):
        project = self.shaped_project()
        for format, values, options in self.CASES:
            with self.subTest(format=format, options=options):
                self.probe.delete(OPTIONS_KEY)  # the case before's settings, kept at its end
                self.export_to(self.wine.host_path(self.output), format)
                self.set_values(values)
                self.open_projects()
                try:
                    self.surveyed_rows()
                    self.probe_app("click", "--no-msgbox", self.title, "#%d" % COPY_ID)
                    self.status(lambda t: t.startswith("Select the project"), timeout=5)
                    self.select_row(project)
                    self.probe_app("click", "--no-msgbox", self.title, "#%d" % COPY_ID)
                    status = self.status(lambda t: "copied" in t)
                    self.assertEqual(status, "3 captions of shaped copied as %s" % format.upper())
                    expected = self.cli("--format", format, *options, "--stdout",
                                        self.wine.host_path(project))
                    self.assertEqual(self.probe("clipboard")["text"], expected.lstrip("\ufeff"))
                finally:
                    self.app.stop()
                    self.app = None


class ResultTest(ProjectWindowTestCase):
    """A result longer than its column: the column takes what the window's width leaves, and the
    line under the list shows it whole with the file's whole path."""

    LONG_NAME = "第一季第十二集：" + "一个很长很长的项目名称，" * 4 + "and its English title, as long"

    def test_whole_result_under_the_list_and_the_column_filling_the_width(self):
        self.project_copy("long", into=self.drafts, draft_name=self.LONG_NAME)
        self.export_to(self.wine.host_path(self.output))
        file = self.output / (self.LONG_NAME + ".srt")
        for language in LOCALES:
            with self.subTest(language=language):
                if file.exists():
                    file.unlink()
                self.open_projects(language)
                try:
                    self.check_long_result(SAYS[language]["written"] % ("3", file.name),
                                           self.wine.host_path(file))
                finally:
                    self.app.stop()
                    self.app = None

    def check_long_result(self, result, path):
        rows = self.surveyed_rows()
        index = next(i for i, r in enumerate(rows) if r["cells"][NAME] == self.LONG_NAME)
        self.choose([index])
        self.export(lambda rows: rows[index]["cells"][RESULT] == result)
        self.probe_app("row", "--no-msgbox", self.title, str(index), "select")
        explained = poll(lambda: self.control(EXPLANATION_ID)["text"], bool, timeout=5)
        self.assertEqual(explained, result + "\r\n" + path)
        if SCREENSHOTS:
            self.screenshot("projects-long-result-%s.png" % self.language)
        rect = self.probe("dump", "--no-msgbox", self.title)["window"]["rect"]
        inside = self.listing()["client_width"]
        widths = []
        for wider in (0, 240):
            self.probe_app("resize", self.title, str(rect["width"] + wider), str(rect["height"]))
            # The window may take its new size after the probe has asked for it.
            listing = poll(self.listing, lambda shown: shown["client_width"] == inside + wider
                           and sum(shown["widths"]) == shown["client_width"], timeout=5)
            self.assertEqual(listing["client_width"], inside + wider)
            self.assertEqual(sum(listing["widths"]), listing["client_width"], wider)
            widths.append(listing["widths"])
        self.assertEqual(widths[1][:RESULT], widths[0][:RESULT], "only the result widens")
        self.assertEqual(widths[1][RESULT] - widths[0][RESULT], 240)


class RefreshTest(ProjectWindowTestCase):
    """F5 and the button read the draft folders again: projects gone leave the list, new ones
    come in; a project still there keeps its check and its result, a path added by the user
    stays while it is there."""

    def folders(self):
        return {r["cells"][FOLDER]: r for r in self.surveyed_rows()}

    def test_refresh_reads_the_draft_folders_again(self):
        kept, dropped = self.project_copy("外部 留下"), self.project_copy("外部 删除")
        self.export_to(self.wine.host_path(self.output))
        self.open_projects(args=[self.wine.host_path(kept), self.wine.host_path(dropped)])
        rows = self.surveyed_rows()
        mine = next(i for i, r in enumerate(rows) if r["cells"][NAME] == "我的项目")
        self.choose([mine])
        self.export(lambda rows: all(r["cells"][RESULT] for r in rows if r["checked"]))
        exported = {folder: r for folder, r in self.folders().items() if r["checked"]}
        self.assertEqual(len(exported), 3)
        host = self.wine.host_path
        # (how, the change on disk, the folders that leave the list, those that come in)
        steps = [
            ("F5", lambda: (shutil.rmtree(self.drafts / "timeline-project"),
                            shutil.rmtree(dropped),
                            self.project_copy("新项目", into=self.drafts, draft_name="新项目")),
             {host(self.drafts / "timeline-project"), host(dropped)},
             {host(self.drafts / "新项目")}),
            ("button", lambda: shutil.rmtree(self.drafts / "unlisted"),
             {host(self.drafts / "unlisted")}, set()),
        ]
        for how, change, gone, new in steps:
            with self.subTest(how=how):
                before = self.folders()
                change()
                if how == "F5":
                    self.probe_app("key", self.title, "F5")
                else:
                    self.probe_app("click", "--no-msgbox", self.title, "#%d" % REFRESH_ID)
                after = poll(self.folders, lambda f: set(f) != set(before), timeout=10)
                self.assertEqual(set(after), set(before) - gone | new)
                self.assertEqual(after[host(self.drafts / "新项目")]["cells"][CAPTIONS], "3",
                                 "the new project read")
                for folder in gone:
                    exported.pop(folder, None)
                for folder, row in exported.items():
                    self.assertTrue(after[folder]["checked"], folder)
                    self.assertEqual(after[folder]["cells"][RESULT], row["cells"][RESULT])
                self.status(lambda t: t == SAYS["en"]["listed"] % len(after), timeout=5)


class KeyboardTest(ProjectWindowTestCase):
    # Control IDs in the order Tab visits them; Cancel is disabled while nothing is exported.
    TAB_ORDER = [101, 102, REFRESH_ID, 103, PREVIEW_ID, 106, 115, MORE_ID, ONLY_ID, WORDS_ID, 108,
                 109, REPLACE_ID, 110, 112, COPY_ID]

    def test_tab_visits_every_control_in_order(self):
        self.export_to(self.wine.host_path(self.output), "srt")  # a format with word timings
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
    """Cancel during an export: the run stops between projects, and every file there is whole.
    Closing while the drafts are read and one previewed: the reading stops, and the program ends
    at once."""

    def big_projects(self):
        """Twelve projects of a large draft in the draft folder; the draft."""
        big = self.scratch / "big.json"
        subprocess.run([sys.executable, str(ROOT / "bench" / "gen_draft.py"), "--texts", "20000",
                        "--size-mb", "24", "--seed", "3", "-o", str(big)], check=True,
                       stdout=subprocess.DEVNULL)
        shutil.rmtree(self.drafts)
        for i in range(12):
            project = self.drafts / ("project-%02d" % i)
            project.mkdir(parents=True)
            os.link(big, project / "draft_content.json")
        return big

    def test_closing_while_the_drafts_are_read(self):
        self.big_projects()
        self.open_projects()
        self.assertIn(WAITING, [r["cells"][CAPTIONS] for r in self.rows()], "still reading")
        # A preview of a large draft being read too: its thread ends with the window's.
        self.probe_app("row", "--no-msgbox", self.title, "0", "select")
        closed = time.monotonic()
        self.probe("close", "--no-msgbox", self.title)
        self.assertEqual(self.app.process.wait(30), 0, self.app.state())
        self.assertLess(time.monotonic() - closed, 10)

    def test_cancel_leaves_only_whole_files(self):
        big = self.big_projects()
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
        return self.wine.host_path(super().project_copy(name))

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
        """The window with a project's preview, and its "More settings" dialog."""
        for language, dpi in ((language, dpi) for language in LOCALES for dpi in (96, 144)):
            with self.subTest(language=language, dpi=dpi):
                if dpi == 96:
                    self.probe.delete(DPI_KEY, "LogPixels")
                else:
                    self.probe.set_value(DPI_KEY, "LogPixels", "REG_DWORD",
                                         struct.pack("<I", dpi))
                self.open_projects(language)
                try:
                    self.select_row(self.drafts / PROJECT)
                    self.preview(lambda cells: len(cells) == 3)
                    self.check_inside_and_apart(self.probe("dump", "--no-msgbox", self.title))
                    if SCREENSHOTS:
                        self.screenshot("projects-%s-%d.png" % (language, dpi))
                    self.open_more_settings()
                    self.check_inside_and_apart(self.probe("dump", self.more_title))
                    if SCREENSHOTS:
                        self.screenshot("projects-more-settings-%s-%d.png" % (language, dpi),
                                        self.more_title)
                    self.close_more_settings({"en": "Cancel", "zh": "取消"}[language])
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
