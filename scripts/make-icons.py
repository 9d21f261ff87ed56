#!/usr/bin/env python3
"""Draws the program's two tray icons and writes them as .ico files into res/.

normal.ico (130): a teal camera with a white lens, 24 bits per pixel.
error.ico  (137): a red disc with a white exclamation mark, 256 colours.
Each holds the picture at the small-icon sizes of 100 % to 300 % (16 to 48 pixels) and at
32x32, so that the notification area gets an image of its own size at every DPI rather
than one scaled. The pictures are simple on purpose: tests find them on screen by their
main colours.
"""
import os
import struct

GRID = 32  # the pictures are drawn on a 32x32 grid and sampled at each size
SIZES = (16, 20, 24, 32, 40, 48)
TEAL = (0, 150, 200)
RED = (220, 0, 0)
WHITE = (255, 255, 255)
DARK = (20, 40, 60)


def camera(x, y):
    """Colour of the normal icon at grid point (x, y), top-down, or None for transparent."""
    if 4 <= y <= 27 and 2 <= x <= 29:
        if y < 8 and not (10 <= x <= 21):
            return None
        d2 = (x - 16) ** 2 + (y - 17) ** 2
        if d2 <= 16:
            return DARK
        if d2 <= 49:
            return WHITE
        return TEAL
    return None


def warning(x, y):
    cx, cy = 15.5, 15.5
    if (x - cx) ** 2 + (y - cy) ** 2 > 15.5 ** 2:
        return None
    if 13.5 <= x <= 17.5 and (4.5 <= y <= 19.5 or 22.5 <= y <= 26.5):
        return WHITE
    return RED


def sampled(draw, size):
    """The picture at size x size pixels: each pixel takes the grid point at its centre."""
    scale = GRID / size
    return lambda x, y: draw((x + 0.5) * scale - 0.5, (y + 0.5) * scale - 0.5)


def padded(row):
    return bytes(row) + b"\0" * (-len(row) % 4)


def and_mask(draw, size):
    rows = []
    for y in reversed(range(size)):
        row = bytearray((size + 7) // 8)
        for x in range(size):
            if draw(x, y) is None:
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(padded(row))
    return b"".join(rows)


def header(size, bits, colours):
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, colours, 0)


def image_24(draw, size):
    rows = []
    for y in reversed(range(size)):
        row = bytearray()
        for x in range(size):
            r, g, b = draw(x, y) or (0, 0, 0)
            row += bytes((b, g, r))
        rows.append(padded(row))
    return header(size, 24, 0) + b"".join(rows) + and_mask(draw, size)


def image_8(draw, size):
    palette = [(0, 0, 0), RED, WHITE] + [(0, 0, 0)] * 253
    index = {(0, 0, 0): 0, RED: 1, WHITE: 2}
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    rows = [padded([index[draw(x, y) or (0, 0, 0)] for x in range(size)]) for y in reversed(range(size))]
    return header(size, 8, 256) + table + b"".join(rows) + and_mask(draw, size)


def ico(draw, make_image, bits, colours):
    images = [make_image(sampled(draw, size), size) for size in SIZES]
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in zip(SIZES, images):
        entries += struct.pack("<BBBBHHII", size, size, 0 if colours >= 256 else colours, 0, 1, bits,
                               len(image), offset)
        offset += len(image)
    return struct.pack("<HHH", 0, 1, len(images)) + entries + b"".join(images)


def main():
    res = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    with open(os.path.join(res, "normal.ico"), "wb") as f:
        f.write(ico(camera, image_24, 24, 0))
    with open(os.path.join(res, "error.ico"), "wb") as f:
        f.write(ico(warning, image_8, 8, 256))


if __name__ == "__main__":
    main()
