"""The web page's package: what Tekora-<version>-web.zip holds, and the page's size.

    python3 tests/web/package_test.py build/wasm/Tekora-<version>-web.zip
"""
import gzip
import sys
import unittest
import zipfile

# A page that grows past these has taken in something it should not have. The page of the
# compound clips, word timings, grapheme clusters and composed names is 1.54 MB (536 KB gzipped).
MOST_BYTES = 1_700_000
MOST_GZIPPED_BYTES = 600_000

ZIP_PATH = ""


class WebPackageTest(unittest.TestCase):
    def setUp(self):
        self.zip = zipfile.ZipFile(ZIP_PATH)
        self.addCleanup(self.zip.close)
        self.assertIsNone(self.zip.testzip(), "a member of the zip is damaged")
        self.names = set(self.zip.namelist())

    def test_it_holds_the_page_its_readme_and_every_licence(self):
        for name in ("tekora.html", "README.txt", "LICENSE.txt", "licenses/PCRE2.txt",
                     "licenses/simdjson.txt", "licenses/CLI11.txt", "licenses/Emscripten.txt"):
            self.assertIn(name, self.names)
        stray = {name for name in self.names
                 if not name.endswith("/") and not name.startswith("licenses/")} - {
                     "tekora.html", "README.txt", "LICENSE.txt"}
        self.assertEqual(stray, set(), "files the page does not need")

    def test_the_page_is_one_file_within_its_size(self):
        page = self.zip.read("tekora.html")
        self.assertLessEqual(len(page), MOST_BYTES)
        self.assertLessEqual(len(gzip.compress(page, 9)), MOST_GZIPPED_BYTES)
        # Everything inside: no script, style or module loaded from beside it.
        self.assertNotIn(b"<script src=", page)
        self.assertNotIn(b'<link rel="stylesheet"', page)
        self.assertIn(b"data:application/octet-stream;base64,", page)


if __name__ == "__main__":
    ZIP_PATH = sys.argv.pop(1)
    unittest.main()
