#!/usr/bin/env python3
"""Writes the two fixed pictures the editor draws around and behind a bar.

  assets/border_frame.png  350 x 19 RGBA: opaque black one pixel frame along
                           all four edges, fully transparent inside.
  assets/checkerboard.bmp  401 x 35, 24-bit bottom-up BMP: 3 x 3 squares,
                           silver where (x div 3) + (y div 3) is even
                           (y counted from the top), white elsewhere.

Usage: python3 tools/make_frame_assets.py [assets_dir]
Python 3 standard library only; running it twice gives identical bytes.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rgba_png import png_bytes, read_png  # noqa: E402

BAR_W, BAR_H = 350, 19
CHECK_W, CHECK_H, SQUARE = 401, 35, 3
SILVER, WHITE = (192, 192, 192), (255, 255, 255)


def frame_pixels():
    edge = (0, 0, 0, 255)
    clear = (0, 0, 0, 0)
    return [[edge if x in (0, BAR_W - 1) or y in (0, BAR_H - 1) else clear
             for x in range(BAR_W)] for y in range(BAR_H)]


def check_colour(x, y):
    return SILVER if (x // SQUARE + y // SQUARE) % 2 == 0 else WHITE


def bmp_bytes(w, h, colour_at):
    stride = (3 * w + 3) & ~3
    rows = []
    for y in reversed(range(h)):  # bottom-up: the last picture row comes first
        row = bytearray()
        for x in range(w):
            r, g, b = colour_at(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - len(row)))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def read_bmp(data):
    magic, size, _, _, offset = struct.unpack("<2sIHHI", data[:14])
    hsize, w, h, planes, bpp, comp = struct.unpack("<IiiHHI", data[14:34])
    assert (magic, size, offset, hsize, planes, bpp, comp) == (b"BM", len(data), 54, 40, 1, 24, 0)
    assert h > 0
    stride = (3 * w + 3) & ~3
    assert len(data) == offset + stride * h
    out = [None] * h
    for i in range(h):
        line = data[offset + i * stride:offset + (i + 1) * stride]
        assert not any(line[3 * w:])
        out[h - 1 - i] = [(line[3 * x + 2], line[3 * x + 1], line[3 * x]) for x in range(w)]
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets")

    frame = png_bytes(frame_pixels())
    px = read_png(frame)
    assert len(px) == BAR_H and len(px[0]) == BAR_W
    edge = {(x, y) for x in range(BAR_W) for y in range(BAR_H)
            if x in (0, BAR_W - 1) or y in (0, BAR_H - 1)}
    assert len(edge) == 2 * (BAR_W + BAR_H) - 4
    for y in range(BAR_H):
        for x in range(BAR_W):
            assert px[y][x] == ((0, 0, 0, 255) if (x, y) in edge else (0, 0, 0, 0)), (x, y)

    check = bmp_bytes(CHECK_W, CHECK_H, check_colour)
    pic = read_bmp(check)
    assert len(pic) == CHECK_H and len(pic[0]) == CHECK_W
    assert pic[0][0] == SILVER and pic[0][3] == WHITE and pic[3][0] == WHITE
    assert pic[3][3] == SILVER and pic[2][2] == SILVER and pic[34][0] == WHITE  # 34 div 3 = 11
    for y in range(CHECK_H):
        for x in range(CHECK_W):
            assert pic[y][x] == check_colour(x, y), (x, y)
    # Stored rows run bottom-up: y = 34 and 33 start white, y = 32 starts silver.
    stride = 1204
    assert [check[54 + i * stride] for i in range(3)] == [255, 255, 192]

    for name, data in (("border_frame.png", frame), ("checkerboard.bmp", check)):
        path = os.path.join(out_dir, name)
        with open(path, "wb") as f:
            f.write(data)
        print(f"wrote {path}: {len(data)} bytes")


if __name__ == "__main__":
    main()
