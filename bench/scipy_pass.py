#!/usr/bin/python3
"""Times the 400 x 400 zonal pass done the way a numpy/scipy user would: every 8 x 8 block's
orthonormal 2-D DCT-II at once (scipy.fft.dctn over the block axes), the zone mask, the inverse,
then rounding and clamping to 8-bit grey levels. Prints one line per N: "scipy_pass N=<n>
median_us=<t> min_us=<t>".

Run with Debian's /usr/bin/python3 (package python3-scipy)."""

import argparse
import time

import numpy as np
import scipy.fft

AREA = 400
BLOCK = 8


def source_picture():
    """Noise over a smooth gradient, as the C++ benchmark's picture (not bit-identical)."""
    rng = np.random.default_rng(20240501)
    y, x = np.mgrid[0:AREA, 0:AREA]
    base = (x + y) * 255 // (2 * AREA)
    return np.clip(base + rng.integers(-40, 41, size=(AREA, AREA)), 0, 255).astype(np.uint8)


def zone_mask(n):
    u, v = np.mgrid[0:BLOCK, 0:BLOCK]
    # Axes of the blocked array: (block row, y, block column, x); y pairs with v, x with u.
    return (u + v <= n).T.reshape(1, BLOCK, 1, BLOCK).astype(np.float64)


def zonal_pass(grey, mask):
    blocks = grey.astype(np.float64).reshape(AREA // BLOCK, BLOCK, AREA // BLOCK, BLOCK)
    coef = scipy.fft.dctn(blocks, type=2, axes=(1, 3), norm="ortho")
    coef *= mask
    out = scipy.fft.idctn(coef, type=2, axes=(1, 3), norm="ortho")
    return np.clip(np.rint(out), 0, 255).astype(np.uint8).reshape(AREA, AREA)


def time_pass(grey, n, repeats, seconds):
    mask = zone_mask(n)
    zonal_pass(grey, mask)  # warm-up
    runs = []
    for _ in range(repeats):
        count = 0
        start = time.perf_counter()
        while True:
            zonal_pass(grey, mask)
            count += 1
            elapsed = time.perf_counter() - start
            if elapsed >= seconds:
                break
        runs.append(elapsed / count)
    return float(np.median(runs)), min(runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, nargs="+", default=[1, 3, 14])
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.5, help="seconds per repetition")
    args = parser.parse_args()

    grey = source_picture()
    # With every coefficient kept the pass gives back its input: a check that the blocks, axes
    # and normalisation are the right ones.
    assert np.array_equal(zonal_pass(grey, zone_mask(14)), grey)
    for n in args.n:
        median, best = time_pass(grey, n, args.repetitions, args.min_time)
        print(f"scipy_pass N={n} median_us={median * 1e6:.1f} min_us={best * 1e6:.1f}")


if __name__ == "__main__":
    main()
