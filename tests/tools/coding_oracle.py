#!/usr/bin/python3
"""An independent numpy/scipy/Pillow model of the coders, for the program's tests to hold the core
against. Everything is built from the formulas: the DCT by scipy.fft.dctn (norm="ortho", which is
T.81's transform), the normalization array from Table K.1, the quantized values, the bit
allocation, the pictures rebuilt by scipy.fft.idctn, rounded and clamped.

  coding_oracle.py jpeg AREA.pgm QUALITY MASK OUT_DIR
      AREA.pgm holds a processed area's grey levels (8-bit binary PGM); past its right and bottom
      edges the blocks repeat the last column and row. MASK is 16 hexadecimal digits, bit i keeping
      (u, v) = (i mod 8, i div 8). Prints the normalization array (64 numbers, natural order v*8+u)
      on one line. OUT_DIR/q.i16 gets every block's quantized values (raster order of blocks, 64
      int16 in natural order each), OUT_DIR/q.ties a byte per value that is 1 where c / Z lies
      within 1e-9 of a .5 tie.
  coding_oracle.py rebuild AREA.pgm QUALITY Q.i16 OUT.levels
      The area rebuilt from those quantized values: inverse DCT of q * Z, plus 128, rounded half
      away from zero and clamped; the grey levels (one byte per pixel, rows from the top), then a
      byte per pixel that is 1 where the unrounded value lies within 1e-9 of a .5 tie.
  coding_oracle.py allocation AREA.pgm BUDGET OUT.levels
      Prints the bits of each coefficient (64 numbers, natural order) on one line; writes the
      rebuilt area as above.
  coding_oracle.py pillow AREA.pgm QUALITY OUT.jpg
      Pillow's save(quality=QUALITY) of the grey picture.
  coding_oracle.py decode FILE.jpg OUT.levels
      Pillow's decoding of a JPEG file to grey levels; prints "WIDTH HEIGHT".
  coding_oracle.py pillow-curve AREA.pgm OPTIMIZE
      The libjpeg curve as Pillow makes it: for each quality from 1 to 100, Pillow's
      save(quality=Q, optimize=OPTIMIZE) of the grey picture (OPTIMIZE 0 or 1), decoded by Pillow
      and measured against the area. Prints a line per quality: "Q BYTES MSE SSIM", MSE the mean
      squared difference, SSIM scikit-image's (Wang et al.'s settings, as ssim_oracle.py) or "-"
      for an area smaller than 11 x 11; numbers with 17 significant digits.

Run with Debian's /usr/bin/python3 (packages python3-numpy, python3-scipy, python3-pil; and
python3-skimage for pillow-curve)."""

import io
import sys

import numpy as np
import scipy.fft
from PIL import Image

from pgm import read_pgm

# Table K.1: row v (vertical frequency), column u.
LUMINANCE = np.array([
    [16, 11, 10, 16, 24, 40, 51, 61],
    [12, 12, 14, 19, 26, 58, 60, 55],
    [14, 13, 16, 24, 40, 57, 69, 56],
    [14, 17, 22, 29, 51, 87, 80, 62],
    [18, 22, 37, 56, 68, 109, 103, 77],
    [24, 35, 55, 64, 81, 104, 113, 92],
    [49, 64, 78, 87, 103, 121, 120, 101],
    [72, 92, 95, 98, 112, 100, 103, 99]])

ZIGZAG_NATURAL = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20,
    13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59,
    52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]

STEPS = [1.4142, 1.0873, 0.7309, 0.4610, 0.2800, 0.1657, 0.0961, 0.0549]


