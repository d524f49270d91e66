#!/usr/bin/env python3
"""Writes the photo files that ask for more than they are, and the seeds of every kind of
photo the reader takes, into fuzz/corpus/photo/ (or the folder given). The photo regression
test reads the same files from there.

HEIF files are assembled box by box around one small coded picture that heif-enc or avifenc
made, so that grids, overlays and their canvases can say what Debian's tools never write.
The JPEG, PNG and GIF files are written here byte by byte; the ordinary seeds come from
ImageMagick, heif-enc, avifenc and libwebp. Usage: fuzz/make_photo_reproducers.py [FOLDER]
"""

import ctypes
import ctypes.util
import os
import struct
import subprocess
import sys
import tempfile
import zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "photo")
TMP = tempfile.mkdtemp(prefix="photo-reproducers-")


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def scratch(name):
    return os.path.join(TMP, name)


# ---- ISO boxes -------------------------------------------------------------------------------

def box(kind, body):
    return struct.pack(">I", 8 + len(body)) + kind + body


def full(kind, version, flags, body):
    return box(kind, struct.pack(">I", version << 24 | flags) + body)


def children(data, at, end):
    """(type, body) of each box in data[at:end]."""
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + size]
        at += size


def coded_picture(path):
    """The single coded picture of a file heif-enc or avifenc wrote: its item type, its
    properties other than ispe (hvcC/av1C, pixi, colr), and its coded bytes."""
    data = open(path, "rb").read()
    meta = next(body for kind, body in children(data, 0, len(data)) if kind == b"meta")[4:]
    boxes = dict(children(meta, 0, len(meta)))
    iinf = boxes[b"iinf"]
    infe = next(children(iinf, 6, len(iinf)))[1]
    item_type = infe[8:12]
    ipco = dict(children(boxes[b"iprp"], 0, len(boxes[b"iprp"])))[b"ipco"]
    props = [box(kind, body) for kind, body in children(ipco, 0, len(ipco)) if kind != b"ispe"]
    iloc = boxes[b"iloc"]
    version = iloc[0]
    offset_size, length_size = iloc[4] >> 4, iloc[4] & 15
    base_size = iloc[5] >> 4

    def number(at, size):
        return int.from_bytes(iloc[at:at + size], "big"), at + size

    at = 8  # the version and flags, the sizes, the item count (one)
    at += 2  # item ID
    if version == 1:
        at += 2  # construction method: the file's own bytes
    at += 2  # data reference index
    base, at = number(at, base_size)
    extents, at = number(at, 2)
    coded = b""
    for _ in range(extents):
        offset, at = number(at, offset_size)
        length, at = number(at, length_size)
        coded += data[base + offset:base + offset + length]
    return item_type, props, coded


class Heif:
    """A HEIF file of items: each a type, a size (ispe), its properties, its data in the
    coded-data box or in idat, hidden or not, and its references."""

    def __init__(self, brand):
        self.brand = brand
        self.items = []  # dicts: id, type, ispe, props, data, idat, hidden
        self.refs = []   # (kind, from, [to])
        self.primary = 1

    def add(self, item_type, ispe, props=(), data=b"", idat=False, hidden=False):
        item = {"id": len(self.items) + 1, "type": item_type, "ispe": ispe, "props": list(props),
                "data": data, "idat": idat, "hidden": hidden}
        self.items.append(item)
        return item["id"]

    def bytes(self):
        compatible = [b"mif1", self.brand] + ([b"miaf"] if self.brand == b"avif" else [b"heic"])
        ftyp = box(b"ftyp", self.brand + b"\0\0\0\0" + b"".join(compatible))
        # Properties shared between items that have the same ones.
        property_list, index = [], {}
        associations = []
        for item in self.items:
            wanted = list(item["props"])
            if item["ispe"]:
                wanted.append(full(b"ispe", 0, 0, struct.pack(">II", *item["ispe"])))
            numbers = []
            for p in wanted:
                if p not in index:
                    property_list.append(p)
                    index[p] = len(property_list)
                numbers.append(index[p])
            associations.append((item["id"], numbers))
        wide = len(property_list) > 127
        ipma = struct.pack(">I", len(associations))
        for item_id, numbers in associations:
            ipma += struct.pack(">HB", item_id, len(numbers))
            for n in numbers:
                ipma += struct.pack(">H", 0x8000 | n) if wide else struct.pack(">B", 0x80 | n)
        iprp = box(b"iprp", box(b"ipco", b"".join(property_list)) +
                   full(b"ipma", 0, 1 if wide else 0, ipma))
        infes = b"".join(full(b"infe", 2, 1 if item["hidden"] else 0,
                              struct.pack(">HH", item["id"], 0) + item["type"] + b"\0")
                         for item in self.items)
        iinf = full(b"iinf", 0, 0, struct.pack(">H", len(self.items)) + infes)
        iref = b""
        if self.refs:
            iref = full(b"iref", 0, 0, b"".join(
                box(kind, struct.pack(">HH", src, len(to)) + b"".join(struct.pack(">H", t) for t in to))
                for kind, src, to in self.refs))
        hdlr = full(b"hdlr", 0, 0, b"\0\0\0\0pict" + b"\0" * 12 + b"\0")
        pitm = full(b"pitm", 0, 0, struct.pack(">H", self.primary))
        # The same coded bytes are stored once however many items use them.
        blobs, idat = {}, b""
        mdat_body = b""
        places = {}
        for item in self.items:
            if item["idat"]:
                places[item["id"]] = (1, len(idat), len(item["data"]))
                idat += item["data"]
            elif item["data"]:
                if item["data"] not in blobs:
                    blobs[item["data"]] = len(mdat_body)
                    mdat_body += item["data"]
                places[item["id"]] = (0, blobs[item["data"]], len(item["data"]))

        def iloc_box(mdat_start):
            body = struct.pack(">BBH", 0x44, 0x00, len(places))
            for item_id, (method, offset, length) in places.items():
                if method == 0:
                    offset += mdat_start
                body += struct.pack(">HHHHII", item_id, method, 0, 1, offset, length)
            return full(b"iloc", 1, 0, body)

        def meta_box(mdat_start):
            inner = hdlr + pitm + iloc_box(mdat_start) + iinf + iref + iprp
            if idat:
                inner += box(b"idat", idat)
            return full(b"meta", 0, 0, inner)

        start = len(ftyp) + len(meta_box(0)) + 8
        return ftyp + meta_box(start) + box(b"mdat", mdat_body)


