#!/usr/bin/env python3
"""Writes the small image files that tests/core/image_decode_test.cpp reads.

BMP, ICO and PNG files are written byte by byte here, so every header field is
exactly what the test expects. JPEG files come from ImageMagick's `convert`
and JPEG 2000 files from OpenJPEG's `opj_compress` (package libopenjp2-tools).
The files are committed; run this only to change them:

    python3 tools/make_test_images.py [output folder]

Most files show the same 5 x 3 picture, REFERENCE below. It has a different
colour in every place, so a picture upside down or mirrored cannot pass, and
5 pixels a row leave every BMP row with padding to skip.
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)
WHITE, BLACK, GREY = (255, 255, 255), (0, 0, 0), (128, 128, 128)
YELLOW, CYAN, MAGENTA = (255, 255, 0), (0, 255, 255), (255, 0, 255)
ORANGE, NAVY, DARK_GREEN = (255, 128, 0), (0, 0, 128), (0, 128, 0)
MAROON, SILVER, PURPLE = (128, 0, 0), (192, 192, 192), (128, 0, 128)

REFERENCE = [  # top row first
    [RED, GREEN, BLUE, WHITE, BLACK],
    [YELLOW, CYAN, MAGENTA, GREY, ORANGE],
    [NAVY, DARK_GREEN, MAROON, SILVER, PURPLE],
]
WIDTH, HEIGHT = 5, 3
# Alpha by column, for the files that carry alpha.
ALPHA = [255, 200, 128, 50, 0]
# A two-colour pattern: '#' is colour 1 (or a transparent mask bit).
MONO = ["#..#.", ".##..", "#...#"]
MONO_COLOURS = [(10, 20, 30), (240, 200, 160)]
# Grey levels for the grey PNG and JPEG 2000 files.
GREYS = [[0, 30, 60, 90, 120], [130, 160, 190, 220, 250], [255, 5, 77, 200, 128]]

PALETTE = [c for row in REFERENCE for c in row]  # 15 colours, index = reading order


def rgba(x, y):
    return REFERENCE[y][x] + (ALPHA[x],)


# ---------------------------------------------------------------- BMP / DIB

def pack_indices(indices, bits):
    """One row of palette indices, packed high bits first."""
    out, acc, used = bytearray(), 0, 0
    for i in indices:
        acc = (acc << bits) | i
        used += bits
        if used == 8:
            out.append(acc)
            acc, used = 0, 0
    if used:
        out.append(acc << (8 - used))
    return bytes(out)


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def bottom_up(rows):
    return b"".join(pad4(r) for r in reversed(rows))


def top_down(rows):
    return b"".join(pad4(r) for r in rows)


def info_header(w, h, bpp, compression=0, colours_used=0, size=40, masks=None):
    """BITMAPINFOHEADER, or a V5 header (size 124) carrying four masks."""
    head = struct.pack("<IiiHHIIiiII", size, w, h, 1, bpp, compression, 0, 2835, 2835, colours_used, 0)
    if size == 124:
        head += struct.pack("<IIII", *masks) + b"BGRs" + b"\0" * 36 + b"\0" * 12
        head += struct.pack("<IIII", 4, 0, 0, 0)
    return head


def palette_bytes(colours, entry=4):
    return b"".join(bytes([b, g, r] + [0] * (entry - 3)) for (r, g, b) in colours)


def bmp_file(header, pixels, palette=b"", masks=b""):
    offset = 14 + len(header) + len(masks) + len(palette)
    body = header + masks + palette + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


def rgb555(c):
    r, g, b = c
    return struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))


def rgb565(c):
    r, g, b = c
    return struct.pack("<H", ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))


def bgr(c):
    return bytes([c[2], c[1], c[0]])


def ref_rows(pixel):
    return [b"".join(pixel(x, y) for x in range(WIDTH)) for y in range(HEIGHT)]


def ref_index_rows(bits):
    return [pack_indices([y * WIDTH + x for x in range(WIDTH)], bits) for y in range(HEIGHT)]


def mono_rows():
    return [pack_indices([1 if ch == "#" else 0 for ch in line], 1) for line in MONO]


def rle8_reference():
    # Bottom row first. Mixes literal runs (padded to 16 bits), repeated runs,
    # end-of-line and end-of-bitmap.
    idx = [[y * WIDTH + x for x in range(WIDTH)] for y in range(HEIGHT)]
    out = bytearray()
    out += bytes([0, 5]) + bytes(idx[2]) + b"\0"            # literal run of 5, one pad byte
    out += bytes([0, 0])                                     # end of line
    for i in idx[1]:
        out += bytes([1, i])                                 # five runs of one
    out += bytes([0, 0])
    out += bytes([0, 3]) + bytes(idx[0][:3]) + b"\0"         # literal 3, padded
    out += bytes([1, idx[0][3]]) + bytes([1, idx[0][4]])
    out += bytes([0, 1])                                     # end of bitmap
    return bytes(out)


def rle4_reference():
    idx = [[y * WIDTH + x for x in range(WIDTH)] for y in range(HEIGHT)]
    out = bytearray()
    r = idx[2]
    out += bytes([0, 5]) + pack_indices(r, 4) + b"\0"        # literal 5 nibbles: 3 bytes + pad
    out += bytes([0, 0])
    r = idx[1]
    out += bytes([0, 3]) + pack_indices(r[:3], 4)            # literal 3 nibbles: 2 bytes, no pad
    out += bytes([2, (r[3] << 4) | r[4]])                    # run of 2 alternating nibbles
    out += bytes([0, 0])
    r = idx[0]
    out += bytes([1, r[0] << 4]) + bytes([4, (r[1] << 4) | r[2]])  # run 1, then 4 alternating
    out += bytes([0, 1])                                     # stops before filling the row
    return bytes(out)


def write_bmps(out):
    w, h = WIDTH, HEIGHT
    files = {
        "bmp_1bit.bmp": bmp_file(info_header(w, h, 1), bottom_up(mono_rows()), palette_bytes(MONO_COLOURS)),
        # A partial colour table (15 of 16 entries).
        "bmp_4bit.bmp": bmp_file(info_header(w, h, 4, colours_used=15), bottom_up(ref_index_rows(4)),
                                 palette_bytes(PALETTE)),
        # A full 256-entry table, the reference colours at 100 and up.
        "bmp_8bit.bmp": bmp_file(
            info_header(w, h, 8),
            bottom_up([bytes(100 + y * w + x for x in range(w)) for y in range(h)]),
            palette_bytes([(i, i, i) for i in range(100)] + PALETTE + [(7, 7, 7)] * (256 - 115))),
        "bmp_16bit_555.bmp": bmp_file(info_header(w, h, 16), bottom_up(ref_rows(lambda x, y: rgb555(REFERENCE[y][x])))),
        "bmp_16bit_565_bitfields.bmp": bmp_file(
            info_header(w, h, 16, compression=3), bottom_up(ref_rows(lambda x, y: rgb565(REFERENCE[y][x]))),
            masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
        "bmp_24bit.bmp": bmp_file(info_header(w, h, 24), bottom_up(ref_rows(lambda x, y: bgr(REFERENCE[y][x])))),
        "bmp_24bit_topdown.bmp": bmp_file(info_header(w, -h, 24),
                                          top_down(ref_rows(lambda x, y: bgr(REFERENCE[y][x])))),
        "bmp_32bit_alpha.bmp": bmp_file(info_header(w, h, 32),
                                        bottom_up(ref_rows(lambda x, y: bgr(REFERENCE[y][x]) + bytes([ALPHA[x]])))),
        "bmp_32bit_zero_alpha.bmp": bmp_file(info_header(w, h, 32),
                                             bottom_up(ref_rows(lambda x, y: bgr(REFERENCE[y][x]) + b"\0"))),
        # V5 header, bytes stored in R G B A order: only the masks say so.
        "bmp_32bit_v5_rgba.bmp": bmp_file(
            info_header(w, h, 32, compression=3, size=124, masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000)),
            bottom_up(ref_rows(lambda x, y: bytes(REFERENCE[y][x]) + bytes([ALPHA[x]])))),
        # Masks after a plain header, no alpha mask: the spare low byte is noise.
        "bmp_32bit_bitfields_xrgb.bmp": bmp_file(
            info_header(w, h, 32, compression=3),
            bottom_up(ref_rows(lambda x, y: bytes([0x5A]) + bgr(REFERENCE[y][x]))),
            masks=struct.pack("<III", 0xFF000000, 0x00FF0000, 0x0000FF00)),
        # OS/2 core header: 16-bit sizes and 3-byte colour table entries.
        "bmp_core_8bit.bmp": bmp_file(struct.pack("<IHHHH", 12, w, h, 1, 8), bottom_up(ref_index_rows(8)),
                                      palette_bytes(PALETTE + [(0, 0, 0)] * (256 - 15), entry=3)),
        "bmp_rle8.bmp": bmp_file(info_header(w, h, 8, compression=1, colours_used=15), rle8_reference(),
                                 palette_bytes(PALETTE)),
        "bmp_rle4.bmp": bmp_file(info_header(w, h, 4, compression=2, colours_used=15), rle4_reference(),
                                 palette_bytes(PALETTE)),
    }
    for name, data in files.items():
        write(out, name, data)


# ---------------------------------------------------------------- PNG

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack_samples(samples, bits):
    if bits == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if bits == 8:
        return bytes(samples)
    return pack_indices(samples, bits)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png_file(pixels, bits, colour_type, palette=None, trns=None, interlace=False):
    """pixels: rows of tuples of samples (one tuple a pixel)."""
    h, w = len(pixels), len(pixels[0])

    def scanlines(rows):
        return b"".join(b"\0" + pack_samples([s for px in row for s in px], bits) for row in rows)

    if interlace:
        raw = b""
        for x0, y0, dx, dy in ADAM7:
            sub = [[pixels[y][x] for x in range(x0, w, dx)] for y in range(y0, h, dy)]
            if sub and sub[0]:
                raw += scanlines(sub)
    else:
        raw = scanlines(pixels)
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, bits, colour_type, 0, 0, 1 if interlace else 0))
    if palette:
        data += png_chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        data += png_chunk(b"tRNS", trns)
    data += png_chunk(b"IDAT", zlib.compress(raw, 9))
    return data + png_chunk(b"IEND", b"")


def ref_png_pixels(pixel):
    return [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]


def write_pngs(out):
    index = ref_png_pixels(lambda x, y: (y * WIDTH + x,))
    mono = [[(1 if ch == "#" else 0,) for ch in line] for line in MONO]
    files = {
        "png_grey.png": png_file(ref_png_pixels(lambda x, y: (GREYS[y][x],)), 8, 0),
        "png_grey_alpha.png": png_file(ref_png_pixels(lambda x, y: (GREYS[y][x], ALPHA[x])), 8, 4),
        "png_rgb.png": png_file(ref_png_pixels(lambda x, y: REFERENCE[y][x]), 8, 2),
        "png_rgba.png": png_file(ref_png_pixels(rgba), 8, 6),
        # tRNS makes entry 0 transparent; the editor keeps palette files opaque.
        "png_palette.png": png_file(index, 8, 3, palette=PALETTE, trns=b"\0"),
        "png_palette_4bit.png": png_file(index, 4, 3, palette=PALETTE),
        "png_grey_1bit.png": png_file(mono, 1, 0),
        # 2-bit levels 0..3 and 4-bit levels 0..15 by column.
        "png_grey_2bit.png": png_file([[(x % 4,) for x in range(WIDTH)]] * HEIGHT, 2, 0),
        "png_grey_4bit.png": png_file([[(x * 3 + y,) for x in range(WIDTH)] for y in range(HEIGHT)], 4, 0),
        "png_rgb16.png": png_file(ref_png_pixels(lambda x, y: tuple(c * 257 for c in REFERENCE[y][x])), 16, 2),
        "png_rgba_interlaced.png": png_file(ref_png_pixels(rgba), 8, 6, interlace=True),
    }
    for name, data in files.items():
        write(out, name, data)


# ---------------------------------------------------------------- ICO

def icon_dib(bpp, colour_rows, mask_lines, palette=None):
    """An icon entry: header with doubled height, colours, then the AND mask."""
    mask = [pack_indices([1 if ch == "#" else 0 for ch in line], 1) for line in mask_lines]
    w = len(mask_lines[0])
    head = info_header(w, 2 * len(mask_lines), bpp, colours_used=len(palette) if palette else 0)
    return head + (palette_bytes(palette) if palette else b"") + bottom_up(colour_rows) + bottom_up(mask)


def ico_file(entries):
    """entries: (width, height, bits, data)."""
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    directory, body = b"", b""
    for w, h, bits, data in entries:
        directory += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, bits, len(data), offset + len(body))
        body += data
    return head + directory + body


def write_icos(out):
    clear = ["....."] * HEIGHT
    bgra = ref_rows(lambda x, y: bgr(REFERENCE[y][x]) + bytes([ALPHA[x]]))
    bgr0 = ref_rows(lambda x, y: bgr(REFERENCE[y][x]) + b"\0")
    bgr24 = ref_rows(lambda x, y: bgr(REFERENCE[y][x]))
    tiny32 = icon_dib(32, [b"\x11\x22\x33\xff" * 2] * 2, [".."] * 2)
    files = {
        # Largest first in neither position; it is the PNG entry.
        "ico_png_largest.ico": ico_file([
            (2, 2, 32, tiny32),
            (5, 3, 32, png_file(ref_png_pixels(rgba), 8, 6)),
            (3, 3, 24, icon_dib(24, [b"\x44\x55\x66" * 3] * 3, ["..."] * 3)),
        ]),
        # Three 5 x 3 entries: the 32-bit one must win the tie.
        "ico_tie_deepest.ico": ico_file([
            (5, 3, 8, icon_dib(8, ref_index_rows(8), clear, PALETTE)),
            (5, 3, 32, icon_dib(32, bgra, clear)),
            (5, 3, 4, icon_dib(4, ref_index_rows(4), clear, PALETTE)),
            (2, 2, 32, tiny32),
        ]),
        # Palette entry whose transparency comes from the AND mask.
        "ico_4bit_mask.ico": ico_file([(5, 3, 4, icon_dib(4, ref_index_rows(4), MONO, PALETTE))]),
        "ico_24bit_mask.ico": ico_file([(5, 3, 24, icon_dib(24, bgr24, MONO))]),
        # 32-bit entry with every alpha byte zero: the AND mask decides.
        "ico_32bit_zero_alpha.ico": ico_file([(5, 3, 32, icon_dib(32, bgr0, MONO))]),
        # Size byte 0 means 256.
        "ico_256_png.ico": ico_file([
            (5, 3, 32, icon_dib(32, bgra, clear)),
            (256, 256, 32, png_file([[(10, 120, 230)] * 256] * 256, 8, 2)),
        ]),
    }
    for name, data in files.items():
        write(out, name, data)


# ---------------------------------------------------------------- JPEG and JPEG 2000

def netpbm(pixels, grey=False):
    h, w = len(pixels), len(pixels[0])
    head = b"P5" if grey else b"P6"
    body = bytes(v for row in pixels for px in row for v in ((px,) if grey else px))
    return head + b"\n%d %d\n255\n" % (w, h) + body


def quadrants(tl, tr, bl, br, size=16):
    half = size // 2
    return [[(tl if x < half else tr) if y < half else (bl if x < half else br) for x in range(size)]
            for y in range(size)]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write_jpegs(out, tmp):
    colour = os.path.join(tmp, "quadrants.ppm")
    grey = os.path.join(tmp, "quadrants.pgm")
    with open(colour, "wb") as f:
        f.write(netpbm(quadrants((200, 40, 40), (40, 200, 40), (40, 40, 200), (230, 230, 230))))
    with open(grey, "wb") as f:
        f.write(netpbm(quadrants(20, 100, 170, 240), grey=True))
    # 4:4:4 so that no colour bleeds across the 8 x 8 quadrant borders.
    common = ["-strip", "-quality", "95", "-sampling-factor", "1x1"]
    run("convert", colour, *common, os.path.join(out, "jpeg_colour.jpg"))
    run("convert", colour, *common, "-interlace", "JPEG", os.path.join(out, "jpeg_progressive.jpg"))
    run("convert", grey, *common, "-colorspace", "Gray", os.path.join(out, "jpeg_grey.jpg"))
    run("convert", colour, *common, "-colorspace", "CMYK", os.path.join(out, "jpeg_cmyk.jpg"))


def raw_samples(values, bits, signed):
    if bits <= 8:
        return bytes(v & 0xFF for v in values)
    return b"".join(struct.pack(">h" if signed else ">H", v) for v in values)


def write_jpeg2000(out, tmp):
    def src(name, data):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def opj(source, target, *extra):
        # Two resolution levels: more do not fit a picture 3 pixels high.
        run("opj_compress", "-i", source, "-o", os.path.join(out, target), "-n", "2", *extra)

    opj(src("ref.ppm", netpbm(ref_png_pixels(lambda x, y: REFERENCE[y][x]))), "jp2_rgb.jp2")
    opj(src("ref.pgm", netpbm([[GREYS[y][x] for x in range(WIDTH)] for y in range(HEIGHT)], grey=True)),
        "j2k_grey.j2k")
    opj(src("rgba.png", png_file(ref_png_pixels(rgba), 8, 6)), "jp2_rgba.jp2")
    opj(src("ga.png", png_file(ref_png_pixels(lambda x, y: (GREYS[y][x], ALPHA[x])), 8, 4)), "jp2_grey_alpha.jp2")
    # Signed 12-bit samples: -2048 is black, 2047 white.
    opj(src("signed12.raw", raw_samples([-2048, -1024, 0, 1024, 2047] * 3, 12, True)), "j2k_signed12.j2k",
        "-F", "5,3,1,12,s")
    # 4-bit samples: 15 is white.
    opj(src("four.raw", raw_samples([0, 5, 10, 15, 1] * 3, 4, False)), "j2k_4bit.j2k", "-F", "5,3,1,4,u")
    # Luma 4 x 2, both chroma planes at half width and half height (2 x 1):
    # the left half neutral, the right half with Cr 200.
    luma = [10, 50, 90, 130, 170, 210, 250, 30]
    opj(src("ycc420.raw", raw_samples(luma + [128, 128] + [128, 200], 8, False)), "j2k_ycc420.j2k",
        "-F", "4,2,3,8,u@1x1:2x2:2x2")


# ----------------------------------------------------------------

def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "data", "images")
    os.makedirs(out, exist_ok=True)
    write_bmps(out)
    write_pngs(out)
    write_icos(out)
    with tempfile.TemporaryDirectory() as tmp:
        write_jpegs(out, tmp)
        write_jpeg2000(out, tmp)


if __name__ == "__main__":
    main()
