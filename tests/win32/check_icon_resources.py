#!/usr/bin/env python3
"""QM47.exe's icon as Windows finds it: the MAINICON group, read out of the
PE file's resources with each of its images, holds 16-colour bitmaps at 16,
32 and 48 pixels and 32-bit images with alpha at 16, 20, 24, 32, 40, 48, 64
and 256; each image at a size Windows XP asks for is a bitmap, since XP makes
no icon of a PNG it picks, and the rest are PNGs; the 32-bit images are the
16-colour ones where both are drawn, each drawn size shows the plug's nine
pins, and the larger ones are the 32 pixel picture scaled.

    check_icon_resources.py QM47.exe
"""

import struct
import sys
import unittest

from icon_images import (check_five_pins_above_four, differing_pixels, group_entries, in_16_colours, is_png,
                         read_bitmap_image, read_png)
from pe_resources import resources

EXECUTABLE = sys.argv.pop(1) if len(sys.argv) > 1 else "QM47.exe"

RT_ICON = 3
RT_GROUP_ICON = 14

BITMAP, PNG = "bitmap", "PNG"
# (size, bits per pixel, kind) of every image in the group, in its order.
EXPECTED_IMAGES = [(16, 4, BITMAP), (32, 4, BITMAP), (48, 4, BITMAP),
                   (16, 32, BITMAP), (20, 32, PNG), (24, 32, PNG), (32, 32, BITMAP), (40, 32, PNG),
                   (48, 32, BITMAP), (64, 32, PNG), (256, 32, PNG)]

# What Windows XP asks an icon for: 16, 32 and 48 pixels (the small and the
# large icons, Explorer's Tiles and Thumbnails views), at the display's
# colour depth.
WINDOWS_XP_SIZES = (16, 32, 48)
DISPLAY_DEPTHS = (4, 8, 16, 24, 32)


def windows_xp_choice(entries, size, depth):
    """The image Windows XP takes: the one closest in size, and among those
    the one closest to the display's colour depth."""
    return min(entries, key=lambda entry: (abs(entry[0] - size), abs(entry[3] - depth)))


class IconResourceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXECUTABLE, "rb") as f:
            found = resources(f.read())
        icons = {name: data for (kind, name), data in found.items() if kind == RT_ICON}
        cls.entries = group_entries(found[(RT_GROUP_ICON, "MAINICON")], icons)
        # {(size, bits): (rows, mask or None)}
        cls.pictures = {}
        for width, _, _, bits, image in cls.entries:
            cls.pictures[(width, bits)] = (read_png(image), None) if is_png(image) else read_bitmap_image(image, width)

    @staticmethod
    def kind(image):
        return PNG if is_png(image) else BITMAP

    def test_mainicon_holds_16_colour_bitmaps_and_32_bit_images_at_every_size(self):
        self.assertEqual([(width, bits, self.kind(image)) for width, _, _, bits, image in self.entries],
                         EXPECTED_IMAGES)
        for width, height, colours, bits, image in self.entries:
            with self.subTest(size=width, bits=bits):
                self.assertEqual(height, width)
                self.assertEqual(colours, 16 if bits == 4 else 0)
                rows = self.pictures[(width, bits)][0]
                self.assertEqual((len(rows), len(rows[0])), (width, width), "the image's own size")
                if not is_png(image):
                    self.assertEqual(struct.unpack_from("<H", image, 14)[0], bits, "the bitmap's own depth")

    def test_windows_xp_finds_a_bitmap_at_each_size_it_asks_for(self):
        for width, _, _, bits, image in self.entries:
            if width in WINDOWS_XP_SIZES:
                with self.subTest(size=width, bits=bits):
                    self.assertEqual(self.kind(image), BITMAP)
        for size in WINDOWS_XP_SIZES:
            for depth in DISPLAY_DEPTHS:
                with self.subTest(size=size, display_depth=depth):
                    width, _, _, bits, image = windows_xp_choice(self.entries, size, depth)
                    self.assertEqual((width, self.kind(image)), (size, BITMAP))

    def test_each_32_bit_image_has_alpha_where_its_mask_is_clear(self):
        for (size, bits), (rows, mask) in self.pictures.items():
            if bits != 32:
                continue
            with self.subTest(size=size):
                alphas = [pixel[3] for row in rows for pixel in row]
                self.assertEqual(set(alphas), {0, 255}, "opaque and see-through pixels, none between")
                if mask is not None:
                    self.assertEqual(differing_pixels([[pixel[3] == 0 for pixel in row] for row in rows], mask),
                                     (0, []), "pixels whose alpha the AND mask does not have")

    def test_each_32_bit_image_in_16_colours_is_the_16_colour_image(self):
        shared = [size for (size, bits) in self.pictures if bits == 4]
        self.assertEqual(shared, [16, 32, 48])
        for size in shared:
            with self.subTest(size=size):
                reduced = in_16_colours(self.pictures[(size, 32)][0])
                self.assertEqual(differing_pixels(reduced, self.pictures[(size, 4)][0]), (0, []))

    def test_each_size_drawn_for_shows_five_pins_above_four(self):
        for (size, bits), (rows, _) in self.pictures.items():
            if size <= 48:
                with self.subTest(size=size, bits=bits):
                    check_five_pins_above_four(self, rows)

    def test_the_larger_images_are_the_32_pixel_picture_scaled(self):
        picture = self.pictures[(32, 4)][0]
        for size in (64, 256):
            with self.subTest(size=size):
                rows = self.pictures[(size, 32)][0]
                scaled = [[picture[y * 32 // size][x * 32 // size] for x in range(size)] for y in range(size)]
                self.assertEqual(differing_pixels(rows, scaled), (0, []))


if __name__ == "__main__":
    unittest.main()