def normalization(quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return np.clip((LUMINANCE * scale + 50) // 100, 1, 255)


def blocks_of(levels):
    """The area padded to whole blocks, level-shifted: [by, bx, y, x]."""
    height, width = levels.shape
    padded = np.pad(levels.astype(np.float64), ((0, -height % 8), (0, -width % 8)), mode="edge")
    rows, columns = padded.shape[0] // 8, padded.shape[1] // 8
    return (padded - 128).reshape(rows, 8, columns, 8).transpose(0, 2, 1, 3)


def coefficients(levels):
    """Each block's DCT, [by, bx, v, u] (row v pairs with y)."""
    return scipy.fft.dctn(blocks_of(levels), type=2, norm="ortho", axes=(2, 3))


def rebuild(levels_shape, coefficient_blocks):
    """The grey levels and tie flags of the area rebuilt from [by, bx, v, u] coefficients."""
    samples = scipy.fft.idctn(coefficient_blocks, type=2, norm="ortho", axes=(2, 3)) + 128
    rows, columns = samples.shape[:2]
    picture = samples.transpose(0, 2, 1, 3).reshape(rows * 8, columns * 8)
    height, width = levels_shape
    picture = picture[:height, :width]
    rounded = np.sign(picture) * np.floor(np.abs(picture) + 0.5)
    grey = np.clip(rounded, 0, 255).astype(np.uint8)
    ties = (np.abs(np.abs(picture - np.floor(picture)) - 0.5) < 1e-9).astype(np.uint8)
    return grey, ties


def write_levels(path, grey, ties):
    with open(path, "wb") as f:
        f.write(grey.tobytes())
        f.write(ties.tobytes())


def keep_mask(text):
    mask = int(text, 16)
    return np.array([(mask >> i) & 1 for i in range(64)], dtype=bool).reshape(8, 8)


def jpeg(area, quality, mask, out_dir):
    levels = read_pgm(area)
    z = normalization(int(quality))
    ratio = coefficients(levels) / z
    q = np.sign(ratio) * np.floor(np.abs(ratio) + 0.5)
    q[..., ~keep_mask(mask)] = 0
    ties = np.abs(np.abs(ratio) - np.floor(np.abs(ratio)) - 0.5) < 1e-9
    ties[..., ~keep_mask(mask)] = False
    q.astype("<i2").tofile(f"{out_dir}/q.i16")
    ties.astype(np.uint8).tofile(f"{out_dir}/q.ties")
    print(" ".join(str(v) for v in z.reshape(64)))


def rebuild_jpeg(area, quality, q_path, out_path):
    levels = read_pgm(area)
    rows, columns = -(-levels.shape[0] // 8), -(-levels.shape[1] // 8)
    q = np.fromfile(q_path, dtype="<i2").astype(np.float64).reshape(rows, columns, 8, 8)
    write_levels(out_path, *rebuild(levels.shape, q * normalization(int(quality))))


def allocation(area, budget, out_path):
    levels = read_pgm(area)
    c = coefficients(levels)
    flat = c.reshape(-1, 64)  # natural order v*8 + u
    mean = np.empty(64)
    variance = np.empty(64)
    for i in range(64):
        column = flat[:, i]
        if np.all(column == column[0]):
            mean[i], variance[i] = column[0], 0.0
        else:
            mean[i] = column.mean()
            variance[i] = ((column - mean[i]) ** 2).mean()
    bits = [0] * 64
    for _ in range(int(budget)):
        best, best_value = None, None
        for i in ZIGZAG_NATURAL:
            if bits[i] >= 16:
                continue
            value = variance[i] / 4.0 ** bits[i]
            if best is None or value > best_value:
                best, best_value = i, value
        bits[best] += 1
    rebuilt = np.empty_like(flat)
    for i in range(64):
        sigma = np.sqrt(variance[i])
        if bits[i] == 0 or sigma == 0:
            rebuilt[:, i] = mean[i]
            continue
        b = bits[i]
        step = (STEPS[b - 1] if b <= 8 else STEPS[7] * 2.0 ** (8 - b)) * sigma
        count = 2.0 ** b
        index = np.clip(np.floor((flat[:, i] - mean[i]) / step + count / 2), 0, count - 1)
        rebuilt[:, i] = mean[i] + (index - count / 2 + 0.5) * step
    write_levels(out_path, *rebuild(levels.shape, rebuilt.reshape(c.shape)))
    print(" ".join(str(b) for b in bits))


def pillow(area, quality, out_path):
    Image.fromarray(read_pgm(area), mode="L").save(out_path, format="JPEG", quality=int(quality))


def decode(path, out_path):
    with Image.open(path) as image:
        grey = np.asarray(image.convert("L"))
    grey.tofile(out_path)
    print(grey.shape[1], grey.shape[0])


def pillow_curve(area, optimize):
    from skimage.metrics import structural_similarity
    source = read_pgm(area)
    for quality in range(1, 101):
        file = io.BytesIO()
        Image.fromarray(source, mode="L").save(file, format="JPEG", quality=quality,
                                               optimize=optimize == "1")
        size = len(file.getvalue())
        file.seek(0)
        with Image.open(file) as image:
            decoded = np.asarray(image.convert("L"))
        difference = decoded.astype(np.int64) - source.astype(np.int64)
        mse = float(np.sum(difference * difference)) / difference.size
        if min(source.shape) < 11:
            ssim = "-"
        else:
            ssim = f"{structural_similarity(source, decoded, gaussian_weights=True, sigma=1.5, use_sample_covariance=False, data_range=255):.17g}"
        print(quality, size, f"{mse:.17g}", ssim)


def main(argv):
    commands = {"jpeg": jpeg, "rebuild": rebuild_jpeg, "allocation": allocation,
                "pillow": pillow, "decode": decode, "pillow-curve": pillow_curve}
    if len(argv) < 2 or argv[1] not in commands:
        sys.exit(__doc__)
    commands[argv[1]](*argv[2:])


if __name__ == "__main__":
    main(sys.argv)
