#!/usr/bin/python3
"""An independent numpy/scipy/Pillow model of the colour coders, for the program's tests to hold
the core against. Built from the definitions: JFIF's YCbCr (ITU-T T.871) with its decimals written
out and every value rounded halves up, the picture padded to whole MCUs by repeating its last
column and row, chroma averaged over pairs or 2 x 2 groups with the carry JPEG's encoders use, the
DCT by scipy.fft.dctn (norm="ortho", T.81's transform), Tables K.1 and K.2 scaled by the quality,
the planes rebuilt by scipy.fft.idctn, chroma repeated over the pixels it covers, and back to RGB.

Pictures go over as binary PPM (P6) files, read by Pillow. SUB is 444, 422 or 420. Planes are
written one after the other (Y, Cb, Cr), each at its coded size, one byte a sample, rows from the
top; quantized values as in coding_oracle.py (raster order of blocks, 64 little-endian int16 in
natural order v*8+u each), with a byte per value that is 1 where c / Z lies within 1e-9 of a .5 tie.

  colour_oracle.py jpeg AREA.ppm QUALITY SUB MASK DIR
      Prints "YW YH CW CH" (the planes' coded sizes), then the two tables (64 numbers each,
      natural order). DIR/planes.u8 gets the source's planes, DIR/q0.i16 … q2.i16 and
      DIR/q0.ties … q2.ties each plane's quantized values and their ties.
  colour_oracle.py rebuild AREA.ppm QUALITY SUB DIR
      From DIR/ours0.i16 … ours2.i16 (the program's quantized values): DIR/rebuilt.u8 the rebuilt
      planes and DIR/rebuilt.ties a byte per sample that is 1 where the unrounded value lies within
      1e-9 of a .5 tie; DIR/rebuilt.rgb the picture (R, G, B a pixel, rows from the top) and
      DIR/rebuilt-rgb.ties a byte per pixel that is 1 where a sample it comes from is a tie.
  colour_oracle.py pillow FILE.jpg OUT.rgb
      Opens the file with Pillow: prints "WIDTH HEIGHT MODE", then one line per component
      "ID H V TABLE", then each quantization table (natural order) on a line; writes Pillow's
      decoding as R, G, B bytes.
  colour_oracle.py save AREA.ppm QUALITY SUB OUT.jpg OUT.rgb
      Pillow's save(quality=QUALITY, subsampling=0/1/2 for 444/422/420) of the picture, and its
      decoding by Pillow; prints the file's size.

Run with Debian's /usr/bin/python3 (packages python3-numpy, python3-scipy, python3-pil)."""

import sys

import numpy as np
import scipy.fft
from PIL import Image

# Tables K.1 and K.2: row v (vertical frequency), column u.
LUMINANCE = np.array([
    [16, 11, 10, 16, 24, 40, 51, 61],
    [12, 12, 14, 19, 26, 58, 60, 55],
    [14, 13, 16, 24, 40, 57, 69, 56],
    [14, 17, 22, 29, 51, 87, 80, 62],
    [18, 22, 37, 56, 68, 109, 103, 77],
    [24, 35, 55, 64, 81, 104, 113, 92],
    [49, 64, 78, 87, 103, 121, 120, 101],
    [72, 92, 95, 98, 112, 100, 103, 99]])
CHROMINANCE = np.array([
    [17, 18, 24, 47, 99, 99, 99, 99],
    [18, 21, 26, 66, 99, 99, 99, 99],
    [24, 26, 56, 99, 99, 99, 99, 99],
    [47, 66, 99, 99, 99, 99, 99, 99]] + [[99] * 8] * 4)

# Luma's sampling factors (horizontal, vertical) by subsampling.
FACTORS = {"444": (1, 1), "422": (2, 1), "420": (2, 2)}

# T.871's matrix, in millionths, so that halves are found exactly.
TO_YCBCR = np.array([[299000, 587000, 114000],
                     [-168736, -331264, 500000],
                     [500000, -418688, -81312]], dtype=np.int64)
OFFSETS = np.array([0, 128, 128], dtype=np.int64) * 1000000
TO_RGB = np.array([[1000000, 0, 1402000],
                   [1000000, -344136, -714136],
                   [1000000, 1772000, 0]], dtype=np.int64)
MILLION = 1000000


