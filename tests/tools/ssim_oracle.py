#!/usr/bin/python3
"""scikit-image's structural similarity for pairs of grey pictures, as the program's tests compare
with it. Each argument pair names two binary PGM files (P5, 8 bits) of the same size; one line is
printed per pair: the mean SSIM with 17 significant digits, or "-" when the pictures are smaller
than the 11 x 11 window in either direction (scikit-image refuses them).

The settings are Wang et al.'s: Gaussian weights with sigma 1.5 (11 taps), population
covariances, K1 = 0.01, K2 = 0.03 and a data range of 255.

Run with Debian's /usr/bin/python3 (package python3-skimage)."""

import sys

from pgm import read_pgm
from skimage.metrics import structural_similarity


def main(paths):
    if len(paths) % 2:
        sys.exit("usage: ssim_oracle.py A.pgm B.pgm [A.pgm B.pgm ...]")
    for a_path, b_path in zip(paths[0::2], paths[1::2]):
        a, b = read_pgm(a_path), read_pgm(b_path)
        if min(a.shape) < 11:
            print("-")
            continue
        value = structural_similarity(a, b, gaussian_weights=True, sigma=1.5,
                                      use_sample_covariance=False, data_range=255)
        print(f"{value:.17g}")


if __name__ == "__main__":
    main(sys.argv[1:])
