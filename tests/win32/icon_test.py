#!/usr/bin/env python3
"""make_icon.py's outputs read back: the .ico holds 16, 32 and 48 pixel
images of 16 colours in the standard palette with their masks, and a 256
pixel PNG; the 32 pixel image is the one QM47 has always had; each image
shows the plug's nine pins apart; and the PNGs show the 32 pixel picture,
pixel for pixel, at every scale (the .ico stores its rows bottom-up, the PNG
top-down)."""

import hashlib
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


def ico_entries(data):
    """The directory of an .ico: (width, height, colours, bits, image bytes)."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind) == (0, 1), "an icon"
    entries = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        assert planes == 1
        assert offset + size <= len(data)
        entries.append((width or 256, height or 256, colours, bits, data[offset:offset + size]))
    return entries


def read_bitmap_image(image, size):
    """A 4-bit icon image as rows, top first, of RGBA tuples (alpha 0 where masked)."""
    header = struct.unpack_from("<IiiHHI", image, 0)
    assert header == (40, size, 2 * size, 1, 4, 0), "BITMAPINFOHEADER of a 4-bit image and its mask"
    palette = [struct.unpack_from("<BBBB", image, 40 + 4 * i)[2::-1] for i in range(16)]
    assert palette == STANDARD_PALETTE, "the standard 16-colour palette"
    colour_stride = (size // 2 + 3) // 4 * 4
    mask_stride = (size // 8 + 3) // 4 * 4
    colours_at = 40 + 64
    mask_at = colours_at + size * colour_stride
    assert mask_at + size * mask_stride == len(image)
    rows = []
    for stored_row in range(size):
        row = []
        for x in range(size):
            byte = image[colours_at + stored_row * colour_stride + x // 2]
            index = byte >> 4 if x % 2 == 0 else byte & 0x0F
            masked = image[mask_at + stored_row * mask_stride + x // 8] >> (7 - x % 8) & 1
            row.append((0, 0, 0, 0) if masked else palette[index] + (255,))
        rows.append(row)
    return list(reversed(rows))


def pins(rows):
    """The yellow and white islands of a picture (its pins), as sets of cells."""
    pin_colours = {(255, 255, 0, 255), (255, 255, 255, 255)}
    left = {(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row) if pixel in pin_colours}
    islands = []
    while left:
        island, edge = set(), [left.pop()]
        while edge:
            x, y = edge.pop()
            island.add((x, y))
            for cell in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if cell in left:
                    left.remove(cell)
                    edge.append(cell)
        islands.append(island)
    return islands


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


# The 32 x 32 image as QM47 has shown it from its first release: the
# other sizes are added beside it, and it stays as it is.
THIRTY_TWO_PIXEL_IMAGE_SHA256 = "80f810c4e99701921c98cd55dc372522c813a0a3a7e52c4d98ea97e074579208"


class IconTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.entries = ico_entries(make(self.folder.name, "--ico"))
        self.images = {width: read_bitmap_image(image, width)
                       for width, _, colours, _, image in self.entries if colours == 16}
        self.icon = self.images[32]

    def tearDown(self):
        self.folder.cleanup()

    def test_the_icon_holds_16_32_and_48_pixels_in_16_colours_and_a_256_pixel_png(self):
        self.assertEqual([entry[:4] for entry in self.entries],
                         [(16, 16, 16, 4), (32, 32, 16, 4), (48, 48, 16, 4), (256, 256, 0, 32)])
        self.assertTrue(self.entries[3][4].startswith(b"\x89PNG"), "the 256 pixel image is a PNG")

    def test_the_32_pixel_image_is_unchanged(self):
        image = self.entries[1][4]
        self.assertEqual(hashlib.sha256(image).hexdigest(), THIRTY_TWO_PIXEL_IMAGE_SHA256)

    def test_each_image_has_see_through_and_drawn_pixels_and_a_top(self):
        for size, rows in self.images.items():
            with self.subTest(size=size):
                self.assertEqual({pixel[3] for row in rows for pixel in row}, {0, 255})
                # Otherwise an image stored upside down would still match.
                self.assertNotEqual(rows, rows[::-1])

    def test_each_image_shows_five_pins_above_four(self):
        # A picture merely shrunk from another size loses pins or runs them
        # together; one drawn for its size keeps all nine apart.
        for size, rows in self.images.items():
            with self.subTest(size=size):
                islands = pins(rows)
                self.assertEqual(len(islands), 9)
                tops = sorted(min(y for _, y in island) for island in islands)
                self.assertEqual(len(set(tops[:5])), 1, "five pins side by side")
                self.assertEqual(len(set(tops[5:])), 1, "four pins side by side")
                self.assertLess(tops[0], tops[5])

    def test_the_48_pixel_image_is_not_the_32_pixel_one_blown_up(self):
        # What Windows does with a 32 pixel image alone: every third row and
        # column doubled.
        blown_up = [[self.icon[y * 2 // 3][x * 2 // 3] for x in range(48)] for y in range(48)]
        self.assertNotEqual(self.images[48], blown_up)

    def test_the_256_pixel_png_is_the_32_pixel_picture(self):
        png = read_png(self.entries[3][4])
        self.assertEqual([[png[y * 8][x * 8] for x in range(32)] for y in range(32)], self.icon)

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
