#!/usr/bin/python3
"""Times the Python module zonal beside the native figures it wraps, on the bundled
samples/demo.bmp's 400 x 400 area:

  zonal.zone(area, 3)   against zonal-bench's BM_Pass/3 (the window's pass)
                        target: at most the native pass + 20 us
  zonal.compare(area)   against BM_CompareTable (zonal-cli --compare's 1,093 rows)
                        target: within 10 % of the native table's time
  zonal.rd(area)        against the numpy/scipy/Pillow oracle doing the same 280 rows
                        (bench/python_rd.py)   target: at least 10 x faster

The native figures are the medians of zonal-bench's repetitions (run here unless --bench-json
gives a zonal-bench --benchmark_out file that has BM_Pass/3 and BM_CompareTable), the module's the
median of as many calls (for the short pass the best of a few rounds' medians of many calls). The oracle takes a minute or
two; --no-oracle leaves it out.

  bench/python_module.py [--build build] [--bench-json FILE] [--no-oracle]

Run with Debian's /usr/bin/python3 (the module is built for it); ZONAL_ISA chooses the level for
both sides."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def native_us(build, bench_json, names):
    """zonal-bench's median of each benchmark's repetitions, in microseconds."""
    path = bench_json
    if path is None or not all(median(path, name) is not None for name in names):
        work = tempfile.mkdtemp()
        path = os.path.join(work, "bench.json")
        pattern = "|".join(f"^{name}$" for name in names)
        subprocess.run([os.path.join(build, "bin", "zonal-bench"), f"--benchmark_filter={pattern}",
                        "--benchmark_repetitions=7", "--benchmark_min_time=0.3",
                        "--benchmark_report_aggregates_only=true", f"--benchmark_out={path}",
                        "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
    return {name: median(path, name) for name in names}


def median(path, name):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    with open(path, encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
    for run in runs:
        if run["run_name"] == name and run.get("aggregate_name") == "median":
            return run["real_time"] * scale[run["time_unit"]]
    return None


def time_us(call, repeat, rounds):
    """The best over `rounds` of the median of `repeat` timed calls, in microseconds."""
    call()  # the first call sets up numpy's and the module's lazy parts
    best = None
    for _ in range(rounds):
        times = []
        for _ in range(repeat):
            start = time.perf_counter()
            call()
            times.append((time.perf_counter() - start) * 1e6)
        m = statistics.median(times)
        best = m if best is None else min(best, m)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--bench-json", help="zonal-bench --benchmark_out file to take from")
    parser.add_argument("--no-oracle", action="store_true", help="leave out the numpy oracle")
    args = parser.parse_args()
    build = os.path.realpath(args.build)
    sys.path.insert(0, os.path.join(build, "python"))
    import zonal  # noqa: E402

    area = zonal.area(zonal.read(os.path.join(ROOT, "samples", "demo.bmp")))
    native = native_us(build, args.bench_json, ["BM_Pass/3", "BM_CompareTable"])
    zone = time_us(lambda: zonal.zone(area, 3), repeat=2000, rounds=5)
    compare = time_us(lambda: zonal.compare(area), repeat=7, rounds=1)
    rd = time_us(lambda: zonal.rd(area), repeat=7, rounds=1)

    print(f"Python module zonal ({zonal.isa()}), 400 x 400 area of demo.bmp, medians:")
    pass_us = native["BM_Pass/3"]
    print(f"  zonal.zone(area, 3) (us)        {zone:10.1f}   native pass (BM_Pass/3) {pass_us:8.1f}"
          f"   + {zone - pass_us:6.1f} us   (target <= + 20)")
    table_us = native["BM_CompareTable"]
    print(f"  zonal.compare(area) (ms)        {compare / 1e3:10.1f}   native table (BM_CompareTable)"
          f" {table_us / 1e3:8.1f}   {100 * (compare / table_us - 1):+6.1f} %   (target within 10 %)")
    print(f"  zonal.rd(area) (ms)             {rd / 1e3:10.1f}")
    if not args.no_oracle:
        sys.path.insert(0, os.path.join(ROOT, "bench"))
        import python_rd  # noqa: E402
        start = time.perf_counter()
        rows = python_rd.table(area)
        oracle = (time.perf_counter() - start) * 1e6
        print(f"  numpy/scipy/Pillow oracle (ms)  {oracle / 1e3:10.1f}   ({len(rows)} rows)"
              f"   oracle / zonal.rd {oracle / rd:6.1f}   (target >= 10)")


if __name__ == "__main__":
    main()
