"""What the scripts that write tables into the C++ sources share: the cells of a table in lines of
at most 100 columns, and the generated part of a source file replaced between its two markers."""
import re
import sys


def wrapped(cells, indent="   "):
    """`cells` as C++ initialisers, each followed by a comma, in lines of at most 100 columns."""
    lines, line = [], indent
    for cell in cells:
        if len(line) + len(cell) + 2 > 100:
            lines.append(line.rstrip())
            line = indent
        line += " " + cell + ","
    lines.append(line.rstrip())
    return "\n".join(lines)


def replace_generated(path, begin, end, text):
    """Writes `text` between the lines `begin` and `end` of the file `path`, in place of what
    stood there; exits naming the file when it has no such part."""
    source = path.read_text(encoding="utf-8")
    pattern = re.compile(re.escape(begin) + ".*?" + re.escape(end), re.DOTALL)
    if not pattern.search(source):
        sys.exit(f"{path}: no generated part to replace")
    path.write_text(pattern.sub(lambda _: begin + text + end, source), encoding="utf-8")
