#!/usr/bin/python3
"""An independent numpy/scipy model of the block methods at any block size n (2, 4, 8, 16, 32),
for the program's tests to hold the core against. Everything is built from the formulas: the n²
basis images of each transform, the coefficients by projection, the kept sets by the rules, the
pictures rebuilt, rounded and clamped, the coding gain of the coefficients' variances.

  block_size_oracle.py basis TRANSFORM N OUT.f64
      The fixed basis at n as n² x n² float64: row u*n + v, column y*n + x.
  block_size_oracle.py area AREA.pgm N OUT_DIR METHOD...
      As methods_oracle.py's area, at block size N: for the i-th METHOD (TRANSFORM:RULE:PARAMETER)
      OUT_DIR/i.levels holds the rebuilt levels then a tie byte per pixel; stdout gets a line per
      METHOD: the kept energy share and the coding gain in dB (17 digits, "inf" for a zero
      variance).

Used as a module by tests/cli/block_size_test.py and bench/numpy_block_sweep.py. Magnitudes and
variances are compared to a millionth (numpy.rint(value * 1e6)), ties going to the lower
frequency, then the lower zig-zag position at n (anti-diagonals u + v in turn, an odd one walked
with v rising, an even one with v falling, as JPEG's at 8).

Run with Debian's /usr/bin/python3 (packages python3-numpy, python3-scipy)."""

import math
import sys

import numpy as np
import scipy.linalg


def zigzag_key(u, v):
    s = u + v
    return (s, v if s % 2 == 1 else -v)


def separable(rows):
    n = len(rows)
    return np.einsum("ux,vy->uvyx", rows, rows).reshape(n * n, n * n)


def sum_frequency(n):
    k = np.arange(n)
    return np.add.outer(k, k).reshape(n * n)


def dct_basis(n):
    k = np.arange(n)
    c = np.where(k == 0, np.sqrt(1 / n), np.sqrt(2 / n))
    rows = c[:, None] * np.cos((2 * k[None, :] + 1) * k[:, None] * np.pi / (2 * n))
    return separable(rows), sum_frequency(n)


def wht_basis(n):
    h = scipy.linalg.hadamard(n).astype(float)
    changes = (np.diff(h, axis=1) != 0).sum(axis=1)
    rows = h[np.argsort(changes)] / np.sqrt(n)
    return separable(rows), sum_frequency(n)