def grid_data(rows, columns, width, height):
    wide = width > 0xFFFF or height > 0xFFFF
    sizes = struct.pack(">II", width, height) if wide else struct.pack(">HH", width, height)
    return struct.pack(">BBBB", 0, 1 if wide else 0, rows - 1, columns - 1) + sizes


def overlay_data(width, height, offsets):
    wide = width > 0xFFFF or height > 0xFFFF
    field = ">ii" if wide else ">hh"
    body = struct.pack(">BB", 0, 1 if wide else 0) + struct.pack(">HHHH", 0, 0, 0, 0xFFFF)
    body += struct.pack(">II", width, height) if wide else struct.pack(">HH", width, height)
    for x, y in offsets:
        body += struct.pack(field, x, y)
    return body


def grid_file(brand, tile, tile_size, rows, columns, canvas, ispe=None):
    kind, props, coded = tile
    heif = Heif(brand)
    grid = heif.add(b"grid", ispe or canvas, data=grid_data(rows, columns, *canvas), idat=True)
    tiles = [heif.add(kind, tile_size, props, coded, hidden=True) for _ in range(rows * columns)]
    heif.refs.append((b"dimg", grid, tiles))
    return heif.bytes()


def overlay_file(brand, tile, tile_size, canvas, offsets, ispe=None):
    kind, props, coded = tile
    heif = Heif(brand)
    overlay = heif.add(b"iovl", ispe or canvas, data=overlay_data(*canvas, offsets), idat=True)
    layers = [heif.add(kind, tile_size, props, coded, hidden=True) for _ in offsets]
    heif.refs.append((b"dimg", overlay, layers))
    return heif.bytes()


# ---- JPEG, PNG and GIF by hand ---------------------------------------------------------------

