#!/usr/bin/env python3
"""Draws QM47's icon, the face of a nine-pin serial plug, and writes it as a
Windows icon or as a PNG of any square size that is a multiple of 32.

    make_icon.py --ico OUT.ico
    make_icon.py --png SIZE OUT.png

The picture is drawn in the standard 16-colour palette on a grid of each size
Windows shows an icon at without stretching it: 16 x 16 (title bar, taskbar,
small icons), 32 x 32 (the desktop, Alt+Tab) and 48 x 48 (Explorer's medium
icons). The icon holds those three and a 256 x 256 PNG for the large views,
the 32 x 32 grid scaled up with square pixels, as every PNG is.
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


def canvas(size):
    """An empty grid of size x size, and a brush that paints cells on it."""
    grid = [[None] * size for _ in range(size)]

    def paint(cells, colour):
        for x, y in cells:
            grid[y][x] = colour

    return grid, paint


def picture_16():
    """The plug at 16 x 16: one-pixel pins in two rows, which still read as
    five and four, a shell with no grey rim inside its outline, and no screw
    holes, which would merge with the shell."""
    grid, paint = canvas(16)
    flange = rectangle(0, 2, 15, 13)
    paint(flange, SILVER)
    paint(outline(flange), GRAY)
    shell = trapezoid(4, 11, 2, 14, 4, 12)
    paint(shell, NAVY)
    paint(outline(shell), BLACK)
    for x in (4, 6, 8, 10, 12):
        paint({(x, 6)}, YELLOW)
    for x in (5, 7, 9, 11):
        paint({(x, 9)}, YELLOW)
    return grid


def picture_48():
    """The plug at 48 x 48: the 32 x 32 drawing's shapes, laid out again on
    this grid with pins of three pixels a side."""
    grid, paint = canvas(48)
    flange = rectangle(0, 10, 47, 37)
    paint(flange, SILVER)
    paint(outline(flange), GRAY)
    for screw_left in (2, 41):
        paint(rectangle(screw_left, 21, screw_left + 4, 26), BLACK)
        paint({(screw_left + 1, 22), (screw_left + 2, 23), (screw_left + 3, 24)}, GRAY)

    shell = trapezoid(13, 34, 9, 38, 14, 33)
    paint(shell, GRAY)
    paint(outline(shell), BLACK)
    paint(trapezoid(15, 32, 12, 35, 16, 31), NAVY)
    for x in (12, 17, 22, 27, 32):
        paint(rectangle(x, 19, x + 2, 21), YELLOW)
        paint({(x, 19)}, WHITE)
    for x in (15, 20, 25, 30):
        paint(rectangle(x, 26, x + 2, 28), YELLOW)
        paint({(x, 26)}, WHITE)
    return grid


def picture():
    """The icon as rows of palette indices, None where it is transparent."""
    grid, paint = canvas(SIZE)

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


def bitmap_image(grid):
    """One icon image of 4 bits per pixel: BITMAPINFOHEADER, palette, the
    colours and the AND mask, each row padded to 32 bits."""
    size = len(grid)
    rows = list(reversed(grid))  # bitmaps are stored bottom-up
    xor = bytearray()
    for row in rows:
        indices = [0 if c is None else c for c in row]
        line = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2))
        xor.extend(line + bytes(-len(line) % 4))
    mask = bytearray()
    for row in rows:
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c is None else 0)
        line = bits.to_bytes(size // 8, "big")
        mask.extend(line + bytes(-len(line) % 4))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    return header + palette + bytes(xor) + bytes(mask)


def ico_bytes():
    """The .ico: 16, 32 and 48 pixels in 16 colours, and 256 as a PNG."""
    images = [(16, 16, bitmap_image(picture_16())),
              (32, 16, bitmap_image(picture())),
              (48, 16, bitmap_image(picture_48())),
              (256, 0, png_bytes(picture(), 256))]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, colours, image in images:
        bits = 4 if colours == 16 else 32
        # A width or height of 256 is written as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(image), offset)
        offset += len(image)
        data += image
    return directory + entries + data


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
    if args.ico:
        data, out = ico_bytes(), args.ico
    else:
        data, out = png_bytes(picture(), int(args.png[0])), args.png[1]
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
