#!/usr/bin/env python3
"""The page's figures, measured in one run: a 400 x 400 pass in headless Chromium beside the
native pass (zonal-bench's BM_Pass), as medians and as the fastest repetitions, each coder's rate
curve in the page (the curve's rows of zonal-cli --rd, with SSIM), opening Compare with its
default curves and pictures and switching it to its PSNR rate figure, opening Colour and a step
of its quality, the time from loading the page to the bundled picture shown (served, and the
single file from disk), and the site's files gzipped.

    bench/web_bench.py [BUILD_DIR]     (default build/; needs scripts/web --build first)
"""
import functools
import gzip
import http.server
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

ROOT = pathlib.Path(__file__).resolve().parents[1]
WEB = ROOT / "build-web"
ZONES = (1, 3, 14)
REPETITIONS = 5
EXTRA_FLAGS = [f for f in os.environ.get("ZONAL_CHROMIUM_FLAGS", "").split() if f]


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def native_pass(build):
    out = subprocess.run(
        [str(build / "bin" / "zonal-bench"), "--benchmark_filter=^BM_Pass/",
         f"--benchmark_repetitions={REPETITIONS}", "--benchmark_format=json"],
        capture_output=True, text=True, check=True)
    runs = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("run_type") == "iteration":
            n = int(b["run_name"].split("/")[1])
            ms = b["real_time"] * {"us": 1e-3, "ms": 1.0, "ns": 1e-6}[b["time_unit"]]
            runs.setdefault(n, []).append(ms)
    return runs  # milliseconds, one figure per repetition


def browser():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--no-sandbox", "--headless=new", "--disable-gpu",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--no-first-run", f"--user-data-dir={tempfile.mkdtemp()}",
                     "--window-size=1280,800", *EXTRA_FLAGS):
        options.add_argument(argument)
    driver = webdriver.Chrome(options=options, service=Service("/usr/bin/chromedriver"))
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    return driver


def shown_at(driver, url):
    driver.get(url)
    for _ in range(400):
        value = driver.execute_script("return document.body.dataset.shownAt")
        if value:
            return float(value)
        time.sleep(0.025)
    raise RuntimeError("the bundled picture never showed")


def page_pass(driver):
    # A second of passes first, so that the browser has compiled the module's hot code with its
    # optimising compiler (it starts on a quick baseline one). Each figure is then the median over
    # REPETITIONS of the mean of 100 passes.
    driver.execute_script("""
        const start = performance.now();
        while (performance.now() - start < 1000) window.zonalCore.process(3, 10);""")
    runs = {}
    for n in ZONES:
        runs[n] = driver.execute_script("""
            const zonal = window.zonalCore, n = arguments[0], runs = [];
            for (let r = 0; r < arguments[1]; ++r) {
              const start = performance.now();
              for (let i = 0; i < 100; ++i) zonal.process(n, 10);
              runs.push((performance.now() - start) / 100);
            }
            return runs;""", n, REPETITIONS)
    return runs  # milliseconds, one figure per repetition


CODERS = ("jpeg", "libjpeg", "allocation")


def thread_time(driver):
    """The page's main thread's processor time so far, in seconds (Chromium's ThreadTime)."""
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "ThreadTime")


def page_rate_curves(driver):
    # What choosing a coder costs the curve: the core's sweep for it, every row of zonal-cli --rd
    # for that coder with its file (jpeg, libjpeg), picture, MSE, PSNR and SSIM. Each figure is the
    # time of one curve on the page's clock and the main thread's processor time around it, which
    # other work on a busy machine disturbs far less. The area's coefficients are made once per
    # picture, before the first curve; that is timed apart.
    driver.execute_cdp_cmd("Performance.enable", {})
    area = driver.execute_script("""
        const zonal = window.zonalCore;
        zonal.setMethod('jpeg', 'zone');
        const start = performance.now();
        zonal.inspect(0, 0, 14, 10);  // makes the area's coefficients
        return performance.now() - start;""")
    runs = {"area": [area]}
    for coder in CODERS:
        # Once first, so that the browser's optimising compiler has taken over.
        driver.execute_script("window.zonalCore.setMethod(arguments[0], 'zone');"
                              "window.zonalCore.sweep();", coder)
        runs[coder] = []
        for _ in range(REPETITIONS):
            before = thread_time(driver)
            wall = driver.execute_script("""
                const start = performance.now();
                window.zonalCore.sweep();
                return performance.now() - start;""")
            runs[coder].append((wall, (thread_time(driver) - before) * 1000))
    driver.execute_script("window.zonalCore.setMethod('dct', 'zone');")
    return runs  # milliseconds: (wall, processor) per repetition


