#!/usr/bin/python3
"""Times the rate-distortion table of zonal-cli --rd done with numpy, scipy and Pillow on the
bundled samples/demo.bmp's 400 x 400 area, as zonal-bench's BM_RdTable times it: 280 rows, each
with its file size (or allocation's bit count), MSE, PSNR and SSIM.

  jpeg Q       the DCT by scipy.fft.dctn, quantized by the normalization array, rebuilt by
               scipy.fft.idctn; the bytes those of Pillow's file with that table (qtables)
  libjpeg Q    Pillow's save(quality=Q) and its decoding
  allocation B the bits by variance, uniform quantizers, the rebuild
  zone N       jpeg at quality 75 with q = 0 where u + v > N
SSIM is Wang et al.'s with an 11 x 11 Gaussian window (sigma 1.5) by scipy.ndimage, the mean over
the pixels at least 5 from every edge.

Prints "python_rd table_s=<t>". Given zonal-bench's JSON output (--bench-json), it prints our
figures beside this one and the ratio the target is stated in (python / ours >= 10), and with
--cli the wall time of a zonal-cli --rd run.

Run with Debian's /usr/bin/python3 (packages python3-numpy, python3-scipy, python3-pil)."""

import argparse
import io
import json
import math
import os
import subprocess
import sys
import time

import numpy as np
import scipy.fft
import scipy.ndimage
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))
import coding_oracle as model  # noqa: E402

AREA = 400


def demo_area():
    red = np.asarray(Image.open(os.path.join(ROOT, "samples", "demo.bmp")).convert("RGB"))[:, :, 0]
    area = np.full((AREA, AREA), 255, dtype=np.uint8)
    h, w = min(AREA, red.shape[0]), min(AREA, red.shape[1])
    area[:h, :w] = red[:h, :w]
    return area


def gaussian_window():
    x = np.arange(11) - 5
    g = np.exp(-(x * x) / (2 * 1.5 ** 2))
    return g / g.sum()


WINDOW = gaussian_window()


def local_mean(a):
    return scipy.ndimage.correlate1d(scipy.ndimage.correlate1d(a, WINDOW, axis=0, mode="constant"),
                                     WINDOW, axis=1, mode="constant")[5:-5, 5:-5]


def ssim(source, result):
    x = source.astype(np.float64)
    y = result.astype(np.float64)
    mx, my = local_mean(x), local_mean(y)
    vx = local_mean(x * x) - mx * mx
    vy = local_mean(y * y) - my * my
    cxy = local_mean(x * y) - mx * my
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    s = ((2 * mx * my + c1) * (2 * cxy + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2))
    return float(s.mean())


def rebuild_levels(shape, coefficient_blocks):
    return model.rebuild(shape, coefficient_blocks)[0]


def row(coder, parameter, size, bits, area, levels):
    mse = float(((levels.astype(np.float64) - area) ** 2).mean())
    psnr = math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)
    return (coder, parameter, size, bits / area.size, mse, psnr, ssim(area, levels))


def jpeg_row(coder, parameter, quality, area, c, keep):
    z = model.normalization(quality)
    ratio = c / z
    q = np.sign(ratio) * np.floor(np.abs(ratio) + 0.5)
    q[..., ~keep] = 0
    levels = rebuild_levels(area.shape, q * z)
    # The file: Pillow's encoder with this table on the rebuilt levels.
    buffer = io.BytesIO()
    Image.fromarray(levels, mode="L").save(buffer, format="JPEG",
                                           qtables=[[int(v) for v in z.reshape(64)]])
    size = buffer.tell()
    return row(coder, parameter, size, 8 * size, area, levels)


