#!/usr/bin/env python3
"""Draws QM47's icon, the face of a nine-pin serial plug, and writes it as a
Windows icon (32 x 32, 16 colours) or as a PNG of any square size.

    make_icon.py --ico OUT.ico
    make_icon.py --png SIZE OUT.png

The picture is described once, on a 32 x 32 grid in the standard 16-colour
palette; the PNG is the same grid scaled up with square pixels.
"""

import argparse
import struct
import sys
import zlib

SIZE = 32

# The standard 16-colour palette, in its usual order (RGB).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, SILVER, GRAY, YELLOW, WHITE = 0, 4, 7, 8, 11, 15


def trapezoid(top, bottom, top_left, top_right, bottom_left, bottom_right):
    """The cells of a trapezoid with horizontal top and bottom edges."""
    cells = set()
    for y in range(top, bottom + 1):
        t = (y - top) / (bottom - top)
        left = round(top_left + (bottom_left - top_left) * t)
        right = round(top_right + (bottom_right - top_right) * t)
        cells.update((x, y) for x in range(left, right + 1))
    return cells


def rectangle(left, top, right, bottom):
    return {(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)}


def outline(cells):
    """The cells of a shape that touch a cell outside it."""
    return {(x, y) for (x, y) in cells
            if any((x + dx, y + dy) not in cells for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))}


def picture():
    """The icon as rows of palette indices, None where it is transparent."""
    grid = [[None] * SIZE for _ in range(SIZE)]

    def paint(cells, colour):
        for x, y in cells:
            grid[y][x] = colour

    flange = rectangle(0, 7, 31, 24)
    paint(flange, SILVER)
    paint(outline(flange), GRAY)
    for screw_left in (1, 27):  # the two screw holes beside the shell
        paint(rectangle(screw_left, 14, screw_left + 3, 17), BLACK)
        paint({(screw_left + 1, 15), (screw_left + 2, 16)}, GRAY)

    shell = trapezoid(9, 22, 6, 25, 9, 22)
    paint(shell, GRAY)
    paint(outline(shell), BLACK)
    paint(trapezoid(11, 20, 8, 23, 10, 21), NAVY)

    for x in (9, 12, 15, 18, 21):  # five pins above, four below
        paint(rectangle(x, 13, x + 1, 14), YELLOW)
    for x in (11, 14, 17, 20):
        paint(rectangle(x, 17, x + 1, 18), YELLOW)
    paint({(9, 13), (12, 13), (15, 13), (18, 13), (21, 13), (11, 17), (14, 17), (17, 17), (20, 17)}, WHITE)
    return grid


def ico_bytes(grid):
    """A one-image .ico: 32 x 32, 4 bits per pixel, with its AND mask."""
    rows = list(reversed(grid))  # bitmaps are stored bottom-up
    xor = bytearray()
    for row in rows:
        indices = [0 if c is None else c for c in row]
        xor.extend((indices[i] << 4) | indices[i + 1] for i in range(0, SIZE, 2))
    mask = bytearray()
    for row in rows:
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c is None else 0)
        mask.extend(bits.to_bytes(SIZE // 8, "big"))  # 4 bytes: rows already 32-bit aligned
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def png_bytes(grid, size):
    """An RGBA PNG of the grid, each cell a square of size/32 pixels."""
    if size < SIZE or size % SIZE != 0:
        raise ValueError(f"PNG size must be a multiple of {SIZE}")
    scale = size // SIZE
    raw = bytearray()
    for row in grid:
        line = bytearray()
        for c in row:
            pixel = bytes((0, 0, 0, 0)) if c is None else bytes(PALETTE[c] + (255,))
            line.extend(pixel * scale)
        for _ in range(scale):
            raw.append(0)  # filter: none
            raw.extend(line)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--ico", metavar="OUT")
    group.add_argument("--png", nargs=2, metavar=("SIZE", "OUT"))
    args = parser.parse_args(argv)
    grid = picture()
    if args.ico:
        data, out = ico_bytes(grid), args.ico
    else:
        data, out = png_bytes(grid, int(args.png[0])), args.png[1]
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
