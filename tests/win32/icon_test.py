#!/usr/bin/env python3
"""make_icon.py's outputs read back: the .ico holds 16, 32 and 48 pixel
images of 16 colours in the standard palette with their masks, 32-bit
images beside them, and a 256 pixel PNG; the 32 pixel image is the one
QM47 has always had; each 16-colour image shows the plug's nine pins apart; and the PNGs show the 32 pixel picture,
pixel for pixel, at every scale (the .ico stores its rows bottom-up, the PNG
top-down)."""

import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

from icon_images import check_five_pins_above_four, ico_entries, is_png, read_bitmap_image, read_png

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "tools", "icon", "make_icon.py")


def make(folder, *arguments):
    out = os.path.join(folder, "out")
    subprocess.run([sys.executable, SCRIPT, *arguments, out], check=True)
    with open(out, "rb") as f:
        return f.read()


# The 32 x 32 image as QM47 has shown it from its first release: the
# other sizes are added beside it, and it stays as it is.
THIRTY_TWO_PIXEL_IMAGE_SHA256 = "80f810c4e99701921c98cd55dc372522c813a0a3a7e52c4d98ea97e074579208"


class IconTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.entries = ico_entries(make(cls.folder.name, "--ico"))
        cls.images = {width: read_bitmap_image(image, width)[0]
                      for width, _, colours, _, image in cls.entries if colours == 16}
        cls.icon = cls.images[32]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_icon_holds_16_colour_bitmaps_and_32_bit_bitmaps_and_pngs(self):
        # Which kind each must be, and why, QM47.exe's own check says
        # (check_icon_resources.py).
        self.assertEqual([entry[:4] + (is_png(entry[4]),) for entry in self.entries],
                         [(16, 16, 16, 4, False), (32, 32, 16, 4, False), (48, 48, 16, 4, False),
                          (16, 16, 0, 32, False), (20, 20, 0, 32, True), (24, 24, 0, 32, True),
                          (32, 32, 0, 32, False), (40, 40, 0, 32, True), (48, 48, 0, 32, False),
                          (64, 64, 0, 32, True), (256, 256, 0, 32, True)])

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
        for size, rows in self.images.items():
            with self.subTest(size=size):
                check_five_pins_above_four(self, rows)

    def test_the_48_pixel_image_is_not_the_32_pixel_one_blown_up(self):
        # What Windows does with a 32 pixel image alone: every third row and
        # column doubled.
        blown_up = [[self.icon[y * 2 // 3][x * 2 // 3] for x in range(48)] for y in range(48)]
        self.assertNotEqual(self.images[48], blown_up)

    def test_the_256_pixel_png_is_the_32_pixel_picture(self):
        png = read_png(self.entries[-1][4])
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