def haar_basis(n):
    """The mean, then for each scale the pairs of halves: row 2^j + k is +1 on the first half and
    -1 on the second of the k-th stretch of length n / 2^j, normalised."""
    rows = [np.full(n, 1 / np.sqrt(n))]
    j = 0
    while (1 << j) < n:
        length = n >> j
        for k in range(1 << j):
            row = np.zeros(n)
            row[k * length:k * length + length // 2] = 1
            row[k * length + length // 2:(k + 1) * length] = -1
            rows.append(row / np.sqrt(length))
        j += 1
    return separable(np.array(rows)), sum_frequency(n)


def dft_basis(n):
    images = np.zeros((n * n, n * n))
    freq = np.zeros(n * n, dtype=int)
    y, x = np.mgrid[0:n, 0:n]
    g = lambda k: min(k, n - k)
    for u in range(n):
        for v in range(n):
            pu, pv = (n - u) % n, (n - v) % n
            theta = 2 * np.pi * (u * x + v * y) / n
            if (pu, pv) == (u, v):
                image = np.cos(theta) / n
            elif (v, u) < (pv, pu):
                image = np.sqrt(2) * np.cos(theta) / n
            else:
                image = np.sqrt(2) * np.sin(theta) / n
            images[u * n + v] = image.reshape(n * n)
            freq[u * n + v] = g(u) + g(v)
    return images, freq


def klt_basis(samples, n):
    r = samples.T @ samples / max(len(samples), 1)
    values, vectors = np.linalg.eigh(r)
    vectors = vectors[:, ::-1]
    count = n * n
    images = np.zeros((count, count))
    freq = np.zeros(count, dtype=int)
    for i in range(count):
        e = vectors[:, i]
        largest = np.abs(e).max()
        first = np.argmax(np.abs(e) >= largest - 1e-9)
        if e[first] < 0:
            e = -e
        u, v = i % n, i // n
        images[u * n + v] = e
        freq[u * n + v] = i
    return images, freq


FIXED = {"dct": dct_basis, "wht": wht_basis, "haar": haar_basis, "dft": dft_basis}


def blocks_of(area, n):
    height, width = area.shape
    padded = np.pad(area, ((0, -height % n), (0, -width % n)), mode="edge").astype(float)
    down, across = padded.shape[0] // n, padded.shape[1] // n
    blocks = padded.reshape(down, n, across, n).transpose(0, 2, 1, 3).reshape(-1, n * n)
    return blocks, down, across


def basis_of(transform, blocks, n):
    if transform == "klt":
        return klt_basis(blocks, n)
    return FIXED[transform](n)


def kept_masks(rule, parameter, coefficients, freq, n):
    """A (blocks, n²) boolean array of the kept coefficients, columns u*n + v."""
    count, size = coefficients.shape
    rank = sorted(range(size), key=lambda k: (freq[k], zigzag_key(k // n, k % n)))
    place = np.empty(size, dtype=int)
    place[rank] = np.arange(size)
    if rule == "zone":
        return np.broadcast_to(freq <= parameter, (count, size))
    if rule == "zigzag":
        return np.broadcast_to(place < parameter, (count, size))
    if rule == "variance":
        key = np.rint(coefficients.var(axis=0) * 1e6)
        chosen = sorted(range(size), key=lambda k: (-key[k], place[k]))[:parameter]
        mask = np.zeros(size, dtype=bool)
        mask[chosen] = True
        return np.broadcast_to(mask, (count, size))
    if rule == "largest":
        key = np.rint(np.abs(coefficients) * 1e6)
        order = np.lexsort((np.broadcast_to(place, key.shape), -key), axis=1)
        mask = np.zeros((count, size), dtype=bool)
        np.put_along_axis(mask, order[:, :parameter], True, axis=1)
        return mask
    raise ValueError(rule)


def coding_gain(coefficients):
    variances = coefficients.var(axis=0)
    if len(coefficients) == 0 or (variances <= 0).any():
        return math.inf
    return 10 * (np.log10(variances.mean()) - np.log10(variances).mean())


class Analysis:
    """One transform at n over an area of grey levels (rows from the top)."""

    def __init__(self, grey, transform, n):
        self.grey = grey
        self.n = n
        self.blocks, self.down, self.across = blocks_of(grey, n)
        self.images, self.freq = basis_of(transform, self.blocks, n)
        self.coefficients = self.blocks @ self.images.T
        self.gain = coding_gain(self.coefficients)

    def result(self, rule, parameter):
        """The rebuilt area's levels, a boolean map of the .5 ties, and the kept energy share."""
        n = self.n
        height, width = self.grey.shape
        mask = kept_masks(rule, parameter, self.coefficients, self.freq, n)
        rebuilt = (self.coefficients * mask) @ self.images
        picture = rebuilt.reshape(self.down, self.across, n, n).transpose(0, 2, 1, 3)
        picture = picture.reshape(self.down * n, self.across * n)[:height, :width]
        levels = np.clip(np.floor(picture + 0.5), 0, 255).astype(np.uint8)
        tie = np.abs(picture - np.floor(picture) - 0.5) < 1e-9
        total = (self.coefficients ** 2).sum()
        energy = 1.0 if total == 0 else (self.coefficients ** 2 * mask).sum() / total
        return levels, tie, energy


def read_pgm(path):
    sys.path.insert(0, __file__.rsplit("/", 1)[0])
    from pgm import read_pgm as read
    return read(path)


def main(args):
    if args[:1] == ["basis"] and len(args) == 4:
        FIXED[args[1]](int(args[2]))[0].astype("<f8").tofile(args[3])
    elif args[:1] == ["area"] and len(args) >= 4:
        grey = read_pgm(args[1])
        n = int(args[2])
        for i, method in enumerate(args[4:]):
            transform, rule, parameter = method.split(":")
            analysis = Analysis(grey, transform, n)
            levels, tie, energy = analysis.result(rule, int(parameter))
            with open(f"{args[3]}/{i}.levels", "wb") as f:
                f.write(levels.tobytes())
                f.write(tie.astype(np.uint8).tobytes())
            print(f"{energy:.17g}\t{analysis.gain:.17g}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
