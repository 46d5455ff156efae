#!/usr/bin/env python3
"""Draws QM47's icon, the face of a nine-pin serial plug, and writes it as a
Windows icon or as a PNG of any square size that is a multiple of 32.

    make_icon.py --ico OUT.ico
    make_icon.py --png SIZE OUT.png

The picture is drawn in the standard 16-colour palette on a grid of each size
Windows shows an icon at without stretching it: 16 x 16 (title bar, taskbar,
small icons), 20 and 24 (the same at 125 and 150 %), 32 x 32 (the desktop,
Alt+Tab), 40 (the same at 125 %) and 48 x 48 (Explorer's medium icons, and
32 at 150 %). Larger sizes are the 32 x 32 grid scaled up with square
pixels, as every PNG is.

The icon holds the 16, 32 and 48 pixel drawings twice, in 16 colours with a
mask and in 32 bits with alpha, both as bitmaps: those are the sizes Windows
XP asks for, and XP reads no PNG. The sizes only Vista and later ask for, 20,
24, 40, 64 and 256, are 32-bit PNGs, compressed as far as zlib goes, since
the executable has room for no more bitmaps (docs/internals.md, "QM47.exe's
icon").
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


def picture_20():
    """The plug at 20 x 20: the 16 x 16 drawing's one-pixel pins, with a
    pixel more around them on every side."""
    grid, paint = canvas(20)
    flange = rectangle(0, 3, 19, 16)
    paint(flange, SILVER)
    paint(outline(flange), GRAY)
    shell = trapezoid(5, 14, 3, 17, 5, 15)
    paint(shell, NAVY)
    paint(outline(shell), BLACK)
    for x in (6, 8, 10, 12, 14):
        paint({(x, 8)}, YELLOW)
    for x in (7, 9, 11, 13):
        paint({(x, 11)}, YELLOW)
    return grid


def picture_24():
    """The plug at 24 x 24: the 32 x 32 drawing's two-pixel pins and grey
    rim, on a shell too wide to leave room for the screw holes."""
    grid, paint = canvas(24)
    flange = rectangle(0, 5, 23, 18)
    paint(flange, SILVER)
    paint(outline(flange), GRAY)
    shell = trapezoid(6, 17, 2, 21, 5, 18)
    paint(shell, GRAY)
    paint(outline(shell), BLACK)
    paint(trapezoid(8, 15, 5, 18, 6, 17), NAVY)
    for x in (5, 8, 11, 14, 17):
        paint(rectangle(x, 9, x + 1, 10), YELLOW)
        paint({(x, 9)}, WHITE)
    for x in (7, 10, 13, 16):
        paint(rectangle(x, 12, x + 1, 13), YELLOW)
        paint({(x, 12)}, WHITE)
    return grid


def picture_40():
    """The plug at 40 x 40: the 48 x 48 drawing's three-pixel pins, a pixel
    apart as in the 32 x 32 one, and its screw holes."""
    grid, paint = canvas(40)
    flange = rectangle(0, 9, 39, 30)
    paint(flange, SILVER)
    paint(outline(flange), GRAY)
    for screw_left in (2, 34):
        paint(rectangle(screw_left, 18, screw_left + 3, 21), BLACK)
        paint({(screw_left + 1, 19), (screw_left + 2, 20)}, GRAY)

    shell = trapezoid(11, 28, 6, 33, 10, 29)
    paint(shell, GRAY)
    paint(outline(shell), BLACK)
    paint(trapezoid(13, 26, 8, 31, 12, 27), NAVY)
    for x in (10, 14, 18, 22, 26):
        paint(rectangle(x, 16, x + 2, 18), YELLOW)
        paint({(x, 16)}, WHITE)
    for x in (12, 16, 20, 24):
        paint(rectangle(x, 21, x + 2, 23), YELLOW)
        paint({(x, 21)}, WHITE)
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


def and_mask(rows):
    """An icon bitmap's AND mask of the rows as stored: a bit for each
    cell, set where it is transparent, each row padded to 32 bits."""
    mask = bytearray()
    for row in rows:
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c is None else 0)
        line = bits.to_bytes((len(row) + 7) // 8, "big")
        mask.extend(line + bytes(-len(line) % 4))
    return bytes(mask)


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
    mask = and_mask(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    return header + palette + bytes(xor) + mask


def drawing(size):
    """The picture on a grid of size x size: drawn for that size where Windows
    shows it, else the 32 x 32 drawing with each cell a square."""
    drawn = {16: picture_16, 20: picture_20, 24: picture_24, 32: picture, 40: picture_40, 48: picture_48}
    if size in drawn:
        return drawn[size]()
    if size < SIZE or size % SIZE != 0:
        raise ValueError(f"sizes not drawn for must be a multiple of {SIZE}")
    scale = size // SIZE
    return [[c for c in row for _ in range(scale)] for row in picture() for _ in range(scale)]


def rgba_rows(grid):
    """The grid's rows as RGBA bytes, transparent black where it is empty."""
    return [b"".join(bytes((0, 0, 0, 0)) if c is None else bytes(PALETTE[c] + (255,)) for c in row)
            for row in grid]


