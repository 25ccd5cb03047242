#!/usr/bin/python3
"""Writes tests/data/fuzz-regressions/: small hostile BMP, PNG and JPEG files, each aimed at one
check of the readers in core/io/ that a fuzzer found missing or could break (a product that
overflows, an offset past the end, a length that asks for too much, a stream that never ends),
and index.tsv, which says what each must give. A fuzzer's finding is copied into the folder by
hand and given its line in index.tsv, which a new run of this script keeps. Run from anywhere with Debian's python3 (standard
library only); the output is committed. The PNG and JPEG files start from fixtures in
tests/data/formats/ or are built here byte by byte, so they are the same on every run.

index.tsv, one line per file, tab-separated:
  file      the file's name
  reader    what its reader (by extension: DecodeBmp, DecodePng, DecodeJpeg) must give:
            "reads WxH" (a picture of that size) or "refused KIND MESSAGE" (a ZonalError of that
            kind whose message is MESSAGE, or whose first line is when it has more than one)
  header    for .png and .jpg, what ReadHeaderSize (the page's check before the browser decodes)
            must give, in the same words ("size WxH" for a size); "-" for .bmp
  why       what the file exercises
KIND is one of malformed, unsupported, stream-read, system.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
OUT = os.path.join(DATA, "fuzz-regressions")

OUT_OF_MEMORY = "System Error.  Code: 12."
NOT_VALID_BMP = "Bitmap image is not valid"
STREAM = "Stream read error"


# ------------------------------------------------------------------------------------------------
# BMP

def bmp(width, height, bits, compression=0, header_size=40, data=b"", palette=b"",
        data_offset=None, masks=b""):
    """A BMP with an info header of `header_size` bytes (40 or 64), as given, checked by nothing."""
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression,
                       len(data), 2835, 2835, 0, 0)
    info = (info + masks).ljust(header_size, b"\0")
    offset = 14 + len(info) + len(palette) if data_offset is None else data_offset
    body = info + palette + data
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


def bmp_cases():
    # OS/2 2.x (64-byte header) knows compression codes 0..4 only: 6 (alpha bit fields) would
    # read masks from bytes that hold something else in this header.
    yield ("bmp-os2-alpha-bitfields.bmp",
           bmp(1, 1, 32, compression=6, header_size=64,
               masks=struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0), data=b"\x56\x34\x12\0"),
           f"refused malformed {NOT_VALID_BMP}", "-",
           "an OS/2 2.x header with compression 6, whose mask fields do not exist")
    # 100000 x 100000 pixels: refused before anything is allocated, though the file is tiny.
    yield ("bmp-huge-claim.bmp", bmp(100000, 100000, 24),
           f"refused system {OUT_OF_MEMORY}", "-",
           "a claim of 10^10 pixels with no pixel data")
    # Sides whose product does not fit in 32 bits, nor their row size: 2^31-1 x 2^31-1 at 32 bits.
    yield ("bmp-sides-past-31-bits.bmp", bmp(0x7FFFFFFF, 0x7FFFFFFF, 32),
           f"refused system {OUT_OF_MEMORY}", "-",
           "the largest width and height, whose product and row size overflow 32 bits")
    # A height of INT32_MIN has no top-down counterpart: negating it overflows.
    yield ("bmp-height-int-min.bmp", bmp(1, -0x80000000, 24),
           f"refused malformed {NOT_VALID_BMP}", "-",
           "a height of -2^31, which cannot be negated")
    # An 8-bit picture whose colour table of 256 entries is cut after 3.
    yield ("bmp-cut-in-palette.bmp",
           bmp(2, 2, 8, palette=b"\0\0\xff\0" * 3, data_offset=14 + 40 + 1024)[:14 + 40 + 12],
           f"refused stream-read {STREAM}", "-",
           "a file that ends inside its colour table")
    # The pixel data's offset points 4 GiB into a 70-byte file: the pixels are missing, so black.
    yield ("bmp-data-offset-past-end.bmp",
           bmp(2, 2, 24, data=b"\xff" * 16, data_offset=0xFFFFFFF0),
           "reads 2x2", "-",
           "a pixel data offset near 2^32, past the end of the file")
    # RLE8: a run longer than the row, a delta that leaves the picture, then codes that are never
    # read; the stream must stop at the picture's edge.
    rle = bytes([200, 7,  0, 2, 100, 100,  5, 9,  0, 0,  0, 1])
    yield ("bmp-rle8-runs-past-the-edge.bmp",
           bmp(4, 4, 8, compression=1, data=rle, palette=b"\0\0\0\0" + b"\xff\xff\xff\0" * 255),
           "reads 4x4", "-",
           "RLE8 runs longer than a row and a delta that jumps out of the picture")


# ------------------------------------------------------------------------------------------------
# PNG

def chunk(kind, data, crc=None):
    crc = zlib.crc32(kind + data) if crc is None else crc
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc & 0xFFFFFFFF)


SIGNATURE = b"\x89PNG\r\n\x1a\n"


def ihdr(width, height, depth=8, colour=2):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))


def rgb_png_parts(width, height):
    rows = b"".join(b"\0" + bytes((x * 16 + y * 3) % 256 for x in range(width * 3))
                    for y in range(height))
    return ihdr(width, height), chunk(b"IDAT", zlib.compress(rows, 9)), chunk(b"IEND", b"")


def png_cases():
    head, idat, end = rgb_png_parts(16, 16)
    # The header reader once multiplied the sides in 64 bits, where 2^32-1 squared does not fit.
    yield ("png-sides-past-31-bits.png", SIGNATURE + ihdr(0xFFFFFFFF, 0xFFFFFFFF) + end,
           f"refused system {OUT_OF_MEMORY}", f"refused system {OUT_OF_MEMORY}",
           "sides of 2^32-1, whose product overflows 64 bits")
    yield ("png-huge-claim.png", SIGNATURE + ihdr(100000, 100000) + idat + end,
           f"refused system {OUT_OF_MEMORY}", f"refused system {OUT_OF_MEMORY}",
           "a claim of 10^10 pixels, refused before libpng reads further")
    yield ("png-zero-width.png", SIGNATURE + ihdr(0, 16) + idat + end,
           "refused malformed PNG image is not valid: Invalid IHDR data",
           "refused malformed PNG image is not valid: Invalid IHDR data",
           "a header chunk with a width of 0")
    # An unknown chunk that claims 2 GiB: skipped as it is read, never held, so the file ends
    # inside it.
    yield ("png-chunk-claims-2-gib.png",
           SIGNATURE + head + struct.pack(">I", 0x7FFFFFFF) + b"quAl" + b"\0" * 64,
           f"refused stream-read {STREAM}", "size 16x16",
           "an unknown chunk whose length claims 2^31-1 bytes, skipped unheld to the file's end")
    # Image data cut halfway: the rows decoded so far are kept, the rest black.
    yield ("png-idat-cut.png", SIGNATURE + head + idat[:len(idat) // 2],
           "reads 16x16", "size 16x16",
           "image data that ends halfway, with no end chunk")
    # Every row is there but the end chunk's checksum is wrong: a damaged chunk after the rows.
    yield ("png-bad-crc-after-rows.png", SIGNATURE + head + idat + chunk(b"IEND", b"", 0x12345678),
           "refused malformed PNG image is not valid: IEND: CRC error", "size 16x16",
           "a complete picture whose end chunk has a wrong checksum")


# ------------------------------------------------------------------------------------------------
# JPEG

def read(name):
    with open(os.path.join(DATA, "formats", name), "rb") as f:
        return f.read()


def marker_at(jpeg, code):
    """Where the first marker 0xFF `code` among the headers starts."""
    pos = 2
    while jpeg[pos] == 0xFF:
        if jpeg[pos + 1] == code:
            return pos
        if jpeg[pos + 1] == 0xDA:
            break
        pos += 2 + struct.unpack(">H", jpeg[pos + 2:pos + 4])[0]
    raise ValueError(f"no marker {code:#x}")


def with_segment(jpeg, segment):
    """`jpeg` with `segment` right after its start of image."""
    return jpeg[:2] + segment + jpeg[2:]


def app1_exif(tiff):
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def tiff_orientation(value, directory=8, entries=1):
    """A little-endian TIFF header whose first directory holds one orientation entry."""
    return (b"II*\0" + struct.pack("<I", directory) + struct.pack("<H", entries) +
            struct.pack("<HHII", 0x0112, 3, 1, value) + b"\0\0\0\0")


def scan_at(jpeg, sos):
    """The scan whose header starts at `sos`: header and entropy-coded data."""
    end = sos + 2 + struct.unpack(">H", jpeg[sos + 2:sos + 4])[0]
    while end + 1 < len(jpeg) and not (jpeg[end] == 0xFF and jpeg[end + 1] != 0 and
                                       not 0xD0 <= jpeg[end + 1] <= 0xD7):
        end += 1
    return jpeg[sos:end]


def jpeg_cases():
    plain = read("cut-source.jpg")  # 64 x 48 baseline, no EXIF
    progressive = read("progressive.jpg")  # 23 x 17
    sof = marker_at(plain, 0xC0)

    huge = bytearray(plain)
    huge[sof + 5:sof + 9] = b"\xff\xff\xff\xff"
    yield ("jpeg-huge-claim.jpg", bytes(huge),
           f"refused system {OUT_OF_MEMORY}", f"refused system {OUT_OF_MEMORY}",
           "a frame of 65535 x 65535 pixels, refused before anything is allocated")

    # A progressive frame claimed 2300 x 1700 whose scans hold 23 x 17 worth, turned a quarter by
    # its EXIF block: the library's coefficient buffers must be gone before the turned copy is
    # made, or the three together pass the fuzzer's memory limit at the largest sizes.
    big = bytearray(with_segment(progressive, app1_exif(tiff_orientation(6))))
    psof = marker_at(bytes(big), 0xC2)
    big[psof + 5:psof + 9] = struct.pack(">HH", 1700, 2300)
    yield ("jpeg-progressive-turned.jpg", bytes(big), "reads 1700x2300", "size 2300x1700",
           "a large progressive frame with little data, turned by its EXIF orientation")

    first = marker_at(progressive, 0xDA)
    scan = scan_at(progressive, first)
    many = progressive[:first] + scan * 101 + b"\xff\xd9"
    yield ("jpeg-101-scans.jpg", many,
           "refused unsupported JPEG image is not supported: more than 100 scans", "size 23x17",
           "a progressive stream that repeats one scan 101 times")

    # APP1's length field below 2, its own size. (The header reader refuses it in libjpeg's
    # words.)
    yield ("jpeg-app1-length-1.jpg", with_segment(plain, b"\xff\xe1\x00\x01"),
           "refused malformed JPEG image is not valid: Bogus marker length",
           "refused malformed JPEG image is not valid: Bogus marker length",
           "an APP1 marker whose length (1) is shorter than the length field")
    # An EXIF block that claims 65533 bytes and ends with the file after a few.
    yield ("jpeg-app1-past-end.jpg",
           plain[:2] + b"\xff\xe1\xff\xff" + b"Exif\0\0" + tiff_orientation(6),
           f"refused stream-read {STREAM}", f"refused stream-read {STREAM}",
           "an EXIF block that runs past the end of the file")
    # A marker the library skips (APP2) that claims more than the file holds.
    yield ("jpeg-skip-past-end.jpg", plain[:2] + b"\xff\xe2\xff\xff" + b"ICC_PROFILE\0",
           f"refused stream-read {STREAM}", f"refused stream-read {STREAM}",
           "a skipped marker segment that runs past the end of the file")
    # EXIF directory offsets and counts that point far past the block: the picture as stored.
    yield ("jpeg-exif-directory-past-end.jpg",
           with_segment(plain, app1_exif(tiff_orientation(6, directory=0xFFFFFFF0))),
           "reads 64x48", "size 64x48",
           "an EXIF directory offset near 2^32")
    yield ("jpeg-exif-entries-past-end.jpg",
           with_segment(plain, app1_exif(tiff_orientation(6, entries=0xFFFF)[:-16])),
           "reads 64x48", "size 64x48",
           "an EXIF directory that claims 65535 entries and holds none whole")


def main():
    os.makedirs(OUT, exist_ok=True)
    index = os.path.join(OUT, "index.tsv")
    # Files put there by hand (a fuzzer's finding, copied in) keep their lines.
    kept = []
    if os.path.exists(index):
        with open(index, encoding="utf-8") as f:
            kept = f.read().splitlines()[1:]
    lines = ["file\treader\theader\twhy"]
    written = set()
    for cases in (bmp_cases(), png_cases(), jpeg_cases()):
        for name, data, reader, header, why in cases:
            with open(os.path.join(OUT, name), "wb") as f:
                f.write(data)
            lines.append(f"{name}\t{reader}\t{header}\t{why}")
            written.add(name)
    lines += [line for line in kept if line.split("\t")[0] not in written]
    with open(index, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
