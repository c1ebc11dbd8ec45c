#!/usr/bin/env python3
"""Writes the seed files of the GIF reader's fuzz target (fuzz/corpus/gif/).

Each seed is a tiny GIF written byte by byte here, so that together they reach
every part of the reader: global and local colour tables, GIF87a and GIF89a,
every disposal method, transparency, interlacing, frames offset from and
reaching outside the screen, a 0 x 0 screen, extension blocks of every kind,
and LZW data that fills the code table, with and without a clear code then.
The files are committed; run this only to change them:

    python3 tools/make_gif_seeds.py [output folder]

Seeds the fuzzer found (crashes or hangs, after their fix) are added to the
folder by hand, named for what they caught, and kept.
"""

import os
import random
import struct
import sys

PALETTE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255),
           (0, 0, 0), (255, 255, 0), (0, 255, 255), (255, 0, 255)]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def write(self, code, width):
        self.acc |= code << self.count
        self.count += width
        while self.count >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def finish(self):
        if self.count:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def lzw(indices, min_code_size, clear_when_full=True):
    """GIF's LZW. The width grows once the entries defined so far pass it,
    one code after the encoder's own table does, as a decoder sees it."""
    clear = 1 << min_code_size
    bits = BitWriter()

    def fresh():
        return {(i,): i for i in range(clear)}, clear + 2, min_code_size + 1

    table, next_code, width = fresh()
    bits.write(clear, width)
    prefix = ()
    for k in indices:
        s = prefix + (k,)
        if s in table:
            prefix = s
            continue
        bits.write(table[prefix], width)
        if next_code < 4096:
            table[s] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        elif clear_when_full:
            bits.write(clear, width)
            table, next_code, width = fresh()
        prefix = (k,)
    if prefix:
        bits.write(table[prefix], width)
    bits.write(clear + 1, width)
    return bits.finish()


def sub_blocks(data, size=255):
    out = bytearray()
    for i in range(0, len(data), size):
        chunk = data[i:i + size]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def colour_table(count):
    table = bytearray()
    for i in range(count):
        table += bytes(PALETTE[i % len(PALETTE)])
    return bytes(table)


def size_bits(count):
    bits = 0
    while (2 << bits) < count:
        bits += 1
    return bits


def header(width, height, colours=8, version=b"GIF89a"):
    flags = 0x80 | 0x70 | size_bits(colours) if colours else 0
    out = version + struct.pack("<HHBBB", width, height, flags, 0, 0)
    return out + (colour_table(2 << size_bits(colours)) if colours else b"")


def control(disposal=0, delay=0, transparent=None):
    flags = (disposal << 2) | (1 if transparent is not None else 0)
    return b"\x21\xF9\x04" + struct.pack("<BHB", flags, delay, transparent or 0) + b"\x00"


def frame(left, top, rows, interlaced=False, local_colours=0, min_code_size=3, clear_when_full=True):
    width, height = len(rows[0]), len(rows)
    order = list(range(height))
    if interlaced:
        order = [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, height, step)]
    indices = [i for y in order for i in rows[y]]
    flags = (0x40 if interlaced else 0) | ((0x80 | size_bits(local_colours)) if local_colours else 0)
    out = b"\x2C" + struct.pack("<HHHHB", left, top, width, height, flags)
    if local_colours:
        out += colour_table(2 << size_bits(local_colours))
    return out + bytes([min_code_size]) + sub_blocks(lzw(indices, min_code_size, clear_when_full))


def picture(text):
    """Rows of digits, each a palette index."""
    return [[int(c) for c in row] for row in text.split()]


def seeds():
    rng = random.Random(20240611)
    noise = [[rng.randrange(8) for _ in range(128)] for _ in range(128)]
    yield "still.gif", header(4, 3) + control(transparent=7) + frame(1, 1, picture("01 27")) + b";"
    yield "animation.gif", (header(4, 2) + b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
                            + control(1, 0) + frame(0, 0, picture("0000 0000"))
                            + control(2, 1) + frame(1, 0, picture("11"))
                            + control(3, 2) + frame(0, 1, picture("2"))
                            + control(0, 50, 7) + frame(0, 1, picture("7373"))
                            + control(4, 7) + frame(3, 0, picture("5")) + b";")
    yield "interlaced.gif", header(3, 10) + frame(0, 0, picture(
        "012 123 234 345 456 560 601 000 111 222"), interlaced=True) + b";"
    yield "gif87_local_table.gif", (header(5, 2, colours=0, version=b"GIF87a")
                                    + frame(0, 0, picture("01230 32103"), local_colours=4, min_code_size=2) + b";")
    yield "zero_screen.gif", header(0, 0) + frame(1, 2, picture("56")) + frame(2, 2, picture("333 333 333")) + b";"
    yield "extensions.gif", (header(2, 2) + b"\x21\xFE" + sub_blocks(b"a comment " * 60, 7)
                             + b"\x21\x99\x03abc\x00" + b"\x21\x01\x0C" + bytes(12) + b"\x02hi\x00"
                             + b"\x21\xF9\x02\xFF\xFF\x00" + frame(0, 0, picture("01 23")) + b";")
    yield "table_full_cleared.gif", header(128, 128) + frame(0, 0, noise) + b";"
    yield "table_full_deferred.gif", header(128, 128) + frame(0, 0, noise, clear_when_full=False) + b";"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "gif")
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
