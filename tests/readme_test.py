#!/usr/bin/env python3
"""Where the README sends a new Windows user first: to the project window, TekoraProjects.exe,
which reads every editor's captions, before the original window, which reads early JianYing's
only.

Run: readme_test.py
"""
import re
import unittest
from pathlib import Path

README = Path(__file__).resolve().parent.parent / "README.md"


def parts():
    """The parts of the README a new user reads to get started, by name."""
    text = README.read_text(encoding="utf-8")
    download = re.search(r"\n## Download\n(.*?)\n## ", text, re.S).group(1)
    bullets = {m.group(1): m.group(2)
               for m in re.finditer(r"^- \*\*(.+?)\*\*(.*?)(?=^- |^$)", download, re.M | re.S)}
    return {"first screen": text.split("\n## ", 1)[0],
            "Windows installer": bullets["Windows installer"],
            "Windows zip": bullets["Windows zip"]}


class ReadmeTest(unittest.TestCase):
    def test_windows_users_start_the_project_window(self):
        for name, part in parts().items():
            with self.subTest(name):
                self.assertIn("TekoraProjects.exe", part)
                # The original window may be named, after it.
                if "`Tekora.exe`" in part:
                    self.assertLess(part.index("TekoraProjects.exe"), part.index("`Tekora.exe`"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
