#!/usr/bin/env python3
"""Writes cap.dat: a small uncompressed AVI (32x24 RGB, 8 frames at 4 per second).

The video capture aid renders it hidden and paused through DirectShow; uncompressed
frames need no codec, so any DirectShow (Wine's with the GStreamer base and good
plugins among them) renders it. Usage: make-capdat.py OUTPUT
"""
import struct
import sys

WIDTH, HEIGHT, FRAMES, RATE = 32, 24, 8, 4
ROW = WIDTH * 3  # 96 bytes: already a multiple of four
FRAME_BYTES = ROW * HEIGHT


def chunk(fourcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def riff_list(kind, fourcc, body):
    return kind + struct.pack("<I", len(body) + 4) + fourcc + body


def frame(n):
    # Bottom-up BGR rows: a band that moves down by one row per frame on a grey field.
    rows = []
    for y in range(HEIGHT):
        band = (HEIGHT - 1 - y) // 3 == n
        pixel = bytes((40, 150, 220)) if band else bytes((128, 128, 128))
        rows.append(pixel * WIDTH)
    return b"".join(rows)


def main(path):
    avih = struct.pack("<IIIIIIIIII4I", 1000000 // RATE, FRAME_BYTES * RATE, 0, 0x10, FRAMES, 0, 1,
                       FRAME_BYTES, WIDTH, HEIGHT, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, RATE, 0, FRAMES,
                       FRAME_BYTES, 0xFFFFFFFF, 0, 0, 0, WIDTH, HEIGHT)
    strf = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, FRAME_BYTES, 0, 0, 0, 0)
    hdrl = riff_list(b"LIST", b"hdrl",
                     chunk(b"avih", avih) + riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))

    movi_body = b""
    index = b""
    for n in range(FRAMES):
        # Offsets count from the "movi" fourcc.
        index += struct.pack("<4sIII", b"00db", 0x10, 4 + len(movi_body), FRAME_BYTES)
        movi_body += chunk(b"00db", frame(n))
    movi = riff_list(b"LIST", b"movi", movi_body)

    with open(path, "wb") as out:
        out.write(riff_list(b"RIFF", b"AVI ", hdrl + movi + chunk(b"idx1", index)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