def table(area):
    c = model.coefficients(area)
    rows = []
    everything = np.ones((8, 8), dtype=bool)
    for quality in range(1, 101):
        rows.append(jpeg_row("jpeg", quality, quality, area, c, everything))
    for quality in range(1, 101):
        buffer = io.BytesIO()
        Image.fromarray(area, mode="L").save(buffer, format="JPEG", quality=quality)
        size = buffer.tell()
        buffer.seek(0)
        levels = np.asarray(Image.open(buffer).convert("L"))
        rows.append(row("libjpeg", quality, size, 8 * size, area, levels))
    flat = c.reshape(-1, 64)
    mean = flat.mean(axis=0)
    variance = ((flat - mean) ** 2).mean(axis=0)
    blocks = flat.shape[0]
    for budget in range(0, 513, 8):
        bits = np.zeros(64, dtype=int)
        for _ in range(budget):
            value = np.where(bits[model.ZIGZAG_NATURAL] < 16,
                             variance[model.ZIGZAG_NATURAL] / 4.0 ** bits[model.ZIGZAG_NATURAL],
                             -1.0)
            bits[model.ZIGZAG_NATURAL[int(np.argmax(value))]] += 1
        rebuilt = np.repeat(mean[None, :], blocks, axis=0)
        sigma = np.sqrt(variance)
        for i in np.nonzero((bits > 0) & (sigma > 0))[0]:
            b = bits[i]
            step = (model.STEPS[b - 1] if b <= 8 else model.STEPS[7] * 2.0 ** (8 - b)) * sigma[i]
            count = 2.0 ** b
            index = np.clip(np.floor((flat[:, i] - mean[i]) / step + count / 2), 0, count - 1)
            rebuilt[:, i] = mean[i] + (index - count / 2 + 0.5) * step
        levels = rebuild_levels(area.shape, rebuilt.reshape(c.shape))
        side = 256 + 64 * int((bits > 0).sum())
        rows.append(row("allocation", budget, None, budget * blocks + side, area, levels))
    u, v = np.meshgrid(np.arange(8), np.arange(8))  # [v][u]
    for n in range(15):
        rows.append(jpeg_row("zone", n, 75, area, c, (u + v) <= n))
    return rows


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
    parser.add_argument("--bench-json", help="zonal-bench --benchmark_out file to compare with")
    parser.add_argument("--cli", help="zonal-cli to time on --rd, end to end")
    args = parser.parse_args()

    area = demo_area()
    start = time.perf_counter()
    rows = table(area)
    seconds = time.perf_counter() - start
    if not args.bench_json:
        print(f"python_rd table_s={seconds:.2f} rows={len(rows)}")
        return
    ours = bench_median_ms(args.bench_json, "BM_RdTable")
    print(f"rate-distortion table (--rd), 400 x 400, {len(rows)} rows:")
    print(f"  zonal (ms)             {ours:10.1f}   (target <= 1500)" if ours else
          "  zonal: not timed")
    if args.cli:
        best = None
        for _ in range(3):
            t0 = time.perf_counter()
            subprocess.run([args.cli, "--rd", os.path.join(ROOT, "samples", "demo.bmp")],
                           stdout=subprocess.DEVNULL, check=True)
            t = time.perf_counter() - t0
            best = t if best is None else min(best, t)
        print(f"  zonal-cli --rd, end to end (ms){best * 1e3:8.1f}   (target <= 1500)")
    print(f"  numpy/scipy/Pillow (ms){seconds * 1e3:10.1f}")
    if ours:
        print(f"  python / zonal:         {seconds * 1e3 / ours:8.1f}   (target >= 10)")
    for name, label, target in (("BM_CoderPass/0", "jpeg pass with its file (ms)", "<= 3"),
                                ("BM_CoderPass/1", "allocation pass (ms)", "<= 2"),
                                ("BM_LibjpegPass", "libjpeg-turbo's own, for scale (ms)", "")):
        value = bench_median_ms(args.bench_json, name)
        if value is not None:
            suffix = f"   (target {target})" if target else ""
            print(f"  {label:<38}{value:8.2f}{suffix}")


if __name__ == "__main__":
    main()
