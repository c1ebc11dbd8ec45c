#!/usr/bin/env python3
"""Turns the About window's banner drawing into the picture the program embeds.

  assets/about_banner.svg  the drawing (edit this one)
  assets/about_banner.bmp  467 x 37, 32-bit bottom-up BMP, bytes B, G, R, A,
                           fully opaque: the window shows it as it stands.

Usage: python3 tools/make_about_banner.py [assets_dir]
Python 3 standard library plus rsvg-convert (Debian: librsvg2-bin); the text
needs the DejaVu fonts (fonts-dejavu-core). Running it twice gives identical bytes.
"""

import os
import struct
import subprocess
import sys
import zlib

WIDTH, HEIGHT = 467, 37
# Where the drawing leaves a pixel less than opaque it is laid over the band's
# middle blue, so no transparency ever reaches the window.
BAND = (36, 104, 200)


def render_png(svg_path):
    return subprocess.run(
        ["rsvg-convert", "--width", str(WIDTH), "--height", str(HEIGHT), "--format", "png", svg_path],
        check=True, stdout=subprocess.PIPE).stdout


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data):
    """Rows of (r, g, b, a), top row first, from an 8-bit RGB or RGBA PNG
    without interlacing: what rsvg-convert writes."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, header, idat = 8, None, b""
    while pos < len(data):
        n, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])[0] != zlib.crc32(tag + body):
            raise ValueError("bad CRC in " + tag.decode("latin-1"))
        if tag == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
        pos += 12 + n
    w, h, depth, ctype, _, _, lace = header
    if depth != 8 or ctype not in (2, 6) or lace != 0:
        raise ValueError("unexpected PNG layout %r" % (header,))
    bpp = 4 if ctype == 6 else 3
    stride = w * bpp
    raw = zlib.decompress(idat)
    prev = bytearray(stride)
    rows = []
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            upleft = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, upleft)) & 255
            elif kind != 0:
                raise ValueError("unknown PNG filter %d" % kind)
        rows.append([tuple(line[x * bpp:x * bpp + 3]) + ((line[x * bpp + 3],) if bpp == 4 else (255,))
                     for x in range(w)])
        prev = line
    return rows


def over_band(pixel):
    r, g, b, a = pixel
    return tuple((c * a + k * (255 - a) + 127) // 255 for c, k in zip((r, g, b), BAND))


def bmp_bytes(rows):
    h, w = len(rows), len(rows[0])
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up: the last picture row comes first
        for pixel in row:
            r, g, b = over_band(pixel)
            pixels += bytes((b, g, r, 255))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + bytes(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets")
    rows = decode_png(render_png(os.path.join(assets, "about_banner.svg")))
    if (len(rows[0]), len(rows)) != (WIDTH, HEIGHT):
        raise SystemExit("rsvg-convert gave %d x %d" % (len(rows[0]), len(rows)))
    with open(os.path.join(assets, "about_banner.bmp"), "wb") as out:
        out.write(bmp_bytes(rows))


if __name__ == "__main__":
    main()
