#!/usr/bin/env python3
"""Draws the pictures the example projects use:

- examples/guild-crest.png, a 15 x 15 shield for an image layer, on magenta,
  which the layer keys out;
- examples/arcade-star.gif, a 15 x 15 star that pulses in six frames, for the
  animated arcade bar; the GIF's own transparency leaves the bar around it.

Pixel art without smoothing, so no edge pixel is left half magenta or half
see-through."""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rgba_png import png_bytes  # noqa: E402

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")

# ------------------------------------------------------------ the guild crest

KEY = (255, 0, 255, 255)
OUTLINE = (24, 28, 44, 255)
SILVER = (206, 212, 222, 255)
CRIMSON = (158, 22, 34, 255)
GOLD = (255, 204, 51, 255)
SIZE = 15
CENTRE = 7


def half_width(y):
    """How far the shield reaches left and right of the centre on row y."""
    return 7 if y < 8 else [6, 6, 5, 4, 3, 2, 1][y - 8]


def inside(x, y):
    return 0 <= y < SIZE and abs(x - CENTRE) <= half_width(y)


def colour(x, y):
    if not inside(x, y):
        return KEY
    if any(not inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
        return OUTLINE
    # A gold chevron across a field halved silver and crimson.
    if abs(x - CENTRE) + 3 in (y, y - 1) and 3 <= y <= 10:
        return GOLD
    return SILVER if x < CENTRE else CRIMSON


# ------------------------------------------------------------ the arcade star

CLEAR = None  # the GIF's transparent entry
STAR_PALETTE = [
    CLEAR,
    (74, 32, 8),     # outline
    (214, 128, 18),  # amber rim
    (255, 196, 40),  # gold
    (255, 236, 120),  # pale gold
    (255, 255, 232),  # white heart
]
# Outer radius and how far the bright heart reaches, frame by frame: the star
# swells to its full size and shrinks back once per cycle.
STAR_FRAMES = [(4.9, 0.0), (5.5, 0.25), (6.1, 0.45), (6.6, 0.6), (6.1, 0.45), (5.5, 0.25)]
# The star's middle sits low, as its two lower points reach less far than
# the top one.
STAR_MIDDLE = 7.9
STAR_DELAY_MS = 200  # six frames of 200 ms: one pulse per 1.2 s cycle of the bar


def star_corners(outer):
    """A five-pointed star, one point straight up, centred on the picture."""
    inner = outer * 0.45
    corners = []
    for i in range(10):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / 5
        corners.append((CENTRE + 0.5 + radius * math.cos(angle), STAR_MIDDLE + radius * math.sin(angle)))
    return corners


def in_polygon(px, py, corners):
    hit = False
    for (x0, y0), (x1, y1) in zip(corners, corners[1:] + corners[:1]):
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def star_frame(outer, heart):
    """Rows of palette indices: the star's fill shaded from a bright heart to
    an amber rim, and one pixel of dark outline around it."""
    corners = star_corners(outer)
    filled = [[in_polygon(x + 0.5, y + 0.5, corners) for x in range(SIZE)] for y in range(SIZE)]

    def is_filled(x, y):
        return 0 <= x < SIZE and 0 <= y < SIZE and filled[y][x]

    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if not filled[y][x]:
                near = any(is_filled(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                row.append(1 if near else 0)
                continue
            edge = any(not is_filled(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            d = math.hypot(x + 0.5 - (CENTRE + 0.5), y + 0.5 - (STAR_MIDDLE + 0.3)) / outer
            if edge:
                row.append(2)
            elif d < heart * 0.45:
                row.append(5)
            elif d < 0.2 + heart * 0.5:
                row.append(4)
            else:
                row.append(3)
        rows.append(row)
    return rows


def lzw_literals(indices, min_code_size):
    """The pixels as GIF LZW data that never builds on its table: a clear
    code, then each pixel as a code of its own, a clear again before the
    table would grow past the first code width, and the end code. Every code
    is min_code_size + 1 bits wide."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    run = (1 << min_code_size) - 2  # literals a decoder reads before it widens its codes
    codes = []
    for start in range(0, len(indices), run):
        codes.append(clear)
        codes.extend(indices[start:start + run])
    codes.append(end)
    width, bits, count, out = min_code_size + 1, 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"


def gif_bytes(frames, palette, delay_ms):
    """An animated GIF89a looping forever: frames are rows of indices into
    palette, whose entry None is transparent. Each frame covers the whole
    picture and is cleared before the next, so its see-through pixels show
    what lies under the picture, not the frame before."""
    height, width = len(frames[0]), len(frames[0][0])
    table_bits = max(1, (len(palette) - 1).bit_length())
    table = b"".join(bytes(c if c is not None else (0, 0, 0)) for c in palette)
    table += b"\0" * (3 * (1 << table_bits) - len(table))
    transparent = palette.index(None)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (table_bits - 1), 0, 0)
    out += table
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\0"  # loop forever
    for rows in frames:
        # Disposal 2 (restore to background), transparent entry given.
        out += b"\x21\xF9\x04" + struct.pack("<BHB", (2 << 2) | 1, round(delay_ms / 10), transparent) + b"\0"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        min_code_size = 7  # codes of 8 bits: one byte each
        out += bytes([min_code_size]) + sub_blocks(lzw_literals([i for row in rows for i in row], min_code_size))
    out += b"\x3B"
    return bytes(out)


def main():
    rows = [[colour(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(os.path.join(EXAMPLES, "guild-crest.png"), "wb") as f:
        f.write(png_bytes(rows))
    frames = [star_frame(outer, heart) for outer, heart in STAR_FRAMES]
    with open(os.path.join(EXAMPLES, "arcade-star.gif"), "wb") as f:
        f.write(gif_bytes(frames, STAR_PALETTE, STAR_DELAY_MS))


if __name__ == "__main__":
    main()
