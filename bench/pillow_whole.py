#!/usr/bin/python3
"""The peer of `zonal-cli --whole --zone N INPUT OUTPUT` written the way a Python user would:
Pillow decodes the picture, numpy takes its red channel and pads it to whole 8 x 8 blocks by
repeating the last column and row, scipy transforms every block at once (orthonormal DCT-II over
the block axes), the zone mask keeps u + v <= N, the inverse follows, then rounding, clamping,
cropping, and Pillow writes the grey result as PNG.

    bench/pillow_whole.py --zone N INPUT OUTPUT

Run with Debian's /usr/bin/python3 (packages python3-pil and python3-scipy). bench/compare times
it end to end, process start included, beside zonal-cli doing the same."""

import argparse

import numpy as np
import scipy.fft
from PIL import Image

BLOCK = 8


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zone", type=int, default=14)
    parser.add_argument("input")
    parser.add_argument("output")
    args = parser.parse_args()

    with Image.open(args.input) as picture:
        red = np.asarray(picture.convert("RGB"))[:, :, 0]
    height, width = red.shape
    padded = np.pad(red, ((0, -height % BLOCK), (0, -width % BLOCK)), mode="edge")
    rows, cols = padded.shape[0] // BLOCK, padded.shape[1] // BLOCK
    blocks = padded.astype(np.float64).reshape(rows, BLOCK, cols, BLOCK)
    coef = scipy.fft.dctn(blocks, type=2, axes=(1, 3), norm="ortho")
    u, v = np.mgrid[0:BLOCK, 0:BLOCK]
    # Axes of the blocked array: (block row, y, block column, x); y pairs with v, x with u.
    coef *= (u + v <= args.zone).T.reshape(1, BLOCK, 1, BLOCK)
    out = scipy.fft.idctn(coef, type=2, axes=(1, 3), norm="ortho")
    grey = np.clip(np.rint(out), 0, 255).astype(np.uint8).reshape(padded.shape)
    Image.fromarray(grey[:height, :width], mode="L").save(args.output)


if __name__ == "__main__":
    main()
