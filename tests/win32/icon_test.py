#!/usr/bin/env python3
"""make_icon.py's two outputs read back: the .ico is one 32 x 32 image of 16
colours in the standard palette with a mask, and the PNGs show the same
picture, pixel for pixel, at every scale (the .ico stores its rows
bottom-up, the PNG top-down)."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "tools", "icon", "make_icon.py")

STANDARD_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def make(folder, *arguments):
    out = os.path.join(folder, "out")
    subprocess.run([sys.executable, SCRIPT, *arguments, out], check=True)
    with open(out, "rb") as f:
        return f.read()


def read_ico(data):
    """The image as rows, top first, of RGBA tuples (alpha 0 where masked)."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind, count) == (0, 1, 1), "one icon"
    width, height, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    assert (width, height, colours, planes, bits) == (32, 32, 16, 1, 4), "32 x 32, 16 colours"
    assert offset + size == len(data)
    header = struct.unpack_from("<IiiHHI", data, offset)
    assert header == (40, 32, 64, 1, 4, 0), "BITMAPINFOHEADER of a 4-bit image and its mask"
    palette_at = offset + 40
    palette = [struct.unpack_from("<BBBB", data, palette_at + 4 * i)[2::-1] for i in range(16)]
    assert palette == STANDARD_PALETTE, "the standard 16-colour palette"
    colours_at = palette_at + 64
    mask_at = colours_at + 32 * 16
    assert mask_at + 32 * 4 == offset + size
    rows = []
    for stored_row in range(32):
        row = []
        for x in range(32):
            byte = data[colours_at + stored_row * 16 + x // 2]
            index = byte >> 4 if x % 2 == 0 else byte & 0x0F
            masked = data[mask_at + stored_row * 4 + x // 8] >> (7 - x % 8) & 1
            row.append((0, 0, 0, 0) if masked else palette[index] + (255,))
        rows.append(row)
    return list(reversed(rows))


def read_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, header = 8, b"", None
    while at < len(data):
        (length,) = struct.unpack_from(">I", data, at)
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        assert struct.unpack_from(">I", data, at + 8 + length)[0] == zlib.crc32(kind + body)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    assert (depth, colour_type, interlace) == (8, 6, 0), "8-bit RGBA, not interlaced"
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "unfiltered rows"
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return rows


class IconTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.icon = read_ico(make(self.folder.name, "--ico"))

    def tearDown(self):
        self.folder.cleanup()

    def test_the_picture_has_see_through_and_drawn_pixels_and_a_top(self):
        alphas = {pixel[3] for row in self.icon for pixel in row}
        self.assertEqual(alphas, {0, 255})
        # Otherwise an image stored upside down would still match its PNG.
        self.assertNotEqual(self.icon, self.icon[::-1])

    def test_pngs_show_the_icons_picture_at_each_size(self):
        for size in (32, 256):
            with self.subTest(size=size):
                png = read_png(make(self.folder.name, "--png", str(size)))
                scale = size // 32
                self.assertEqual(len(png), size)
                shrunk = [[png[y * scale][x * scale] for x in range(32)] for y in range(32)]
                self.assertEqual(shrunk, self.icon)
                self.assertEqual(png[size - 1][size - 1], self.icon[31][31])

    def test_a_size_that_is_not_a_multiple_of_32_is_refused(self):
        with self.assertRaises(subprocess.CalledProcessError):
            subprocess.run([sys.executable, SCRIPT, "--png", "100", os.path.join(self.folder.name, "x")],
                           check=True, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    unittest.main()
