#!/usr/bin/env python3
"""Writes tekora-export's manual page with help2man, from the program's own --help.

Run: man_page.py --help2man HELP2MAN --program TEKORA_EXPORT --name SUMMARY --output PAGE

help2man fills every paragraph, which runs the help's examples into one block, and it copies
CLI11's constraint notes ("Excludes: ...", "Needs: ...") into the option headings. So help2man is
given the help text with those notes dropped and without its example block, and the examples
come back through an include file as a section of their own, one per line; the rows of the
formats' small table keep a line each.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

EXAMPLES_HEADING = "Examples:"
# The manual page is in English whatever the language of the machine that builds it.
ENGLISH = {"LC_ALL": "C.UTF-8", "LC_MESSAGES": "C.UTF-8", "LANG": "C.UTF-8", "LANGUAGE": ""}
CONSTRAINT_NOTE = re.compile(r"\s+(?:Excludes|Needs):(?:\s+\S+)+\s*$")


def program_output(program, option):
    env = dict(os.environ, **ENGLISH)
    return subprocess.run([program, option], check=True, capture_output=True, text=True,
                          encoding="utf-8", env=env).stdout


def without_constraint_notes(help_text):
    return "".join(CONSTRAINT_NOTE.sub("", line.rstrip("\n")) + "\n"
                   for line in help_text.splitlines())


def split_examples(help_text):
    """The help without its example block, and the block's example lines."""
    lines = help_text.splitlines()
    if EXAMPLES_HEADING not in lines:
        return help_text, []
    start = lines.index(EXAMPLES_HEADING)
    end = start + 1
    while end < len(lines) and lines[end].strip():
        end += 1
    examples = [line.strip() for line in lines[start + 1:end]]
    rest = lines[:start] + lines[end + 1:]
    return "\n".join(rest) + "\n", examples


def roff_line(text):
    """One line of text as roff shows it literally."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def include_file(examples):
    if not examples:
        return ""
    body = "\n".join(roff_line(example) for example in examples)
    return "[EXAMPLES]\n.nf\n.RS\n%s\n.RE\n.fi\n" % body


# A row of a small table in an option's help ("srt   SubRip subtitles ..."): a name, then two or
# more spaces. roff would fill it into the line before; a break keeps it a row.
TABLE_ROW = re.compile(r"^[a-z0-9]+ {2,}\S", re.MULTILINE)


def with_table_rows_kept(page):
    return TABLE_ROW.sub(lambda match: ".br\n" + match.group(0), page)


def stand_in_program(folder, name, help_text, version_text):
    """An executable that answers --help and --version with the given texts, for help2man."""
    (folder / "help.txt").write_text(help_text, encoding="utf-8")
    (folder / "version.txt").write_text(version_text, encoding="utf-8")
    program = folder / name
    program.write_text('#!/bin/sh\ncase "$1" in\n'
                       '  --help) exec cat %s ;;\n'
                       '  --version) exec cat %s ;;\n'
                       'esac\nexit 2\n' % (shlex.quote(str(folder / "help.txt")),
                                           shlex.quote(str(folder / "version.txt"))))
    program.chmod(0o755)
    return program


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--help2man", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--name", required=True, help="the page's one-line summary")
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    help_text, examples = split_examples(
        without_constraint_notes(program_output(args.program, "--help")))
    version_text = program_output(args.program, "--version")
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        program = stand_in_program(folder, Path(args.program).name, help_text, version_text)
        include = folder / "examples.h2m"
        include.write_text(include_file(examples), encoding="utf-8")
        subprocess.run([args.help2man, "--no-info", "--include", str(include),
                        "--name", args.name, "--output", args.output, str(program)],
                       check=True, env=dict(os.environ, **ENGLISH))
    page = Path(args.output)
    page.write_text(with_table_rows_kept(page.read_text(encoding="utf-8")), encoding="utf-8")


if __name__ == "__main__":
    sys.exit(main())
