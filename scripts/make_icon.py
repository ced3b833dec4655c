#!/usr/bin/env python3
"""Tekora's icon: the picture, the .ico writer and a reader that checks the result.

  make_icon.py svg SIZE              print the picture drawn for SIZE pixels as SVG
  make_icon.py build OUT.ico DIR     write OUT.ico from DIR/16.png ... DIR/256.png (RGBA renders)
  make_icon.py check ICO [--extract DIR]
                                     read ICO back, check its images, optionally save each as PNG

The icon holds eleven images: 16, 24, 32, 48 and 64 pixels in 256 colours (palette and AND mask),
the same sizes in 32-bit colour with alpha, and 256 pixels with alpha stored as PNG.

The picture: a blue rounded square holding a white speech bubble with lines of text in it.
Each size has its own pixel-aligned layout, so the small ones stay sharp.
Python 3 standard library only.
"""

import struct
import sys
import zlib
from pathlib import Path

SMALL_SIZES = (16, 24, 32, 48, 64)
LARGE_SIZE = 256
ALL_SIZES = SMALL_SIZES + (LARGE_SIZE,)

TOP_BLUE = "#5c7cfa"
BOTTOM_BLUE = "#3b5bdb"
LINE_BLUE = "#3b5bdb"

# Per size: the rounded square (x0, y0, x1, y1, corner radius), the bubble (same), the bubble's tail
# (a triangle under its lower left corner), the height of a text line, and each line (x0, y, x1).
# 64 is the master layout; 256 is it times four, the smaller ones are fitted to their pixel grid.
LAYOUTS = {
    16: dict(square=(1, 1, 15, 15, 3), bubble=(3, 3, 13, 10, 1.5),
             tail=((4, 9), (4, 13), (8, 9)), line=1, lines=((5, 5, 11), (5, 7, 9))),
    24: dict(square=(1, 1, 23, 23, 4.5), bubble=(4, 5, 20, 15, 2.5),
             tail=((6, 14), (6, 19), (11, 14)), line=2, lines=((7, 7, 17), (7, 11, 13))),
    32: dict(square=(1, 1, 31, 31, 6), bubble=(6, 7, 26, 21, 3.5),
             tail=((9, 20), (9, 26), (15, 20)), line=2,
             lines=((9, 9, 23), (9, 13, 23), (9, 17, 17))),
    48: dict(square=(2, 2, 46, 46, 9), bubble=(9, 10, 39, 31, 5),
             tail=((14, 30), (14, 39), (23, 30)), line=3,
             lines=((14, 13, 34), (14, 19, 34), (14, 25, 26))),
    64: dict(square=(2, 2, 62, 62, 12), bubble=(12, 14, 52, 42, 7),
             tail=((18, 41), (18, 52), (29, 41)), line=4,
             lines=((19, 18, 45), (19, 26, 45), (19, 34, 35))),
}
LAYOUTS[256] = dict(
    square=tuple(v * 4 for v in LAYOUTS[64]["square"]),
    bubble=tuple(v * 4 for v in LAYOUTS[64]["bubble"]),
    tail=tuple((x * 4, y * 4) for x, y in LAYOUTS[64]["tail"]),
    line=LAYOUTS[64]["line"] * 4,
    lines=tuple((x0 * 4, y * 4, x1 * 4) for x0, y, x1 in LAYOUTS[64]["lines"]))


def fail(message):
    sys.exit(f"make_icon: {message}")


# --- The picture ---------------------------------------------------------------------------------

