#!/usr/bin/python3
"""Makes the reference pictures the PNG and JPEG reader tests compare against, and the small
JPEG/PNG fixtures of tests/data/formats/. Run once from the repository root with Debian's
python3 (python3-pil, python3-numpy); the output is committed.

References are raw pixels as binary PPM (P6, maxval 255): what an independent decoder (Pillow)
reads, with the program's rules applied on top:
  - 16-bit samples become round(v * 255 / 65535);
  - transparency is composited over white, rounded to nearest: round((c*a + 255*(255-a)) / 255);
  - CMYK becomes RGB as red = round((255-C)(255-K)/255), likewise green and blue, the stored
    values taken as Adobe's inverted kind whether or not the file has Adobe's marker (as Pillow
    takes them);
  - the EXIF orientation is applied (PIL.ImageOps.exif_transpose).
Pillow reads 16-bit colour samples only to their high byte, so for 16-bit PNGs the samples come
from the small decoder below (zlib, unfiltering, Adam7), checked against Pillow's high bytes.
"""
import io
import os
import struct
import sys
import zlib

import numpy as np
from PIL import Image, ImageOps

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
SUITE = os.path.join(ROOT, "pngsuite")
SUITE_REF = os.path.join(ROOT, "pngsuite-ref")
OWN = os.path.join(ROOT, "formats")

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def write_ppm(path, rgb):
    rgb = np.asarray(rgb, dtype=np.uint8)
    h, w, _ = rgb.shape
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(rgb.tobytes())


def composite(rgba):
    """8-bit R, G, B, A (numpy, any integer type) over white, rounded to nearest."""
    rgba = rgba.astype(np.int64)
    a = rgba[..., 3:4]
    return (rgba[..., :3] * a + 255 * (255 - a) + 127) // 255


