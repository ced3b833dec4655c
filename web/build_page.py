#!/usr/bin/env python3
"""Assembles Tekora's web page: one self-contained tekora.html (styles, scripts and the export
core inline) with a Content-Security-Policy that admits exactly its own scripts and style, and
README.txt beside it (the build puts the licences there too), which names the formats of the
formats table (formats.json, tools/). The page's modules (page/*.mjs, from app.mjs) become one
classic script: each after the modules it imports, as a browser runs them.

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


# The modules' own forms, which keep the join simple: top-level declarations at the start of a
# line, named imports of the page's modules, exports only as "export" before a declaration.
IMPORT = re.compile(r"^import\s*\{([^}]*)\}\s*from\s*'\./([\w-]+\.mjs)';\n", re.MULTILINE)
EXPORT = re.compile(r"^export (?=(?:async )?(?:function|const|let|class)\b)", re.MULTILINE)
DECLARATION = re.compile(r"^(?:export )?(?:async )?(?:function\*?|const|let|class)\s+([\w$]+)",
                         re.MULTILINE)
OTHER_MODULE_SYNTAX = re.compile(r"^\s*(?:import|export)\b", re.MULTILINE)


def joined_modules(folder, entry):
    """The module ENTRY of FOLDER and those it imports as one script.

    In one script every module's top-level names share one scope, where a second function of a
    name would silently replace the first: a name declared twice, a name imported but not
    exported, an import in a circle or another form of import or export stops the build."""
    order, declared, exported = [], {}, {}

    def visit(name, chain):
        if name in chain:
            raise SystemExit("the page's modules import each other in a circle: " +
                             " -> ".join(chain[chain.index(name):] + [name]))
        if name in exported:
            return
        text = (folder / name).read_text(encoding="utf-8")
        imports = [(match.group(2), [n.strip() for n in match.group(1).split(",") if n.strip()])
                   for match in IMPORT.finditer(text)]
        for module, _ in imports:
            visit(module, chain + [name])
        for module, names in imports:
            for imported in names:
                if imported not in exported[module]:
                    raise SystemExit(f"{name} imports {imported!r}, which {module} does not export")
        body = EXPORT.sub("", IMPORT.sub("", text))
        if OTHER_MODULE_SYNTAX.search(body):
            raise SystemExit(f"{name}: an import or export the page's join does not know")
        for declaration in DECLARATION.findall(text):
            if declaration in declared:
                raise SystemExit(f"{declaration!r} is declared by both {declared[declaration]} "
                                 f"and {name}")
            declared[declaration] = name
        exported[name] = {match.group(1) for match in DECLARATION.finditer(text)
                          if match.group(0).startswith("export ")}
        order.append(f"// ---- {name} ----\n{body}")

    visit(entry, [])
    return "'use strict';\n" + "\n".join(order)


def replace_once(text, old, new):
    if text.count(old) != 1:
        raise SystemExit(f"tekora.html should hold {old!r} once")
    return text.replace(old, new)


def assemble(core, version):
    markup = (PAGE / "tekora.html").read_text(encoding="utf-8")
    style = "\n" + (PAGE / "style.css").read_text(encoding="utf-8")
    app = "\n" + script_text(joined_modules(PAGE, "app.mjs"))
    worker = "\n" + script_text(core + "\n" + (PAGE / "worker.js").read_text(encoding="utf-8"))

    markup = replace_once(markup, '<link rel="stylesheet" href="style.css">',
                          "<style>" + style + "</style>")
    markup = replace_once(
        markup, '<script type="module" src="app.mjs"></script>',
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