def svg(size):
    layout = LAYOUTS[size]
    sx0, sy0, sx1, sy1, sr = layout["square"]
    bx0, by0, bx1, by1, br = layout["bubble"]
    tail = " ".join(f"{x},{y}" for x, y in layout["tail"])
    height = layout["line"]
    # Round line ends only where there are pixels enough to show them.
    cap = height / 2 if height >= 3 else 0
    lines = "\n".join(
        f'  <rect x="{x0}" y="{y}" width="{x1 - x0}" height="{height}"'
        f' rx="{cap}" fill="{LINE_BLUE}"/>'
        for x0, y, x1 in layout["lines"])
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" \
viewBox="0 0 {size} {size}">
  <defs>
    <linearGradient id="blue" x1="0" y1="{sy0}" x2="0" y2="{sy1}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{TOP_BLUE}"/>
      <stop offset="1" stop-color="{BOTTOM_BLUE}"/>
    </linearGradient>
  </defs>
  <rect x="{sx0}" y="{sy0}" width="{sx1 - sx0}" height="{sy1 - sy0}" rx="{sr}" fill="url(#blue)"/>
  <rect x="{bx0}" y="{by0}" width="{bx1 - bx0}" height="{by1 - by0}" rx="{br}" fill="#ffffff"/>
  <polygon points="{tail}" fill="#ffffff"/>
{lines}
</svg>
"""


# --- PNG -----------------------------------------------------------------------------------------

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunks(data):
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG")
    pos = len(PNG_SIGNATURE)
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("PNG cut short")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise ValueError("PNG cut short")
        yield kind, body
        pos += 12 + length


def png_header(data):
    """(width, height, bit depth, colour type, interlace) from a PNG's IHDR."""
    kind, body = next(png_chunks(data))
    if kind != b"IHDR" or len(body) != 13:
        raise ValueError("PNG without IHDR first")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
    return width, height, depth, colour, interlace


def read_png_rgba(data):
    """Decodes an 8-bit RGBA (or RGB) non-interlaced PNG into (width, height, rows of RGBA
    bytes)."""
    width, height, depth, colour, interlace = png_header(data)
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(
            f"unsupported PNG (depth {depth}, colour type {colour}, interlace {interlace})")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(b"".join(body for kind, body in png_chunks(data) if kind == b"IDAT"))
    stride = width * channels
    if len(raw) != (stride + 1) * height:
        raise ValueError("PNG image data has the wrong size")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                corner = previous[i - channels] if i >= channels else 0
                estimate = left + up - corner
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc
                                      else up if pb <= pc else corner)) & 0xFF
            elif kind != 0:
                raise ValueError(f"PNG filter {kind} unknown")
        rows.append(bytes(line) if channels == 4 else
                    b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        previous = line
    return width, height, rows


def write_png_rgba(width, height, rows):
    """Encodes RGBA rows as a PNG, each row with whichever of the filters None, Sub and Up is
    smallest."""
    out, previous = bytearray(), bytes(4 * width)
    for row in rows:
        sub = bytes((row[i] - (row[i - 4] if i >= 4 else 0)) & 0xFF for i in range(len(row)))
        up = bytes((row[i] - previous[i]) & 0xFF for i in range(len(row)))
        candidates = [(0, row), (1, sub), (2, up)]
        kind, line = min(candidates, key=lambda c: sum(b if b < 128 else 256 - b for b in c[1]))
        out.append(kind)
        out += line
        previous = row

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))

    return (PNG_SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b""))


# --- Writing the icon ----------------------------------------------------------------------------

def row_stride(bits):
    return (bits + 31) // 32 * 4


def and_mask(width, height, transparent):
    """The 1-bit mask, bottom row first: 1 where transparent(x, y)."""
    stride = row_stride(width)
    mask = bytearray()
    for y in reversed(range(height)):
        line = bytearray(stride)
        for x in range(width):
            if transparent(x, y):
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return bytes(mask)


def bitmap_header(width, height, bits, image_bytes):
    # BITMAPINFOHEADER; an icon's height counts the colour image and the mask.
    return struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0, image_bytes, 0, 0, 0, 0)


def dib_32(width, height, rows):
    pixels = bytearray()
    for row in reversed(rows):
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
    mask = and_mask(width, height, lambda x, y: rows[y][4 * x + 3] == 0)
    return bitmap_header(width, height, 32, len(pixels) + len(mask)) + pixels + mask


def median_cut(counts, limit):
    """Up to `limit` colours standing for the colours in `counts` ({(r, g, b): pixels})."""
    boxes = [sorted(counts)]
    while len(boxes) < limit:
        best = None
        for index, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spans = [max(c[k] for c in box) - min(c[k] for c in box) for k in range(3)]
            channel = max(range(3), key=lambda k: spans[k])
            # Split the box with the widest span, weighted by how many pixels it covers.
            score = spans[channel] * sum(counts[c] for c in box) ** 0.5
            if best is None or score > best[0]:
                best = (score, index, channel)
        if best is None:
            break
        _, index, channel = best
        box = sorted(boxes.pop(index), key=lambda c: (c[channel], c))
        half, running, cut = sum(counts[c] for c in box) / 2, 0, 1
        for i, colour in enumerate(box[:-1]):
            running += counts[colour]
            cut = i + 1
            if running >= half:
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(counts[c] for c in box)
        palette.append(tuple(round(sum(c[k] * counts[c] for c in box) / total) for k in range(3)))
    return palette


