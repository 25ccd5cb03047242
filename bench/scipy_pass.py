#!/usr/bin/python3
"""Times the 400 x 400 zonal pass done the way a numpy/scipy user would: every 8 x 8 block's
orthonormal 2-D DCT-II at once (scipy.fft.dctn over the block axes), the zone mask, the inverse,
then rounding and clamping to 8-bit grey levels. Prints one line per N: "scipy_pass N=<n>
median_us=<t> min_us=<t>". Given zonal-bench's JSON output (--bench-json), it prints our figures
beside these and the ratios the performance targets are stated in.

Each pass makes a few arrays of 1.3 MB. glibc's malloc hands such sizes back to the system when
they are freed, and taking fresh pages costs more than the transforms on some virtual machines;
the script therefore asks malloc to keep freed memory (the default run is also printed once), so
that what is timed is scipy's own work.

Run with Debian's /usr/bin/python3 (package python3-scipy)."""

import argparse
import ctypes
import json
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


def keep_freed_memory():
    """Stops glibc's malloc from returning freed blocks to the system (M_TRIM_THRESHOLD and
    M_MMAP_THRESHOLD at their largest)."""
    libc = ctypes.CDLL("libc.so.6")
    m_trim_threshold, m_mmap_threshold = -1, -3
    return bool(libc.mallopt(m_trim_threshold, 1 << 30)) and bool(
        libc.mallopt(m_mmap_threshold, 1 << 25))


def bench_medians(path):
    """{benchmark name: median real time in microseconds} from zonal-bench's JSON output."""
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    with open(path, encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
    medians = {}
    for run in runs:
        micros = run["real_time"] * scale[run["time_unit"]]
        if run.get("run_type") != "aggregate":
            medians.setdefault(run["run_name"], micros)  # a single run: its own time
        elif run.get("aggregate_name") == "median":
            medians[run["run_name"]] = micros
    return medians


def report(ours, scipy_us, default_us):
    def row(label, values, unit_scale=1.0, digits=1):
        cells = "".join(f"{v * unit_scale:>14.{digits}f}" if v is not None else f"{'-':>14}"
                        for v in values)
        print(f"{label:<34}{cells}")

    ns = sorted(scipy_us)
    print(f"{'median of 5 runs':<34}" + "".join(f"{'N=' + str(n):>14}" for n in ns))
    row("zonal pass (us)", [ours.get(f"BM_Pass/{n}") for n in ns])
    row("literal pass (ms)", [ours.get(f"BM_PassLiteral/{n}") for n in ns], 1e-3, 2)
    row("scipy pass (us)", [scipy_us[n] for n in ns])
    row("scipy pass, malloc defaults (us)", [default_us.get(n) for n in ns])
    row("filter, one block (ns)", [ours.get(f"BM_FilterBlock/{n}") for n in ns], 1e3)
    row("filter, 50 by rows, per block (ns)", [ours.get(f"BM_FilterRows/{n}") for n in ns],
        1e3 / 50)
    pass1, pass3, pass14 = (ours.get(f"BM_Pass/{n}") for n in (1, 3, 14))
    literal3 = ours.get("BM_PassLiteral/3")
    print()
    if pass3 and literal3:
        print(f"literal / pass at N=3:  {literal3 / pass3:8.0f}   (target >= 300)")
    if pass3:
        print(f"scipy / pass at N=3:    {scipy_us[3] / pass3:8.1f}   (target >= 10)")
        if default_us.get(3):
            print(f"  with malloc defaults: {default_us[3] / pass3:8.1f}")
    if pass3 and pass14:
        print(f"pass N=14 / pass N=3:   {pass14 / pass3:8.2f}   (target <= 3)")
    for name, label in (("BM_DecodeBmp/400/400", "decode 400 x 400, 24-bit (ms)"),
                        ("BM_DecodeBmp/4000/3000", "decode 4000 x 3000, 24-bit (ms)")):
        if name in ours:
            print(f"{label:<34}{ours[name] * 1e-3:8.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, nargs="+", default=[1, 3, 14])
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.5, help="seconds per repetition")
    parser.add_argument("--bench-json", help="zonal-bench --benchmark_out file to compare with")
    args = parser.parse_args()

    grey = source_picture()
    # With every coefficient kept the pass gives back its input: a check that the blocks, axes
    # and normalisation are the right ones.
    assert np.array_equal(zonal_pass(grey, zone_mask(14)), grey)
    default_us = {}
    if args.bench_json:
        # One figure with malloc as it comes, for the record.
        default_us[3] = time_pass(grey, 3, args.repetitions, args.min_time)[0] * 1e6
    if not keep_freed_memory():
        print("scipy_pass: mallopt failed; figures include fresh-page costs")
    scipy_us = {}
    for n in args.n:
        median, best = time_pass(grey, n, args.repetitions, args.min_time)
        scipy_us[n] = median * 1e6
        if not args.bench_json:
            print(f"scipy_pass N={n} median_us={median * 1e6:.1f} min_us={best * 1e6:.1f}")
    if args.bench_json:
        report(bench_medians(args.bench_json), scipy_us, default_us)


if __name__ == "__main__":
    main()