def round_half_up(millionths):
    return np.clip(np.floor_divide(millionths + MILLION // 2, MILLION), 0, 255)


def table(base, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return np.clip((base * scale + 50) // 100, 1, 255)


def read_ppm(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.int64)


def planes_of(rgb, sub):
    """The source's Y, Cb, Cr at their coded sizes."""
    h, v = FACTORS[sub]
    height, width = rgb.shape[:2]
    padded = np.pad(rgb, ((0, -height % (8 * v)), (0, -width % (8 * h)), (0, 0)), mode="edge")
    ycc = round_half_up(np.einsum("ij,yxj->yxi", TO_YCBCR, padded) + OFFSETS)
    y = ycc[..., 0]
    rows, columns = y.shape[0] // v, y.shape[1] // h
    chroma = []
    for k in (1, 2):
        groups = ycc[..., k].reshape(rows, v, columns, h).sum(axis=(1, 3))
        chroma.append((groups + (h * v) // 2) // (h * v))
    return [y] + chroma


def blocks(plane):
    rows, columns = plane.shape[0] // 8, plane.shape[1] // 8
    return plane.reshape(rows, 8, columns, 8).transpose(0, 2, 1, 3).astype(np.float64)


def unblocks(b):
    rows, columns = b.shape[:2]
    return b.transpose(0, 2, 1, 3).reshape(rows * 8, columns * 8)


def keep_mask(text):
    mask = int(text, 16)
    return np.array([(mask >> i) & 1 for i in range(64)], dtype=bool).reshape(8, 8)


def tables(quality):
    return table(LUMINANCE, quality), table(CHROMINANCE, quality)


def jpeg(area, quality, sub, mask, out_dir):
    planes = planes_of(read_ppm(area), sub)
    luma, chroma = tables(int(quality))
    print(planes[0].shape[1], planes[0].shape[0], planes[1].shape[1], planes[1].shape[0])
    print(" ".join(str(v) for v in luma.reshape(64)))
    print(" ".join(str(v) for v in chroma.reshape(64)))
    with open(f"{out_dir}/planes.u8", "wb") as f:
        for p in planes:
            f.write(p.astype(np.uint8).tobytes())
    for k, p in enumerate(planes):
        ratio = scipy.fft.dctn(blocks(p) - 128, type=2, norm="ortho", axes=(2, 3)) / (
            luma if k == 0 else chroma)
        q = np.sign(ratio) * np.floor(np.abs(ratio) + 0.5)
        q[..., ~keep_mask(mask)] = 0
        ties = np.abs(np.abs(ratio) - np.floor(np.abs(ratio)) - 0.5) < 1e-9
        ties[..., ~keep_mask(mask)] = False
        q.astype("<i2").tofile(f"{out_dir}/q{k}.i16")
        ties.astype(np.uint8).tofile(f"{out_dir}/q{k}.ties")


def rebuild(area, quality, sub, out_dir):
    rgb = read_ppm(area)
    height, width = rgb.shape[:2]
    shapes = [p.shape for p in planes_of(rgb, sub)]
    luma, chroma = tables(int(quality))
    rebuilt, ties = [], []
    for k, shape in enumerate(shapes):
        q = np.fromfile(f"{out_dir}/ours{k}.i16", dtype="<i2").astype(np.float64)
        q = q.reshape(shape[0] // 8, shape[1] // 8, 8, 8) * (luma if k == 0 else chroma)
        samples = unblocks(scipy.fft.idctn(q, type=2, norm="ortho", axes=(2, 3))) + 128
        rounded = np.sign(samples) * np.floor(np.abs(samples) + 0.5)
        rebuilt.append(np.clip(rounded, 0, 255).astype(np.int64))
        ties.append(np.abs(np.abs(samples - np.floor(samples)) - 0.5) < 1e-9)
    with open(f"{out_dir}/rebuilt.u8", "wb") as f:
        for p in rebuilt:
            f.write(p.astype(np.uint8).tobytes())
    with open(f"{out_dir}/rebuilt.ties", "wb") as f:
        for t in ties:
            f.write(t.astype(np.uint8).tobytes())
    h, v = FACTORS[sub]

    def full(p):
        return np.repeat(np.repeat(p, v, axis=0), h, axis=1)[:height, :width]

    y = rebuilt[0][:height, :width]
    cb, cr = full(rebuilt[1]) - 128, full(rebuilt[2]) - 128
    out = round_half_up(np.einsum("ij,jyx->yxi", TO_RGB, np.stack([y, cb, cr])))
    out.astype(np.uint8).tofile(f"{out_dir}/rebuilt.rgb")
    pixel_ties = ties[0][:height, :width] | full(ties[1]) | full(ties[2])
    pixel_ties.astype(np.uint8).tofile(f"{out_dir}/rebuilt-rgb.ties")


def pillow(path, out_rgb):
    im = Image.open(path)
    print(im.size[0], im.size[1], im.mode)
    for component in im.layer:
        print(*component)
    for k in sorted(im.quantization):
        print(" ".join(str(v) for v in im.quantization[k]))
    np.asarray(im.convert("RGB"), dtype=np.uint8).tofile(out_rgb)


def save(area, quality, sub, out_jpg, out_rgb):
    Image.open(area).convert("RGB").save(out_jpg, quality=int(quality),
                                         subsampling={"444": 0, "422": 1, "420": 2}[sub])
    with open(out_jpg, "rb") as f:
        print(len(f.read()))
    np.asarray(Image.open(out_jpg).convert("RGB"), dtype=np.uint8).tofile(out_rgb)


if __name__ == "__main__":
    modes = {"jpeg": (jpeg, 5), "rebuild": (rebuild, 4), "pillow": (pillow, 2), "save": (save, 5)}
    if len(sys.argv) < 2 or sys.argv[1] not in modes or len(sys.argv) != modes[sys.argv[1]][1] + 2:
        sys.exit(__doc__)
    modes[sys.argv[1]][0](*sys.argv[2:])