def dib_8(width, height, rows):
    """256 colours: pixels at least half opaque keep their colour; the rest are masked out."""
    def opaque(x, y):
        return rows[y][4 * x + 3] >= 128
    counts = {}
    for y in range(height):
        for x in range(width):
            if opaque(x, y):
                colour = tuple(rows[y][4 * x:4 * x + 3])
                counts[colour] = counts.get(colour, 0) + 1
    # Entry 0 is black: masked-out pixels use it, so the screen shows through unchanged.
    palette = [(0, 0, 0)] + (sorted(counts) if len(counts) <= 255 else median_cut(counts, 255))
    nearest = {}
    for colour in counts:
        nearest[colour] = min(range(1, len(palette)),
                              key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))
    stride = row_stride(8 * width)
    pixels = bytearray()
    for y in reversed(range(height)):
        line = bytearray(stride)
        for x in range(width):
            if opaque(x, y):
                line[x] = nearest[tuple(rows[y][4 * x:4 * x + 3])]
        pixels += line
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + bytes(4 * (256 - len(palette)))
    mask = and_mask(width, height, lambda x, y: not opaque(x, y))
    return bitmap_header(width, height, 8, len(pixels) + len(mask)) + table + pixels + mask


def build(out_path, render_dir):
    renders = {}
    for size in ALL_SIZES:
        path = Path(render_dir) / f"{size}.png"
        width, height, rows = read_png_rgba(path.read_bytes())
        if (width, height) != (size, size):
            fail(f"{path} is {width}x{height}, not {size}x{size}")
        renders[size] = rows
    images = [(size, 8, dib_8(size, size, renders[size])) for size in SMALL_SIZES]
    images += [(size, 32, dib_32(size, size, renders[size])) for size in SMALL_SIZES]
    images.append((LARGE_SIZE, 32, write_png_rgba(LARGE_SIZE, LARGE_SIZE, renders[LARGE_SIZE])))

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, bits, image in images:
        side = size % 256  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, bits, len(image),
                               offset + len(data))
        data += image
    Path(out_path).write_bytes(header + entries + data)


# --- Reading it back -----------------------------------------------------------------------------