def compare_times(driver, url):
    # Each opening on a freshly loaded page, once the quality curve's passes are done: from the
    # click on "Compare" to the frame after the worker's last answer (everything worked out in
    # the worker, then laid out and drawn), then
    # the same for the PSNR rate figure's three default curves, then for "Error against block
    # size" (the 25 rows of zonal-cli --block-sweep); on the page's clock and as the main thread's
    # processor time.
    driver.execute_cdp_cmd("Performance.enable", {})
    opened, rates, blocks = [], [], []
    for _ in range(REPETITIONS):
        shown_at(driver, url)
        for _ in range(400):
            if driver.execute_script("""
                    const d = document.body.dataset;
                    return document.getElementById('curve-text').textContent && d.worker
                        && d.working === '0';"""):
                break
            time.sleep(0.025)
        time.sleep(0.5)
        # Compare's work is the worker's: until it has answered everything, then the frame after.
        timed = """
            const done = arguments[arguments.length - 1], start = performance.now();
            %s
            const drawn = () => {
              if (document.body.dataset.working === '0') {
                requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
              } else {
                setTimeout(drawn, 1);
              }
            };
            drawn();"""
        before = thread_time(driver)
        wall = driver.execute_async_script(
            timed % "document.getElementById('compare-open').click();")
        opened.append((wall, (thread_time(driver) - before) * 1000))
        before = thread_time(driver)
        wall = driver.execute_async_script(timed % """
            const figure = document.getElementById('compare-figure');
            figure.value = 'psnr-rate';
            figure.dispatchEvent(new Event('change'));""")
        rates.append((wall, (thread_time(driver) - before) * 1000))
        before = thread_time(driver)
        wall = driver.execute_async_script(timed % """
            const figure = document.getElementById('compare-figure');
            figure.value = 'error-block';
            figure.dispatchEvent(new Event('change'));""")
        blocks.append((wall, (thread_time(driver) - before) * 1000))
    return opened, rates, blocks  # milliseconds: (wall, processor) per repetition


def colour_times(driver, url):
    # Opening Colour on a freshly loaded page: to the frame after the pictures and figures show,
    # and to the frame after the chart's three curves of jpeg (300 codings, made one a task) are
    # drawn; then one step of its quality (one coding, its figures, the pictures and the chart
    # drawn again), to the frame after the chart.
    driver.execute_cdp_cmd("Performance.enable", {})
    pictures, opened, steps = [], [], []
    for _ in range(REPETITIONS):
        shown_at(driver, url)
        for _ in range(400):
            if driver.execute_script("""
                    const d = document.body.dataset;
                    return document.getElementById('curve-text').textContent && d.worker
                        && d.working === '0';"""):
                break
            time.sleep(0.025)
        time.sleep(0.5)
        timed = """
            const done = arguments[arguments.length - 1], start = performance.now();
            let pictures = null;
            // The frame that paints the pictures: the next one once the click's work is done.
            requestAnimationFrame(() => {
              pictures = performance.now() - start;
            });
            const drawn = () => {
              const d = document.body.dataset;
              if (pictures !== null && d.colourShown === d.colourAsked) {
                requestAnimationFrame(() => requestAnimationFrame(
                  () => done([pictures, performance.now() - start])));
              } else {
                setTimeout(drawn, 1);
              }
            };
            %s
            setTimeout(drawn, 1);"""
        before = thread_time(driver)
        first, whole = driver.execute_async_script(
            timed % "document.getElementById('colour-open').click();")
        pictures.append((first, None))
        opened.append((whole, (thread_time(driver) - before) * 1000))
        before = thread_time(driver)
        _, whole = driver.execute_async_script(timed % """
            const box = document.getElementById('colour-quality');
            box.value = '74';
            box.dispatchEvent(new Event('input'));""")
        steps.append((whole, (thread_time(driver) - before) * 1000))
    return pictures, opened, steps  # milliseconds: (wall, processor) per repetition


