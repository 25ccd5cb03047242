#!/usr/bin/python3
"""Times scikit-image's structural similarity with the settings zonal-cli's ssim column uses
(Gaussian weights, sigma 1.5, population covariances, data range 255) on a pair of grey pictures
like zonal-bench's BM_Ssim pair: noise over a gradient, and the same with a little noise of its
own. Prints one line per size: "skimage_ssim WxH median_ms=<t> min_ms=<t>". Given zonal-bench's
JSON output (--bench-json), it prints our figures beside these and the ratio the target is stated
in (scikit-image / ours >= 10).

Run with Debian's /usr/bin/python3 (package python3-skimage)."""

import argparse
import json
import time

import numpy as np
from skimage.metrics import structural_similarity

SIZES = ((400, 400), (4000, 3000))


def picture_pair(width, height):
    rng = np.random.default_rng(5)
    y, x = np.mgrid[0:height, 0:width]
    base = (x + y) * 255 // (width + height)
    source = np.clip(base + rng.integers(-40, 41, size=(height, width)), 0, 255)
    result = np.clip(source + rng.integers(-6, 7, size=(height, width)), 0, 255)
    return source.astype(np.uint8), result.astype(np.uint8)


def ssim(source, result):
    return structural_similarity(source, result, gaussian_weights=True, sigma=1.5,
                                 use_sample_covariance=False, data_range=255)


def time_ssim(source, result, repeats, seconds):
    ssim(source, result)  # warm-up
    runs = []
    for _ in range(repeats):
        count = 0
        start = time.perf_counter()
        while True:
            ssim(source, result)
            count += 1
            elapsed = time.perf_counter() - start
            if elapsed >= seconds:
                break
        runs.append(elapsed / count)
    return float(np.median(runs)), min(runs)


def bench_medians(path):
    """{benchmark name: median real time in milliseconds} from zonal-bench's JSON output."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    with open(path, encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
    medians = {}
    for run in runs:
        millis = run["real_time"] * scale[run["time_unit"]]
        if run.get("run_type") != "aggregate":
            medians.setdefault(run["run_name"], millis)
        elif run.get("aggregate_name") == "median":
            medians[run["run_name"]] = millis
    return medians


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.5, help="seconds per repetition")
    parser.add_argument("--bench-json", help="zonal-bench --benchmark_out file to compare with")
    args = parser.parse_args()

    ours = bench_medians(args.bench_json) if args.bench_json else {}
    for width, height in SIZES:
        median, best = time_ssim(*picture_pair(width, height), args.repetitions, args.min_time)
        if not ours:
            print(f"skimage_ssim {width}x{height} median_ms={median * 1e3:.2f} "
                  f"min_ms={best * 1e3:.2f}")
            continue
        mine = ours.get(f"BM_Ssim/{width}/{height}")
        line = f"SSIM {width} x {height}: scikit-image {median * 1e3:9.2f} ms"
        if mine:
            line += f", ours {mine:8.3f} ms, ratio {median * 1e3 / mine:6.1f}   (target >= 10)"
        print(line)


if __name__ == "__main__":
    main()