def read_ico(data):
    """Every image of an .ico as a dict: size, bits, png, rgba rows (mask applied)."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    images = []
    for n in range(count):
        width, height, colours, _, planes, bits, length, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * n)
        width, height = width or 256, height or 256
        body = data[offset:offset + length]
        if len(body) != length:
            raise ValueError(f"image {n} runs past the end of the file")
        image = dict(index=n, size=width, entry_bits=bits, entry_colours=colours, planes=planes)
        if body.startswith(PNG_SIGNATURE):
            w, h, depth, colour, _ = png_header(body)
            if (w, h) != (width, height):
                raise ValueError(f"image {n}: PNG is {w}x{h}, entry says {width}x{height}")
            image.update(png=True, bits=depth * 4 if colour == 6 else None,
                         rows=read_png_rgba(body)[2])
        else:
            image.update(png=False, **read_dib(body, width, height, n))
        images.append(image)
    return images


def read_dib(body, width, height, n):
    size, w, h, planes, bits, compression, _, _, _, used, _ = struct.unpack_from(
        "<IiiHHIIiiII", body)
    if size != 40 or (w, h) != (width, 2 * height) or planes != 1 or compression != 0:
        raise ValueError(f"image {n}: unexpected bitmap header {size, w, h, planes, compression}")
    if bits not in (8, 32):
        raise ValueError(f"image {n}: {bits} bits per pixel")
    palette_length = (used or 256) if bits == 8 else 0
    pos = size
    palette = [tuple(body[pos + 4 * i:pos + 4 * i + 3][::-1]) for i in range(palette_length)]
    pos += 4 * palette_length
    colour_stride, mask_stride = row_stride(bits * width), row_stride(width)
    expected = pos + (colour_stride + mask_stride) * height
    if len(body) != expected:
        raise ValueError(
            f"image {n}: {len(body)} bytes, a {bits}-bit {width}px image takes {expected}")
    mask_pos = pos + colour_stride * height
    rows, masked_colours = [], set()
    for y in range(height):
        colour_row = body[pos + colour_stride * (height - 1 - y):][:colour_stride]
        mask_row = body[mask_pos + mask_stride * (height - 1 - y):][:mask_stride]
        row = bytearray()
        for x in range(width):
            masked = mask_row[x // 8] & (0x80 >> (x % 8))
            if bits == 8:
                r, g, b = palette[colour_row[x]]
                a = 255
            else:
                b, g, r, a = colour_row[4 * x:4 * x + 4]
            if masked:
                masked_colours.add((r, g, b) if bits == 8 else (r, g, b, a))
                r = g = b = a = 0
            elif bits == 32 and a == 0:
                raise ValueError(f"image {n}: pixel {x},{y} is fully transparent but not masked")
            row += bytes((r, g, b, a))
        rows.append(bytes(row))
    return dict(bits=bits, palette=palette, rows=rows, masked_colours=masked_colours)


def check(ico_path, extract_dir=None):
    images = read_ico(Path(ico_path).read_bytes())
    problems = []
    expected = [(s, 8, False) for s in SMALL_SIZES] + [(s, 32, False) for s in SMALL_SIZES]
    expected.append((LARGE_SIZE, 32, True))
    found = [(i["size"], i["bits"], i["png"]) for i in images]
    if sorted(found) != sorted(expected):
        problems.append(f"images {found}, expected {expected}")
    by_kind = {}
    for image in images:
        n, size, bits = image["index"], image["size"], image["bits"]
        by_kind[size, bits] = image
        if image["entry_bits"] != bits or image["planes"] != 1:
            problems.append(f"image {n}: entry says {image['entry_bits']} bits, "
                            f"{image['planes']} planes; the image has {bits} bits")
        if bits == 8 and image["entry_colours"] != 0:
            problems.append(f"image {n}: entry says {image['entry_colours']} colours, not 0 (256)")
        if bits == 8 and image["masked_colours"] - {(0, 0, 0)}:
            problems.append(
                f"image {n}: masked-out pixels are not black: {image['masked_colours']}")
        if bits == 32 and not image["png"] and image["masked_colours"] - {(0, 0, 0, 0)}:
            problems.append(f"image {n}: masked-out pixels are not fully transparent")
        shown = sum(1 for row in image["rows"] for x in range(size) if row[4 * x + 3] >= 128)
        if not size * size // 2 < shown < size * size:
            problems.append(f"image {n}: {shown} of {size * size} pixels visible")
        if extract_dir:
            name = f"{size}-{'png' if image['png'] else str(bits) + 'bit'}.png"
            Path(extract_dir, name).write_bytes(write_png_rgba(size, size, image["rows"]))
    # The 256-colour images show the 32-bit ones' picture: the same pixels, nearly the same colours.
    for size in SMALL_SIZES:
        low, high = by_kind.get((size, 8)), by_kind.get((size, 32))
        if not low or not high:
            continue
        worst = 0
        for y in range(size):
            for x in range(size):
                p, q = low["rows"][y][4 * x:4 * x + 4], high["rows"][y][4 * x:4 * x + 4]
                if (p[3] == 255) != (q[3] >= 128):
                    problems.append(
                        f"{size}px: pixel {x},{y} shown in one colour depth, not the other")
                    break
                if p[3] == 255:
                    worst = max(worst, max(abs(p[k] - q[k]) for k in range(3)))
        if worst > 24:
            problems.append(
                f"{size}px: 256-colour image differs from the 32-bit one by up to {worst}")
    for image in images:
        kind = "PNG" if image["png"] else f"{image['bits']}-bit" + (
            f", {len(image['palette'])} palette entries" if image["bits"] == 8 else "")
        print(f"  {image['size']:3}x{image['size']:<3} {kind}")
    if problems:
        fail(f"{ico_path}:\n  " + "\n  ".join(problems))
    print(f"{ico_path}: {len(images)} images, all as expected")


def main(argv):
    if len(argv) == 2 and argv[0] == "svg" and argv[1].isdigit() and int(argv[1]) in LAYOUTS:
        sys.stdout.write(svg(int(argv[1])))
    elif len(argv) == 3 and argv[0] == "build":
        build(argv[1], argv[2])
    elif len(argv) in (2, 4) and argv[0] == "check" and (len(argv) == 2 or argv[2] == "--extract"):
        try:
            check(argv[1], argv[3] if len(argv) == 4 else None)
        except ValueError as error:
            fail(f"{argv[1]}: {error}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