def grey_jpeg(width, height):
    """A baseline grey JPEG, every block mid-grey: two bits of DC and four of end-of-block."""
    def segment(marker, body):
        return b"\xFF" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    dqt = segment(0xDB, b"\0" + b"\x01" * 64)
    sof = segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    # DC: one code of length 2 for category 0. AC: one code of length 4 for end-of-block.
    dht_dc = segment(0xC4, b"\x00" + bytes([0, 1] + [0] * 14) + b"\x00")
    dht_ac = segment(0xC4, b"\x10" + bytes([0, 0, 0, 1] + [0] * 12) + b"\x00")
    sos = segment(0xDA, b"\x01\x01\x00\x00\x3F\x00")
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    # Codes: DC '00', EOB '0000': six zero bits a block; the padding is ones.
    bits = blocks * 6
    scan = bytearray(bits // 8)
    if bits % 8:
        scan.append(0xFF >> (bits % 8))
    return b"\xFF\xD8" + dqt + sof + dht_dc + dht_ac + sos + bytes(scan) + b"\xFF\xD9"


def png(width, height, rows=None):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)  # 8-bit grey
    raw = rows if rows is not None else b"".join(b"\0" + b"\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def gif(width, height):
    """One frame of colour 0, coded with two-bit LZW codes and a clear code every two."""
    header = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\0\0\0\xFF\xFF\xFF"
    descriptor = b"," + struct.pack("<HHHHB", 0, 0, width, height, 0)
    # Minimum code size 2: clear 4, end 5, codes three bits wide. Clear, then pixels as
    # codes 0, again and again; three bits each, clearing before the table would widen.
    codes = []
    pixels = width * height
    while pixels > 0:
        codes.append(4)
        take = min(pixels, 2)
        codes += [0] * take
        pixels -= take
    codes.append(5)
    stream, acc, n = bytearray(), 0, 0
    for c in codes:
        acc |= c << n
        n += 3
        while n >= 8:
            stream.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    if n:
        stream.append(acc & 0xFF)
    blocks = b"".join(bytes([len(stream[i:i + 255])]) + stream[i:i + 255]
                      for i in range(0, len(stream), 255))
    return header + descriptor + b"\x02" + blocks + b"\0;"


def zero_tail(data, fraction=0.3):
    keep = len(data) - int(len(data) * fraction)
    return data[:keep] + b"\0" * (len(data) - keep)


# ---- photos from the tools ---------------------------------------------------------------------

def photo_png(name, size="400x300", extra=()):
    path = scratch(name)
    run("convert", "-size", size, "-seed", "7", "plasma:fractal", "-depth", "8", *extra, path)
    return path


def webp(rgba_path, lossless, alpha, quality=80):
    """A WebP through libwebp itself (Debian's tools do not write it here)."""
    lib = ctypes.CDLL(ctypes.util.find_library("webp") or "libwebp.so.7")
    raw = scratch("webp.rgba")
    run("convert", rgba_path, "-depth", "8", "rgba:" + raw)
    size = subprocess.run(["identify", "-format", "%w %h", rgba_path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    pixels = open(raw, "rb").read()
    if not alpha:
        pixels = b"".join(pixels[i:i + 3] for i in range(0, len(pixels), 4))
    out = ctypes.POINTER(ctypes.c_uint8)()
    if lossless:
        fn = lib.WebPEncodeLosslessRGBA if alpha else lib.WebPEncodeLosslessRGB
        fn.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                       ctypes.POINTER(ctypes.POINTER(ctypes.c_uint8))]
        n = fn(pixels, width, height, width * (4 if alpha else 3), ctypes.byref(out))
    else:
        fn = lib.WebPEncodeRGBA if alpha else lib.WebPEncodeRGB
        fn.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_float,
                       ctypes.POINTER(ctypes.POINTER(ctypes.c_uint8))]
        n = fn(pixels, width, height, width * (4 if alpha else 3), quality, ctypes.byref(out))
    data = ctypes.string_at(out, n)
    lib.WebPFree(out)
    return data


def main():
    os.makedirs(OUT, exist_ok=True)
    # The coded pictures the HEIF files are assembled around.
    # 8-bit PNGs, as ImageMagick would otherwise write 16 bits and heif-enc code 10.
    run("convert", "-size", "64x64", "gradient:red-blue", "-depth", "8", scratch("tile64.png"))
    run("convert", "-size", "16x16", "gradient:green-yellow", "-depth", "8", scratch("tile16.png"))
    run("heif-enc", "-q", "50", "-o", scratch("tile64.heic"), scratch("tile64.png"))
    run("heif-enc", "-q", "50", "-o", scratch("tile16.heic"), scratch("tile16.png"))
    run("avifenc", "-s", "8", scratch("tile64.png"), scratch("tile64.avif"))
    hevc64 = coded_picture(scratch("tile64.heic"))
    hevc16 = coded_picture(scratch("tile16.heic"))
    av1_64 = coded_picture(scratch("tile64.avif"))

    # A canvas of 40000 x 40000 whose own size box says 64 x 64, one layer on it.
    write("bounds-overlay-40000x40000.heic",
          overlay_file(b"heic", hevc64, (64, 64), (40000, 40000), [(0, 0)], ispe=(64, 64)))
    # A 2 x 2 grid of 64 x 64 tiles whose grid says 60000 x 60000 (its size box 128 x 128).
    write("bounds-grid-60000x60000.heic",
          grid_file(b"heic", hevc64, (64, 64), 2, 2, (60000, 60000), ispe=(128, 128)))
    write("bounds-grid-60000x60000.avif",
          grid_file(b"avif", av1_64, (64, 64), 2, 2, (60000, 60000), ispe=(128, 128)))
    # 141 x 141 tiles of 16 x 16, near the most items libheif lists: few pixels, many decodes,
    # and seconds for libheif only to read the items.
    write("bounds-grid-141x141-tiles.heic",
          grid_file(b"heic", hevc16, (16, 16), 141, 141, (2256, 2256)))
    # A grid whose tiles do not cover its canvas: what they leave was never written.
    write("bounds-grid-uncovered.heic",
          grid_file(b"heic", hevc64, (64, 64), 1, 1, (256, 256)))
    # Seeds of the kinds the tools do not make: a small grid and overlay that are right.
    write("seed-grid-2x2.heic", grid_file(b"heic", hevc64, (64, 64), 2, 2, (128, 128)))
    write("seed-grid-2x2.avif", grid_file(b"avif", av1_64, (64, 64), 2, 2, (128, 128)))
    write("seed-overlay.heic",
          overlay_file(b"heic", hevc64, (64, 64), (100, 80), [(0, 0), (36, 16)]))
    write("seed-overlay.avif", overlay_file(b"avif", av1_64, (64, 64), (100, 80), [(10, 8)]))

    # Thin photos and a JPEG as wide as its own 4:3 crop.
    write("bounds-thin-1x20000.png", png(1, 20000))
    write("bounds-thin-1x65500.png", png(1, 65500))
    write("bounds-thin-65535x1.gif", gif(65535, 1))
    jpeg = grey_jpeg(2559, 65500)
    # The whole file is 2 MB; the corpus keeps its header and the start of its scan, which
    # is as much as the reader needs to refuse it.
    write("bounds-jpeg-2559x65500-head.jpg", jpeg[:4096])
    with open(scratch("bounds-jpeg-2559x65500.jpg"), "wb") as f:
        f.write(jpeg)

    # Damaged with the last 30 % zeroed, which the libraries decode without a word: taken, the
    # same picture every time.
    photo = photo_png("photo.png", "800x600")
    run("heif-enc", "-q", "50", "-o", scratch("photo.heic"), photo)
    run("avifenc", "-s", "8", photo, scratch("photo.avif"))
    write("undetected-zeroed-tail.heic", zero_tail(open(scratch("photo.heic"), "rb").read()))
    write("undetected-zeroed-tail.avif", zero_tail(open(scratch("photo.avif"), "rb").read()))
    write("undetected-zeroed-tail.webp", zero_tail(webp(photo, lossless=False, alpha=False)))
    # 200 bytes flipped in the middle: libde265 finishes the picture from memory it never
    # wrote, a different picture each time.
    run("convert", "-size", "1600x1200", "-seed", "3", "plasma:fractal", "-depth", "8",
        scratch("large.png"))
    run("heif-enc", "-q", "40", "-o", scratch("large.heic"), scratch("large.png"))
    flipped = bytearray(open(scratch("large.heic"), "rb").read())
    for i in range(len(flipped) // 2, len(flipped) // 2 + 200):
        flipped[i] ^= 0x5A
    write("damaged-flipped-unwritten-memory.heic", bytes(flipped))

    # Seeds of every kind: progressive and CMYK JPEG, 16-bit and interlaced PNG, an animated
    # GIF, alpha and lossless WebP, 10-bit HEIC and AVIF, and alpha in HEIC.
    small = photo_png("small.png", "48x36")
    clear = scratch("clear.png")
    run("convert", small, "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel",
        "-depth", "8", clear)
    run("convert", small, "-interlace", "JPEG", "-quality", "70", scratch("progressive.jpg"))
    run("convert", small, "-colorspace", "CMYK", "-quality", "70", scratch("cmyk.jpg"))
    run("convert", small, "-depth", "16", "-define", "png:exclude-chunks=date,time",
        "png48:" + scratch("deep.png"))
    assert open(scratch("deep.png"), "rb").read()[24] == 16
    run("convert", small, "-interlace", "PNG", "-define", "png:exclude-chunks=date,time",
        scratch("interlaced.png"))
    run("convert", "-delay", "10", small, "-negate", small, "-loop", "0", scratch("animated.gif"))
    run("heif-enc", "-b", "10", "-q", "60", "-o", scratch("deep.heic"), scratch("deep.png"))
    run("avifenc", "-s", "8", "-d", "10", scratch("deep.png"), scratch("deep.avif"))
    run("heif-enc", "-q", "60", "-o", scratch("alpha.heic"), clear)
    run("avifenc", "-s", "8", clear, scratch("alpha.avif"))
    for name, path in [("seed-progressive.jpg", "progressive.jpg"), ("seed-cmyk.jpg", "cmyk.jpg"),
                       ("seed-16-bit.png", "deep.png"), ("seed-interlaced.png", "interlaced.png"),
                       ("seed-animated.gif", "animated.gif"), ("seed-10-bit.heic", "deep.heic"),
                       ("seed-10-bit.avif", "deep.avif"), ("seed-alpha.heic", "alpha.heic"),
                       ("seed-alpha.avif", "alpha.avif")]:
        write(name, open(scratch(path), "rb").read())
    write("seed-lossless.webp", webp(small, lossless=True, alpha=False))
    write("seed-lossy-alpha.webp", webp(clear, lossless=False, alpha=True))
    print(TMP)


if __name__ == "__main__":
    main()
