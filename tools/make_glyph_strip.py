#!/usr/bin/env python3
"""Draws the built-in bitmap font and writes assets/glyph_strip.png.

The strip is 573 x 13 pixels. Every glyph owns an 8 x 13 cell starting at its
strip column; the renderer copies the cell and advances the pen by the glyph's
width. A glyph is a light FILL shape with a one pixel dark OUTLINE around it
(every transparent pixel that touches the fill, diagonals included).

Only the fill is drawn below, as rows of '#' (fill) and '.' (nothing), together
with the cell row and cell column of its top-left corner. Capitals and digits
all sit on the same five fill rows (4..8) starting at cell column 2, so their
ink covers exactly columns 1..width and rows 3..9 of the cell.

Usage: python3 tools/make_glyph_strip.py [output.png]
Python 3 standard library only; running it twice gives identical bytes.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rgba_png import png_bytes, read_png  # noqa: E402

STRIP_W, STRIP_H = 573, 13
CELL_W = 8

FILL = (255, 246, 255, 255)
OUTLINE = (5, 0, 5, 255)
CLEAR = (0, 0, 0, 0)

# Strip order. Code 255 has a cell of its own; the space has an empty cell.
PUNCTUATION = "!@#$%^&*()-_=+\\|[{]};:'\",<.>/?`~"
ORDER = ([chr(c) for c in range(ord("A"), ord("Z") + 1)]
         + [chr(c) for c in range(ord("0"), ord("9") + 1)]
         + list(PUNCTUATION) + ["\xff"])
STRIP_X = {ch: i * CELL_W for i, ch in enumerate(ORDER)}
STRIP_X[" "] = 553
FIRST_UNUSED_COLUMN = 552  # columns 552..572: the empty space cell and slack

WIDTH = {}
for chars, w in ((";:", 2), (" !()|[]`", 3), ("1{}'\".", 4), ("I,", 5),
                 ("023456789@#$%^&*-_=<>/?~\xff", 6),
                 ("ABCDEFGHJKLMNOPQRSTUVWXYZ+\\", 7)):
    for ch in chars:
        WIDTH[ch] = w


def cap(*rows):
    """A capital or digit: fill rows 4..8, starting at cell column 2."""
    return (4, 2, rows)


GLYPHS = {
    "A": cap("#####",
             "#...#",
             "#####",
             "#...#",
             "#...#"),
    "B": cap("####.",
             "#...#",
             "####.",
             "#...#",
             "####."),
    "C": cap("#####",
             "#....",
             "#....",
             "#....",
             "#####"),
    "D": cap("####.",
             "#...#",
             "#...#",
             "#...#",
             "####."),
    "E": cap("#####",
             "#....",
             "####.",
             "#....",
             "#####"),
    "F": cap("#####",
             "#....",
             "####.",
             "#....",
             "#...."),
    "G": cap("#####",
             "#....",
             "#.###",
             "#...#",
             "#####"),
    "H": cap("#...#",
             "#...#",
             "#####",
             "#...#",
             "#...#"),
    "I": cap("###",
             ".#.",
             ".#.",
             ".#.",
             "###"),
    "J": cap("....#",
             "....#",
             "....#",
             "#...#",
             "#####"),
    "K": cap("#...#",
             "#..#.",
             "###..",
             "#..#.",
             "#...#"),
    "L": cap("#....",
             "#....",
             "#....",
             "#....",
             "#####"),
    "M": cap("#...#",
             "##.##",
             "#.#.#",
             "#...#",
             "#...#"),
    "N": cap("#...#",
             "##..#",
             "#.#.#",
             "#..##",
             "#...#"),
    "O": cap("#####",
             "#...#",
             "#...#",
             "#...#",
             "#####"),
    "P": cap("####.",
             "#...#",
             "####.",
             "#....",
             "#...."),
    "Q": cap("#####",
             "#...#",
             "#...#",
             "#..#.",
             "###.#"),
    "R": cap("####.",
             "#...#",
             "####.",
             "#..#.",
             "#...#"),
    "S": cap("#####",
             "#....",
             "#####",
             "....#",
             "#####"),
    "T": cap("#####",
             "..#..",
             "..#..",
             "..#..",
             "..#.."),
    "U": cap("#...#",
             "#...#",
             "#...#",
             "#...#",
             "#####"),
    "V": cap("#...#",
             "#...#",
             "#...#",
             ".#.#.",
             "..#.."),
    "W": cap("#...#",
             "#...#",
             "#.#.#",
             "##.##",
             "#...#"),
    "X": cap("#...#",
             ".#.#.",
             "..#..",
             ".#.#.",
             "#...#"),
    "Y": cap("#...#",
             ".#.#.",
             "..#..",
             "..#..",
             "..#.."),
    "Z": cap("#####",
             "...#.",
             "..#..",
             ".#...",
             "#####"),

    # Digits are a column narrower than the capitals; 0, 8 and 3 have
    # rounded corners so they never read as O, B or E.
    "0": cap(".##.",
             "#..#",
             "#..#",
             "#..#",
             ".##."),
    "1": cap("##",
             ".#",
             ".#",
             ".#",
             ".#"),
    "2": cap("###.",
             "...#",
             ".##.",
             "#...",
             "####"),
    "3": cap("###.",
             "...#",
             ".##.",
             "...#",
             "###."),
    "4": cap("#..#",
             "#..#",
             "####",
             "...#",
             "...#"),
    "5": cap("####",
             "#...",
             "###.",
             "...#",
             "###."),
    "6": cap(".###",
             "#...",
             "###.",
             "#..#",
             ".##."),
    "7": cap("####",
             "...#",
             "..#.",
             ".#..",
             ".#.."),
    "8": cap(".##.",
             "#..#",
             ".##.",
             "#..#",
             ".##."),
    "9": cap(".##.",
             "#..#",
             ".###",
             "...#",
             "###."),

    # Punctuation: (top row, left column, fill rows).
    "!": (4, 2, ("#",
                 "#",
                 "#",
                 ".",
                 "#")),
    "@": (4, 2, (".###.",
                 "#...#",
                 "#.###",
                 "#.##.",
                 ".#...")),
    "#": (4, 2, (".#.#.",
                 "#####",
                 ".#.#.",
                 "#####",
                 ".#.#.")),
    "$": (3, 2, ("..#..",
                 "#####",
                 "#....",
                 "#####",
                 "....#",
                 "#####",
                 "..#..")),
    "%": (4, 2, ("#...#",
                 "...#.",
                 "..#..",
                 ".#...",
                 "#...#")),
    "^": (4, 2, (".##.",
                 "#..#")),
    "&": (4, 2, (".#...",
                 "#.#..",
                 ".#..#",
                 "#.##.",
                 ".##.#")),
    "*": (4, 2, ("..#..",
                 "#.#.#",
                 ".###.",
                 ".#.#.")),
    "(": (3, 1, (".#",
                 "#.",
                 "#.",
                 "#.",
                 "#.",
                 "#.",
                 ".#")),
    ")": (3, 1, ("#.",
                 ".#",
                 ".#",
                 ".#",
                 ".#",
                 ".#",
                 "#.")),
    "-": (6, 2, ("####",)),
    "_": (10, 1, ("######",)),
    "=": (5, 2, ("####",
                 "....",
                 "####")),
    "+": (4, 2, ("..#..",
                 "..#..",
                 "#####",
                 "..#..",
                 "..#..")),
    "\\": (4, 2, ("#....",
                  ".#...",
                  "..#..",
                  "...#.",
                  "....#")),
    "|": (3, 2, ("#",
                 "#",
                 "#",
                 "#",
                 "#",
                 "#",
                 "#")),
    "[": (3, 1, ("##",
                 "#.",
                 "#.",
                 "#.",
                 "#.",
                 "#.",
                 "##")),
    "{": (3, 1, (".##",
                 ".#.",
                 ".#.",
                 "#..",
                 ".#.",
                 ".#.",
                 ".##")),
    "]": (3, 1, ("##",
                 ".#",
                 ".#",
                 ".#",
                 ".#",
                 ".#",
                 "##")),
    "}": (3, 1, ("##.",
                 ".#.",
                 ".#.",
                 "..#",
                 ".#.",
                 ".#.",
                 "##.")),
    ";": (5, 1, ("#",
                 ".",
                 ".",
                 "#",
                 "#")),
    ":": (5, 1, ("#",
                 ".",
                 ".",
                 "#")),
    "'": (4, 2, ("#",
                 "#")),
    '"': (4, 1, ("#.#",
                 "#.#")),
    ",": (7, 2, (".##",
                 ".##",
                 "##.")),
    "<": (4, 2, ("..#",
                 ".#.",
                 "#..",
                 ".#.",
                 "..#")),
    ".": (7, 2, ("##",
                 "##")),
    ">": (4, 2, ("#..",
                 ".#.",
                 "..#",
                 ".#.",
                 "#..")),
    "/": (4, 1, ("....#",
                 "...#.",
                 "..#..",
                 ".#...",
                 "#....")),
    "?": (4, 2, ("###.",
                 "...#",
                 ".##.",
                 "....",
                 ".#..")),
    "`": (4, 1, ("#.",
                 ".#")),
    "~": (5, 2, (".#.#",
                 "#.#.")),
    # Code 255: a solid block, two rows taller than a capital.
    "\xff": (3, 2, ("####",) * 7),
}

LETTERS_AND_DIGITS = set("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
PUNCT_TOP, PUNCT_BOTTOM = 1, 11  # ink rows allowed for every other glyph


def fill_pixels(ch):
    top, left, rows = GLYPHS[ch]
    assert len({len(r) for r in rows}) == 1, f"{ch!r}: ragged rows"
    return {(left + x, top + y)
            for y, row in enumerate(rows)
            for x, c in enumerate(row) if c == "#"}


def outline_pixels(fill):
    ring = {(x + dx, y + dy) for x, y in fill
            for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
    return ring - fill


def build():
    assert set(GLYPHS) == set(ORDER), set(GLYPHS) ^ set(ORDER)
    assert set(WIDTH) == set(ORDER) | {" "}, set(WIDTH) ^ (set(ORDER) | {" "})
    px = [[CLEAR] * STRIP_W for _ in range(STRIP_H)]
    for ch in ORDER:
        fill = fill_pixels(ch)
        ink = fill | outline_pixels(fill)
        w = WIDTH[ch]
        cols = sorted({x for x, _ in ink})
        rows = sorted({y for _, y in ink})
        assert cols[0] >= 0 and cols[-1] < CELL_W, f"{ch!r} leaves its cell"
        if ch in LETTERS_AND_DIGITS:
            assert {x for x, _ in fill} == set(range(2, w)), f"{ch!r} fill columns"
            assert {y for _, y in fill} == set(range(4, 9)), f"{ch!r} fill rows"
            assert (cols[0], cols[-1], rows[0], rows[-1]) == (1, w, 3, 9), ch
        else:
            assert PUNCT_TOP <= rows[0] and rows[-1] <= PUNCT_BOTTOM, f"{ch!r} rows"
        x0 = STRIP_X[ch]
        for x, y in ink:
            px[y][x0 + x] = FILL if (x, y) in fill else OUTLINE
    return px


def check_strip(px):
    assert (len(px), len(px[0])) == (STRIP_H, STRIP_W)
    owner = {}
    for ch in ORDER:
        for x in range(STRIP_X[ch], STRIP_X[ch] + CELL_W):
            owner[x] = ch
    for y in range(STRIP_H):
        for x in range(STRIP_W):
            p = px[y][x]
            # Fixed values, independent of the constants above.
            assert p in ((255, 246, 255, 255), (5, 0, 5, 255), (0, 0, 0, 0)), (x, y, p)
            if x >= FIRST_UNUSED_COLUMN:
                assert p == CLEAR, f"column {x} must stay empty"
                continue
            ch = owner[x]
            fill = fill_pixels(ch)
            cx = x - STRIP_X[ch]
            want = (FILL if (cx, y) in fill else
                    OUTLINE if (cx, y) in outline_pixels(fill) else CLEAR)
            assert p == want, (ch, cx, y, p, want)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "glyph_strip.png")
    data = png_bytes(build())
    check_strip(read_png(data))
    with open(out, "wb") as f:
        f.write(data)
    print(f"wrote {out}: {len(data)} bytes")


if __name__ == "__main__":
    main()
