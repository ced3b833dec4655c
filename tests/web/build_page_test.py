"""How web/build_page.py joins the page's modules into one script: each after the modules it
imports, and a build stopped where one scope would change what the modules mean.

    python3 tests/web/build_page_test.py
"""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "web"))
import build_page  # noqa: E402


class JoinedModulesTest(unittest.TestCase):
    def join(self, modules):
        with tempfile.TemporaryDirectory() as folder:
            for name, text in modules.items():
                (Path(folder) / name).write_text(text, encoding="utf-8")
            return build_page.joined_modules(Path(folder), "app.mjs")

    def test_each_module_once_after_those_it_imports(self):
        script = self.join({
            "app.mjs": "import {b} from './b.mjs';\nimport {a} from './a.mjs';\nb(a);\n",
            "b.mjs": "import {\n  a,\n} from './a.mjs';\n"
                     "export function b(x) {\n  return a + x;\n}\n",
            "a.mjs": "export const a = 1;\n",
        })
        self.assertTrue(script.startswith("'use strict';\n"))
        self.assertNotRegex(script, r"(?m)^\s*(import|export)\b")
        places = [script.index(text) for text in ("const a = 1;", "function b(x)", "b(a);")]
        self.assertEqual(places, sorted(places))
        self.assertEqual(script.count("const a = 1;"), 1)

    def test_refuses_what_one_script_would_change(self):
        cases = {
            "a name declared by two modules": (
                {"app.mjs": "import {a} from './a.mjs';\nfunction helper() {}\n",
                 "a.mjs": "function helper() {}\nexport const a = 1;\n"},
                "'helper' is declared by both a.mjs and app.mjs"),
            "a name imported but not exported": (
                {"app.mjs": "import {a, b} from './a.mjs';\n", "a.mjs": "export const a = 1;\n"},
                "app.mjs imports 'b', which a.mjs does not export"),
            "a circle": (
                {"app.mjs": "import {a} from './a.mjs';\n",
                 "a.mjs": "import {b} from './b.mjs';\nexport const a = 1;\n",
                 "b.mjs": "import {a} from './a.mjs';\nexport const b = 1;\n"},
                "a.mjs -> b.mjs -> a.mjs"),
            "a default export": (
                {"app.mjs": "export default function main() {}\n"},
                "app.mjs: an import or export the page's join does not know"),
            "an import renamed": (
                {"app.mjs": "import {a as b} from './a.mjs';\n", "a.mjs": "export const a = 1;\n"},
                "app.mjs imports 'a as b', which a.mjs does not export"),
        }
        for name, (modules, message) in cases.items():
            with self.subTest(name):
                with self.assertRaises(SystemExit) as stop:
                    self.join(modules)
                self.assertIn(message, str(stop.exception.code))


if __name__ == "__main__":
    unittest.main()
