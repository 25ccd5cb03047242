#!/usr/bin/python3
"""zonal-cli at every block size held against the numpy model built from the formulas
(tests/tools/block_size_oracle.py): pictures, energies and coding gains, the --block-sweep table,
and the usage errors of the sizes.

  block_size_test.py ZONAL_CLI WORK_DIR

Pictures: the bundled one, a photograph filling the area (tests/data/photo), a picture smaller
than the area, a flat one, and a whole picture whose sides are no multiple of 32 (the IJG test
picture, 227 x 149, as decoded). Every level must equal the model's but where the model's value
lies on a .5 tie; energies must agree to the printed six decimals, coding gains to the printed
four. The klt is held against the model only where its eigenvalues are distinct enough to name
the same vectors (the two photographs at n <= 16).

Run with Debian's /usr/bin/python3 (python3-numpy, python3-scipy, python3-pil); exits 0 when all
agree, 1 with what does not."""

import math
import os
import subprocess
import sys

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))
import block_size_oracle as oracle  # noqa: E402

SIZES = (2, 4, 8, 16, 32)
PRINTED_ENERGY = 1e-6
PRINTED_GAIN = 1e-4
TIE_MSE = 0.05  # a few pixels a grey level apart, on .5 ties only

failures = []


def fail(text):
    failures.append(text)
    print("FAIL", text)


def run(cli, *args):
    return subprocess.run([cli, *map(str, args)], capture_output=True, text=True)


def red_area(path, whole):
    """The grey levels zonal-cli reads: red components; the 400 x 400 area is white past the
    picture."""
    red = np.asarray(Image.open(path).convert("RGB"))[:, :, 0]
    if whole:
        return red.astype(float)
    area = np.full((400, 400), 255.0)
    h, w = min(400, red.shape[0]), min(400, red.shape[1])
    area[:h, :w] = red[:h, :w]
    return area


def pictures(work):
    photo = os.path.join(ROOT, "tests", "data", "photo", "coffee-400.bmp")
    ijg = os.path.join(ROOT, "tests", "data", "jpeg", "testorig.ppm")
    small = os.path.join(work, "small.png")
    Image.open(ijg).convert("RGB").crop((20, 10, 170, 100)).save(small)
    flat = os.path.join(work, "flat.png")
    Image.new("RGB", (64, 48), (77, 77, 77)).save(flat)
    whole = os.path.join(work, "ijg.png")
    Image.open(ijg).convert("RGB").save(whole)
    # name, file, --whole, klt held against the model
    return [("demo", os.path.join(ROOT, "samples", "demo.bmp"), False, True),
            ("photo", photo, False, True), ("small", small, False, False),
            ("flat", flat, True, False), ("ijg-whole", whole, True, False)]


