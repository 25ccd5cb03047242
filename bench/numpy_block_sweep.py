#!/usr/bin/python3
"""Times the table of zonal-cli --block-sweep done with numpy, scipy and scikit-image: the tests'
model of the methods at any block size (tests/tools/block_size_oracle.py) computes, for each
transform and n = 2 … 32, the coefficients of every n x n block of the bundled picture's
400 x 400 area (padded to 416 at 32), the K = n²/4 of largest variance, the rebuilt picture,
rounded and clamped, its MSE, PSNR, SSIM (scikit-image, the settings of zonal-cli's ssim column),
kept energy and the transform's coding gain. The klt at 32 is left out, as zonal-cli leaves it.

Prints "numpy_block_sweep table_s=<t>"; with --table the table itself in zonal-cli's format;
given zonal-bench's JSON output (--bench-json), our figures beside this one, the ratio the target
is stated in (numpy / ours >= 20) and the method passes at every n.

Run with Debian's /usr/bin/python3 (packages python3-numpy, python3-scipy, python3-skimage,
python3-pil)."""

import argparse
import math
import os
import sys
import time

import numpy as np
from skimage.metrics import structural_similarity

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import block_size_oracle as model  # noqa: E402
from numpy_methods import bench_median_ms, demo_area  # noqa: E402

TRANSFORMS = ["dct", "dft", "wht", "haar", "klt"]
SIZES = [2, 4, 8, 16, 32]


def table(area):
    grey = area.astype(float)
    rows = []
    for transform in TRANSFORMS:
        for n in SIZES:
            kept = max(1, math.floor(0.25 * n * n + 0.5))
            blocks = math.ceil(400 / n) ** 2
            if transform == "klt" and blocks < n * n:
                rows.append((transform, n, kept, None))
                continue
            analysis = model.Analysis(grey, transform, n)
            levels, _, energy = analysis.result("variance", kept)
            mse = float(((levels.astype(float) - grey) ** 2).mean())
            psnr = math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)
            ssim = structural_similarity(area, levels, gaussian_weights=True, sigma=1.5,
                                         use_sample_covariance=False, data_range=255)
            rows.append((transform, n, kept, (mse, psnr, ssim, energy, analysis.gain)))
    return rows


def print_table(rows):
    print("transform\tblock\tkept\tmse\tpsnr_db\tssim\tenergy\tcoding_gain_db")
    for transform, n, kept, figures in rows:
        if figures is None:
            print(f"{transform}\t{n}\t{kept}\t-\t-\t-\t-\t-")
            continue
        mse, psnr, ssim, energy, gain = figures
        p = "inf" if math.isinf(psnr) else f"{psnr:.4f}"
        g = "inf" if math.isinf(gain) else f"{gain:.4f}"
        print(f"{transform}\t{n}\t{kept}\t{mse:.6f}\t{p}\t{ssim:.6f}\t{energy:.6f}\t{g}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", action="store_true", help="print the table, not the time")
    parser.add_argument("--bench-json", help="zonal-bench --benchmark_out file to compare with")
    args = parser.parse_args()

    area = demo_area()
    start = time.perf_counter()
    rows = table(area)
    seconds = time.perf_counter() - start
    if args.table:
        print_table(rows)
        return
    if not args.bench_json:
        print(f"numpy_block_sweep table_s={seconds:.2f}")
        return
    ours = bench_median_ms(args.bench_json, "BM_BlockSweep")
    print("block sweep (--block-sweep), 400 x 400, 25 rows with SSIM:")
    print(f"  zonal (ms)             {ours:10.1f}   (target <= 1000)" if ours else
          "  zonal: not timed")
    print(f"  numpy/scipy/skimage (ms){seconds * 1e3:9.1f}")
    if ours:
        print(f"  numpy / zonal:          {seconds * 1e3 / ours:8.1f}   (target >= 20)")
    print("  method pass at n, K = n²/4 by variance (ms; target <= 2, klt at 16 <= 15):")
    for t, name in enumerate(TRANSFORMS):
        cells = []
        for n in SIZES:
            value = bench_median_ms(args.bench_json, f"BM_BlockPass/{n}/{t}")
            if value is not None:
                cells.append(f"{n}: {value:.2f}")
        print(f"    {name:<5} " + "  ".join(cells))


if __name__ == "__main__":
    main()
