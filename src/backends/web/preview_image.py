#!/usr/bin/env python3
"""The link preview's picture: the card's title page (a 640x350 PNG shot of it) shown at 4:3
as the page shows it (each page pixel doubled, then stretched linearly), 630 pixels tall in the
middle of a 1200x630 PNG, on black as in a wide window.

Usage: preview_image.py TITLE.png OUT.png
"""

import struct
import sys
import zlib

WIDTH, HEIGHT = 1200, 630
CARD_WIDTH = HEIGHT * 4 // 3
BLACK = (0, 0, 0)


def read_png_rgb(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(path + ": not a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise SystemExit(path + ": an 8-bit RGB or RGBA PNG is wanted")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else
                                      up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def taps(out_length, in_length):
    """Per output position: the two source positions and the second's weight, for a linear
    stretch of in_length pixels to out_length (pixel centres aligned)."""
    result = []
    for o in range(out_length):
        s = min(max((o + 0.5) * in_length / out_length - 0.5, 0), in_length - 1)
        a = int(s)
        result.append((a, min(a + 1, in_length - 1), s - a))
    return result


def mix(p, q, w):
    return tuple(round(a + (b - a) * w) for a, b in zip(p, q))


def write_png_rgb(path, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(source, target):
    width, height, page = read_png_rgb(source)
    doubled = [[p for p in row for _ in (0, 1)] for row in page for _ in (0, 1)]
    across = taps(CARD_WIDTH, width * 2)
    wide = [[mix(row[a], row[b], w) for a, b, w in across] for row in doubled]
    down = taps(HEIGHT, height * 2)
    card = [[mix(wide[a][x], wide[b][x], w) for x in range(CARD_WIDTH)] for a, b, w in down]
    left = (WIDTH - CARD_WIDTH) // 2
    rows = []
    for y in range(HEIGHT):
        row = [BLACK] * WIDTH
        row[left:left + CARD_WIDTH] = card[y]
        rows.append(row)
    write_png_rgb(target, rows)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2])
