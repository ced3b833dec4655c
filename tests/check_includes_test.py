#!/usr/bin/env python3
"""scripts/check-includes.py: the tree as it is passes; an include that points upwards, into a
front end, across to the Windows edge or from the texts fails, naming the file and the header."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
SCRIPT = ROOT / "scripts" / "check-includes.py"


def check(root):
    run = subprocess.run([sys.executable, str(SCRIPT), "--root", str(root)], capture_output=True,
                         text=True)
    return run.returncode, run.stdout


class CheckIncludesTest(unittest.TestCase):
    def test_the_tree_passes(self):
        self.assertEqual(check(ROOT), (0, "check-includes: every include points downwards\n"))

    def test_planted_includes_fail(self):
        headers = ["export/base/platform.h", "export/draft/timeline.h", "export/batch/batch.h",
                   "export/texts/messages.h", "cli/console.h", "win/registry.h"]
        cases = [  # (file, header it includes, whether that is allowed)
            ("export/draft/timeline.cpp", "export/batch/batch.h", False),
            ("export/base/platform.cpp", "export/draft/timeline.h", False),
            ("export/batch/batch.cpp", "cli/console.h", False),
            ("export/draft/a.cpp", "win/registry.h", False),
            ("export/texts/messages.cpp", "export/base/platform.h", False),
            ("web/web_export.cpp", "cli/console.h", False),
            ("win/registry.cpp", "export/texts/messages.h", False),
            ("export/batch/batch.cpp", "export/draft/timeline.h", True),
            ("export/base/platform_win32.cpp", "win/registry.h", True),
            ("export/base/platform.cpp", "export/texts/messages.h", True),
            ("projects/window.cpp", "win/registry.h", True),
            ("cli/main.cpp", "export/batch/batch.h", True),
        ]
        for source, header, fine in cases:
            with self.subTest(source=source, header=header), tempfile.TemporaryDirectory() as d:
                root = Path(d)
                for name in headers:
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text("#pragma once\n")
                (root / source).parent.mkdir(parents=True, exist_ok=True)
                (root / source).write_text('#include <vector>\n#include "%s"\n' % header)
                status, out = check(root)
                if fine:
                    self.assertEqual(status, 0, out)
                else:
                    self.assertEqual((status, out),
                                     (1, "%s: may not include %s\n" % (source, header)))


if __name__ == "__main__":
    unittest.main()