def to8(v, depth):
    v = np.asarray(v, dtype=np.int64)
    if depth == 16:
        return (v * 255 + 32767) // 65535
    return v * 255 // ((1 << depth) - 1)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data):
    """Full-precision R, G, B, A samples and the bit depth they are in (16 or 8)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, plte, trns = 8, b"", None, None
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ct, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            plte = body
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ct]
    bits = channels * depth
    samples = np.zeros((h, w, channels), dtype=np.int64)
    pos = 0
    for x0, y0, dx, dy in (ADAM7 if interlace else [(0, 0, 1, 1)]):
        pw, ph = (w - x0 + dx - 1) // dx, (h - y0 + dy - 1) // dy
        if pw == 0 or ph == 0:
            continue
        stride, bpp = (pw * bits + 7) // 8, max(1, bits // 8)
        prev = bytearray(stride)
        for r in range(ph):
            kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
            pos += 1 + stride
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]) & 255
            prev = line
            if depth == 16:
                values = [line[2 * i] << 8 | line[2 * i + 1] for i in range(pw * channels)]
            else:
                per, mask = 8 // depth, (1 << depth) - 1
                values = [(line[i // per] >> (8 - depth * (i % per + 1))) & mask
                          for i in range(pw * channels)]
            for i in range(pw):
                samples[y0 + r * dy, x0 + i * dx] = values[i * channels:(i + 1) * channels]
    full = (1 << depth) - 1
    if ct == 3:
        pal = np.frombuffer(plte, dtype=np.uint8).reshape(-1, 3).astype(np.int64)
        alpha = np.full(256, 255, dtype=np.int64)
        if trns:
            alpha[:len(trns)] = np.frombuffer(trns, dtype=np.uint8)
        idx = samples[..., 0]
        return np.concatenate([pal[idx], alpha[idx][..., None]], axis=2), 8
    if ct in (0, 4):
        rgb = np.repeat(samples[..., :1], 3, axis=2)
    else:
        rgb = samples[..., :3]
    if ct in (4, 6):
        alpha = samples[..., -1:]
    else:
        alpha = np.full((h, w, 1), full, dtype=np.int64)
        if trns:
            key = struct.unpack(">%dH" % (len(trns) // 2), trns)
            alpha[np.all(samples == np.array(key), axis=2)] = 0
    return np.concatenate([rgb, alpha], axis=2), depth


def png_reference(path):
    data = open(path, "rb").read()
    rgba, depth = decode_png(data)
    mine = composite(to8(rgba, depth))
    im = Image.open(io.BytesIO(data))
    im.load()
    if depth == 16:
        # Pillow keeps 16-bit grey whole and only the high byte of 16-bit colour.
        if im.mode in ("I", "I;16", "I;16B"):
            grey = np.asarray(im, dtype=np.int64)
            assert np.array_equal(grey, rgba[..., 0]), path
        else:
            high = np.asarray(im.convert("RGBA") if im.mode == "LA" else im.convert("RGB"),
                              dtype=np.int64)[..., :3]
            assert np.all(np.abs(high - (rgba[..., :3] >> 8)) == 0), path
        return mine
    pillow = composite(np.asarray(im.convert("RGBA"), dtype=np.int64))
    assert np.array_equal(pillow, mine), path
    return pillow


def png_chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def make_pngsuite_refs():
    os.makedirs(SUITE_REF, exist_ok=True)
    for name in sorted(os.listdir(SUITE)):
        if name.endswith(".png") and not name.startswith("x"):
            write_ppm(os.path.join(SUITE_REF, name[:-4] + ".ppm"),
                      png_reference(os.path.join(SUITE, name)))


def test_picture(w, h):
    """A picture that looks different under every turn and mirror: smooth ramps and a marked
    corner."""
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.stack([x * 255 // max(1, w - 1), y * 255 // max(1, h - 1),
                    (x * y * 7) % 256], axis=2).astype(np.uint8)
    rgb[:3, :3] = (255, 255, 255)
    return Image.fromarray(rgb, "RGB")


def jpeg_reference(path):
    im = Image.open(path)
    im = ImageOps.exif_transpose(im)
    if im.mode == "CMYK":
        cmyk = np.asarray(im, dtype=np.int64)
        k = 255 - cmyk[..., 3:4]
        return ((255 - cmyk[..., :3]) * k + 127) // 255
    return np.asarray(im.convert("RGB"))


def strip_adobe(data):
    """The JPEG without its APP14 (Adobe) segment."""
    out, pos = bytearray(data[:2]), 2
    while pos < len(data):
        marker = data[pos + 1]
        if marker == 0xDA:
            out += data[pos:]
            break
        (n,) = struct.unpack(">H", data[pos + 2:pos + 4])
        if marker != 0xEE:
            out += data[pos:pos + 2 + n]
        pos += 2 + n
    return bytes(out)


def make_own_fixtures():
    os.makedirs(OWN, exist_ok=True)
    base = test_picture(24, 16)
    for k in range(1, 9):
        exif = Image.Exif()
        exif[0x0112] = k
        base.save(os.path.join(OWN, "orient-%d.jpg" % k), quality=95, exif=exif.tobytes())
    test_picture(23, 17).save(os.path.join(OWN, "progressive.jpg"), quality=90, progressive=True)
    test_picture(23, 17).save(os.path.join(OWN, "ycc422.jpg"), quality=90, subsampling=1)
    test_picture(23, 17).convert("L").save(os.path.join(OWN, "grey.jpg"), quality=90)
    cmyk = test_picture(20, 12).convert("CMYK")
    cmyk.save(os.path.join(OWN, "cmyk-adobe.jpg"), quality=95)
    plain = strip_adobe(open(os.path.join(OWN, "cmyk-adobe.jpg"), "rb").read())
    open(os.path.join(OWN, "cmyk-plain.jpg"), "wb").write(plain)
    # A larger photo-like JPEG for cutting short: 64 × 48, baseline 4:2:0.
    test_picture(64, 48).save(os.path.join(OWN, "cut-source.jpg"), quality=90)

    # 16-bit R, G, B, A at the edges of the rounding: v = 128 rounds down, 129 up, and alphas
    # from clear to opaque.
    levels = [0, 128, 129, 32767, 32768, 32895, 32896, 65407, 65408, 65535]
    w, h = len(levels), len(levels)
    rows = b""
    for yy in range(h):
        rows += b"\0" + b"".join(struct.pack(">HHHH", levels[xx], levels[(xx + 3) % w],
                                             levels[(xx + yy) % w], levels[yy])
                                 for xx in range(w))
    png = (b"\x89PNG\r\n\x1a\n" +
           png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 16, 6, 0, 0, 0)) +
           png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))
    open(os.path.join(OWN, "rgba16.png"), "wb").write(png)

    for name in sorted(os.listdir(OWN)):
        path = os.path.join(OWN, name)
        if name.endswith(".jpg"):
            write_ppm(path[:-4] + ".ppm", jpeg_reference(path))
        elif name.endswith(".png"):
            write_ppm(path[:-4] + ".ppm", png_reference(path))
    for name in ("testorig", "testimgint", "testimgari"):
        path = os.path.join(ROOT, "jpeg", name + ".jpg")
        write_ppm(os.path.join(ROOT, "jpeg", name + ".ppm"), jpeg_reference(path))


if __name__ == "__main__":
    make_pngsuite_refs()
    make_own_fixtures()
    sys.exit(0)
