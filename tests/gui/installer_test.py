#!/usr/bin/env python3
"""The installer's pages as a user clicks through them, under Wine on a virtual X display, in
Chinese and in English.

Run: installer_test.py --installer PATH/Tekora-...-setup.exe --probe PATH/probe.exe
         [--screenshots DIR] [unittest args]

The same machinery as gui_test.py (its Wine prefix, Xvfb and probe.exe). Each case installs
Tekora by its pages in one language: every page's text names the button the page has and shows
whole, the finish page offers to start the project window and does, and the Start menu names
both windows in that language. A silent uninstall follows. --screenshots saves each page there
(installer-finish-zh.png, installer-licence-en.png...).
"""
import argparse
import re
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import gui_test  # noqa: E402
from gui_test import App, flatten, poll  # noqa: E402

INSTALLER = SCREENSHOTS = None
VERSION = re.compile(r"^Tekora-([0-9.]+)-windows")
LOCALES = {"en": "en_US.UTF-8", "zh": "zh_CN.UTF-8"}
# NSIS's button that goes on: Next, I Agree, Install, Finish. (The installer's window, a dialog
# with texts and push buttons, is one the probe's --no-msgbox would pass over.)
GO_ON = "#1"
PAGE_TIMEOUT = 120  # seconds: the installation page copies and writes everything
SETTLING = 5  # seconds a page's texts may take to be made after its buttons are labelled
# The pages a user clicks through, as the screenshots are named.
PAGES = ["welcome", "licence", "folder", "finish"]
# By language: the installer's caption after "Tekora <version>"; the button that goes on, page by
# page, as NSIS labels it; the project window's title, which the finish page's check box names;
# the Start menu's shortcuts and the program each starts.
LANGUAGES = {
    "en": {
        "caption": "Setup",
        "pages": ["&Next >", "I &Agree", "&Install", "&Finish"],
        "projects": "Tekora Projects",
        "start_menu": {"Tekora Projects.lnk": "TekoraProjects.exe",
                       "Tekora (early JianYing bracketed captions).lnk": "Tekora.exe"},
    },
    "zh": {
        "caption": "安装",
        "pages": ["下一步(&N) >", "我接受(&I)", "安装(&I)", "完成(&F)"],
        "projects": "Tekora 项目",
        "start_menu": {"Tekora 项目.lnk": "TekoraProjects.exe",
                       "Tekora（早期剪映方括号字幕）.lnk": "Tekora.exe"},
    },
}


def setUpModule():
    gui_test.setUpModule()


def tearDownModule():
    gui_test.tearDownModule()


def shown_texts(dump):
    return [c for c in flatten(dump["controls"])
            if c["class"].lower() == "static" and c["visible"] and c["text"]]


def label(button_text):
    """A button's label as a page's text names it: without its & mark and arrow."""
    return button_text.replace("&", "").strip("<> ")


