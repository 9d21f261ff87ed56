#!/usr/bin/env python3
"""Draws the program's two tray icons and writes them as .ico files into res/.

normal.ico (130): one 32x32 image, 24 bits per pixel: a teal camera with a white lens.
error.ico  (137): one 32x32 image, 256 colours: a red disc with a white exclamation mark.
The pictures are simple on purpose: tests find them on screen by their main colours.
"""
import os
import struct

SIZE = 32
TEAL = (0, 150, 200)
RED = (220, 0, 0)
WHITE = (255, 255, 255)
DARK = (20, 40, 60)


def camera(x, y):
    """Colour of the normal icon at (x, y), top-down, or None for transparent."""
    if 4 <= y <= 27 and 2 <= x <= 29:
        if y < 8 and not (10 <= x <= 21):
            return None
        cx, cy, d2 = 16, 17, (x - 16) ** 2 + (y - 17) ** 2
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
    if 14 <= x <= 17 and (5 <= y <= 19 or 23 <= y <= 26):
        return WHITE
    return RED


def and_mask(draw):
    rows = []
    for y in reversed(range(SIZE)):
        bits = 0
        row = bytearray()
        for x in range(SIZE):
            bits = (bits << 1) | (1 if draw(x, y) is None else 0)
            if x % 8 == 7:
                row.append(bits)
                bits = 0
        rows.append(bytes(row))  # 4 bytes: already a multiple of 4
    return b"".join(rows)


def header(bits, colours):
    return struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, bits, 0, 0, 0, 0, colours, 0)


def ico(image, bits, colours):
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0 if colours >= 256 else colours, 0, 1,
                        bits, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def icon_24(draw):
    xor = bytearray()
    for y in reversed(range(SIZE)):
        for x in range(SIZE):
            r, g, b = draw(x, y) or (0, 0, 0)
            xor += bytes((b, g, r))
    return ico(header(24, 0) + bytes(xor) + and_mask(draw), 24, 0)


def icon_8(draw):
    palette = [(0, 0, 0), RED, WHITE] + [(0, 0, 0)] * 253
    index = {(0, 0, 0): 0, RED: 1, WHITE: 2}
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    xor = bytearray()
    for y in reversed(range(SIZE)):
        for x in range(SIZE):
            xor.append(index[draw(x, y) or (0, 0, 0)])
    return ico(header(8, 256) + table + bytes(xor) + and_mask(draw), 8, 256)


def main():
    res = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    with open(os.path.join(res, "normal.ico"), "wb") as f:
        f.write(icon_24(camera))
    with open(os.path.join(res, "error.ico"), "wb") as f:
        f.write(icon_8(warning))


if __name__ == "__main__":
    main()
