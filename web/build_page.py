#!/usr/bin/env python3
"""Assembles Tekora's web page: one self-contained tekora.html (styles, scripts and the export
core inline) with a Content-Security-Policy that admits exactly its own scripts and style, and
README.txt beside it (the build puts the licences there too), which names the formats of the
formats table (formats.json, tools/).

    web/build_page.py OUT_DIR --core build/wasm/web/tekora-core.js --version VERSION \
        --formats build/wasm/formats.json
"""

import argparse
import base64
import hashlib
import html
import json
import re
import sys
from pathlib import Path

PAGE = Path(__file__).resolve().parent / "page"

README = """Tekora {version} — web page / 网页版

tekora.html exports the captions of a JianYing (剪映) or CapCut draft as text or subtitles
({formats}). Open it in a current browser (Chrome, Edge, Firefox,
Safari) by a double-click: it works from the disk, offline, and sends nothing anywhere. Choose
or drop draft_content.json (draft_info.json on macOS), or drop a whole project folder.

tekora.html 把剪映或 CapCut 草稿里的字幕导出为文本或字幕文件（{formats_chinese}）。
用浏览器（Chrome、Edge、Firefox、Safari）双击打开即可：它在本机离线运行，不发送任何
数据。选择或拖入 draft_content.json（Mac 上是 draft_info.json），或拖入整个项目文件夹。

Drafts that JianYing 6 and later encrypted cannot be read; the page says what to do instead.
剪映 6 及以后加密的草稿无法读取；页面会说明可以怎么做。

LICENSE.txt: Tekora's licence (MIT); licenses/: those of the libraries inside the page.
LICENSE.txt：Tekora 的许可（MIT）；licenses/：页面内所含程序库的许可。
"""


def sha256_source(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def script_text(text):
    """Text that an HTML parser keeps whole inside a <script> element.

    Inside script data only "</script" ends the element and "<!--" can switch the parser into
    its escaped states; both are written with a backslash, which leaves JavaScript strings,
    regular expressions and comments meaning the same."""
    text = re.sub(r"</(script)", r"<\\/\1", text, flags=re.IGNORECASE)
    if "<!--" in text:
        raise SystemExit("a script holds '<!--', which the page cannot embed safely")
    return text


def csp(scripts, style):
    directives = [
        "default-src 'none'",
        "script-src " + " ".join(sha256_source(s) for s in scripts) + " 'wasm-unsafe-eval'",
        "worker-src blob:",
        "style-src " + sha256_source(style),
        "img-src data: blob:",
        "connect-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ]
    return "; ".join(directives)


def replace_once(text, old, new):
    if text.count(old) != 1:
        raise SystemExit(f"tekora.html should hold {old!r} once")
    return text.replace(old, new)


def assemble(core, version):
    markup = (PAGE / "tekora.html").read_text(encoding="utf-8")
    style = "\n" + (PAGE / "style.css").read_text(encoding="utf-8")
    app = "\n" + script_text((PAGE / "texts.js").read_text(encoding="utf-8") + "\n" +
                             (PAGE / "app.js").read_text(encoding="utf-8"))
    worker = "\n" + script_text(core + "\n" + (PAGE / "worker.js").read_text(encoding="utf-8"))

    markup = replace_once(markup, '<link rel="stylesheet" href="style.css">',
                          "<style>" + style + "</style>")
    markup = replace_once(
        markup, '<script src="texts.js"></script>\n<script src="app.js"></script>',
        '<script type="text/plain" id="worker-source">' + worker + "</script>\n<script>" + app +
        "</script>")
    markup = replace_once(markup, 'data-state="starting"',
                          f'data-state="starting" data-version="{html.escape(version)}"')
    policy = f'<meta http-equiv="Content-Security-Policy" content="{csp([app], style)}">'
    return replace_once(markup, "<!-- tekora:csp -->", policy)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir", type=Path)
    parser.add_argument("--core", type=Path, required=True, help="tekora-core.js (Emscripten)")
    parser.add_argument("--version", required=True)
    parser.add_argument("--formats", type=Path, required=True, help="formats.json (tools/)")
    options = parser.parse_args()

    core = options.core.read_text(encoding="utf-8")
    if "TekoraCore" not in core:
        sys.exit(f"{options.core} does not define TekoraCore")
    options.out_dir.mkdir(parents=True, exist_ok=True)
    page = assemble(core, options.version)
    (options.out_dir / "tekora.html").write_text(page, encoding="utf-8", newline="\n")
    names = [row["name"] for row in
             json.loads(options.formats.read_text(encoding="utf-8"))["formats"]]
    readme = README.format(version=options.version, formats=", ".join(names),
                           formats_chinese="、".join(names))
    (options.out_dir / "README.txt").write_bytes(readme.replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()
