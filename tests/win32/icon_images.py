"""Icon images read back as Windows reads them, for the tests of
make_icon.py's .ico and of the icon resources in QM47.exe: the directory of
an .ico or of an icon group, bitmaps of 4 and 32 bits per pixel with their
masks, and PNGs; each picture as rows, top first, of RGBA tuples."""

import struct
import zlib

STANDARD_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255)]

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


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


def group_entries(data, images):
    """The directory of an icon group resource (GRPICONDIR), each entry's
    image taken from images, {RT_ICON id: bytes}: the same tuples as
    ico_entries'."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind) == (0, 1), "an icon group"
    assert len(data) == 6 + 14 * count
    entries = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, identifier = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        assert planes == 1
        image = images[identifier]
        assert len(image) == size, f"icon {identifier} is {len(image)} bytes, its group says {size}"
        entries.append((width or 256, height or 256, colours, bits, image))
    return entries


def is_png(image):
    return image.startswith(PNG_SIGNATURE)


def bitmap_bits(image):
    """The bits per pixel of an icon bitmap, from its BITMAPINFOHEADER."""
    return struct.unpack_from("<IiiHH", image, 0)[4]


def read_bitmap_image(image, size):
    """An icon bitmap of 4 bits per pixel (alpha 0 where masked) or of 32
    (alpha its own), and its AND mask as rows of booleans, True where masked."""
    header = struct.unpack_from("<IiiHHI", image, 0)
    bits = header[4]
    assert header == (40, size, 2 * size, 1, bits, 0) and bits in (4, 32), \
        "BITMAPINFOHEADER of a 4- or 32-bit image and its mask"
    at = 40
    if bits == 4:
        palette = [struct.unpack_from("<BBBB", image, at + 4 * i)[2::-1] for i in range(16)]
        assert palette == STANDARD_PALETTE, "the standard 16-colour palette"
        at += 64
    colour_stride = (size * bits // 8 + 3) // 4 * 4
    mask_stride = (size // 8 + 3) // 4 * 4
    mask_at = at + size * colour_stride
    assert mask_at + size * mask_stride == len(image)
    rows, mask = [], []
    for stored_row in range(size):
        row, masked_row = [], []
        line = at + stored_row * colour_stride
        for x in range(size):
            masked = image[mask_at + stored_row * mask_stride + x // 8] >> (7 - x % 8) & 1 == 1
            if bits == 4:
                byte = image[line + x // 2]
                index = byte >> 4 if x % 2 == 0 else byte & 0x0F
                row.append((0, 0, 0, 0) if masked else palette[index] + (255,))
            else:
                blue, green, red, alpha = image[line + 4 * x:line + 4 * x + 4]
                row.append((red, green, blue, alpha))
            masked_row.append(masked)
        rows.append(row)
        mask.append(masked_row)
    return list(reversed(rows)), list(reversed(mask))


def unfiltered(kind, line, above):
    """A PNG row of 4-byte pixels with its filter undone."""
    out = bytearray()
    for i, x in enumerate(line):
        a = out[i - 4] if i >= 4 else 0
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
        elif kind == 4:
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            predicted = a if pa <= pb and pa <= pc else b if pb <= pc else c
        else:
            raise AssertionError(f"PNG filter {kind}")
        out.append((x + predicted) & 0xFF)
    return bytes(out)


def read_png(data):
    """An 8-bit RGBA PNG, not interlaced, as rows of RGBA tuples."""
    assert data[:8] == PNG_SIGNATURE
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
    assert len(raw) == height * stride
    rows, above = [], bytes(4 * width)
    for y in range(height):
        line = unfiltered(raw[y * stride], raw[y * stride + 1:(y + 1) * stride], above)
        rows.append([tuple(line[4 * x:4 * x + 4]) for x in range(width)])
        above = line
    return rows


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


def check_five_pins_above_four(test, rows):
    """Asserts, for a unittest.TestCase, that the picture's pins are nine,
    five side by side above four: a picture merely shrunk from another size
    loses pins or runs them together; one drawn for its size keeps all nine
    apart."""
    islands = pins(rows)
    test.assertEqual(len(islands), 9)
    tops = sorted(min(y for _, y in island) for island in islands)
    test.assertEqual(len(set(tops[:5])), 1, "five pins side by side")
    test.assertEqual(len(set(tops[5:])), 1, "four pins side by side")
    test.assertLess(tops[0], tops[5])


def differing_pixels(rows, expected):
    """How many pixels of two pictures of one size differ, and the first of
    them: unittest's own comparison of pictures this large takes minutes to
    say how they differ."""
    assert (len(rows), len(rows[0])) == (len(expected), len(expected[0])), "pictures of one size"
    differing = [(x, y) for y, (row, wanted) in enumerate(zip(rows, expected))
                 for x, (pixel, wanted_pixel) in enumerate(zip(row, wanted)) if pixel != wanted_pixel]
    return len(differing), differing[:1]


def in_16_colours(rows):
    """The picture with each pixel that shows (alpha of half or more) the
    nearest colour of the standard palette, the rest transparent: what the
    16-colour image of a 32-bit one would be."""
    def nearest(pixel):
        if pixel[3] < 128:
            return (0, 0, 0, 0)
        colour = min(STANDARD_PALETTE, key=lambda c: sum((c[i] - pixel[i]) ** 2 for i in range(3)))
        return colour + (255,)
    return [[nearest(pixel) for pixel in row] for row in rows]