def alpha_bitmap_image(grid):
    """One icon image of 32 bits per pixel: BITMAPINFOHEADER, the colours as
    BGRA with their alpha, and the AND mask that every icon bitmap carries,
    for whatever draws it without its alpha."""
    size = len(grid)
    rows = list(reversed(grid))  # bitmaps are stored bottom-up
    colours = b"".join(bytes((b, g, r, a)) for row in rgba_rows(rows)
                       for r, g, b, a in zip(row[0::4], row[1::4], row[2::4], row[3::4]))
    mask = and_mask(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colours) + len(mask), 0, 0, 0, 0)
    return header + colours + mask


# MAINICON's images, as (size, bits per pixel, kind), in the order the
# directory lists them.
BITMAP, PNG = "bitmap", "PNG"
ICON_IMAGES = [(16, 4, BITMAP), (32, 4, BITMAP), (48, 4, BITMAP),
               (16, 32, BITMAP), (20, 32, PNG), (24, 32, PNG), (32, 32, BITMAP), (40, 32, PNG),
               (48, 32, BITMAP), (64, 32, PNG), (256, 32, PNG)]


def icon_image(size, bits, kind):
    grid = drawing(size)
    if kind == PNG:
        return smallest_png_bytes(grid)
    return bitmap_image(grid) if bits == 4 else alpha_bitmap_image(grid)


def ico_bytes():
    """The .ico of ICON_IMAGES."""
    images = [(size, bits, icon_image(size, bits, kind)) for size, bits, kind in ICON_IMAGES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, bits, image in images:
        colours = 16 if bits == 4 else 0
        # A width or height of 256 is written as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(image), offset)
        offset += len(image)
        data += image
    return directory + entries + data


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_file(size, compressed_rows):
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + png_chunk(b"IDAT", compressed_rows)
            + png_chunk(b"IEND", b""))


def png_bytes(grid, size):
    """An RGBA PNG of the grid, each cell a square of size/32 pixels, its rows
    unfiltered: the Linux program's and the package's icons."""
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
    return png_file(size, zlib.compress(bytes(raw), 9))


def filtered_row(kind, row, above):
    """One row of 4-byte pixels under PNG filter kind (0 none, 1 sub, 2 up,
    3 average, 4 Paeth), with its filter byte."""
    out = bytearray((kind,))
    for i, x in enumerate(row):
        a = row[i - 4] if i >= 4 else 0
        b = above[i]
        c = above[i - 4] if i >= 4 else 0
        if kind == 0:
            predicted = 0
        elif kind == 1:
            predicted = a
        elif kind == 2:
            predicted = b
        elif kind == 3:
            predicted = (a + b) // 2
        else:
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            predicted = a if pa <= pb and pa <= pc else b if pb <= pc else c
        out.append((x - predicted) & 0xFF)
    return bytes(out)


def deflate(raw, strategy):
    compressor = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy)
    return compressor.compress(raw) + compressor.flush()


def smallest_png_bytes(grid):
    """An RGBA PNG of the grid, cell for pixel, as small as zlib makes it:
    every row under one filter, for each of the five, and each row under the
    filter that keeps the stream so far shortest, each with zlib's default
    and filtered strategies; the shortest of them."""
    rows = rgba_rows(grid)
    aboves = [bytes(len(rows[0]))] + rows[:-1]
    candidates = []
    for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED):
        for kind in range(5):
            candidates.append(deflate(b"".join(filtered_row(kind, row, above) for row, above in zip(rows, aboves)),
                                      strategy))
        compressor, compressed = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy), b""
        for row, above in zip(rows, aboves):
            def length_with(line):
                trial = compressor.copy()
                return len(trial.compress(line)) + len(trial.flush())
            line = min((filtered_row(kind, row, above) for kind in range(5)), key=length_with)
            compressed += compressor.compress(line)
        candidates.append(compressed + compressor.flush())
    return png_file(len(grid), min(candidates, key=len))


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
