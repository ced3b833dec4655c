#!/usr/bin/env python3
"""Tests of Tekora's main window as a user sees it: Tekora.exe under Wine on a virtual X display.

Run: gui_test.py --app PATH/Tekora.exe --probe PATH/probe.exe [--screenshot PNG] [unittest args]

The suite starts Xvfb, keeps a Wine prefix of its own under build/wine-gui/ (its own HOME, the
UI fonts linked to a CJK font; remade when the stamp below changes), and for each case writes the
registry, starts the program, waits for its window and looks at it with probe.exe, which reads
and drives another process's windows with window messages. --screenshot saves a picture of the
window (with its caption) for the README.
"""
import argparse
import ctypes
import fcntl
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from captured_run import run_captured  # noqa: E402  (tests/, above this folder)

ROOT = Path(__file__).resolve().parents[2]
APP = None
PROBE = None
SCREENSHOT = None
STATE_DIR = ROOT / "build" / "wine-gui"

TITLE = "Tekora"
CLIENT_SIZE = (628, 580)
START_LINE = "程序启动成功!\r\n"
HISTORY_KEY = r"HKCU\SOFTWARE\Bytedance\JianyingPro\GlobalSettings\History"
DRAFT_VALUE = "currentCustomDraftPath"
DPI_KEY = r"HKCU\Control Panel\Desktop"
# ThemeActive here: "1" (Wine's own) draws with visual styles, "0" without, for programs started
# afterwards.
THEME_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager"
FONT_LINK_KEY = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink"
FONT_LINK_FACES = ("Segoe UI", "Tahoma", "MS Shell Dlg", "MS Shell Dlg 2")
FONT_LINK_TARGET = "NotoSansCJK-Regular.ttc,Noto Sans CJK SC"
CJK_FONT = Path("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
MARLETT = Path("/usr/share/wine/fonts/marlett.ttf")
# Bump when the prefix's contents change: a cached prefix with another stamp is made anew.
PREFIX_LAYOUT = 1

WINE_TIMEOUT = 60  # seconds, for any one wine command
APP_START_TIMEOUT_MS = 30000  # the first start of a process in a fresh prefix is slow


class ProbeError(AssertionError):
    pass


def run_logged(command, env, timeout, cwd=None):
    """(status, stdout, stderr) of a command; status None when it timed out."""
    return run_captured(command, env=env, timeout=timeout, cwd=cwd, errors="replace")


# ---------------------------------------------------------------------------------------------
# Pictures

class Picture:
    """A picture file, read and cut with ImageMagick."""

    def __init__(self, path):
        self.path = Path(path)

    def crop(self, left, top, width, height, path):
        """The part of the picture in that rectangle (cut at the picture's edges), saved as a PNG
        at `path`."""
        if left < 0:
            width, left = width + left, 0
        if top < 0:
            height, top = height + top, 0
        Path(path).parent.mkdir(parents=True, exist_ok=True)
        geometry = "%dx%d+%d+%d" % (width, height, left, top)
        subprocess.run(["convert", str(self.path), "-crop", geometry, "+repage",
                        "png:" + str(path)], check=True, stdin=subprocess.DEVNULL)
        return Picture(path)

    def ink(self, threshold=96):
        """The set of (x, y) whose colour differs from the picture's commonest colour by more than
        `threshold` (summed over the channels): the text or drawing on a plain background."""
        size = subprocess.run(["identify", "-format", "%w %h", str(self.path)], check=True,
                              capture_output=True, text=True).stdout
        width = int(size.split()[0])
        pixels = subprocess.run(["convert", str(self.path), "-depth", "8", "rgb:-"], check=True,
                                capture_output=True).stdout
        colours = [pixels[i:i + 3] for i in range(0, len(pixels), 3)]
        counts = {}
        for colour in colours:
            counts[colour] = counts.get(colour, 0) + 1
        background = max(counts, key=counts.get) if counts else b"\0\0\0"
        return {(i % width, i // width) for i, colour in enumerate(colours)
                if sum(abs(a - b) for a, b in zip(colour, background)) > threshold}


def ink_box(points):
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    return min(xs), min(ys), max(xs), max(ys)


def normalised(points):
    """The ink moved to the origin, to compare two texts' shapes."""
    left, top, _, _ = ink_box(points)
    return {(x - left, y - top) for x, y in points}


# ---------------------------------------------------------------------------------------------
# The virtual display, the Wine prefix and the programs in it

def die_with_parent():
    """In a child process: end it when the suite ends, even killed (Linux's PR_SET_PDEATHSIG)."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


class Xvfb:
    def __init__(self, width=1280, height=1024):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp"],
            pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 30
        os.set_blocking(read, False)
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            try:
                piece = os.read(read, 16)
                if not piece:
                    break
                number += piece
            except BlockingIOError:
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
        os.close(read)
        if not number.strip().isdigit():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.strip().decode()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


class Wine:
    """A Wine prefix of the suite's own, with its own HOME, on the given display."""

    def __init__(self, state_dir, display):
        self.state_dir = Path(state_dir)
        self.prefix = self.state_dir / "prefix"
        self.home = self.state_dir / "home"
        self.env = dict(os.environ)
        for name in ("WINEARCH", "WINELOADER", "WINESERVER"):
            self.env.pop(name, None)
        self.env.update({
            "WINEPREFIX": str(self.prefix),
            "HOME": str(self.home),
            "DISPLAY": display,
            "WINEDEBUG": "-all",
            # No Mono or Gecko prompts; no menu entries or file associations on the host.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            # Arguments and the programs' own texts go through UTF-8 on this side.
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        self.env.pop("XDG_CONFIG_HOME", None)
        self.env.pop("XDG_DESKTOP_DIR", None)

    def command(self, *args, timeout=WINE_TIMEOUT):
        return run_logged(["wine", *map(str, args)], self.env, timeout)

    def stamp(self):
        _, version, _ = run_logged(["wine", "--version"], self.env, WINE_TIMEOUT)
        return json.dumps({"layout": PREFIX_LAYOUT, "wine": version.strip(),
                           "font_link": [FONT_LINK_FACES, FONT_LINK_TARGET]})

    def prepare(self, probe):
        """Makes the prefix unless one with the same stamp is there."""
        stamp_file = self.state_dir / "stamp"
        stamp = self.stamp()
        if stamp_file.exists() and stamp_file.read_text() == stamp and self.prefix.is_dir():
            return
        shutil.rmtree(self.state_dir / "prefix", ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)
        self.home.mkdir(parents=True)
        status, out, err = run_logged(["wineboot", "--init"], self.env, 300)
        if status != 0:
            raise RuntimeError("wineboot failed (%s): %s%s" % (status, out, err))
        for face in FONT_LINK_FACES:
            probe.set_value(FONT_LINK_KEY, face, "REG_MULTI_SZ", multi_sz(FONT_LINK_TARGET))
        # Wine draws the frame and caption itself, as Windows would: there is no window manager.
        probe.set_value(r"HKCU\Software\Wine\X11 Driver", "Decorated", "REG_SZ", sz("N"))
        # The caption buttons' symbols: Debian's Wine does not find its own Marlett otherwise.
        if MARLETT.exists():
            shutil.copy(MARLETT, self.prefix / "drive_c" / "windows" / "Fonts" / MARLETT.name)
        self.stop_server()  # writes the registry to disk
        stamp_file.write_text(stamp)

    def start_server(self):
        """A wineserver that outlives each program, so the next one starts quickly; it ends by
        itself half a minute after the last, should this run be killed."""
        subprocess.call(["wineserver", "-p30"], env=self.env, stdin=subprocess.DEVNULL,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=WINE_TIMEOUT)

    def stop_server(self):
        run_logged(["wineserver", "-k"], self.env, WINE_TIMEOUT)
        run_logged(["wineserver", "-w"], self.env, WINE_TIMEOUT)

    def host_path(self, path):
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    def unix_path(self, windows_path):
        """Where a path of the C: or Z: drive is on this machine."""
        drive, _, rest = windows_path.partition(":")
        roots = {"C": self.prefix / "drive_c", "Z": Path("/")}
        if drive.upper() not in roots or not rest.startswith("\\"):
            raise ValueError("not a path of C: or Z:: %r" % windows_path)
        return roots[drive.upper()].joinpath(*[part for part in rest.split("\\") if part])


def sz(text):
    """REG_SZ data: UTF-16LE with its terminating NUL."""
    return (text + "\0").encode("utf-16-le")


def multi_sz(*texts):
    return ("".join(t + "\0" for t in texts) + "\0").encode("utf-16-le")


class Probe:
    def __init__(self, wine, path):
        self.wine, self.path = wine, path

    def __call__(self, *args, timeout=WINE_TIMEOUT):
        status, out, err = self.wine.command(self.path, *args, timeout=timeout)
        if status not in (0, None) and not out and not err:
            # Seen once in about two thousand runs: the probe ended with status 1 before it said
            # anything. Asked again; a command it had carried out after all would show twice
            # (a second press finds no dialog, a second click adds log lines).
            status, out, err = self.wine.command(self.path, *args, timeout=timeout)
        try:
            answer = json.loads(out.strip().splitlines()[-1]) if out.strip() else None
        except json.JSONDecodeError:
            answer = None
        if status != 0 or not isinstance(answer, dict):
            message = answer.get("error") if isinstance(answer, dict) else None
            raise ProbeError("probe %s: %s" % (" ".join(map(str, args)),
                                               message or "status %s, %r %r" % (status, out, err)))
        return answer

    def set_value(self, key, name, kind, data):
        return self("setreg", key, name, kind, data.hex())

    def delete(self, key, name=None):
        return self("delreg", key, *([name] if name is not None else []))


class App:
    """The program under test, started in the prefix; stopped whatever happens."""

    def __init__(self, wine, probe, path, log_dir, args=(), env=None, title=None):
        self.wine, self.probe, self.name = wine, probe, Path(path).name
        self.title = title or TITLE
        self.out = open(Path(log_dir) / "app.stdout", "wb")
        self.err = open(Path(log_dir) / "app.stderr", "wb")
        # Started in the prefix's C: drive: a file the program writes relative to the current
        # drive stays inside the prefix.
        self.process = subprocess.Popen(["wine", str(path), *map(str, args)],
                                        env=env or wine.env, stdin=subprocess.DEVNULL,
                                        stdout=self.out, stderr=self.err,
                                        cwd=wine.prefix / "drive_c")

    def state(self):
        """Whether it still runs, else its exit status and the end of what it wrote."""
        if self.process.poll() is None:
            return "%s is running" % self.name
        self.err.flush()
        tail = Path(self.err.name).read_bytes()[-2000:].decode("utf-8", "replace")
        return "%s exited with status %s; stderr: %s" % (self.name, self.process.returncode, tail)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.probe("close", "--no-msgbox", "--timeout", "0", self.title)
                self.process.wait(5)
            except (ProbeError, subprocess.TimeoutExpired):
                pass
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.out.close()
        self.err.close()
        # Its windows go with it; make sure before the next case looks for one.
        self.probe("gone", "--timeout", "10000", self.title)


# ---------------------------------------------------------------------------------------------
# What the window must look like

class Control:
    def __init__(self, name, cls, left, top, width, height, text, font, exact_size=True,
                 enabled=True, tabstop=None, styles=(), not_styles=(), docked=False):
        self.name, self.cls, self.text, self.docked = name, cls, text, docked
        self.left, self.top, self.width, self.height = left, top, width, height
        self.font, self.exact_size, self.enabled, self.tabstop = font, exact_size, enabled, tabstop
        self.styles, self.not_styles = set(styles), set(not_styles)


SEGOE = "Segoe UI"
DESKTOP = object()   # the text is the desktop folder's path
ANY = object()       # the text is checked elsewhere
CONTROLS = [
    Control("Label1", "Static", 64, 107, 513, 28, "Tekora是将剪影的字幕、语音转文字的内容变成纯文本",
            (SEGOE, -20), exact_size=False),
    Control("Label2", "Static", 17, 143, 88, 31, "字幕位置：", (SEGOE, -17), exact_size=False,
            styles={"SS_CENTER", "SS_CENTERIMAGE"}),
    Control("inputEdit", "Edit", 105, 143, 368, 31, ANY, (SEGOE, -17), enabled=False,
            not_styles={"ES_MULTILINE"}),
    Control("opendraftBT", "Button", 481, 143, 118, 38, "选择字幕文件", (SEGOE, -17), tabstop=True),
    Control("Label3", "Static", 17, 203, 88, 32, "输出路径：", (SEGOE, -17), exact_size=False,
            styles={"SS_CENTER", "SS_CENTERIMAGE"}),
    Control("outputEdit", "Edit", 105, 204, 368, 31, DESKTOP, (SEGOE, -17), enabled=False,
            not_styles={"ES_MULTILINE"}),
    Control("outputBT", "Button", 481, 201, 118, 38, "选择输出目录", (SEGOE, -17), tabstop=True),
    Control("Button2", "Button", 208, 243, 161, 41, "解析字幕文件", (SEGOE, -20), tabstop=True),
    Control("LinkLabel1", "SysLink", 17, 302, 123, 27, "<a>Volmeri网站下载</a>", (SEGOE, -17),
            exact_size=False, tabstop=False),
    Control("mmo1", "Edit", 0, 344, 628, 217, START_LINE, (SEGOE, -17), enabled=False,
            styles={"ES_MULTILINE", "WS_VSCROLL"}),
    # Along the bottom of the client area, as high as it makes itself (about 19).
    Control("StatusBar1", "msctls_statusbar32", 0, 561, 628, 19, "", None, exact_size=False,
            docked=True),
]
# Sizes that the control picks itself (to fit its text) are checked to within this share.
LOOSE_SIZE = 0.25
TAB_ORDER = ["选择字幕文件", "解析字幕文件", "选择输出目录", "选择字幕文件"]


def flatten(controls):
    for control in controls:
        yield control
        yield from flatten(control["children"])


def find_controls(dump):
    """Each row of CONTROLS with the control of the dump that stands for it: one of its class
    with its text if there is one, else the one of its class nearest to where it should be."""
    controls = [c for c in flatten(dump["controls"])]
    found, taken = {}, set()
    for row in CONTROLS:
        for control in controls:
            if (control["class"].lower() == row.cls.lower() and isinstance(row.text, str)
                    and row.text and control["text"] == row.text and control["hwnd"] not in taken):
                found[row.name] = control
                taken.add(control["hwnd"])
                break
    for row in CONTROLS:
        if row.name in found:
            continue
        candidates = [c for c in controls
                      if c["class"].lower() == row.cls.lower() and c["hwnd"] not in taken]
        if candidates:
            control = min(candidates, key=lambda c: abs(c["rect"]["left"] - row.left)
                          + abs(c["rect"]["top"] - row.top))
            found[row.name] = control
            taken.add(control["hwnd"])
    return found


# ---------------------------------------------------------------------------------------------
# The suite

class Session:
    """Xvfb, the prefix and its wineserver: made once for the run."""

    def __init__(self):
        STATE_DIR.mkdir(parents=True, exist_ok=True)
        self.lock = open(STATE_DIR / "lock", "w")
        deadline = time.monotonic() + 600
        while True:
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise RuntimeError("another run holds %s" % (STATE_DIR / "lock"))
                time.sleep(1)
        self.logs = Path(tempfile.mkdtemp(prefix="tekora-gui-"))
        self.xvfb = Xvfb()
        try:
            self.wine = Wine(STATE_DIR, self.xvfb.display)
            self.probe = Probe(self.wine, PROBE)
            self.wine.prepare(self.probe)
            self.wine.start_server()
            self.info = self.probe("info")
        except BaseException:
            self.close()
            raise

    def screenshot(self):
        path = self.logs / "screen.png"
        status, out, err = run_logged(["import", "-display", self.xvfb.display, "-window", "root",
                                       "png:" + str(path)], self.wine.env, 60)
        if status != 0:
            raise RuntimeError("import failed: %s %s" % (out, err))
        return Picture(path)

    def x_windows(self, name):
        """(width, height, left, top) of each top-level X window with that name."""
        _, out, _ = run_logged(["xwininfo", "-display", self.xvfb.display, "-root", "-children"],
                               self.wine.env, 60)
        pattern = re.compile(r'^\s*0x[0-9a-f]+ "%s": .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)'
                             % re.escape(name), re.M)
        return [tuple(map(int, m.groups())) for m in pattern.finditer(out)]

    def close(self):
        if hasattr(self, "wine"):
            self.wine.stop_server()
        self.xvfb.stop()
        shutil.rmtree(self.logs, ignore_errors=True)
        self.lock.close()


SESSION = None


def setUpModule():
    global SESSION
    for tool in ("Xvfb", "wine", "wineserver", "import", "xwininfo"):
        if not shutil.which(tool):
            raise RuntimeError("%s is missing: scripts/install-deps.sh windows installs it" % tool)
    if not CJK_FONT.exists():
        raise RuntimeError("%s is missing (package fonts-noto-cjk)" % CJK_FONT)
    SESSION = Session()


def tearDownModule():
    if SESSION:
        SESSION.close()


class WindowTestCase(unittest.TestCase):
    """Each case starts Tekora afresh with the registry it needs and stops it at the end."""

    def setUp(self):
        self.session = SESSION
        self.probe = SESSION.probe
        self.app = None
        self.probe.delete(HISTORY_KEY)
        self.probe.delete(DPI_KEY, "LogPixels")
        self.probe.set_value(THEME_KEY, "ThemeActive", "REG_SZ", sz("1"))

    def tearDown(self):
        if self.app:
            self.app.stop()

    def start(self):
        self.app = App(self.session.wine, self.probe, APP, self.session.logs)

    def open_window(self):
        """Starts Tekora and waits for its main window."""
        self.start()
        self.probe_app("wait", "--no-msgbox", "--timeout", str(APP_START_TIMEOUT_MS), TITLE)
        return self.dump()

    def probe_app(self, *args):
        """The probe, with what became of Tekora.exe when it fails."""
        try:
            return self.probe(*args)
        except ProbeError as error:
            raise ProbeError("%s (%s)" % (error, self.app.state())) from None

    def dump(self):
        return self.probe("dump", "--no-msgbox", TITLE)

    def set_draft_value(self, kind, data):
        self.probe.set_value(HISTORY_KEY, DRAFT_VALUE, kind, data)

    def texts(self, dump):
        found = find_controls(dump)
        return {name: found[name]["text"] if name in found else None
                for name in ("inputEdit", "outputEdit", "mmo1")}

    def assertStartState(self, dump, draft_shown):
        """The boxes as they are right after start: the draft folder, the desktop, one log line."""
        texts = self.texts(dump)
        self.assertEqual(texts["inputEdit"], draft_shown, "draft folder box")
        self.assertEqual(texts["outputEdit"], self.session.info["desktop_folder"], "output box")
        self.assertEqual(texts["mmo1"], START_LINE, "log pane")


class MainWindowTest(WindowTestCase):
    def check_layout(self, dump):
        window = dump["window"]
        desktop = window["desktop"]
        self.assertEqual(window["title"], TITLE)
        self.assertEqual((window["client"]["width"], window["client"]["height"]), CLIENT_SIZE)
        frame = window["frame"]
        self.assertEqual({k: frame[k] for k in ("caption", "sysmenu", "minimizebox", "maximizebox",
                                                "thickframe")},
                         {"caption": True, "sysmenu": True, "minimizebox": True,
                          "maximizebox": False, "thickframe": False})
        rect = window["rect"]
        expected_left = max(desktop["left"],
                            desktop["left"] + desktop["width"] // 2 - rect["width"] // 2)
        expected_top = max(desktop["top"],
                           desktop["top"] + desktop["height"] // 2 - rect["height"] // 2)
        self.assertEqual((rect["left"], rect["top"]), (expected_left, expected_top),
                         "centred on the desktop %s" % desktop)
        # What the screen shows: an X window of the window's size where it should be.
        self.assertIn((rect["width"], rect["height"], rect["left"], rect["top"]),
                      self.session.x_windows(TITLE))

        found = find_controls(dump)
        for row in CONTROLS:
            with self.subTest(control=row.name):
                control = found.get(row.name)
                self.assertIsNotNone(control, "no %s control" % row.cls)
                r = control["rect"]
                if row.docked:
                    self.assertEqual((r["left"], r["width"], r["top"] + r["height"]),
                                     (0, CLIENT_SIZE[0], CLIENT_SIZE[1]), "along the bottom")
                else:
                    self.assertEqual((r["left"], r["top"]), (row.left, row.top), "position")
                if row.exact_size:
                    self.assertEqual((r["width"], r["height"]), (row.width, row.height), "size")
                else:
                    for got, want, what in ((r["width"], row.width, "width"),
                                            (r["height"], row.height, "height")):
                        self.assertLessEqual(abs(got - want), want * LOOSE_SIZE,
                                             "%s %d, about %d wanted" % (what, got, want))
                if row.text is DESKTOP:
                    self.assertEqual(control["text"], self.session.info["desktop_folder"])
                elif row.text is not ANY:
                    self.assertEqual(control["text"], row.text)
                if row.font:
                    self.assertIsNotNone(control["font"], "system font instead of %s" % (row.font,))
                    self.assertEqual((control["font"]["face"], control["font"]["height"]), row.font)
                self.assertTrue(control["visible"], "visible")
                self.assertEqual(control["enabled"], row.enabled, "enabled")
                if row.tabstop is not None:  # a disabled control is skipped by Tab anyway
                    self.assertEqual(control["tabstop"], row.tabstop, "tab stop")
                self.assertLessEqual(row.styles, set(control["styles"]), "styles")
                self.assertFalse(row.not_styles & set(control["styles"]), "styles")

    def test_layout_at_each_display_scale(self):
        # 150 % must change nothing: Tekora draws at its own pixel sizes.
        for dpi in (96, 144):
            with self.subTest(dpi=dpi):
                if dpi == 96:
                    self.probe.delete(DPI_KEY, "LogPixels")
                else:
                    self.probe.set_value(DPI_KEY, "LogPixels", "REG_DWORD", struct.pack("<I", dpi))
                dump = self.open_window()
                try:
                    self.assertEqual(dump["window"]["dpi"]["system"], dpi, "display scale in force")
                    self.check_layout(dump)
                finally:
                    self.app.stop()
                    self.app = None

    def test_focus_starts_on_the_draft_button_and_tab_cycles(self):
        dump = self.open_window()
        self.assertEqual((dump["window"]["focus"] or {}).get("text"), TAB_ORDER[0])
        for expected in TAB_ORDER[1:]:
            moved = self.probe("key", TITLE, "TAB")
            self.assertEqual((moved["focus"] or {}).get("text"), expected,
                             "Tab from %s" % moved["focus_before"]["text"])
        moved = self.probe("key", TITLE, "SHIFT+TAB")
        self.assertEqual((moved["focus"] or {}).get("text"), TAB_ORDER[-2], "Shift+Tab goes back")

    def test_start_without_draft_folder_setting(self):
        self.assertStartState(self.open_window(), draft_shown="")

    def test_chinese_text_is_legible(self):
        """Two labels of as many characters must not come out as the same shapes (boxes for
        characters the font lacks) nor as nothing."""
        dump = self.open_window()
        found = find_controls(dump)
        client = dump["window"]["client"]
        screen = self.session.screenshot()
        shapes = []
        for name in ("Label2", "Label3"):
            r = found[name]["rect"]
            ink = screen.crop(client["x"] + r["left"], client["y"] + r["top"], r["width"],
                              r["height"], self.session.logs / (name + ".png")).ink()
            self.assertGreater(len(ink), 50, "%s shows no text" % name)
            shapes.append(normalised(ink))
        differ = len(shapes[0] ^ shapes[1]) / max(len(shapes[0] | shapes[1]), 1)
        self.assertGreater(differ, 0.3, "字幕位置： and 输出路径： look the same")
        if SCREENSHOT:
            rect = dump["window"]["rect"]
            screen.crop(rect["left"], rect["top"], rect["width"], rect["height"], SCREENSHOT)


# The draft folder as the registry holds it, and as the draft folder box shows it.
LONG_BACKSLASHED = (r"C:\Users\Public\Documents\Video Work\Drafts Archive"
                    r"\2024 Projects\Holiday Trip\0512")
LONG_SLASHED = "C:/Users/Public/Documents/Video Work/Drafts Archive/2024 Projects/Holiday Trip/0512"
SIXTY = "D:\\" + "\\".join(["Drafts", "x" * 20, "y" * 20, "z" * 8])
assert len(SIXTY) == 60
DRAFT_CASES = [
    # name, registry type (None: key without the value), data, text shown
    ("key without the value", None, b"", ""),
    ("short", "REG_SZ", sz(r"D:\JianyingPro Drafts"), r"D:\JianyingPro Drafts"),
    ("Chinese folder names", "REG_SZ", sz(r"D:\剪映草稿\项目"), r"D:\剪映草稿\项目"),
    ("forward slashes, long", "REG_SZ", sz(LONG_SLASHED), LONG_SLASHED),
    ("expandable, not expanded", "REG_EXPAND_SZ", sz(r"%USERPROFILE%\x"), r"%USERPROFILE%\x"),
    ("long, shortened", "REG_SZ", sz(LONG_BACKSLASHED), r"C:\...\Holiday Trip\0512"),
    ("60 characters, as is", "REG_SZ", sz(SIXTY), SIXTY),
    ("61 characters, shortened", "REG_SZ", sz(SIXTY + "z"),
     "D:\\...\\" + "y" * 20 + "\\" + "z" * 9),
    ("empty", "REG_SZ", sz(""), ""),
    ("cut at an embedded NUL", "REG_SZ", sz("D:\\Drafts\0C:\\Other"), r"D:\Drafts"),
    ("without a terminating NUL", "REG_SZ", r"D:\Drafts".encode("utf-16-le"), r"D:\Drafts"),
]


class DraftFolderTest(WindowTestCase):
    def test_draft_folder_from_the_editor_settings(self):
        for name, kind, data, shown in DRAFT_CASES:
            with self.subTest(name):
                self.probe.delete(HISTORY_KEY)
                if kind:
                    self.set_draft_value(kind, data)
                else:
                    self.probe.set_value(HISTORY_KEY, "other", "REG_SZ", sz("x"))
                try:
                    self.assertStartState(self.open_window(), draft_shown=shown)
                finally:
                    self.app.stop()
                    self.app = None

    def test_value_of_another_type_is_reported_before_the_window_opens(self):
        self.set_draft_value("REG_DWORD", struct.pack("<I", 1))
        self.start()
        box = self.probe_app("text", "--msgbox", "--timeout", str(APP_START_TIMEOUT_MS), TITLE)
        self.assertEqual(box["caption"], TITLE)
        # The report adds "." only after a character above "."; the quote mark is below it.
        self.assertEqual(box["texts"], ["Invalid data type for 'currentCustomDraftPath'"])
        self.assertEqual(box["buttons"], ["OK"])
        self.assertEqual([icon["icon"] for icon in box["icons"] if icon["visible"]], ["error"])
        self.probe("gone", "--no-msgbox", "--timeout", "0", TITLE)  # no window yet
        self.probe("press", "--msgbox", TITLE, "OK")
        self.probe("gone", "--msgbox", TITLE)
        self.probe_app("wait", "--no-msgbox", TITLE)
        self.assertStartState(self.dump(), draft_shown="")


# ---------------------------------------------------------------------------------------------
# The window's commands, used as a user does: the system's dialogs driven, files on disk

DRAFT_BUTTON, OUTPUT_BUTTON, PARSE_BUTTON = "选择字幕文件", "选择输出目录", "解析字幕文件"
LINK_TEXT = "<a>Volmeri网站下载</a>"
OPEN_DIALOG = "选择剪映的draft_content.json文件"
DRAFT_NAME = "draft_content.json"
# Wine's own words: its caption for the folder browser, its buttons (the prefix speaks English);
# the open dialogs' error boxes have no caption.
BROWSER = "Browse for Folder"
OPEN, CANCEL, OK = "Open", "Cancel", "OK"
OPEN_DIALOG_ERROR = ""
NOTHING_CHOSEN = "没有选择任何文件！"
NO_DRAFT = "文件不存在，请先选择字幕文件"
UTF8_LINE = "检测到的文件编码是：65001 (UTF-8)"
PARSING, PARSED = "开始解析文件...", "解读文件成功！"
NOT_JSON = "无法解析JSON文件。"
STAMP = r"(\d{4}-\d\d-\d\d\d\d\d\d)jy\.txt"
DOWNLOAD_PAGE = "https://www.volmeri.com/tekora/"
# Wine reads URL handlers from HKLM only (HKCU\Software\Classes is not merged in); the value is
# put back to Wine's own afterwards.
HTTPS_COMMAND_KEY = r"HKLM\Software\Classes\https\shell\open\command"
WINE_HTTPS_COMMAND = '"C:\\windows\\system32\\winebrowser.exe" "%1"'
ERROR_PATH_NOT_FOUND = 3

CAPTIONS = ["字幕 一", "The second caption", "第三句，带标点"]
EXPORTED = "".join(caption + "\r\n" for caption in CAPTIONS).encode()  # the output file's bytes


def draft_bytes(captions):
    """A draft whose text materials hold these captions in the editor's markup."""
    texts = [{"content": '<font id="" path="C:/fonts/a.ttf"><size=5.000000>[%s]</size></font>' % c}
             for c in captions]
    return json.dumps({"materials": {"texts": texts}, "tracks": []}, ensure_ascii=False).encode()


def poll(fetch, done, timeout=10):
    """fetch() again and again until done(value) or the time is up; the last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = fetch()
        if done(value) or time.monotonic() > deadline:
            return value
        time.sleep(0.2)


def minutes(start, end):
    """The output file's stamps (local time, to the minute) of the moments from start to end."""
    stamps, moment = set(), start - start % 60
    while moment <= end:
        stamps.add(time.strftime("%Y-%m-%d%H%M", time.localtime(moment)))
        moment += 60
    return stamps


class DesktopFiles:
    """Folders and files on the session's desktop (the suite's HOME), by their Windows paths;
    whatever was made is removed at the end of the case."""

    def __init__(self, session):
        self.wine = session.wine
        self.root = session.info["desktop_folder"]
        self.made = []

    def path(self, *parts):
        return "\\".join([self.root, *parts])

    def host(self, windows_path):
        return self.wine.unix_path(windows_path)

    def folder(self, *parts):
        path = self.path(*parts)
        self.host(path).mkdir(parents=True, exist_ok=True)
        self.made.append(self.host(self.path(parts[0])))
        return path

    def file(self, parts, data):
        self.folder(*parts[:-1])
        path = self.path(*parts)
        self.host(path).write_bytes(data)
        return path

    def remove(self):
        for made in self.made:
            shutil.rmtree(made, ignore_errors=True)


class CommandTestCase(WindowTestCase):
    """Drives the window's commands and follows the log pane line by line."""

    def setUp(self):
        super().setUp()
        self.desktop = DesktopFiles(self.session)
        self.addCleanup(self.desktop.remove)  # after tearDown: the program is gone by then
        self.log = START_LINE

    def open_window(self):
        self.log = START_LINE
        return super().open_window()

    def open_window_in(self, draft_folder):
        self.set_draft_value("REG_SZ", sz(draft_folder))
        self.open_window()

    def boxes(self):
        return self.texts(self.dump())

    def expect(self, *lines, draft=None, output=None):
        """Waits for the log pane to have grown by exactly these lines (texts, or patterns for a
        whole line) and checks the draft and output boxes; the match of the new lines."""
        pattern = re.compile(re.escape(self.log) + "".join(
            (line.pattern if isinstance(line, re.Pattern) else re.escape(line)) + r"\r\n"
            for line in lines))
        texts = poll(self.boxes, lambda t: pattern.fullmatch(t["mmo1"] or ""))
        match = pattern.fullmatch(texts["mmo1"] or "")
        wanted, self.log = self.log, texts["mmo1"]  # the next step is judged on its own lines
        got = self.log[len(wanted):] if self.log and self.log.startswith(wanted) else self.log
        self.assertTrue(match, "the log pane got %r, not the lines %r" % (got, lines))
        if draft is not None:
            self.assertEqual(texts["inputEdit"], draft, "draft box")
        if output is not None:
            self.assertEqual(texts["outputEdit"], output, "output box")
        return match

    def command(self, button):
        self.probe_app("click", "--no-msgbox", TITLE, button)

    # The open dialog

    def open_draft_dialog(self, listing, kind="item"):
        """Opens the dialog and checks what it shows: its kind (item-based or classic), the title,
        the name box, the one file type, and the draft folder's .json files and folders."""
        self.command(DRAFT_BUTTON)
        self.probe_app("wait", OPEN_DIALOG)
        dialog = poll(lambda: self.probe("filedialog", OPEN_DIALOG),
                      lambda d: set(d["items"]) == listing)
        self.assertEqual(dialog["kind"], kind, "kind of open dialog")
        self.assertEqual(dialog["name_text"], DRAFT_NAME, "name box")
        self.assertEqual((dialog["types"], dialog["type"]), (["字幕文件"], 0), "file types")
        self.assertEqual(set(dialog["items"]), listing, "starts in the draft folder")
        self.assertIn(CANCEL, dialog["buttons"])
        return dialog

    def type_name(self, dialog, name):
        self.probe("settext", OPEN_DIALOG, "#%d" % dialog["name_box"]["id"], name)

    def choose_draft(self, listing):
        """Opens the dialog and confirms the name it shows, in the folder it starts in."""
        self.open_draft_dialog(listing)
        self.probe("press", OPEN_DIALOG, OPEN)
        self.probe("gone", OPEN_DIALOG)

    # The folder browser

    def open_browser(self, start):
        """Opens the folder browser and checks it: its instruction, no edit box, no button for a
        new folder, and `start` selected; the selected item's path through the tree."""
        self.command(OUTPUT_BUTTON)
        self.probe_app("wait", BROWSER)
        controls = [c for c in flatten(self.probe("dump", BROWSER)["controls"]) if c["visible"]]
        self.assertIn("选择输出目录", [c["text"] for c in controls if c["class"] == "Static"])
        self.assertEqual([c["text"] for c in controls if c["class"] == "Edit"], [], "an edit box")
        self.assertEqual(sorted(c["text"] for c in controls if c["class"] == "Button"),
                         sorted([OK, CANCEL]), "buttons")
        drive, _, rest = start.partition(":\\")
        parts = [part for part in rest.split("\\") if part]

        def at_start(chain):  # the top, the computer, the drive, the folders
            return (len(chain) == 3 + len(parts) and chain[2].endswith("(%s:)" % drive)
                    and chain[3:] == parts)

        selected = poll(lambda: self.probe("tree", BROWSER)["selected"], at_start)
        self.assertTrue(at_start(selected), "selected %s, not %s" % (" > ".join(selected), start))
        return selected

    def choose_folder(self, items):
        """Clicks through the tree to the item and confirms it."""
        self.assertEqual(self.probe("tree", BROWSER, *items)["selected"], items)
        self.probe("press", BROWSER, OK)
        self.probe("gone", BROWSER)

    def dismiss(self, title):
        """After a failure: closes the dialog and any error box of its, if still there, and
        takes the log as it is then, so that the next step is judged on its own lines."""
        for args in (("--msgbox", OPEN_DIALOG_ERROR, OK), (title, CANCEL)):
            try:
                self.probe("press", "--timeout", "0", *args)
            except ProbeError:
                pass
        try:
            self.probe("gone", title)
            self.log = self.boxes()["mmo1"]
        except ProbeError:
            pass

    def cancel(self, title):
        self.probe("press", title, CANCEL)
        self.probe("gone", title)

    def parse(self, output_folder):
        """Runs one export; its four lines in the log, and the output file's name."""
        started = time.time()
        self.command(PARSE_BUTTON)
        prefix = output_folder + "\\"  # no folder: the root of the current drive
        match = self.expect(UTF8_LINE, PARSING, PARSED,
                            re.compile(re.escape("输出文件在" + prefix) + STAMP))
        self.assertIn(match.group(1), minutes(started, time.time()), "stamp of the output file")
        return prefix + match.group(1) + "jy.txt"


# The draft folder (from the editor's settings) and another folder deep enough to be shortened.
DRAFTS = ("剪映草稿 一",)
FAR = ("项目存档 archive", "2024", "holiday trip", "day one")
DRAFTS_LISTING = {DRAFT_NAME, "other.json", "旧项目"}  # and notes.txt, which is no .json
SHORT_FAR = "C:\\...\\day one\\"
CANCEL_STEP, OPEN_STEP, REFUSED_STEP, VANISHING_STEP = "cancel", "open", "refused", "vanishing"
# One opening of the dialog each, in this order, in one run of the program: what is typed into
# the name box (None: the name it shows), how the dialog is left, the new log lines, the draft
# box afterwards. {drafts} and {far} stand for the two folders.
DRAFT_DIALOG_STEPS = [
    ("cancel before any choice", None, CANCEL_STEP, [NOTHING_CHOSEN], "{drafts}"),
    ("the name shown, in the draft folder", None, OPEN_STEP,
     ["找到{drafts}\\draft_content.json文件"], "{drafts}\\draft_content.json"),
    ("a full path elsewhere, shortened in the box", "{far}\\draft_content.json", OPEN_STEP,
     ["找到{far}\\draft_content.json文件"], SHORT_FAR + "draft_content.json"),
    ("cancel keeps the earlier choice", None, CANCEL_STEP, [NOTHING_CHOSEN],
     SHORT_FAR + "draft_content.json"),
    ("a file that is not there", "{drafts}\\missing.json", REFUSED_STEP, [NOTHING_CHOSEN],
     SHORT_FAR + "draft_content.json"),
    ("a folder that is not there", "{drafts}\\无此目录\\draft_content.json", REFUSED_STEP,
     [NOTHING_CHOSEN], SHORT_FAR + "draft_content.json"),
    ("the default extension", "{drafts}\\other", OPEN_STEP, ["找到{drafts}\\other.json文件"],
     "{drafts}\\other.json"),
    ("a file gone before the program looks at it", "{far}\\gone.json", VANISHING_STEP,
     ["找到{far}\\gone.json文件", "文件:{far}\\gone.json不存在，请先选择字幕文件"],
     SHORT_FAR + "gone.json"),
]


# How the program is drawn (ThemeActive), and the open dialog it must show then.
DIALOG_KINDS = [("visual styles", "1", "item"), ("no visual styles", "0", "classic")]
# Wine's classic dialog checks that the file exists before it adds the default extension, and so
# refuses "other" beside other.json ("File does not exist"): that row cannot be checked there.
NOT_UNDER_WINE = {("classic", "the default extension")}


class DraftDialogTest(CommandTestCase):
    def test_choosing_the_draft(self):
        drafts = self.desktop.folder(*DRAFTS)
        far = self.desktop.folder(*FAR)
        for name in (DRAFT_NAME, "other.json", "notes.txt"):
            self.desktop.file([*DRAFTS, name], draft_bytes(["x"]))
        self.desktop.folder(*DRAFTS, "旧项目")
        self.desktop.file([*FAR, DRAFT_NAME], draft_bytes(["y"]))
        self.set_draft_value("REG_SZ", sz(drafts))
        for styles, theme_active, kind in DIALOG_KINDS:
            with self.subTest(styles):
                self.probe.set_value(THEME_KEY, "ThemeActive", "REG_SZ", sz(theme_active))
                try:
                    self.open_window()
                    self.run_steps(kind, drafts, far)
                finally:
                    self.app.stop()
                    self.app = None

    def run_steps(self, kind, drafts, far):
        def fill(text):
            return text.format(drafts=drafts, far=far)

        for name, typed, ending, lines, shown in DRAFT_DIALOG_STEPS:
            with self.subTest(name):
                if (kind, name) in NOT_UNDER_WINE:
                    self.skipTest("Wine's %s dialog" % kind)
                if ending == VANISHING_STEP:
                    self.desktop.file([*FAR, "gone.json"], draft_bytes(["z"]))
                try:
                    dialog = self.open_draft_dialog(DRAFTS_LISTING, kind)
                    if typed is not None:
                        self.type_name(dialog, fill(typed))
                    if ending == CANCEL_STEP:
                        self.probe("press", OPEN_DIALOG, CANCEL)
                    elif ending == OPEN_STEP:
                        self.probe("press", OPEN_DIALOG, OPEN)
                    elif ending == VANISHING_STEP:
                        # Deleted in the program as the dialog closes, after the dialog checked it.
                        self.probe("pressdeleting", OPEN_DIALOG, OPEN, fill(typed))
                    else:
                        self.probe("press", OPEN_DIALOG, OPEN)
                        box = self.probe("text", "--msgbox", OPEN_DIALOG_ERROR)
                        self.assertEqual([i["icon"] for i in box["icons"] if i["visible"]],
                                         ["error"])
                        self.probe("wait", "--no-msgbox", OPEN_DIALOG)  # still open
                        self.probe("press", "--msgbox", OPEN_DIALOG_ERROR, OK)
                        self.probe("gone", "--msgbox", OPEN_DIALOG_ERROR)
                        self.probe("press", OPEN_DIALOG, CANCEL)
                    self.probe("gone", OPEN_DIALOG)
                except BaseException:
                    self.dismiss(OPEN_DIALOG)  # it would stand in the way of the next step
                    raise
                self.expect(*map(fill, lines), draft=fill(shown),
                            output=self.session.info["desktop_folder"])


OUTPUT = "字幕输出 二"
# One opening of the folder browser each, in order: the folder it must start at, the items
# clicked through from the top of the tree (None: Cancel) as a function of the tree's path to
# the selection it started with, the folder the program must take.
OUTPUT_STEPS = [
    ("cancel at the start", "{desktop}", None, None),
    ("a folder on the desktop", "{desktop}", lambda start: [start[0], OUTPUT],
     "{desktop}\\" + OUTPUT),
    ("opened at the last choice", "{desktop}\\" + OUTPUT, None, None),
    ("a drive's root keeps its backslash", "{desktop}\\" + OUTPUT, lambda start: start[:3], "C:\\"),
    ("opened at the drive's root", "C:\\", None, None),
]


class OutputFolderTest(CommandTestCase):
    def test_choosing_the_output_folder(self):
        self.desktop.folder(OUTPUT)
        self.open_window()
        desktop = self.session.info["desktop_folder"]
        current = desktop
        for name, start, items, chosen in OUTPUT_STEPS:
            with self.subTest(name):
                try:
                    selected = self.open_browser(start.format(desktop=desktop))
                    if items is None:
                        self.cancel(BROWSER)
                    else:
                        self.choose_folder(items(selected))
                except BaseException:
                    self.dismiss(BROWSER)
                    raise
                if items is None:
                    self.expect(output=current)
                else:
                    current = chosen.format(desktop=desktop)
                    self.expect("输出文件目录为" + current, output=current)

    def test_output_folder_gone_when_the_browser_opens(self):
        # The program forgets a folder that is no more: the next export goes to the root of the
        # current drive (the prefix's C:), while the box still shows the old folder.
        self.desktop.file([*DRAFTS, DRAFT_NAME], draft_bytes(CAPTIONS))
        gone = self.desktop.folder("将被删除")
        self.open_window_in(self.desktop.path(*DRAFTS))
        self.choose_draft({DRAFT_NAME})
        self.expect("找到%s文件" % self.desktop.path(*DRAFTS, DRAFT_NAME))
        selected = self.open_browser(self.session.info["desktop_folder"])
        self.choose_folder([selected[0], "将被删除"])
        self.expect("输出文件目录为" + gone, output=gone)
        shutil.rmtree(self.desktop.host(gone))
        self.command(OUTPUT_BUTTON)
        self.probe_app("wait", BROWSER)
        self.cancel(BROWSER)
        self.expect(output=gone)
        written = self.session.wine.unix_path("C:" + self.parse(""))
        self.addCleanup(lambda: written.unlink(missing_ok=True))
        self.assertEqual(written.read_bytes(), EXPORTED)


class ParseTest(CommandTestCase):
    def test_parse_before_any_choice(self):
        self.open_window()
        before = set(self.session.wine.home.iterdir())
        self.command(PARSE_BUTTON)
        self.expect(NO_DRAFT, draft="", output=self.session.info["desktop_folder"])
        self.assertEqual(set(self.session.wine.home.iterdir()), before, "nothing written")

    def start_with_draft_and_output(self, output):
        """The program with the draft chosen in its Chinese-named folder and an output folder
        chosen on the desktop."""
        draft = self.desktop.file([*DRAFTS, DRAFT_NAME], draft_bytes(CAPTIONS))
        output_folder = self.desktop.folder(output)
        self.open_window_in(self.desktop.path(*DRAFTS))
        self.choose_draft({DRAFT_NAME})
        self.expect("找到%s文件" % draft, draft=draft)
        selected = self.open_browser(self.session.info["desktop_folder"])
        self.choose_folder([selected[0], output])
        self.expect("输出文件目录为" + output_folder, output=output_folder)
        return draft, output_folder

    def test_full_run(self):
        draft, output = self.start_with_draft_and_output("字幕输出 二")
        written = self.parse(output)
        self.assertEqual(written.rpartition("\\")[0], output)
        self.assertEqual([p.name for p in self.desktop.host(output).iterdir()],
                         [written.rpartition("\\")[2]])
        self.assertEqual(self.desktop.host(written).read_bytes(), EXPORTED)
        # The draft gone since it was chosen.
        self.desktop.host(draft).unlink()
        self.command(PARSE_BUTTON)
        self.expect(NO_DRAFT)

    def test_output_folder_removed_before_the_parse(self):
        _, output = self.start_with_draft_and_output("将被删除的输出")
        shutil.rmtree(self.desktop.host(output))
        self.command(PARSE_BUTTON)
        box = self.probe_app("text", "--msgbox", TITLE)
        self.assertEqual((box["caption"], box["buttons"]), (TITLE, [OK]))
        self.assertEqual([icon["icon"] for icon in box["icons"] if icon["visible"]], ["error"])
        reason = self.probe("message", str(ERROR_PATH_NOT_FOUND))["text"].rstrip("\r\n ")
        # The export's error line, with a full stop added only after a character above '.'.
        line = (re.escape('EFCreateError: Cannot create file "%s\\' % output) + STAMP
                + re.escape('". ' + reason))
        line += r"\." if reason[-1:] > "." else ""
        self.assertEqual(len(box["texts"]), 1, box["texts"])
        self.assertRegex(box["texts"][0], "^" + line + "$", "the reason for error 3 is %r" % reason)
        # The export stopped where it could not go on.
        self.expect(UTF8_LINE, PARSING)
        self.probe("press", "--msgbox", TITLE, OK)
        self.probe("gone", "--msgbox", TITLE)
        # And the window goes on working.
        self.desktop.folder("将被删除的输出")
        written = self.parse(output)
        self.assertEqual(self.desktop.host(written).read_bytes(), EXPORTED)


# Drafts of the repository: a later editor's, whose three captions are JSON text and not
# bracketed; one the editor encrypted (base64 text); the bracketed sample.
FIXTURES = ROOT / "tests" / "data" / "drafts" / "com.lveditor.draft"
LATER_EDITOR_DRAFT = FIXTURES / "8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B" / DRAFT_NAME
ENCRYPTED_DRAFT = FIXTURES / "加密项目" / DRAFT_NAME
BRACKETED_SAMPLE = ROOT / "samples" / DRAFT_NAME
NO_FILE, SOME_CAPTIONS = object(), object()  # what the output folder gets, besides exact bytes
WRITTEN_TO = object()  # the "输出文件在" line, with the output folder and the run's stamp
# One export each, in this order, in one run of the program: the draft's folder in the draft
# folder, the draft copied there, the log lines after the parse's first (the advice texts as
# functions of export/texts/advice.h's strings), what the output folder must get.
ADVICE_CASES = [
    ("a later editor's captions: empty lines, then how many the other form holds", "剪映 5",
     LATER_EDITOR_DRAFT, lambda advice: [PARSING, PARSED, WRITTEN_TO, advice.captions_elsewhere(3)],
     b"\r\n" * 3),
    ("an encrypted draft: refused, then what to do", "加密的项目", ENCRYPTED_DRAFT,
     lambda advice: [NOT_JSON, advice.encrypted()], NO_FILE),
    ("the bracketed sample: the log as it always was", "示例", BRACKETED_SAMPLE,
     lambda advice: [PARSING, PARSED, WRITTEN_TO], SOME_CAPTIONS),
]


class HeaderAdvice:
    """The window's advice lines as export/texts/advice.h words them."""

    TOKEN = re.compile(r'\s+|[{}]|([,;])|"([^"\\\n]*)"')

    def __init__(self, path=ROOT / "export" / "texts" / "advice.h"):
        self.source = path.read_text(encoding="utf-8")

    def strings(self, name):
        """The strings of a constant, each made of its adjacent literals."""
        at = re.search(r"\b%s =" % re.escape(name), self.source)
        if not at:
            raise AssertionError("advice.h has no %s" % name)
        strings, pieces, position = [], [], at.end()
        while True:
            token = self.TOKEN.match(self.source, position)
            if not token:  # an escape or anything else this reader does not know
                raise AssertionError("advice.h: cannot read %s at %r"
                                     % (name, self.source[position:position + 40]))
            position = token.end()
            mark, literal = token.groups()
            if literal is not None:
                pieces.append(literal)
            elif mark:
                strings.append("".join(pieces))
                pieces = []
                if mark == ";":
                    return strings

    def captions_elsewhere(self, count):
        template = self.strings("kWindowCaptionsInAnotherForm")[0]
        assert template.count("%s") == 1, template
        return template.replace("%s", str(count))

    def encrypted(self):
        chinese = self.strings("kEncrypted")[1]
        return self.strings("kWindowEncryptedPrefix")[0] + chinese


class AdviceTest(CommandTestCase):
    def test_advice_after_the_export_log(self):
        advice = HeaderAdvice()
        # The window shows this line as it is (below): it must send the user to the project
        # window, which reads the other forms, by the names the Start menu and the folder show.
        for name in ("Tekora 项目", "TekoraProjects.exe"):
            self.assertIn(name, advice.captions_elsewhere(3))
        for _, folder, source, _, _ in ADVICE_CASES:
            self.desktop.file([*DRAFTS, folder, DRAFT_NAME], source.read_bytes())
        output = self.desktop.folder(OUTPUT)
        self.open_window_in(self.desktop.path(*DRAFTS))
        self.choose_folder([self.open_browser(self.session.info["desktop_folder"])[0], OUTPUT])
        self.expect("输出文件目录为" + output, output=output)
        listing = {folder for _, folder, _, _, _ in ADVICE_CASES}
        for name, folder, _, lines, written in ADVICE_CASES:
            with self.subTest(name):
                self.choose_draft_named(listing, self.desktop.path(*DRAFTS, folder, DRAFT_NAME))
                before = self.files_in(output)
                self.command(PARSE_BUTTON)
                written_to = re.compile(re.escape("输出文件在%s\\" % output) + STAMP)
                match = self.expect(UTF8_LINE, *[written_to if line is WRITTEN_TO else line
                                                 for line in lines(advice)])
                if written is NO_FILE:
                    self.assertEqual(self.files_in(output), before, "the output folder")
                    continue
                data = self.desktop.host("%s\\%sjy.txt" % (output, match.group(1))).read_bytes()
                if written is SOME_CAPTIONS:
                    self.assertTrue(data.replace(b"\r\n", b""), "only empty lines")
                else:
                    self.assertEqual(data, written)

    def choose_draft_named(self, listing, draft):
        """Opens the dialog, types the draft's full path and confirms it."""
        try:
            self.type_name(self.open_draft_dialog(listing), draft)
            self.probe("press", OPEN_DIALOG, OPEN)
            self.probe("gone", OPEN_DIALOG)
        except BaseException:
            self.dismiss(OPEN_DIALOG)  # it would stand in the way of the next case
            raise
        self.expect("找到%s文件" % draft)

    def files_in(self, folder):
        return {path.name: path.read_bytes() for path in self.desktop.host(folder).iterdir()}


class LinkTest(CommandTestCase):
    def opened(self):
        if not self.record.exists():
            return []
        return [json.loads(line)["args"] for line in self.record.read_text().splitlines()]

    def test_download_page_opens_on_a_click_only(self):
        self.record = self.session.logs / ("opened-%d.jsonl" % os.getpid())
        self.record.unlink(missing_ok=True)
        handler = '"%s" record "%s" "%%1"' % (self.session.wine.host_path(PROBE),
                                              self.session.wine.host_path(self.record))
        self.probe.set_value(HTTPS_COMMAND_KEY, "", "REG_SZ", sz(handler))
        self.addCleanup(self.probe.set_value, HTTPS_COMMAND_KEY, "", "REG_SZ",
                        sz(WINE_HTTPS_COMMAND))
        link = find_controls(self.open_window())["LinkLabel1"]
        # The link's own activation, from the keyboard, opens nothing (Tab does not reach the
        # label; the focus is put there). Wine's link control answers Return with NM_RETURN to
        # the window; the clicks below would count a page that opened.
        self.probe_app("focus", "--no-msgbox", TITLE, LINK_TEXT)
        for key in ("RETURN", "SPACE"):
            self.probe_app("key", "--no-msgbox", TITLE, key)
        r = link["rect"]
        # The label is as wide as its text; its last row is below the underline.
        clicks = [("on the link's text", r["left"] + r["width"] // 2, r["top"] + r["height"] // 2),
                  ("in the label, below the text",
                   r["left"] + r["width"] // 2, r["top"] + r["height"] - 1)]
        for count, (name, x, y) in enumerate(clicks, 1):
            with self.subTest(name):
                self.probe_app("clickat", "--no-msgbox", TITLE, str(x), str(y))
                poll(self.opened, lambda opened: len(opened) >= count)
                time.sleep(1.5)  # time for a second page, which must not come
                self.assertEqual(self.opened(), [[DOWNLOAD_PAGE]] * count)
        self.expect()  # nothing in the log


def main():
    global APP, PROBE, SCREENSHOT, STATE_DIR
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="Tekora.exe")
    parser.add_argument("--probe", required=True, help="probe.exe, with probe_hook.dll beside it")
    parser.add_argument("--screenshot", help="save a PNG of the window here")
    parser.add_argument("--state-dir", default=str(STATE_DIR),
                        help="where the Wine prefix is kept between runs")
    args, rest = parser.parse_known_args()
    APP, PROBE = Path(args.app).resolve(), Path(args.probe).resolve()
    for path in (APP, PROBE, PROBE.with_name("probe_hook.dll")):
        if not path.is_file():
            parser.error("%s does not exist" % path)
    SCREENSHOT = Path(args.screenshot).resolve() if args.screenshot else None
    STATE_DIR = Path(args.state_dir).resolve()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
