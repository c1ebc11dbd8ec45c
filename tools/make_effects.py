#!/usr/bin/env python3
"""Writes the effect overlays that ship with the editor.

  data/Glows/       inner glows, 350 x 19: strongest at the edges, fading inward
  data/Scanlines/   small tiles repeated over the bar every StepX / StepY pixels
  data/Highlights/  shines over the bar, 350 x 19

Every overlay is a 32-bit RGBA PNG whose pixels are all black: only the alpha
shapes the effect. The editor ORs each pixel with the user's tint colour before
blending, so black takes exactly that colour (white by default). Beside each
PNG sits its definition file (INI, CR LF line ends).

The lists in the editor: glows are shown in reverse name order and a new
project takes the first one shown, so the default glow has the highest number;
scanlines and highlights are shown in name order, default first.

Usage: python3 tools/make_effects.py [data_dir]
Python 3 standard library only; running it twice gives identical bytes.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rgba_png import png_bytes, read_png  # noqa: E402

BAR_W, BAR_H = 350, 19
CLEAR = (0, 0, 0, 0)


def to_alpha(v):
    """0.0 .. 1.0 -> 0 .. 255, rounded half up."""
    return max(0, min(255, int(v * 255 + 0.5)))


def picture(w, h, strength_at):
    """A black picture whose alpha at (x, y) is strength_at(x, y) in 0 .. 1."""
    return [[(0, 0, 0, to_alpha(strength_at(x, y))) for x in range(w)] for y in range(h)]


def smoothstep(edge0, edge1, v):
    t = max(0.0, min(1.0, (v - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


# ---------------------------------------------------------------- inner glows

def falloff(width, power=2.0):
    """Strength by distance from the edge: 1 on the edge pixel, easing to 0 at
    width as (1 - d / width) ** power."""
    return [(1 - d / width) ** power for d in range(math.ceil(width))]


def glow(across, along=()):
    """An inner glow. across: strengths by distance from the top and bottom
    edges; along: from the left and right edges. Where both meet they are
    screened together (1 - (1 - a)(1 - b)), which rounds the corners off
    without a seam."""
    def at(profile, d):
        return profile[d] if d < len(profile) else 0.0

    def strength(x, y):
        a = at(across, min(y, BAR_H - 1 - y))
        b = at(along, min(x, BAR_W - 1 - x))
        return 1 - (1 - a) * (1 - b)
    return picture(BAR_W, BAR_H, strength)


def scaled(peak, profile):
    return [peak * v for v in profile]


GLOWS = [
    # file stem, name shown, picture
    ("1-thin-rim", "Thin strong rim", glow([1.0, 0.75, 0.2], [1.0, 0.75, 0.2])),
    ("2-left-right", "Left and right glow", glow([], scaled(0.95, falloff(14)))),
    ("3-top-bottom", "Top and bottom glow", glow(falloff(5))),
    ("4-wide", "Wide glow", glow(scaled(0.9, falloff(7)), scaled(0.9, falloff(12)))),
    ("5-soft-edge", "Soft edge glow", glow(falloff(4), falloff(4))),  # the default
]


# ------------------------------------------------------------------ scanlines

def line_every(n):
    """Horizontal lines: one black row, then n - 1 clear rows."""
    return lambda x, y: 1.0 if y % n == 0 else 0.0


def diagonal_rising(n):
    """'/' lines, 45 degrees: one pixel in every n along a row, one row up per
    step right."""
    return lambda x, y: 1.0 if (x + y) % n == n - 1 else 0.0


def diagonal_falling(n):
    """'\\' lines, -45 degrees."""
    return lambda x, y: 1.0 if (x - y) % n == 0 else 0.0


def grid(n):
    return lambda x, y: 1.0 if x % n == 0 or y % n == 0 else 0.0


def vertical_every(n):
    return lambda x, y: 1.0 if x % n == 0 else 0.0


def dots(n):
    return lambda x, y: 1.0 if x % n == 0 and y % n == 0 else 0.0


def checker(x, y):
    return 1.0 if (x + y) % 2 == 0 else 0.0


# Each pattern is a function on the whole bar; the tile is its top left corner
# of StepX x StepY pixels, which must repeat it exactly (checked below).
SCANLINES = [
    # file stem, name shown, pattern, StepX, StepY
    ("01-lines-2", "Fine lines", line_every(2), BAR_W, 2),  # the default
    ("02-lines-3", "Lines every 3 pixels", line_every(3), BAR_W, 3),
    ("03-lines-4", "Lines every 4 pixels", line_every(4), BAR_W, 4),
    ("04-diagonal-rising", "Rising diagonal lines", diagonal_rising(4), 4, 4),
    ("05-diagonal-falling", "Falling diagonal lines", diagonal_falling(4), 4, 4),
    ("06-diagonal-wide", "Wide rising diagonals", diagonal_rising(6), 6, 6),
    ("07-grid", "Fine grid", grid(4), 4, 4),
    ("08-vertical", "Vertical lines", vertical_every(2), 2, BAR_H),
    ("09-dots", "Dots", dots(2), 2, 2),
    ("10-checker", "Checkerboard", checker, 2, 2),
]


def tiles_seamlessly(tile, pattern, step_x, step_y):
    """Lays the tile over the bar as the editor does and compares every pixel
    with the pattern it was cut from."""
    h, w = len(tile), len(tile[0])
    if (w, h) != (step_x, step_y):
        return False
    for y in range(BAR_H):
        for x in range(BAR_W):
            if tile[y % step_y][x % step_x] != (0, 0, 0, to_alpha(pattern(x, y))):
                return False
    return True


# ----------------------------------------------------------------- highlights

def elliptical_shine(centre_y, bottom_mid, bottom_ends, top_alpha, bottom_alpha):
    """An ellipse centred above the bar: its lower edge crosses the middle
    column at bottom_mid and the two end columns at bottom_ends. Inside, the
    shine fades from top_alpha at row 0 to bottom_alpha at bottom_mid; the
    lower edge is crisp, the row it crosses gets the covered fraction."""
    b = bottom_mid - centre_y                       # vertical half axis
    k = (bottom_ends - centre_y) / b                # sqrt(1 - (half width / a)^2)
    a = (BAR_W / 2) / math.sqrt(1 - k * k)          # horizontal half axis

    def strength(x, y):
        dx = (x + 0.5 - BAR_W / 2) / a
        edge = centre_y + b * math.sqrt(max(0.0, 1 - dx * dx))
        cover = max(0.0, min(1.0, edge - y))
        fade = top_alpha + (bottom_alpha - top_alpha) * (y + 0.5) / bottom_mid
        return cover * fade / 255
    return picture(BAR_W, BAR_H, strength)


def glass_band(rows, top_alpha, bottom_alpha):
    def strength(x, y):
        if y >= rows:
            return 0.0
        return (top_alpha + (bottom_alpha - top_alpha) * y / (rows - 1)) / 255
    return picture(BAR_W, BAR_H, strength)


def diagonal_sheen(centre_x, slant, bands):
    """Soft slanted bands leaning right ('/'): each (offset, half width, peak)
    is a band whose alpha eases from peak on its centre line to 0 at half width
    (distance measured straight across the band)."""
    norm = math.sqrt(1 + slant * slant)

    def strength(x, y):
        # Centre line of the main band: x = centre_x + slant * (mid_row - y).
        across = (x + 0.5 - centre_x - slant * ((BAR_H / 2) - (y + 0.5))) / norm
        total = 0.0
        for offset, half, peak in bands:
            d = abs(across - offset) / half
            if d < 1:
                total = 1 - (1 - total) * (1 - peak / 255 * (1 - d * d) ** 2)
        return total
    return picture(BAR_W, BAR_H, strength)


def top_gloss(row_alphas, taper):
    """A few bright rows along the top, easing off over taper pixels at both
    ends. The brightest row is the second: the first sits under the border."""
    def strength(x, y):
        if y >= len(row_alphas):
            return 0.0
        ends = 0.35 + 0.65 * smoothstep(0, taper, min(x + 0.5, BAR_W - x - 0.5))
        return row_alphas[y] / 255 * ends
    return picture(BAR_W, BAR_H, strength)


def soft_top_fade(rows, top_alpha):
    return picture(BAR_W, BAR_H,
                   lambda x, y: top_alpha / 255 * (1 - smoothstep(0, rows, y + 0.5)))


HIGHLIGHTS = [
    ("1-classic-shine", "Classic shine",  # the default
     elliptical_shine(centre_y=-22.0, bottom_mid=9.5, bottom_ends=5.5,
                      top_alpha=170, bottom_alpha=40)),
    ("2-glass-band", "Glass band", glass_band(rows=9, top_alpha=150, bottom_alpha=95)),
    ("3-diagonal-sheen", "Diagonal sheen",
     diagonal_sheen(centre_x=92.0, slant=1.2,
                    bands=[(0.0, 16.0, 150), (22.0, 4.0, 120)])),
    ("4-top-gloss", "Top edge gloss", top_gloss([130, 210, 110, 45, 12], taper=60)),
    ("5-soft-top", "Soft top fade", soft_top_fade(rows=12, top_alpha=150)),
]


# ---------------------------------------------------------------- file output

def ini_bytes(group, name, image_file, steps=None):
    lines = [f"[TSW{group}Effect]", "Version = 2", f"[TSW{group}Data]",
             f"Name = {name}", f"ImageFile = {image_file}"]
    if steps:
        lines += [f"StepX = {steps[0]}", f"StepY = {steps[1]}"]
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def encode_overlay(px, w, h):
    """The PNG of an overlay, after checking that it decodes back to the same
    w x h pixels and is not empty."""
    data = png_bytes(px)
    back = read_png(data)
    assert len(back) == h and len(back[0]) == w, "wrong size"
    assert back == px, "does not decode to the pixels drawn"
    assert any(p[3] for row in back for p in row), "an empty overlay"
    return data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")

    files = {}  # path relative to data_dir -> bytes

    for stem, name, px in GLOWS:
        # Strongest on the edges, never brighter further in.
        for x in range(BAR_W):
            half = [px[y][x][3] for y in range(BAR_H // 2 + 1)]
            assert half == sorted(half, reverse=True), (stem, x)
        for y in range(BAR_H):
            half = [px[y][x][3] for x in range(BAR_W // 2)]
            assert half == sorted(half, reverse=True), (stem, y)
        files[f"Glows/{stem}.png"] = encode_overlay(px, BAR_W, BAR_H)
        files[f"Glows/{stem}.ini"] = ini_bytes("Glow", name, f"{stem}.png")
    # The list is shown last name first and a new project takes the top entry.
    glow_order = sorted((s for s, _, _ in GLOWS), key=str.lower, reverse=True)
    assert glow_order[0] == "5-soft-edge"

    for stem, name, pattern, step_x, step_y in SCANLINES:
        tile = [[(0, 0, 0, to_alpha(pattern(x, y))) for x in range(step_x)]
                for y in range(step_y)]
        assert tiles_seamlessly(tile, pattern, step_x, step_y), stem
        files[f"Scanlines/{stem}.png"] = encode_overlay(tile, step_x, step_y)
        files[f"Scanlines/{stem}.ini"] = ini_bytes("Scanline", name, f"{stem}.png",
                                                   (step_x, step_y))
    assert sorted((s for s, *_ in SCANLINES), key=str.lower)[0] == "01-lines-2"

    for stem, name, px in HIGHLIGHTS:
        files[f"Highlights/{stem}.png"] = encode_overlay(px, BAR_W, BAR_H)
        files[f"Highlights/{stem}.ini"] = ini_bytes("Highlight", name, f"{stem}.png")
    assert sorted((s for s, _, _ in HIGHLIGHTS), key=str.lower)[0] == "1-classic-shine"

    for rel, data in files.items():
        path = os.path.join(data_dir, *rel.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(f"wrote {path}: {len(data)} bytes")


if __name__ == "__main__":
    main()
