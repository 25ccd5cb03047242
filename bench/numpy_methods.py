#!/usr/bin/python3
"""Times the method table of zonal-cli --compare done with numpy, scipy and scikit-image: the
tests' model of the methods (tests/tools/methods_oracle.py) computes each transform's
coefficients once, then for every rule and every N or K the kept set, the rebuilt picture,
rounded and clamped, its MSE, PSNR, SSIM (scikit-image, the settings of zonal-cli's ssim column)
and kept energy. The picture is the bundled samples/demo.bmp's 400 x 400 area, as zonal-bench's
BM_CompareTable times it.

Prints "numpy_methods table_s=<t>" (one run: the table takes a while). With --table it prints the
table itself in zonal-cli's format instead, to hold against zonal-cli --compare. Given
zonal-bench's JSON output (--bench-json), it prints our figure beside this one and the ratio the
target is stated in (numpy / ours >= 10).

Run with Debian's /usr/bin/python3 (packages python3-numpy, python3-scipy, python3-skimage,
python3-pil)."""

import argparse
import json
import math
import os
import sys
import time

import numpy as np
from PIL import Image
from skimage.metrics import structural_similarity

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))
import methods_oracle as model  # noqa: E402

AREA = 400
TRANSFORMS = ["dct", "dft", "wht", "haar", "klt"]  # the table's order, and the core's enum's
RULES = ["zone", "zigzag", "variance", "largest"]


def demo_area():
    red = np.asarray(Image.open(os.path.join(ROOT, "samples", "demo.bmp")).convert("RGB"))[:, :, 0]
    area = np.full((AREA, AREA), 255, dtype=np.uint8)
    h, w = min(AREA, red.shape[0]), min(AREA, red.shape[1])
    area[:h, :w] = red[:h, :w]
    return area


def table(area):
    blocks, down, across = model.blocks_of(area)
    rows = []
    for transform in TRANSFORMS:
        if transform == "klt":
            images, freq = model.klt_basis(blocks)[:2]
        else:
            images, freq = model.FIXED[transform]()
        coefficients = blocks @ images.T
        energy = coefficients ** 2
        total = energy.sum()
        for rule in RULES:
            last = int(freq.max()) if rule == "zone" else 64
            for parameter in range(last + 1):
                mask = model.kept_masks(rule, parameter, coefficients, freq)
                rebuilt = (coefficients * mask) @ images
                picture = rebuilt.reshape(down, across, 8, 8).transpose(0, 2, 1, 3)
                picture = picture.reshape(down * 8, across * 8)
                levels = np.clip(np.floor(picture + 0.5), 0, 255).astype(np.uint8)
                mse = float(((levels.astype(float) - area) ** 2).mean())
                psnr = math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)
                ssim = structural_similarity(area, levels, gaussian_weights=True, sigma=1.5,
                                             use_sample_covariance=False, data_range=255)
                kept = int(mask[0].sum()) if rule != "largest" else parameter
                share = 1.0 if total == 0 else float((energy * mask).sum() / total)
                bits = math.log2(math.comb(64, kept)) if rule == "largest" else 0.0
                rows.append((transform, rule, parameter if rule == "zone" else None, kept, mse,
                             psnr, ssim, share, bits))
    return rows


def print_table(rows):
    print("transform\tselect\tzone\tkept\tmse\tpsnr_db\tssim\tenergy\tposition_bits")
    for t, r, zone, kept, mse, psnr, ssim, share, bits in rows:
        z = "-" if zone is None else str(zone)
        p = "inf" if math.isinf(psnr) else f"{psnr:.4f}"
        print(f"{t}\t{r}\t{z}\t{kept}\t{mse:.6f}\t{p}\t{ssim:.6f}\t{share:.6f}\t{bits:.2f}")


def bench_median_ms(path, name):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    with open(path, encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
    found = None
    for run in runs:
        if run["run_name"] != name:
            continue
        ms = run["real_time"] * scale[run["time_unit"]]
        if run.get("run_type") != "aggregate":
            found = found if found is not None else ms
        elif run.get("aggregate_name") == "median":
            found = ms
    return found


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
        print(f"numpy_methods table_s={seconds:.2f}")
        return
    ours = bench_median_ms(args.bench_json, "BM_CompareTable")
    print(f"method table (--compare), 400 x 400, {len(rows)} rows:")
    print(f"  zonal (ms)             {ours:10.1f}" if ours else "  zonal: not timed")
    print(f"  numpy/scipy/skimage (ms){seconds * 1e3:9.1f}")
    if ours:
        print(f"  numpy / zonal:          {seconds * 1e3 / ours:8.1f}   (target >= 10)")
    for name, label, target in (
            ("BM_KltBasis", "klt basis, R and eigenvectors (ms)", "<= 20"),
            ("BM_DefaultCurves", "compare window's six curves (ms)", "<= 500"),
            ("BM_MethodSweep/2/1", "one more curve, wht zigzag (ms)", "<= 100")):
        value = bench_median_ms(args.bench_json, name)
        if value is not None:
            print(f"  {label:<38}{value:8.2f}   (target {target})")
    for t in range(5):
        for r, rule in ((1, "zigzag"), (2, "variance"), (3, "largest")):
            value = bench_median_ms(args.bench_json, f"BM_MethodPass/{t}/{r}")
            if value is not None:
                print(f"  pass, {TRANSFORMS[t]} {rule:<8} from the picture (ms){value:8.2f}"
                      "   (target <= 2)")


if __name__ == "__main__":
    main()
