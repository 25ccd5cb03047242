#!/usr/bin/python3
"""An independent numpy/scipy model of the block methods, for the program's tests to hold the core
against. Everything is built from the formulas: the basis images, the coefficients by projection,
the kept sets by the rules, the pictures rebuilt, rounded and clamped.

  methods_oracle.py area AREA.pgm OUT_DIR METHOD...
      AREA.pgm is a processed area's grey levels (8-bit binary PGM); past its right and bottom
      edges the blocks repeat the last column and row. Each METHOD is TRANSFORM:RULE:PARAMETER
      (N for zone, K for the others, 16 hexadecimal digits for mask: bit v*8 + u keeps (u, v) in
      every block). For the i-th METHOD, OUT_DIR/i.levels holds the rebuilt
      area's grey levels (rounded half away from zero, clamped to 0..255; one byte per pixel, rows
      from the top), then a byte per pixel that is 1 where the unrounded value lies within 1e-9 of
      a .5 tie; stdout gets one line per METHOD, the kept energy share with 17 digits. When a METHOD
      names klt, OUT_DIR/klt.f64 holds its 64 eigenvalues (decreasing) and then its 64 basis
      vectors, 64 float64 each (index y*8 + x).
  methods_oracle.py basis TRANSFORM OUT.f64
      The fixed basis as 64 x 64 float64: row u*8 + v, column y*8 + x.
  methods_oracle.py fft BLOCK.f64 OUT.f64
      For one block (64 float64, [y][x]) and each N = 0..8: the block rebuilt by numpy.fft.fft2
      (norm="ortho") keeping the (u, v) with min(u, 8-u) + min(v, 8-v) <= N, a conjugate-symmetric
      set; 9 x 64 float64.

Magnitudes and variances are compared to a millionth (numpy.rint(value * 1e6)), so that values
equal but for rounding are ties, and ties go to the lower frequency, then the lower JPEG zig-zag
position.

Run with Debian's /usr/bin/python3 (packages python3-numpy, python3-scipy)."""

import sys

import numpy as np
import scipy.linalg

from pgm import read_pgm

# JPEG's zig-zag: the natural index (row * 8 + column, row = v, column = u) at each position.
ZIGZAG_NATURAL = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20,
    13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59,
    52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]


def zigzag_position(u, v):
    return ZIGZAG_NATURAL.index(v * 8 + u)


def separable(rows):
    """Basis images w_u(x) w_v(y): [u*8 + v, y*8 + x]."""
    images = np.einsum("ux,vy->uvyx", rows, rows)
    return images.reshape(64, 64)


def dct_basis():
    k = np.arange(8)
    c = np.where(k == 0, 1 / np.sqrt(2), 1.0)
    rows = c[:, None] / 2 * np.cos((2 * k[None, :] + 1) * k[:, None] * np.pi / 16)
    return separable(rows), np.add.outer(k, k).reshape(64)


def wht_basis():
    h = scipy.linalg.hadamard(8).astype(float)
    changes = (np.diff(h, axis=1) != 0).sum(axis=1)
    rows = h[np.argsort(changes)] / np.sqrt(8)
    k = np.arange(8)
    return separable(rows), np.add.outer(k, k).reshape(64)


def haar_basis():
    a, b, c = 1 / np.sqrt(8), 0.5, 1 / np.sqrt(2)
    rows = np.array([
        [a, a, a, a, a, a, a, a],
        [a, a, a, a, -a, -a, -a, -a],
        [b, b, -b, -b, 0, 0, 0, 0],
        [0, 0, 0, 0, b, b, -b, -b],
        [c, -c, 0, 0, 0, 0, 0, 0],
        [0, 0, c, -c, 0, 0, 0, 0],
        [0, 0, 0, 0, c, -c, 0, 0],
        [0, 0, 0, 0, 0, 0, c, -c],
    ])
    k = np.arange(8)
    return separable(rows), np.add.outer(k, k).reshape(64)


def dft_basis():
    images = np.zeros((64, 64))
    freq = np.zeros(64, dtype=int)
    y, x = np.mgrid[0:8, 0:8]
    g = lambda k: min(k, 8 - k)
    for u in range(8):
        for v in range(8):
            pu, pv = (8 - u) % 8, (8 - v) % 8
            theta = 2 * np.pi * (u * x + v * y) / 8
            if (pu, pv) == (u, v):
                image = np.cos(theta) / 8
            elif (v, u) < (pv, pu):
                image = np.sqrt(2) * np.cos(theta) / 8
            else:
                image = np.sqrt(2) * np.sin(theta) / 8
            images[u * 8 + v] = image.reshape(64)
            freq[u * 8 + v] = g(u) + g(v)
    return images, freq


