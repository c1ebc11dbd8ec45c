"""Writes and reads back the plain RGBA PNG files the asset tools make:
8-bit RGBA, one IDAT, filter type 0 on every row, no other chunks."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_bytes(px):
    """px: rows of (r, g, b, a) tuples, top row first."""
    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data
                + struct.pack(">I", zlib.crc32(tag + data)))
    h, w = len(px), len(px[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)
    return (SIGNATURE
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def read_png(data):
    """Decodes what png_bytes writes, checking every chunk's CRC."""
    assert data[:8] == SIGNATURE
    pos, chunks = 8, {}
    while pos < len(data):
        n, = struct.unpack(">I", data[pos:pos + 4])
        tag, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        crc, = struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])
        assert crc == zlib.crc32(tag + body), tag
        chunks[tag] = body
        pos += 12 + n
    w, h, depth, ctype, comp, filt, lace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert (depth, ctype, comp, filt, lace) == (8, 6, 0, 0, 0)
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + 4 * w
    assert len(raw) == stride * h and all(raw[y * stride] == 0 for y in range(h))
    return [[tuple(raw[y * stride + 1 + 4 * x:y * stride + 5 + 4 * x]) for x in range(w)]
            for y in range(h)]
