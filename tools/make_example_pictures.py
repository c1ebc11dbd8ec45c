#!/usr/bin/env python3
"""Draws the pictures the example projects use: examples/guild-crest.png, a
15 x 15 shield for an image layer, on magenta, which the layer keys out.
Pixel art without smoothing, so no edge pixel is left half magenta."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rgba_png import png_bytes  # noqa: E402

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


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "guild-crest.png")
    rows = [[colour(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png_bytes(rows))


if __name__ == "__main__":
    main()