def main():
    build = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build"
    native = native_pass(build)

    handler = functools.partial(Quiet, directory=str(WEB / "site"))
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{httpd.server_address[1]}/"
    driver = browser()
    try:
        served = [shown_at(driver, url) for _ in range(REPETITIONS)]
        single = [shown_at(driver, (WEB / "zonal.html").resolve().as_uri())
                  for _ in range(REPETITIONS)]
        shown_at(driver, url)
        page = page_pass(driver)
        shown_at(driver, url)
        curves = page_rate_curves(driver)
        opened, rate_figure, block_figure = compare_times(driver, url)
        colour_pictures, colour_opened, colour_step = colour_times(driver, url)
    finally:
        driver.quit()
        httpd.shutdown()

    # The medians, and the fastest repetitions: on a busy machine other work only ever adds time,
    # so the fastest of each side is the figure least disturbed by it.
    print("| N | page, Chromium | native, BM_Pass | ratio | fastest: page | native | ratio |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for n in ZONES:
        mid_page, mid_native = statistics.median(page[n]), statistics.median(native[n])
        low_page, low_native = min(page[n]), min(native[n])
        print(f"| {n} | {mid_page * 1000:.0f} µs | {mid_native * 1000:.0f} µs "
              f"| {mid_page / mid_native:.2f} | {low_page * 1000:.0f} µs "
              f"| {low_native * 1000:.0f} µs | {low_page / low_native:.2f} |")
    print()
    print("| rate curve of the 400 x 400 area in the page | rows | wall: median | fastest "
          "| main thread's processor time: median | fastest |")
    print("|---|---:|---:|---:|---:|---:|")
    for coder in CODERS:
        rows = 65 if coder == "allocation" else 100
        wall = [w for w, _ in curves[coder]]
        cpu = [c for _, c in curves[coder]]
        print(f"| {coder} | {rows} | {statistics.median(wall):.0f} ms | {min(wall):.0f} ms "
              f"| {statistics.median(cpu):.0f} ms | {min(cpu):.0f} ms |")
    print(f"| the area's coefficients, once per picture | | {curves['area'][0]:.0f} ms | | | |")
    print()
    print("| Compare on the 400 x 400 area in the page | wall: median | fastest "
          "| main thread's processor time: median | fastest |")
    print("|---|---:|---:|---:|---:|")
    for what, runs in [("opening, with its six curves against K and two pictures", opened),
                       ("then the PSNR rate figure's three curves", rate_figure),
                       ("then the error against block size, 25 rows", block_figure)]:
        wall = [w for w, _ in runs]
        cpu = [c for _, c in runs]
        print(f"| {what} | {statistics.median(wall):.0f} ms | {min(wall):.0f} ms "
              f"| {statistics.median(cpu):.0f} ms | {min(cpu):.0f} ms |")
    print()
    print("| Colour on the 400 x 400 area in the page | wall: median | fastest "
          "| main thread's processor time: median | fastest |")
    print("|---|---:|---:|---:|---:|")
    for what, runs in [("opening: its pictures and figures shown", colour_pictures),
                       ("opening: jpeg at Q = 75, 4:2:0 and the chart's three curves",
                        colour_opened),
                       ("a step of Q", colour_step)]:
        wall = [w for w, _ in runs]
        cpu = [c for _, c in runs if c is not None]
        times = f"| {statistics.median(cpu):.0f} ms | {min(cpu):.0f} ms |" if cpu else "| | |"
        print(f"| {what} | {statistics.median(wall):.0f} ms | {min(wall):.0f} ms {times}")
    print()
    print(f"Load to the bundled picture shown, median of {REPETITIONS}: served "
          f"{statistics.median(served):.0f} ms, single file {statistics.median(single):.0f} ms")
    print()
    print("| file | bytes | gzipped |")
    print("|---|---:|---:|")
    total = code = 0
    site = WEB / "site"
    for path in sorted(p for p in site.rglob("*") if p.is_file()):
        data = path.read_bytes()
        packed = len(gzip.compress(data, 9))
        total += packed
        code += 0 if path.suffix == ".bmp" else packed
        print(f"| {path.relative_to(site)} | {len(data)} | {packed} |")
    print(f"| all but the picture | | {code} |")
    print(f"| all | | {total} |")
    single_file = (WEB / "zonal.html").read_bytes()
    print(f"| zonal.html (one file) | {len(single_file)} | {len(gzip.compress(single_file, 9))} |")


if __name__ == "__main__":
    main()