def klt_basis(samples):
    r = samples.T @ samples / max(len(samples), 1)
    values, vectors = np.linalg.eigh(r)
    values, vectors = values[::-1], vectors[:, ::-1]
    images = np.zeros((64, 64))
    freq = np.zeros(64, dtype=int)
    signed = np.zeros((64, 64))
    for i in range(64):
        e = vectors[:, i]
        largest = np.abs(e).max()
        first = np.argmax(np.abs(e) >= largest - 1e-9)
        if e[first] < 0:
            e = -e
        signed[i] = e
        u, v = i % 8, i // 8
        images[u * 8 + v] = e
        freq[u * 8 + v] = i
    return images, freq, values, signed


FIXED = {"dct": dct_basis, "wht": wht_basis, "haar": haar_basis, "dft": dft_basis}


def blocks_of(area):
    height, width = area.shape
    padded = np.pad(area, ((0, -height % 8), (0, -width % 8)), mode="edge").astype(float)
    down, across = padded.shape[0] // 8, padded.shape[1] // 8
    blocks = padded.reshape(down, 8, across, 8).transpose(0, 2, 1, 3).reshape(-1, 64)
    return blocks, down, across


def kept_masks(rule, parameter, coefficients, freq):
    """A (blocks, 64) boolean array of the kept coefficients, columns u*8 + v."""
    count = len(coefficients)
    rank = np.array(sorted(range(64), key=lambda k: (freq[k], zigzag_position(k // 8, k % 8))))
    place = np.empty(64, dtype=int)
    place[rank] = np.arange(64)  # each coefficient's place in the coefficient order
    if rule == "zone":
        return np.broadcast_to(freq <= parameter, (count, 64))
    if rule == "zigzag":
        return np.broadcast_to(place < parameter, (count, 64))
    if rule == "variance":
        key = np.rint(coefficients.var(axis=0) * 1e6)
        chosen = sorted(range(64), key=lambda k: (-key[k], place[k]))[:parameter]
        mask = np.zeros(64, dtype=bool)
        mask[chosen] = True
        return np.broadcast_to(mask, (count, 64))
    if rule == "largest":
        key = np.rint(np.abs(coefficients) * 1e6)
        order = np.lexsort((np.broadcast_to(place, key.shape), -key), axis=1)
        mask = np.zeros((count, 64), dtype=bool)
        np.put_along_axis(mask, order[:, :parameter], True, axis=1)
        return mask
    if rule == "mask":  # bit v*8 + u keeps (u, v) in every block
        kept = np.array([((parameter >> ((k % 8) * 8 + k // 8)) & 1) == 1 for k in range(64)])
        return np.broadcast_to(kept, (count, 64))
    raise ValueError(rule)


def area(pgm, out_dir, methods):
    grey = read_pgm(pgm)
    height, width = grey.shape
    blocks, down, across = blocks_of(grey)
    for i, method in enumerate(methods):
        transform, rule, parameter = method.split(":")
        parameter = int(parameter, 16) if rule == "mask" else int(parameter)
        if transform == "klt":
            images, freq, values, vectors = klt_basis(blocks)
            with open(f"{out_dir}/klt.f64", "wb") as f:
                f.write(values.astype("<f8").tobytes())
                f.write(vectors.astype("<f8").tobytes())
        else:
            images, freq = FIXED[transform]()
        coefficients = blocks @ images.T
        mask = kept_masks(rule, parameter, coefficients, freq)
        rebuilt = (coefficients * mask) @ images
        picture = rebuilt.reshape(down, across, 8, 8).transpose(0, 2, 1, 3).reshape(down * 8,
                                                                                   across * 8)
        picture = picture[:height, :width]
        levels = np.clip(np.floor(picture + 0.5), 0, 255).astype(np.uint8)
        tie = (np.abs(picture - np.floor(picture) - 0.5) < 1e-9).astype(np.uint8)
        with open(f"{out_dir}/{i}.levels", "wb") as f:
            f.write(levels.tobytes())
            f.write(tie.tobytes())
        total = (coefficients ** 2).sum()
        energy = 1.0 if total == 0 else (coefficients ** 2 * mask).sum() / total
        print(f"{energy:.17g}")


def fft(block_path, out_path):
    block = np.fromfile(block_path, dtype="<f8").reshape(8, 8)  # [y][x]
    spectrum = np.fft.fft2(block, norm="ortho")  # [v][u]
    g = np.minimum(np.arange(8), 8 - np.arange(8))
    out = []
    for n in range(9):
        keep = np.add.outer(g, g) <= n  # symmetric in u and v
        rebuilt = np.fft.ifft2(spectrum * keep, norm="ortho")
        assert np.abs(rebuilt.imag).max() < 1e-9, "the kept set is not conjugate-symmetric"
        out.append(rebuilt.real.reshape(64))
    np.array(out).astype("<f8").tofile(out_path)


def main(args):
    if args[:1] == ["area"] and len(args) >= 3:
        area(args[1], args[2], args[3:])
    elif args[:1] == ["basis"] and len(args) == 3:
        FIXED[args[1]]()[0].astype("<f8").tofile(args[2])
    elif args[:1] == ["fft"] and len(args) == 3:
        fft(args[1], args[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
