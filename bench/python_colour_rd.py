#!/usr/bin/python3
"""Times the colour rate-distortion table of zonal-cli --rd --colour done with numpy, scipy and
Pillow on a test photograph's 400 x 400 area (tests/data/colour/astronaut-400.bmp), as
zonal-bench's BM_ColourRdTable times it: 600 rows, each with its file size, MSE and PSNR over the
three channels, the mean of the three channels' SSIM and the PSNR of the luma.

  jpeg Q S     the planes as tests/tools/colour_oracle.py makes them (YCbCr, padding, chroma
               averaged), the DCT by scipy.fft.dctn once per subsampling, quantized by Tables K.1
               and K.2 scaled for Q, rebuilt by scipy.fft.idctn, chroma repeated, back to RGB; the
               bytes those of Pillow's file with those tables and that subsampling (qtables)
  libjpeg Q S  Pillow's save(quality=Q, subsampling=S) and its decoding
SSIM is Wang et al.'s with an 11 x 11 Gaussian window (sigma 1.5) by scipy.ndimage, as in
bench/python_rd.py.

Prints "python_colour_rd table_s=<t>". Given zonal-bench's JSON output (--bench-json), it prints our
figures beside this one and the ratio the target is stated in (python / ours >= 10), and with
--cli the wall time of a zonal-cli --rd --colour run.

Run with Debian's /usr/bin/python3 (packages python3-numpy, python3-scipy, python3-pil)."""

import argparse
import io
import math
import os
import subprocess
import sys
import time

import numpy as np
import scipy.fft
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import colour_oracle as model  # noqa: E402
from python_rd import bench_median_ms, ssim  # noqa: E402

PHOTO = os.path.join(ROOT, "tests", "data", "colour", "astronaut-400.bmp")
AREA = 400
PILLOW_SUBSAMPLING = {"444": 0, "422": 1, "420": 2}


def photo_area():
    rgb = np.asarray(Image.open(PHOTO).convert("RGB"), dtype=np.int64)
    area = np.full((AREA, AREA, 3), 255, dtype=np.int64)
    h, w = min(AREA, rgb.shape[0]), min(AREA, rgb.shape[1])
    area[:h, :w] = rgb[:h, :w]
    return area


def luma(rgb):
    return model.round_half_up(np.einsum("j,yxj->yx", model.TO_YCBCR[0], rgb.astype(np.int64)))


def row(coder, quality, sub, size, area, rebuilt, source_luma):
    mse = float(((rebuilt.astype(np.float64) - area) ** 2).mean())
    psnr = math.inf if mse == 0 else 10 * math.log10(255 * 255 / mse)
    mse_y = float(((luma(rebuilt) - source_luma).astype(np.float64) ** 2).mean())
    psnr_y = math.inf if mse_y == 0 else 10 * math.log10(255 * 255 / mse_y)
    s = sum(ssim(area[..., c], rebuilt[..., c]) for c in range(3)) / 3
    return (coder, quality, sub, size, 8 * size / (area.shape[0] * area.shape[1]), mse, psnr, s,
            psnr_y)


def jpeg_rows(area, sub, source_luma):
    height, width = area.shape[:2]
    h, v = model.FACTORS[sub]
    planes = model.planes_of(area, sub)
    coefficients = [scipy.fft.dctn(model.blocks(p) - 128, type=2, norm="ortho", axes=(2, 3))
                    for p in planes]
    rows = []
    for quality in range(1, 101):
        luma_table, chroma_table = model.tables(quality)
        rebuilt = []
        for k, c in enumerate(coefficients):
            z = luma_table if k == 0 else chroma_table
            ratio = c / z
            q = np.sign(ratio) * np.floor(np.abs(ratio) + 0.5)
            samples = model.unblocks(scipy.fft.idctn(q * z, type=2, norm="ortho", axes=(2, 3)))
            rebuilt.append(np.clip(np.sign(samples + 128) * np.floor(np.abs(samples + 128) + 0.5),
                                   0, 255).astype(np.int64))

        def full(p):
            return np.repeat(np.repeat(p, v, axis=0), h, axis=1)[:height, :width]

        ycc = np.stack([rebuilt[0][:height, :width], full(rebuilt[1]) - 128,
                        full(rebuilt[2]) - 128])
        rgb = model.round_half_up(np.einsum("ij,jyx->yxi", model.TO_RGB, ycc)).astype(np.uint8)
        buffer = io.BytesIO()
        Image.fromarray(rgb, mode="RGB").save(
            buffer, format="JPEG", subsampling=PILLOW_SUBSAMPLING[sub],
            qtables=[[int(x) for x in luma_table.reshape(64)],
                     [int(x) for x in chroma_table.reshape(64)]])
        rows.append(row("jpeg", quality, sub, buffer.tell(), area, rgb, source_luma))
    return rows


def libjpeg_rows(area, sub, source_luma):
    picture = Image.fromarray(area.astype(np.uint8), mode="RGB")
    rows = []
    for quality in range(1, 101):
        buffer = io.BytesIO()
        picture.save(buffer, format="JPEG", quality=quality, subsampling=PILLOW_SUBSAMPLING[sub])
        size = buffer.tell()
        buffer.seek(0)
        rgb = np.asarray(Image.open(buffer).convert("RGB"))
        rows.append(row("libjpeg", quality, sub, size, area, rgb, source_luma))
    return rows


def table(area):
    source_luma = luma(area)
    rows = []
    for sub in ("444", "422", "420"):
        rows += jpeg_rows(area, sub, source_luma)
    for sub in ("444", "422", "420"):
        rows += libjpeg_rows(area, sub, source_luma)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench-json", help="zonal-bench --benchmark_out file to compare with")
    parser.add_argument("--cli", help="zonal-cli to time on --rd --colour, end to end")
    args = parser.parse_args()

    area = photo_area()
    start = time.perf_counter()
    rows = table(area)
    seconds = time.perf_counter() - start
    if not args.bench_json:
        print(f"python_colour_rd table_s={seconds:.2f} rows={len(rows)}")
        return
    ours = bench_median_ms(args.bench_json, "BM_ColourRdTable")
    print(f"colour rate-distortion table (--rd --colour), 400 x 400, {len(rows)} rows:")
    print(f"  zonal (ms)             {ours:10.1f}   (target <= 3000)" if ours else
          "  zonal: not timed")
    if args.cli:
        best = None
        for _ in range(3):
            t0 = time.perf_counter()
            subprocess.run([args.cli, "--rd", "--colour", PHOTO], stdout=subprocess.DEVNULL,
                           check=True)
            t = time.perf_counter() - t0
            best = t if best is None else min(best, t)
        print(f"  zonal-cli --rd --colour, end to end (ms){best * 1e3:8.1f}   (target <= 3000)")
    print(f"  numpy/scipy/Pillow (ms){seconds * 1e3:10.1f}")
    if ours:
        print(f"  python / zonal:         {seconds * 1e3 / ours:8.1f}   (target >= 10)")
    for name, label, target in (("BM_ColourPass/2", "colour jpeg pass at 4:2:0 (ms)", "<= 5"),
                                ("BM_ColourPass/0", "colour jpeg pass at 4:4:4 (ms)", ""),
                                ("BM_ColourLibjpegPass", "libjpeg-turbo's own, 4:2:0 (ms)", "")):
        value = bench_median_ms(args.bench_json, name)
        if value is not None:
            suffix = f"   (target {target})" if target else ""
            print(f"  {label:<38}{value:8.2f}{suffix}")


if __name__ == "__main__":
    main()