class InstallerTest(gui_test.WindowTestCase):
    def setUp(self):
        super().setUp()
        self.wine = self.session.wine
        self.install_dir = self.folder("LOCALAPPDATA", "Programs", "Tekora")
        self.start_menu = self.folder("APPDATA", "Microsoft", "Windows", "Start Menu", "Programs")
        self.uninstall()  # what a run that stopped halfway left

    def folder(self, variable, *parts):
        status, out, _ = self.wine.command("cmd", "/c", "echo", "%" + variable + "%")
        self.assertEqual(status, 0, out)
        return self.wine.unix_path("\\".join([out.strip(), *parts]))

    def uninstall(self):
        uninstaller = self.install_dir / "Uninstall.exe"
        if uninstaller.exists():
            self.wine.command(uninstaller, "/S")
            poll(lambda: self.install_dir.exists(), lambda there: not there, timeout=60)
        self.assertFalse(self.install_dir.exists(), "Tekora stays installed")

    def check_installation(self, language):
        words = LANGUAGES[language]
        env = dict(self.wine.env, LANG=LOCALES[language], LC_ALL=LOCALES[language])
        title = "Tekora %s %s" % (VERSION.search(INSTALLER.name).group(1), words["caption"])
        self.app = App(self.wine, self.probe, INSTALLER, self.session.logs, env=env, title=title)
        self.addCleanup(self.uninstall)
        # By its handle from here on: each page adds its own name to the window's caption.
        found = self.probe_app("wait", "--timeout", str(gui_test.APP_START_TIMEOUT_MS), title)
        self.app.title = self.window = "hwnd:" + found["hwnd"]
        for name, button in zip(PAGES, words["pages"]):
            page = self.page_with(button)
            texts = shown_texts(page)
            self.assertTrue(any(label(button) in c["text"] for c in texts),
                            "no text of the page names %r: %r"
                            % (label(button), [c["text"] for c in texts]))
            for text in texts:  # shown whole, not cut off at the control's bottom
                self.assertLessEqual(text["text_height"], text["rect"]["height"], text["text"])
            if SCREENSHOTS:
                rect = page["window"]["rect"]
                self.session.screenshot().crop(
                    rect["left"], rect["top"], rect["width"], rect["height"],
                    SCREENSHOTS / ("installer-%s-%s.png" % (name, language)))
            if button != words["pages"][-1]:
                self.probe_app("press", self.window, GO_ON)

        # The finish page offers to start the project window, checked.
        boxes = [c for c in flatten(page["controls"]) if c["class"].lower() == "button" and
                 c["id"] != 1 and c["visible"]]
        runs = [c for c in boxes if words["projects"] in c["text"]]
        self.assertEqual(len(runs), 1, "no check box starts %s: %r"
                         % (words["projects"], [c["text"] for c in boxes]))
        self.assertTrue(runs[0]["checked"], "starting the project window is the default")
        self.probe_app("press", self.window, GO_ON)
        self.probe("gone", "--timeout", "30000", self.window)
        projects = self.probe("wait", "--no-msgbox", "--timeout", "30000", words["projects"])
        # Closed, and its process ended: the uninstaller cannot remove a running program.
        self.probe("close", "--no-msgbox", "hwnd:" + projects["hwnd"])
        self.probe("ended", "--timeout", "30000", str(projects["pid"]))

        shortcuts = {p.name: p.read_bytes() for p in self.start_menu.glob("*.lnk")}
        self.assertLessEqual(set(words["start_menu"]), set(shortcuts), "the Start menu")
        for name, program in words["start_menu"].items():
            self.assertIn(program.encode("utf-16-le"), shortcuts[name], name)

    def page_with(self, button):
        """The installer's window once its going-on button reads `button`, enabled, and the page
        looks settled: NSIS labels the buttons before it makes the page's controls and gives
        them their fonts, so the texts are read again for a moment until they name the button
        and fit (the caller's checks then say what is wrong with the last look)."""
        def going_on(dump):
            return [c for c in flatten(dump["controls"]) if c["id"] == 1 and
                    c["class"].lower() == "button" and c["text"] == button and c["enabled"]]

        def settled(dump):
            texts = shown_texts(dump)
            return (any(label(button) in c["text"] for c in texts) and
                    all(c["text_height"] <= c["rect"]["height"] for c in texts))
        dump = poll(lambda: self.probe_app("dump", self.window),
                    going_on, timeout=PAGE_TIMEOUT)
        self.assertTrue(going_on(dump), "no page with %r (%s)" % (button, self.app.state()))
        return poll(lambda: self.probe_app("dump", self.window), settled, timeout=SETTLING)

    def test_in_english(self):
        self.check_installation("en")

    def test_in_chinese(self):
        self.check_installation("zh")


def main():
    global INSTALLER, SCREENSHOTS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--installer", required=True, help="Tekora-<version>-windows-x64-setup.exe")
    parser.add_argument("--probe", required=True, help="probe.exe, with probe_hook.dll beside it")
    parser.add_argument("--screenshots", help="save PNGs of the pages here")
    parser.add_argument("--state-dir", default=str(gui_test.STATE_DIR),
                        help="where the Wine prefix is kept between runs")
    args, rest = parser.parse_known_args()
    INSTALLER = Path(args.installer).resolve()
    gui_test.PROBE = Path(args.probe).resolve()
    gui_test.STATE_DIR = Path(args.state_dir).resolve()
    SCREENSHOTS = Path(args.screenshots).resolve() if args.screenshots else None
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