def methods(n):
    count = n * n
    yield "zone", min(3, 2 * n - 2)
    yield "zigzag", max(1, count // 4)
    yield "variance", max(1, count // 8)
    yield "largest", max(1, count // 16)


def check_pictures(cli, work):
    for name, path, whole, klt in pictures(work):
        grey = red_area(path, whole)
        for n in SIZES:
            for transform in ("dct", "dft", "wht", "haar", "klt"):
                blocks = math.ceil(grey.shape[0] / n) * math.ceil(grey.shape[1] / n)
                if transform == "klt" and (not klt or blocks < n * n):
                    continue
                model = oracle.Analysis(grey, transform, n)
                for rule, parameter in methods(n):
                    option = "--zone" if rule == "zone" else "--keep"
                    out = os.path.join(work, "out.png")
                    args = ["--block", n, "--transform", transform, "--select", rule, option,
                            parameter, "--report", path, out] + (["--whole"] if whole else [])
                    result = run(cli, *args)
                    what = f"{name} n={n} {transform} {rule} {parameter}"
                    if result.returncode != 0:
                        fail(f"{what}: exit {result.returncode}: {result.stderr.strip()}")
                        continue
                    ours = np.asarray(Image.open(out).convert("L"))
                    levels, tie, energy = model.result(rule, parameter)
                    wrong = (ours != levels) & ~tie
                    if wrong.any():
                        y, x = np.argwhere(wrong)[0]
                        fail(f"{what}: {wrong.sum()} levels differ, first at ({x}, {y}): "
                             f"{ours[y, x]} (model {levels[y, x]})")
                    row = result.stdout.splitlines()[1].split("\t")
                    if abs(float(row[7]) - energy) > PRINTED_ENERGY:
                        fail(f"{what}: energy {row[7]} (model {energy:.8f})")
                    mse = ((ours.astype(float) - grey) ** 2).mean()
                    if abs(float(row[4]) - mse) > 1e-6:
                        fail(f"{what}: mse {row[4]} is not that of its own picture ({mse:.6f})")


def check_block_sweep(cli, work):
    header = "transform\tblock\tkept\tmse\tpsnr_db\tssim\tenergy\tcoding_gain_db"
    for name, path, whole, _ in pictures(work)[:2]:
        grey = red_area(path, whole)
        result = run(cli, "--block-sweep", path)
        lines = result.stdout.splitlines()
        if result.returncode != 0 or not lines or lines[0] != header or len(lines) != 26:
            fail(f"{name} --block-sweep: exit {result.returncode}, {len(lines)} lines")
            continue
        for line in lines[1:]:
            row = line.split("\t")
            transform, n, kept = row[0], int(row[1]), int(row[2])
            if kept != max(1, math.floor(0.25 * n * n + 0.5)):
                fail(f"{name} {transform} {n}: kept {kept}")
            if transform == "klt" and n == 32:
                if row[3:] != ["-"] * 5:
                    fail(f"{name} klt 32: {row[3:]} (169 blocks: all '-')")
                continue
            model = oracle.Analysis(grey, transform, n)
            levels, tie, energy = model.result("variance", kept)
            if abs(float(row[6]) - energy) > PRINTED_ENERGY:
                fail(f"{name} {transform} {n}: energy {row[6]} (model {energy:.8f})")
            if abs(float(row[7]) - model.gain) > PRINTED_GAIN:
                fail(f"{name} {transform} {n}: coding gain {row[7]} (model {model.gain:.6f})")
            mse = ((levels.astype(float) - grey) ** 2).mean()
            room = TIE_MSE if tie.any() else 1e-6
            if abs(float(row[3]) - mse) > room:
                fail(f"{name} {transform} {n}: mse {row[3]} (model {mse:.6f})")
    # A flat picture: every variance 0, so an infinite gain; nothing lost.
    flat = os.path.join(work, "flat.png")
    result = run(cli, "--block-sweep", "--whole", "--select", "largest", "--fraction", "0.125", flat)
    for line in result.stdout.splitlines()[1:]:
        row = line.split("\t")
        if row[0] != "klt" and (row[3] != "0.000000" or row[4] != "inf" or row[7] != "inf"):
            fail(f"flat --block-sweep: {line}")


def check_usage(cli, work):
    demo = os.path.join(ROOT, "samples", "demo.bmp")
    cases = [
        (["--block", "5", "--report", demo], 2, '--block must be 2, 4, 8, 16 or 32, not "5"'),
        (["--block", "16", "--keep", "257", "--select", "zigzag", "--report", demo], 2,
         '--keep needs a whole number from 0 to 256, not "257"'),
        (["--block", "32", "--transform", "klt", "--select", "zigzag", "--keep", "3", "--report",
          demo], 2, "the klt at 32 × 32 needs at least 1024 blocks to learn its basis from; "
         "the area has 169"),
        (["--block", "4", "--select", "mask", "--mask", "0000000000000303", "--report", demo], 2,
         "--select mask is for 8 x 8 blocks only"),
        (["--block", "16", "--coder", "jpeg", "--quality", "50", "--report", demo], 2,
         "--coder jpeg codes 8 x 8 blocks only: the JPEG file format has no other block size"),
        (["--block", "2", "--coder", "libjpeg", "--quality", "50", "--report", demo], 2,
         "--coder libjpeg codes 8 x 8 blocks only"),
        (["--block", "4", "--coder", "allocation", "--budget", "257", "--report", demo], 2,
         '--budget needs a whole number from 0 to 256, not "257"'),
        (["--block-sweep", "--fraction", "0", demo], 2, "--fraction needs a share above 0"),
        (["--block-sweep", "--select", "zone", demo], 2, "--select zigzag, variance or largest"),
        (["--block-sweep", "--block", "4", demo], 2, "it takes no --block"),
        (["--fraction", "0.5", "--report", demo], 2, "--fraction goes with --block-sweep"),
        (["--block", "16", "--rd", "--colour", demo], 2,
         "--colour codes JPEG's 8 x 8 blocks, the only size its files have"),
    ]
    for args, status, message in cases:
        result = run(cli, *args)
        if result.returncode != status or message not in result.stderr:
            fail(f"{' '.join(args[:-1])}: exit {result.returncode}, {result.stderr.strip()!r}")


def main():
    cli, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    check_usage(cli, work)
    check_block_sweep(cli, work)
    check_pictures(cli, work)
    print(f"{len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
